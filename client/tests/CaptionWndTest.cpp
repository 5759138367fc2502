/*
 * Tests the caption strip CCaptionWnd against an owner window that records WM_CLOSE and
 * WM_SYSCOMMAND instead of acting on them. Each test loads the program's skin archive from its own
 * resources, makes a popup owner with a strip over it, and drives the strip with sent mouse and
 * key messages, real cursor moves and reads of the screen. ObservedCaption exposes the strip's
 * buttons and sets a flag when it is deleted, so a test can see the object end together with its
 * window. TearDown destroys only what is still alive and unregisters the classes, so the next test
 * registers them afresh.
 */
#include "Windows/CaptionWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "MessageRecorder.h"
#include "ScreenPixels.h"
#include "WaitBounds.h"

using namespace UiLib;

namespace {

// The same id appears in the "RESID:109" name given with the archive data.
constexpr int kSkinArchiveId = 109;

// What the main window does before the strip exists: the program's skin archive becomes the process's.
void UseTheProgramsSkinArchive() {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kSkinArchiveId), L"ZIPRES");
  ASSERT_NE(resource, nullptr);
  // The pointer is into the loaded executable's image, so the data stays valid while the process
  // runs.
  void* data = LockResource(LoadResource(module, resource));
  CPaintManagerUI::SetResourceZip(_T("RESID:109"), data, SizeofResource(module, resource));
}

// The main window as far as the strip sees it: a window object that records what it is sent.
class OwnerWindow : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return _T("VornTestCaptionOwner"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // Both are recorded and answered with 0, so the owner neither closes nor minimises during a
    // test.
    if (uMsg == WM_CLOSE) {
      closeCodes.push_back(wParam);
      return 0;
    }
    if (uMsg == WM_SYSCOMMAND) {
      sysCommands.push_back(wParam);
      return 0;
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  std::vector<WPARAM> closeCodes;
  std::vector<WPARAM> sysCommands;
};

// Tells the test when the strip's object is deleted.
class ObservedCaption : public CCaptionWnd {
 public:
  ObservedCaption(CWindowWnd* owner, std::function<void()> reload, bool* deleted)
      : CCaptionWnd(owner, std::move(reload)), m_deleted(deleted) {}
  CButtonUI* Button(LPCTSTR name) {
    CControlUI* control = m_PaintManager.FindControl(name);
    // Null when no control has that name or the control is not a button.
    return control ? static_cast<CButtonUI*>(control->GetInterface(DUI_CTR_BUTTON)) : nullptr;
  }

 protected:
  // Protected, so the test never deletes the strip itself; the window's own end deletes it and
  // sets the flag.
  ~ObservedCaption() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

void Pump(DWORD ms) {
  // The predicate is never true, so this handles messages for the full ms.
  MessageRecorder::PumpUntil([] { return false; }, ms);
}

// Each test starts as the main window leaves the process before the strip exists, with the program's skin
// archive as the kit's and the cursor away from the strip, and ends with no archive and no strip class.
class WithTheProgramsSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTheProgramsSkinArchive();
    // The cursor starts away from the strip, which is placed at 100,100, so no button begins hot.
    SetCursorPos(0, 0);
  }
  void TearDown() override {
    // The strip's class is unregistered, so the next test registers it again under the current
    // instance.
    UnregisterClassW(L"CaptionWnd", CPaintManagerUI::GetInstance());
    CPaintManagerUI::SetResourceZip(_T(""), false);
    CPaintManagerUI::SetInstance(nullptr);
  }
};

class CaptionStrip : public WithTheProgramsSkin {
 protected:
  void SetUp() override {
    WithTheProgramsSkin::SetUp();
    // An ASSERT inside the helper returns only from the helper; this check stops SetUp as well.
    if (HasFatalFailure()) return;
    ASSERT_NE(owner.Create(nullptr, _T("VornMenu"), WS_POPUP, 0, 500, 400, 640, 480), nullptr);
    strip = new ObservedCaption(
        &owner, [this] { ++reloads; }, &deleted);
    Create(strip, owner);
  }
  void TearDown() override {
    if (other) DestroyWindow(other);
    // Destroyed only when its window's end has not already deleted the object.
    if (strip && !deleted) DestroyWindow(*strip);
    DestroyWindow(owner);
    UnregisterClassW(owner.GetWindowClassName(), CPaintManagerUI::GetInstance());
    WithTheProgramsSkin::TearDown();
  }

  // As the main window's Init makes it, then placed and shown as PlaceCaptionStrip does.
  static void Create(CCaptionWnd* caption, HWND parent) {
    ASSERT_NE(caption->Create(parent, _T("CAPTION"), 0xC6880000, 0x08000080, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT),
              nullptr);
    // 400 × 29 at 100,100; the pump lets the strip lay out and paint.
    SetWindowPos(*caption, nullptr, 100, 100, 400, 29, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump(200);
  }

  // The centre of a button in the strip's client area: three 28-pixel buttons at 3, 31 and 59 of the last 90.
  POINT ButtonCentre(int index) const {
    RECT client{};
    GetClientRect(*strip, &client);
    // For a client 400 wide (right = 400), index 0 gives 400 − 1 − 90 + 3 + 14 = 326, then 354 and
    // 382. Index −3 gives 242, in the band left of the buttons.
    return POINT{client.right - 1 - 90 + 3 + 28 * index + 14, 12};
  }
  // The kit tracks the real cursor: a move elsewhere counts as leaving at once.
  void MoveTo(POINT pt) {
    POINT screen = pt;
    ClientToScreen(*strip, &screen);
    SetCursorPos(screen.x, screen.y);
    // The real cursor is moved first, and then the kit hears the move at the same point.
    SendMessageW(*strip, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    Pump(100);
  }
  void Click(POINT pt) {
    MoveTo(pt);
    // A down and an up at the same point make one click.
    SendMessageW(*strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessageW(*strip, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump(100);
  }
  // The button as the screen shows it: the sum of its pixels' channels, which its image state changes.
  long ButtonOnScreen(int index) {
    POINT centre = ButtonCentre(index);
    ClientToScreen(*strip, &centre);
    // A 26 × 22 rectangle around the centre, inside the button.
    const ScreenPixels pixels(RECT{centre.x - 13, centre.y - 11, centre.x + 13, centre.y + 11});
    long sum = 0;
    for (int y = 0; y < pixels.Height(); ++y) {
      for (int x = 0; x < pixels.Width(); ++x) sum += pixels.At(x, y).r + pixels.At(x, y).g + pixels.At(x, y).b;
    }
    return sum;
  }

  OwnerWindow owner;
  ObservedCaption* strip = nullptr;
  bool deleted = false;
  int reloads = 0;
  HWND other = nullptr;  // a window of the test's that takes the foreground
};

class CaptionStripWithoutOwner : public WithTheProgramsSkin {};

}  // namespace

TEST_F(CaptionStrip, ItsClassAndItsSkin) {
  wchar_t name[64] = {};
  GetClassNameW(*strip, name, 64);
  EXPECT_STREQ(name, L"CaptionWnd");
  EXPECT_EQ(GetWindowLongPtrW(*strip, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
            WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  RECT client{};
  GetClientRect(*strip, &client);
  POINT inside{100, client.bottom - 1};
  ClientToScreen(*strip, &inside);
  EXPECT_EQ(SendMessageW(*strip, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCAPTION) << "drag area";
  for (int i = 0; i < 3; ++i) {
    POINT centre = ButtonCentre(i);
    ClientToScreen(*strip, &centre);
    EXPECT_EQ(SendMessageW(*strip, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT) << "button " << i;
  }
}

TEST_F(CaptionStrip, ItsButtonsShowOverANearlyTransparentBand) {
  // The strip's first paint reaches the screen in the X server's own time.
  const auto buttonsShow = [&] {
    // Three steps left of the first button, in the band with no button.
    const long band = ButtonOnScreen(-3);
    for (int i = 0; i < 3; ++i)
      if (ButtonOnScreen(i) <= band + 1000) return false;
    return true;
  };
  MessageRecorder::PumpUntil(buttonsShow, kOnScreenMs);
  const long band = ButtonOnScreen(-3);
  for (int i = 0; i < 3; ++i) EXPECT_GT(ButtonOnScreen(i), band + 1000) << "button " << i;
  POINT inBand{20, 10};
  ClientToScreen(*strip, &inBand);
  const Rgb pixel = ScreenPixels(RECT{inBand.x, inBand.y, inBand.x + 1, inBand.y + 1}).At(0, 0);
  // A sum below 15 out of the possible 765 means the pixel is close to black.
  EXPECT_LT(pixel.r + pixel.g + pixel.b, 15) << "white at alpha 1";
}

TEST_F(CaptionStrip, MinimiseAsksTheOwnerAndTheButtonComesBackUp) {
  CButtonUI* min = strip->Button(_T("BtnMin"));
  ASSERT_NE(min, nullptr);
  const POINT centre = ButtonCentre(1);
  MoveTo(centre);
  // Hovering alone must make the button hot.
  EXPECT_NE(min->GetButtonState() & UISTATE_HOT, 0u);
  Click(centre);
  EXPECT_EQ(owner.sysCommands, std::vector<WPARAM>{SC_MINIMIZE});
  // After the click neither hot nor pushed is left.
  EXPECT_EQ(min->GetButtonState() & (UISTATE_HOT | UISTATE_PUSHED), 0u) << "set up again by the click";
  EXPECT_TRUE(owner.closeCodes.empty());
}

TEST_F(CaptionStrip, CloseAsksTheOwnerToCloseWithCode8AndDropOpensNothing) {
  Click(ButtonCentre(2));
  EXPECT_EQ(owner.closeCodes, std::vector<WPARAM>{8});
  int windowsBefore = 0;
  // Counts this thread's windows before the drop button is clicked; the same count after it shows
  // that no menu window was made.
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count), TRUE; },
      reinterpret_cast<LPARAM>(&windowsBefore));
  Click(ButtonCentre(0));
  int windowsAfter = 0;
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count), TRUE; },
      reinterpret_cast<LPARAM>(&windowsAfter));
  EXPECT_EQ(windowsAfter, windowsBefore);
  EXPECT_EQ(owner.closeCodes.size(), 1u);
  EXPECT_TRUE(owner.sysCommands.empty());
}

TEST_F(CaptionStrip, EnterAndEscapeDoNothing) {
  SendMessageW(*strip, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(*strip, WM_KEYDOWN, VK_RETURN, 0);
  Pump(100);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(IsWindowVisible(*strip));
}

TEST_F(CaptionStrip, DraggingMovesTheOwnersCornerUnderTheStripsClientCorner) {
  // The strip is moved to 300,200; the owner's top-left must follow the strip's client origin
  // while its width stays 640.
  SetWindowPos(*strip, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  POINT origin{0, 0};
  ClientToScreen(*strip, &origin);
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  EXPECT_EQ(ownerRect.left, origin.x);
  EXPECT_EQ(ownerRect.top, origin.y);
  EXPECT_EQ(ownerRect.right - ownerRect.left, 640) << "size kept";
}

TEST_F(CaptionStrip, APressOnTheStripBringsTheOwnerToTheFront) {
  ShowWindow(owner, SW_SHOWNOACTIVATE);
  other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr) << "a window to take the foreground";
  SetForegroundWindow(other);
  ASSERT_NE(GetForegroundWindow(), owner.GetHWND());
  // A press with HTNOWHERE is enough to bring the owner to the front.
  SendMessageW(*strip, WM_NCLBUTTONDOWN, HTNOWHERE, 0);
  EXPECT_EQ(GetForegroundWindow(), owner.GetHWND());
}

TEST_F(CaptionStrip, FirstItemOfItsDropMenuReloadsTheMainPage) {
  // Item 1 first, then item 0: the count stays 0 after item 1 and becomes 1 after item 0, so each
  // item is checked on its own.
  for (int item : {1, 0}) {
    CMenuWnd* menu = CMenuWnd::CreateDuiMenu(*strip);
    menu->ShowShadow(false);
    // The strip is the menu's notifier, so a click on an item reaches the strip.
    menu->SetNotifier(strip);
    HWND hMenu = menu->Init(nullptr, _T("Client\\DropMenu.xml"), nullptr, POINT{400, 300});
    ASSERT_NE(hMenu, nullptr);
    auto* list = static_cast<CContainerUI*>(menu->GetPaintManager().GetRoot()->GetInterface(DUI_CTR_CONTAINER));
    ASSERT_NE(list, nullptr);
    RECT pos = list->GetItemAt(item)->GetPos();
    const LPARAM at = MAKELPARAM((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
    SendMessageW(hMenu, WM_MOUSEMOVE, 0, at);
    SendMessageW(hMenu, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(hMenu, WM_LBUTTONUP, 0, at);
    // The menu should close itself on a click; if it does not, it is destroyed so the next item's
    // menu starts clean.
    if (!MessageRecorder::PumpUntil([&] { return !IsWindow(hMenu); }, 3000)) {
      ADD_FAILURE() << "the drop menu did not close on the click of item " << item << " within 3 s";
      DestroyWindow(hMenu);
    }
    EXPECT_EQ(reloads, item == 0 ? 1 : 0) << "item " << item;
  }
}

TEST_F(CaptionStrip, CloseEndsTheWindowAndItsFinalMessageDeletesTheObject) {
  strip->Close(1);
  // Close(1) only ends the window; the object goes on its final message, which the pump lets
  // happen.
  EXPECT_TRUE(MessageRecorder::PumpUntil([&] { return deleted; }, 3000)) << "the strip's object deleted within 3 s";
}

TEST_F(CaptionStripWithoutOwner, ButtonsAndMovesDoNothing) {
  bool deleted = false;
  // No owner and no reload callback: every button and move must then be ignored.
  auto* strip = new ObservedCaption(nullptr, nullptr, &deleted);
  ASSERT_NE(strip->Create(nullptr, _T("CAPTION"), WS_POPUP | WS_BORDER, 0x08000080, 50, 50, 400, 29), nullptr);
  Pump(100);
  RECT client{};
  GetClientRect(*strip, &client);
  for (int i = 0; i < 3; ++i) {
    // The same centres that ButtonCentre computes.
    const LPARAM at = MAKELPARAM(client.right - 1 - 90 + 3 + 28 * i + 14, 12);
    SendMessageW(*strip, WM_MOUSEMOVE, 0, at);
    SendMessageW(*strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(*strip, WM_LBUTTONUP, 0, at);
  }
  SetWindowPos(*strip, nullptr, 70, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(*strip, WM_NCLBUTTONDOWN, HTNOWHERE, 0);
  Pump(100);
  // The presses and the move leave the strip alive.
  EXPECT_FALSE(deleted);
  strip->Close(1);
  EXPECT_TRUE(MessageRecorder::PumpUntil([&] { return deleted; }, 3000)) << "the strip's object deleted within 3 s";
  // If the close did not delete the object, its window is destroyed here.
  if (!deleted) DestroyWindow(*strip);
}
