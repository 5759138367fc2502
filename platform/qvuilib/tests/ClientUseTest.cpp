// QVUiLib_x64.dll used the way the menu client uses it: an IWindowBase main window that registers its skin
// archive itself and answers an unknown tag with its own control, a caption strip on the default creation
// with click delegates, a tray menu, control timers and the message loop, all through the DLL's exports.
#include <gtest/gtest.h>

#include "UIlib.h"

#include "KitTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace UiLib;
using kittest::PumpUntil;

namespace {

// Each test starts from a hidden main window that SetUp creates and TearDown destroys; its
// OnCreate registers the skin archive, builds the tree and gets a TestWebControl back from
// CreateControl for the one tag the builder does not know. Tests then pump messages until
// notifications fill the recording fields (web at windowinit, menuChoice at menuclose) and check
// them. The caption strip and the tray menu are created over the main window, and the strip
// deletes itself from its final message. The message-loop test ends the kit's loop with a quit
// posted from a foreign window, with a thread timer as the fallback.
constexpr int kSkinArchiveId = 109;

// The client's own control type, answered to the builder's callback.
class TestWebControl : public CControlUI {
 public:
  LPVOID GetInterface(LPCTSTR name) override {
    // Answers itself for "WebControl" and leaves every other name to the base lookup.
    return _tcscmp(name, _T("WebControl")) == 0 ? this : CControlUI::GetInterface(name);
  }
  void SetAttribute(LPCTSTR name, LPCTSTR value) override {
    // "homepage" is kept and "initimage" is swallowed, so the base never sees either; all other
    // attributes go to the base.
    if (_tcscmp(name, _T("homepage")) == 0)
      homePage = value;
    else if (_tcscmp(name, _T("initimage")) != 0)
      CControlUI::SetAttribute(name, value);
  }
  // Records the position at init; the first test expects it empty because the window had no size
  // yet.
  void DoInit() override { posAtInit = GetPos(); }
  // Counts calls after the base has placed the control, so a test can see that a resize reached
  // it.
  void SetPos(RECT rc, bool invalidate) override {
    CControlUI::SetPos(rc, invalidate);
    ++setPosCount;
  }
  // Timer events are recorded with wParam as the timer id (the timer test expects 3); all other
  // events go to the base.
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_TIMER)
      timerTicks.push_back(static_cast<UINT>(event.wParam));
    else
      CControlUI::DoEvent(event);
  }
  void SetFocus() override {}

  CDuiString homePage;
  RECT posAtInit{-1, -1, -1, -1};
  int setPosCount = 0;
  std::vector<UINT> timerTicks;
};

// Creation as the client's main window does it: its own OnCreate loads ZIPRES 109 into a buffer it keeps and
// registers it process-wide under "RESID:109".
class MainWindow : public IWindowBase {
 public:
  MainWindow() : IWindowBase(nullptr) {}
  LPCTSTR GetWindowClassName() const override { return _T("QvUiLibTestMainWnd"); }
  CDuiString GetSkinFolder() override { return CPaintManagerUI::GetInstancePath() + _T("Skins\\"); }
  CDuiString GetSkinFile() override { return _T("Client\\MainSkin.xml"); }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  LPCTSTR GetResourceID() const override { return MAKEINTRESOURCE(kSkinArchiveId); }

  // Replaces the base creation; the order is init, owner, pre-filter, resource path, archive,
  // language, build, attach, notifier, Init, so the archive is registered before the builder reads
  // the skin from it.
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) override {
    bHandled = TRUE;
    m_PaintManager.Init(m_hWnd);
    m_PaintManager.SetOwner(this);
    m_PaintManager.AddPreMessageFilter(this);
    CPaintManagerUI::SetResourcePath(GetSkinFolder());
    CDuiString name;
    name.Format(_T("RESID:%d"), kSkinArchiveId);
    // Loads the archive only when "RESID:109" is not already the registered name, so windows of
    // later tests reuse the buffer already registered.
    if (CPaintManagerUI::GetResourceZip() != name.GetData()) {
      HRSRC res = ::FindResourceW(CPaintManagerUI::GetResourceDll(), GetResourceID(), L"ZIPRES");
      // Without the resource no tree is built and creation still answers 0.
      if (!res) return 0;
      const BYTE* data =
          static_cast<const BYTE*>(::LockResource(::LoadResource(CPaintManagerUI::GetResourceDll(), res)));
      // Copied into the static buffer, which SetResourceZip is then given by pointer and size.
      SkinBuffer().assign(data, data + ::SizeofResource(CPaintManagerUI::GetResourceDll(), res));
      CPaintManagerUI::SetResourceZip(name, SkinBuffer().data(), static_cast<unsigned>(SkinBuffer().size()));
    }
    ChooseLanuage();
    CDialogBuilder builder;
    // Passing this as the callback is what routes the unknown tag to CreateControl.
    CControlUI* root = builder.Create(GetSkinFile().GetData(), nullptr, this, &m_PaintManager);
    if (!root) return 0;
    // Named so that FindControl("Root") gives the same pointer as GetRoot.
    root->SetName(_T("Root"));
    m_PaintManager.AttachDialog(root);
    m_PaintManager.AddNotifier(this);
    Init();
    return 0;
  }
  // Each asked class is recorded; only "TestWebControl" (case-insensitive) gets a control, and any
  // other gets nullptr.
  CControlUI* CreateControl(LPCTSTR pstrClass) override {
    asked.push_back(pstrClass);
    return _tcsicmp(pstrClass, _T("TestWebControl")) == 0 ? new TestWebControl : nullptr;
  }
  void Init() override { ++initCount; }
  void Notify(TNotifyUI& msg) override {
    notifications.push_back(msg.sType.GetData());
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT)
      web = static_cast<TestWebControl*>(m_PaintManager.FindControl(_T("MainBrowser")));
    // The text behind wParam is copied at once into a wstring, so the test never keeps the
    // pointer.
    if (msg.sType == DUI_MSGTYPE_MENUCLOSE && msg.wParam) menuChoice = reinterpret_cast<LPCTSTR>(msg.wParam);
    IWindowBase::Notify(msg);
  }
  CPaintManagerUI& Manager() { return m_PaintManager; }

  // The archive stays registered for the process: its buffer outlives every main window of the tests.
  static std::vector<BYTE>& SkinBuffer() {
    static std::vector<BYTE> buffer;
    return buffer;
  }
  std::vector<std::wstring> asked;
  std::vector<std::wstring> notifications;
  std::wstring menuChoice;
  TestWebControl* web = nullptr;
  int initCount = 0;
};

// The caption strip: default creation from the process-wide archive, click delegates bound at "windowinit",
// deleted by its own final message.
class CaptionStrip : public IWindowBase {
 public:
  explicit CaptionStrip(bool* deleted) : IWindowBase(nullptr), m_deleted(deleted) {}
  // Sets the test's flag, the only sign left once the object is gone.
  ~CaptionStrip() override { *m_deleted = true; }
  LPCTSTR GetWindowClassName() const override { return _T("QvUiLibTestCaption"); }
  CDuiString GetSkinFolder() override { return CPaintManagerUI::GetInstancePath() + _T("Skins\\"); }
  CDuiString GetSkinFile() override { return _T("Client\\CaptionWnd.xml"); }
  LRESULT ResponseDefaultKeyEvent(WPARAM) override { return 0; }
  void OnFinalMessage(HWND hWnd) override {
    IWindowBase::OnFinalMessage(hWnd);
    // Runs after the base handling, and no member is touched afterwards.
    delete this;
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
      if (CControlUI* min = m_PaintManager.FindControl(_T("BtnMin"))) {
        // Bound at windowinit, when the skin's controls exist; the delegate is filtered to click
        // notifications.
        min->OnNotify += MakeDelegate(this, &CaptionStrip::OnBtnMin, DUI_MSGTYPE_CLICK);
      }
      // The tests pump until this turns true, so it serves as the sign that windowinit ran, and it
      // turns true only because the skin has no such label.
      missing = m_PaintManager.FindControl(_T("LblBarName")) == nullptr;
    }
    if (msg.sType == DUI_MSGTYPE_CLICK) windowClicks.push_back(msg.pSender->GetName().GetData());
    IWindowBase::Notify(msg);
  }
  bool OnBtnMin(TNotifyUI* msg, WPARAM wParam, LPARAM lParam) {
    ++minClicks;
    // Returns the button to its up state; the test then expects the pushed bit clear.
    static_cast<CButtonUI*>(msg->pSender->GetInterface(DUI_CTR_BUTTON))->SetStateUp();
    // Answers true for the zero parameters the click carries, and the test pairs that with the
    // click also reaching Notify.
    return wParam == 0 && lParam == 0;
  }
  CPaintManagerUI& Manager() { return m_PaintManager; }

  int minClicks = 0;
  bool missing = false;
  std::vector<std::wstring> windowClicks;

 private:
  bool* m_deleted;
};

// Sent synchronously in client coordinates, so the effects are in place when Click returns without
// pumping; the move comes first so the control under the point is hot before the press.
void Click(HWND hWnd, POINT pt) {
  ::SendMessageW(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
  ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  ::SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

class ClientUse : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    main = std::make_unique<MainWindow>();
    // Default position and size, so the window has no size until a test sets one.
    ASSERT_NE(main->Create(nullptr, _T("VornMenu"), 0x86CB0000, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT),
              nullptr);
  }
  // Destroys the window first; the unique_ptr then deletes the object.
  void TearDown() override { ::DestroyWindow(*main); }

  std::unique_ptr<MainWindow> main;
};

}  // namespace

TEST_F(ClientUse, HiddenMainWindowBuildsItsOwnControlAndHearsWindowInit) {
  EXPECT_FALSE(::IsWindowVisible(*main));
  EXPECT_EQ(CPaintManagerUI::GetResourceZip(), _T("RESID:109"));
  EXPECT_TRUE(CPaintManagerUI::IsCachedResourceZip());
  EXPECT_EQ(main->asked, std::vector<std::wstring>{L"TestWebControl"});
  EXPECT_EQ(main->initCount, 1);
  ASSERT_EQ(main->web, nullptr) << "known only at windowinit";
  // Pumps until windowinit has been dispatched and web found.
  ASSERT_TRUE(PumpUntil([&] { return main->web != nullptr; }));
  EXPECT_EQ(main->notifications.front(), DUI_MSGTYPE_WINDOWINIT);
  EXPECT_EQ(main->web->homePage, _T("http://example.invalid/"));
  EXPECT_EQ(main->Manager().FindControl(_T("Root")), main->Manager().GetRoot());
  EXPECT_EQ(main->Manager().FindControl(_T("SysCloseBtn")), nullptr);
  EXPECT_FALSE(main->Manager().IsWndGlass());

  // A pop-up made with CW_USEDEFAULT sizes has no size yet: DoInit saw an empty rectangle.
  EXPECT_TRUE(::IsRectEmpty(&main->web->posAtInit));

  // Hidden, and sized beyond the screen: the control follows at once.
  int before = main->web->setPosCount;
  ::SetWindowPos(*main, nullptr, 0, 0, 1899, 1140, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame of WS_CAPTION is not drawn: the client area is the whole window.
  RECT window{}, client{};
  ::GetWindowRect(*main, &window);
  ::GetClientRect(*main, &client);
  // Client width equals window width.
  EXPECT_EQ(client.right, window.right - window.left);
  EXPECT_EQ(window.right - window.left, 1899);
  EXPECT_EQ(window.bottom - window.top, 1140);
  EXPECT_GT(main->web->setPosCount, before);
  // One pixel short of the 1899 × 1140 window in each direction.
  EXPECT_EQ(main->web->GetPos().right, 1898);
  EXPECT_EQ(main->web->GetPos().bottom, 1139);
}

TEST_F(ClientUse, ControlTimersOfTheClientsControlArriveAsType26) {
  ASSERT_TRUE(PumpUntil([&] { return main->web != nullptr; }));
  // Timer id 3 every 10 ms; three ticks are awaited before the id is checked.
  ASSERT_TRUE(main->Manager().SetTimer(main->web, 3, 10));
  ASSERT_TRUE(PumpUntil([&] { return main->web->timerTicks.size() >= 3; }));
  EXPECT_EQ(main->web->timerTicks[0], 3u);
  EXPECT_TRUE(main->Manager().KillTimer(main->web, 3));
}

TEST_F(ClientUse, CaptionStripReadsTheSharedArchiveAndItsButtonReachesTheDelegate) {
  bool deleted = false;
  auto* strip = new CaptionStrip(&deleted);
  HWND hWnd = strip->Create(*main, _T("CAPTION"), 0xC6880000, 0x08000080, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_TRUE(strip->Manager().IsBackgroundTransparent());
  ::SetWindowPos(hWnd, nullptr, 100, 100, 400, 29, SWP_NOACTIVATE | SWP_NOZORDER);
  // Sizes the strip to 400 × 29 and waits for windowinit.
  ASSERT_TRUE(PumpUntil([&] { return strip->missing; })) << "windowinit";

  // The one-pixel border stays; the caption height -1 reaches the bottom; buttons are not caption.
  RECT client{};
  ::GetClientRect(hWnd, &client);
  EXPECT_LT(client.right, 400);
  EXPECT_LT(client.bottom, 29);
  POINT origin{0, 0};
  ::ClientToScreen(hWnd, &origin);
  // A point 100 pixels in, on the last client row, must hit the caption.
  EXPECT_EQ(::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + 100, origin.y + client.bottom - 1)), HTCAPTION);
  CControlUI* min = strip->Manager().FindControl(_T("BtnMin"));
  ASSERT_NE(min, nullptr);
  RECT pos = min->GetPos();
  EXPECT_EQ(pos.right - pos.left, 28);
  POINT centre{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
  // The centre of the button must stay client, not caption.
  EXPECT_EQ(::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + centre.x, origin.y + centre.y)), HTCLIENT);

  Click(hWnd, centre);
  EXPECT_EQ(strip->minClicks, 1);
  EXPECT_EQ(strip->windowClicks, std::vector<std::wstring>{L"BtnMin"}) << "the delegate answered true";
  // Zero because OnBtnMin called SetStateUp during the click.
  EXPECT_EQ(static_cast<CButtonUI*>(min->GetInterface(DUI_CTR_BUTTON))->GetButtonState() & UISTATE_PUSHED, 0u);

  // Closing makes the strip delete itself, so strip is not touched after this line.
  strip->Close(1);
  EXPECT_TRUE(PumpUntil([&] { return deleted; })) << "WM_CLOSE destroys it and its final message deletes it";
}

TEST_F(ClientUse, TrayMenuReportsTheChosenPositionToTheMainWindow) {
  CMenuWnd* menu = CMenuWnd::CreateDuiMenu(*main);
  ASSERT_NE(menu, nullptr);
  menu->ShowShadow(false);
  menu->SetNotifier(main.get());
  // Opens the menu at 400,300 with the main window as notifier.
  HWND hWnd = menu->Init(nullptr, _T("Client\\TrayMenu.xml"), nullptr, POINT{400, 300});
  ASSERT_NE(hWnd, nullptr);
  // The root is checked for the menu interface before being cast to a container; item index 2 is
  // the third entry, whose choice is expected as "2".
  CControlUI* third =
      menu->GetPaintManager().GetRoot()->GetInterface(DUI_CTR_MENU)
          ? static_cast<CContainerUI*>(menu->GetPaintManager().GetRoot()->GetInterface(DUI_CTR_CONTAINER))->GetItemAt(2)
          : nullptr;
  ASSERT_NE(third, nullptr);
  RECT pos = third->GetPos();
  Click(hWnd, POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
  EXPECT_EQ(main->menuChoice, L"2");
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hWnd); }));
}

TEST_F(ClientUse, MessageLoopDispatchesEveryWindowOfTheThreadUntilQuit) {
  // Static because the captureless lambdas below become plain function pointers and can reach only
  // statics; both are reset for each run.
  static int heard;
  static bool timedOut;
  heard = 0;
  timedOut = false;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP) {
      ++heard;
      ::PostQuitMessage(0);
    }
    return ::DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = L"QvUiLibForeignWnd";
  ::RegisterClassW(&wc);
  HWND foreign = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(foreign, nullptr);
  ASSERT_TRUE(::PostMessageW(foreign, WM_APP, 0, 0));
  // Ends the loop should the quit never come.
  UINT_PTR guard = ::SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    timedOut = true;
    ::PostQuitMessage(0);
  });
  ASSERT_NE(guard, 0u);
  // Returns when WM_QUIT arrives, from the foreign window or the guard.
  CPaintManagerUI::MessageLoop();
  ::KillTimer(nullptr, guard);
  EXPECT_FALSE(timedOut) << "the message loop did not end within 10 s";
  EXPECT_EQ(heard, 1);
  // Nothing pumped before the loop, so a found web proves the loop also dispatched the kit's
  // messages.
  EXPECT_NE(main->web, nullptr) << "the kit's own windows were pumped too";
  ::DestroyWindow(foreign);
}

TEST_F(ClientUse, ShowWindowAndTheModulesPaths) {
  main->ShowWindow(true, false);
  EXPECT_TRUE(::IsWindowVisible(*main));
  main->ShowWindow(false);
  EXPECT_FALSE(::IsWindowVisible(*main));
  CDuiString path = CPaintManagerUI::GetInstancePath();
  // Ends in a backslash, so GetSkinFolder can append "Skins\\" directly.
  EXPECT_EQ(path[path.GetLength() - 1], L'\\');
  CDuiString text;
  text.Format(_T("%s:%d"), _T("RESID"), 109);
  EXPECT_STREQ(text, _T("RESID:109")) << "%s takes a wide text";
  // "RESID:109" is nine characters, so the appended "/x" starts at index 9.
  EXPECT_EQ((text + _T("/x")).Find(_T("/x")), 9);
}
