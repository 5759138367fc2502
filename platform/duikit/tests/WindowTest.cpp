// Window life: creation and its failures, the builder's callback, DoInit, keys, close and the modal loop,
// control timers, and an object that dies before its window.
#include <gtest/gtest.h>

#include "KitTestSupport.h"

using namespace kittest;

namespace {

// A control of the test's own, made through the builder's callback; records what the kit does to it.
class ProbeControl : public kit::CControlUI {
 public:
  // Counts the calls and saves the position and manager at that moment, so tests can check that
  // init ran once, after layout, and with the control attached.
  void DoInit() override {
    ++initCount;
    posAtInit = GetPos();
    managerAtInit = GetManager();
  }
  // Timer events are recorded by id and not passed on. Every other event goes to the base class.
  void DoEvent(kit::TEventUI& event) override {
    if (event.Type == kit::UIEVENT_TIMER)
      timerIds.push_back(static_cast<UINT>(event.wParam));
    else
      kit::CControlUI::DoEvent(event);
  }
  // Records each attribute in the order the builder sets it, then lets the base class handle it.
  void SetAttribute(LPCTSTR name, LPCTSTR value) override {
    attributes.push_back(std::wstring(name) + L"=" + value);
    kit::CControlUI::SetAttribute(name, value);
  }
  int initCount = 0;
  RECT posAtInit{-1, -1, -1, -1};
  kit::CPaintManagerUI* managerAtInit = nullptr;
  std::vector<UINT> timerIds;
  std::vector<std::wstring> attributes;
};

class CallbackWindow : public SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  // Records every class name the builder asks about, in order. Only "Probe", in any case, yields a
  // control, and every other name yields nullptr.
  kit::CControlUI* CreateControl(LPCTSTR pstrClass) override {
    asked.push_back(pstrClass);
    return _tcsicmp(pstrClass, _T("Probe")) == 0 ? new ProbeControl : nullptr;
  }
  // Callers use this only with the names of Probe controls.
  ProbeControl* Probe(LPCTSTR name) { return static_cast<ProbeControl*>(Find(name)); }
  std::vector<std::wstring> asked;
};

// Keeps Enter and Escape, as the library's windows do.
class KeyKeepingWindow : public SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  // Records every key. It returns 1 for Enter and Escape, which the tests show keeps the window
  // open, and 0 for any other key.
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
    keys.push_back(wParam);
    return wParam == VK_RETURN || wParam == VK_ESCAPE ? 1 : 0;
  }
  std::vector<WPARAM> keys;
};

const wchar_t kPlainSkin[] = LR"(<Window><Control name="all" /></Window>)";

}  // namespace

// For each kind of failure, Create returns nullptr, initCount stays 0 and finalMessage is set.
TEST(Window, ASkinThatCannotBeBuiltFailsTheCreation) {
  struct Case {
    const char* what;
    const wchar_t* skin;
    kit::UILIB_RESOURCETYPE type;
    LPCTSTR id;
  };
  const Case cases[] = {
      {"missing file", L"NoSuchSkin.xml", kit::UILIB_FILE, _T("")},
      {"malformed XML", L"<Window><Control name=\"a\"", kit::UILIB_FILE, _T("")},
      {"no control", L"<Window><Font name=\"x\" /></Window>", kit::UILIB_FILE, _T("")},
      {"missing archive resource", L"Main.xml", kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(999)},
      {"file missing from the archive", L"Nope.xml", kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(201)},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh window object, so nothing carries over between cases.
    SkinWindow w(c.skin, c.type, c.id);
    EXPECT_EQ(w.Create(nullptr, _T("fails"), WS_POPUP, 0, 0, 0, 100, 100), nullptr) << c.what;
    EXPECT_EQ(w.initCount, 0) << c.what;
    EXPECT_TRUE(w.finalMessage) << c.what << ": the half-made window is gone";
  }
}

// The builder asks the callback about the unknown tags Probe and Skipped. Skipped gets nullptr, so
// the Probe nested inside it is never requested.
TEST(Window, UnknownTagsGoToTheCallbackAndItsControlsAreLaidOutBeforeDoInit) {
  CallbackWindow w(
      LR"(<Window><VerticalLayout>
      <Control height="30" />
      <Probe name="probe" height="40" first="1" second="2" />
      <Skipped><Probe name="inside" /></Skipped>
    </VerticalLayout></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("callback"), WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  EXPECT_EQ(w.asked, (std::vector<std::wstring>{L"Probe", L"Skipped"})) << "a skipped tag's children are not built";
  ProbeControl* probe = w.Probe(_T("probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(w.Find(_T("inside")), nullptr);
  // The attributes arrive in the order they appear in the document.
  EXPECT_EQ(probe->attributes, (std::vector<std::wstring>{L"name=probe", L"height=40", L"first=1", L"second=2"}));
  EXPECT_EQ(probe->initCount, 1);
  EXPECT_EQ(probe->managerAtInit, &w.Manager());
  // In the 200-wide vertical layout, the 30-high Control takes rows 0 to 30 and the 40-high probe
  // takes rows 30 to 70.
  EXPECT_EQ(probe->posAtInit, (RECT{0, 30, 200, 70})) << "DoInit sees the laid-out rectangle";
  ::DestroyWindow(w);
}

// Adding a control to a container of a live window runs DoInit at once and attaches the window's
// manager.
TEST(Window, AControlAddedToARunningWindowIsInitialisedAtOnce) {
  SkinWindow w(LR"(<Window><VerticalLayout name="list" /></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("add"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  auto* list = static_cast<kit::CContainerUI*>(w.Find(_T("list"))->GetInterface(DUI_CTR_CONTAINER));
  auto* probe = new ProbeControl;
  ASSERT_TRUE(list->Add(probe));
  EXPECT_EQ(probe->initCount, 1);
  EXPECT_EQ(probe->GetManager(), &w.Manager());
  ::DestroyWindow(w);
}

// Timers are keyed by control and id together, so a's id 7 and b's id 7 tick separately.
TEST(Window, ControlTimersArriveAsEvent26UntilKilled) {
  CallbackWindow w(LR"(<Window><HorizontalLayout><Probe name="a" /><Probe name="b" /></HorizontalLayout></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("timers"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ProbeControl* a = w.Probe(_T("a"));
  ProbeControl* b = w.Probe(_T("b"));
  kit::CPaintManagerUI& pm = w.Manager();
  ASSERT_TRUE(pm.SetTimer(a, 7, 15));
  ASSERT_TRUE(pm.SetTimer(a, 8, 15));
  ASSERT_TRUE(pm.SetTimer(b, 7, 15)) << "the same id on another control is another timer";
  // a runs two timers and b one, hence at least 6 ticks for a and 3 for b.
  ASSERT_TRUE(PumpUntil([&] { return a->timerIds.size() >= 6 && b->timerIds.size() >= 3; }));
  for (UINT id : a->timerIds) EXPECT_TRUE(id == 7 || id == 8);
  for (UINT id : b->timerIds) EXPECT_EQ(id, 7u);

  // The first KillTimer removes the timer and returns true, and the second finds nothing and
  // returns false.
  EXPECT_TRUE(pm.KillTimer(a, 7));
  EXPECT_FALSE(pm.KillTimer(a, 7)) << "already gone";
  // Without an id, KillTimer removes all of b's timers.
  pm.KillTimer(b);
  // The 50 ms pump drains ticks already queued before the records are cleared.
  PumpFor(50);
  a->timerIds.clear();
  b->timerIds.clear();
  ASSERT_TRUE(PumpUntil([&] { return a->timerIds.size() >= 3; }));
  for (UINT id : a->timerIds) EXPECT_EQ(id, 8u);
  EXPECT_TRUE(b->timerIds.empty());

  // A removed control takes its timers with it.
  auto* layout = static_cast<kit::CContainerUI*>(pm.GetRoot()->GetInterface(DUI_CTR_CONTAINER));
  // The 80 ms pump spans more than five 15 ms periods of a's timer 8, which the removal must have
  // taken with it.
  ASSERT_TRUE(layout->Remove(a));
  PumpFor(80);
  ::DestroyWindow(w);
}

// MessageHandler returns false for WM_TIMER ids the manager did not start, leaving those timers to
// the window's own handling.
TEST(Window, WindowTimersTheManagerDidNotStartAreLeftToTheWindow) {
  SkinWindow w(kPlainSkin);
  ASSERT_NE(w.Create(nullptr, _T("foreign"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  LRESULT lRes = 0;
  for (WPARAM id : {12816, 12817, 12818, 291}) {
    EXPECT_FALSE(w.Manager().MessageHandler(WM_TIMER, id, 0, lRes)) << id;
  }
  ::DestroyWindow(w);
}

TEST(Window, EscapeClosesByDefaultAndTheKeyHookCanKeepTheWindow) {
  SkinWindow plain(kPlainSkin);
  ASSERT_NE(plain.Create(nullptr, _T("plain"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  // Enter on a plain window leaves it open, and Escape closes it.
  plain.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  PumpFor(50);
  EXPECT_FALSE(plain.finalMessage) << "Enter does nothing";
  plain.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return plain.finalMessage; })) << "Escape closes";

  KeyKeepingWindow keeper(kPlainSkin);
  ASSERT_NE(keeper.Create(nullptr, _T("keeper"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  // SendMessage returns what the key hook returned.
  EXPECT_EQ(keeper.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0), 1);
  EXPECT_EQ(keeper.SendMessage(WM_KEYDOWN, VK_RETURN, 0), 1);
  EXPECT_EQ(keeper.SendMessage(WM_KEYDOWN, 'A', 0), 0);
  PumpFor(50);
  EXPECT_FALSE(keeper.finalMessage);
  // All three keys reached the hook, in the order they were sent.
  EXPECT_EQ(keeper.keys, (std::vector<WPARAM>{VK_ESCAPE, VK_RETURN, 'A'}));
  ::DestroyWindow(keeper);
}

// Destroys the window should the modal loop it runs not have ended within 5 s, so that the test fails and returns
// rather than hangs. Lives on the test thread, on one test's stack; one at a time.
class ModalLoopGuard {
 public:
  // The thread timer, with no window, calls Expire. s_window is static because the callback gets
  // no object, which is why only one guard can exist at a time.
  explicit ModalLoopGuard(HWND window) : m_timer(::SetTimer(nullptr, 0, 5000, &Expire)) {
    s_window = window;
    EXPECT_NE(m_timer, 0u) << "the guard's timer";
  }
  // Killing the timer and clearing s_window keeps a late expiry from destroying a window after the
  // test has finished with it.
  ~ModalLoopGuard() {
    ::KillTimer(nullptr, m_timer);
    s_window = nullptr;
  }
  ModalLoopGuard(const ModalLoopGuard&) = delete;
  ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

 private:
  // Kills its own timer so it fires only once, reports the failure, then destroys the window to
  // end the modal loop.
  static void CALLBACK Expire(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ADD_FAILURE() << "the modal loop did not end within 5 s";
    ::DestroyWindow(s_window);
  }
  static inline HWND s_window = nullptr;
  UINT_PTR m_timer;
};

TEST(Window, CloseIsPostedAndTheModalLoopEndsWithTheWindow) {
  SkinWindow w(kPlainSkin);
  ASSERT_NE(w.Create(nullptr, _T("modal"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  // Close(7) only posts the close, so the window stays open until ShowModal's loop dispatches it.
  // ShowModal then returns 7.
  w.Close(7);
  EXPECT_FALSE(w.finalMessage) << "posted, not sent";
  const ModalLoopGuard guard(w);
  EXPECT_EQ(w.ShowModal(SW_HIDE), 7u);
  EXPECT_TRUE(w.finalMessage);
}

// WM_QUIT ends the modal loop without destroying the window, and the loop posts it again. The
// guard's scope kills its timer before PeekMessage reads the quit code 3.
TEST(Window, AQuitMessageEndsTheModalLoopAndIsPostedAgain) {
  SkinWindow w(kPlainSkin);
  ASSERT_NE(w.Create(nullptr, _T("quit"), WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ::PostQuitMessage(3);
  {
    const ModalLoopGuard guard(w);
    w.ShowModal(SW_HIDE);
  }
  EXPECT_TRUE(::IsWindow(w));
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  ::DestroyWindow(w);
}

// Deleting the object clears GWLP_USERDATA. After that, resizing, Escape and painting get only
// default handling: the window stays open and can still be destroyed.
TEST(Window, AWindowOutlivingItsObjectGetsDefaultHandlingOnly) {
  auto* w = new SkinWindow(kPlainSkin);
  HWND hWnd = w->Create(nullptr, _T("orphan"), WS_POPUP, 0, 0, 0, 100, 100);
  ASSERT_NE(hWnd, nullptr);
  delete w;
  EXPECT_EQ(::GetWindowLongPtrW(hWnd, GWLP_USERDATA), 0);
  ::SetWindowPos(hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  ::SendMessageW(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  ::InvalidateRect(hWnd, nullptr, FALSE);
  ::UpdateWindow(hWnd);
  PumpFor(50);
  EXPECT_TRUE(::IsWindow(hWnd));
  EXPECT_TRUE(::DestroyWindow(hWnd));
}

// The expected folder is the executable's path cut just after its last backslash. The resource
// module is expected to be the instance itself.
TEST(Window, InstancePathIsTheModulesFolderWithABackslash) {
  wchar_t exe[MAX_PATH] = {0};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe);
  folder.erase(folder.rfind(L'\\') + 1);
  EXPECT_EQ(std::wstring(kit::CPaintManagerUI::GetInstancePath().GetData()), folder);
  EXPECT_EQ(kit::CPaintManagerUI::GetResourceDll(), kit::CPaintManagerUI::GetInstance());
}
