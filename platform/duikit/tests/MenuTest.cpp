// Pop-up menus built from the test skin's Menu.xml: opening, choosing with the mouse, dismissing.
#include <gtest/gtest.h>

#include "KitTestSupport.h"

using namespace kittest;

namespace {

// kX and kY are the screen point where the menus open.
constexpr int kX = 1300;
constexpr int kY = 200;
// kItemHeight and kInset give the expected layout: a height of 3 * 28 + 2 * 2 = 88, and the second
// item's middle at kY + 2 + 28 + 14 = 244.
constexpr int kItemHeight = 28;
constexpr int kInset = 2;

// A notifier that keeps what each "menuclose" carried while it was valid.
struct MenuNotifier : kit::INotifyUI {
  // Records the type of every notification. For menuclose it also copies wParam, read as a string,
  // and the sender's location and text into owned strings. A null wParam is stored as "<null>",
  // and a sender that is not a menu element leaves location and text unchanged.
  void Notify(kit::TNotifyUI& msg) override {
    types.push_back(msg.sType.GetData());
    if (msg.sType != DUI_MSGTYPE_MENUCLOSE) return;
    index = msg.wParam ? reinterpret_cast<LPCTSTR>(msg.wParam) : L"<null>";
    auto* element =
        msg.pSender ? static_cast<kit::CMenuElementUI*>(msg.pSender->GetInterface(DUI_CTR_MENUELEMENT)) : nullptr;
    if (element) {
      location = element->GetLocation().GetData();
      text = element->GetText().GetData();
    }
  }
  std::vector<std::wstring> types;
  std::wstring index, location, text;
};

class MenuTest : public ::testing::Test {
 protected:
  // Creates an owner window from ZIPRES 201 first, so the archive that Open reads Menu.xml from is
  // already registered.
  void SetUp() override {
    // The archive the menus are read from, as a main window would have registered it.
    owner = std::make_unique<SkinWindow>(L"Main.xml", kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(201));
    ASSERT_NE(owner->Create(nullptr, _T("owner"), WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  }
  void TearDown() override { ::DestroyWindow(*owner); }

  // Moves the pointer to 0,0, away from the menu, then builds the menu with its shadow off and the
  // recording notifier. It pumps for 200 ms so the menu is up before the caller checks it. Returns
  // nullptr if CreateDuiMenu or Init fails.
  HWND Open(POINT at, LPCTSTR skin = _T("Menu.xml")) {
    MouseMove(0, 0);
    kit::CMenuWnd* menu = kit::CMenuWnd::CreateDuiMenu(*owner);
    if (!menu) return nullptr;
    menu->ShowShadow(false);
    menu->SetNotifier(&notifier);
    HWND hWnd = menu->Init(nullptr, skin, nullptr, at);
    PumpFor(200);
    return hWnd;
  }

  std::unique_ptr<SkinWindow> owner;
  MenuNotifier notifier;
};

}  // namespace

TEST_F(MenuTest, ChoosingAnItemReportsMenucloseWithItsPositionAndCloses) {
  HWND menu = Open(POINT{kX, kY});
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(::IsWindowVisible(menu));
  RECT rc{};
  ::GetWindowRect(menu, &rc);
  // Width 120 and height 88 put the menu at {1300, 200, 1420, 288}.
  EXPECT_EQ(rc, (RECT{kX, kY, kX + 120, kY + 3 * kItemHeight + 2 * kInset}));
  // y = 200 + 2 + 28 + 14 = 244, the middle of the second item.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(kX + 100, kY + kInset + kItemHeight + 14) == 0xFFFFFFu; }))
      << "white menu";

  const int secondY = kY + kInset + kItemHeight + kItemHeight / 2;
  MouseMove(kX + 100, secondY);
  // Waiting for the pixel to change shows the hovered item was redrawn before the click.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(kX + 100, secondY) != 0xFFFFFFu; })) << "hot item";
  MouseDown();
  MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(menu); }));
  // Choosing an item produces exactly one notification, menuclose.
  EXPECT_EQ(notifier.types, std::vector<std::wstring>{DUI_MSGTYPE_MENUCLOSE});
  // The second item reports "1" for both its index and its location.
  EXPECT_EQ(notifier.index, L"1");
  EXPECT_EQ(notifier.location, L"1");
  EXPECT_EQ(notifier.text, L"第二项");
}

// Escape is sent as a real key down and key up through SendInput.
TEST_F(MenuTest, EscapeAndAClickElsewhereCloseItWithoutAChoice) {
  HWND menu = Open(POINT{kX, kY});
  ASSERT_NE(menu, nullptr);
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, keys, sizeof(INPUT));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(menu); })) << "Escape";

  menu = Open(POINT{kX, kY});
  ASSERT_NE(menu, nullptr);
  // The point (1100, 500) lies outside the menu's rectangle.
  MouseMove(kX - 200, kY + 300);
  MouseDown();
  MouseUp();
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(menu); })) << "a click outside";
  // Neither Escape nor the outside click sends any notification.
  EXPECT_TRUE(notifier.types.empty());
}

// Opened 5 pixels from the bottom-right corner, the menu is placed to the left of and above the
// point, so its right and bottom edges equal the point.
TEST_F(MenuTest, OpensInwardAtTheScreenEdge) {
  int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  HWND menu = Open(POINT{cx - 5, cy - 5});
  ASSERT_NE(menu, nullptr);
  RECT rc{};
  ::GetWindowRect(menu, &rc);
  EXPECT_EQ(rc.right, cx - 5);
  EXPECT_EQ(rc.bottom, cy - 5);
  ::DestroyWindow(menu);
}

// A missing file and a skin that is not a menu both return nullptr, and no window of class
// DuiKitMenu is left behind.
TEST_F(MenuTest, SkinThatIsNoMenuOpensNothing) {
  EXPECT_EQ(Open(POINT{kX, kY}, _T("Missing.xml")), nullptr);
  EXPECT_EQ(Open(POINT{kX, kY}, _T("Main.xml")), nullptr) << "a window skin, not a menu";
  EXPECT_EQ(::FindWindowW(L"DuiKitMenu", nullptr), nullptr);
}
