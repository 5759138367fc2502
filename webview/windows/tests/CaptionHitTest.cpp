// The caption hit test shared by every library browser window: the caption rectangle and its padding as the
// host set them, the host's own caption points, and the drag message that a hit posts.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "BrowserOps.h"
#include "CaptionDrag.h"
#include "TestWindows.h"

namespace {

LPARAM PointParam(int x, int y) {
  return (static_cast<LPARAM>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

// A host window 400 x 300 with a child 300 x 200 at (20, 30) whose presses are tested.
class CaptionHit : public testing::Test {
 protected:
  void SetUp() override {
    host_ = CreateTestWindow(L"caption_hit_test", 0, WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 500, 400});
    clicked_ = CreateTestWindow(L"caption_hit_test", 0, WS_CHILD | WS_VISIBLE, host_, RECT{20, 30, 320, 230});
    ASSERT_TRUE(host_ && clicked_);
  }
  void TearDown() override { DestroyWindow(host_); }

  // Presses at (x, y); true when a drag started. Every host question is recorded.
  bool Press(int x, int y, bool hostSaysCaption = false) {
    DropDragMessages();
    const bool drag = StartCaptionDrag(clicked_, clicked_, host_, PointParam(x, y), [&](POINT pt) {
      asked_.push_back(pt);
      return hostSaysCaption;
    });
    MSG msg;
    const bool posted = PeekMessageW(&msg, host_, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE);
    EXPECT_EQ(drag, posted) << "a drag posts exactly one WM_NCLBUTTONDOWN";
    if (posted) {
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTCAPTION));
      POINT screen = {x, y};
      ClientToScreen(clicked_, &screen);
      EXPECT_EQ(msg.lParam, PointParam(screen.x, screen.y));
    }
    return drag;
  }
  void DropDragMessages() {
    MSG msg;
    while (PeekMessageW(&msg, host_, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) {
    }
    asked_.clear();
  }

  HWND host_ = nullptr;
  HWND clicked_ = nullptr;
  std::vector<POINT> asked_;
};

}  // namespace

TEST_F(CaptionHit, WithoutCaptionPropertiesOnlyTheHostCanStartADrag) {
  EXPECT_FALSE(Press(0, 0));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].x, 0);
  EXPECT_TRUE(Press(40, 50, true));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].x, 40);
  EXPECT_EQ(asked_[0].y, 50);
}

TEST_F(CaptionHit, FullWidthBandOfEighteenRows) {
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, -1, 18}), 0);
  struct Case {
    int x, y;
    bool drag;
  } cases[] = {{0, 0, true}, {150, 0, true}, {299, 17, true}, {150, 18, false}, {-3, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(Press(c.x, c.y), c.drag) << c.x << "," << c.y;
  DropDragMessages();
  Press(150, 5, true);
  EXPECT_TRUE(asked_.empty()) << "a press inside the rectangle asks no one";
}

TEST_F(CaptionHit, SidesReadAsSixteenBitValues) {
  ASSERT_NE(SetCaptionRect(clicked_, RECT{-5, -5, 40, 20}), 0);
  EXPECT_TRUE(Press(0, 0));
  EXPECT_TRUE(Press(39, 19));
  EXPECT_FALSE(Press(40, 5));
  // -2 is 0xFFFE, far past the right edge; only -1 means the edge itself.
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, -2, 20}), 0);
  EXPECT_TRUE(Press(299, 5));
  EXPECT_TRUE(Press(2000, 5));
}

TEST_F(CaptionHit, PaddingShrinksTheRectangle) {
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, -1, 20}), 0);
  ASSERT_NE(SetCaptionRectPadding(clicked_, RECT{2, 2, 2, 2}), 0);
  struct Case {
    int x, y;
    bool drag;
  } cases[] = {{1, 10, false}, {2, 10, true}, {297, 10, true}, {298, 10, false},
               {50, 1, false}, {50, 2, true}, {50, 17, true},  {50, 18, false}};
  for (const Case& c : cases) EXPECT_EQ(Press(c.x, c.y), c.drag) << c.x << "," << c.y;
}

TEST_F(CaptionHit, PropertiesAreReadAtEveryPress) {
  EXPECT_FALSE(Press(10, 10));
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, 50, 50}), 0);
  EXPECT_TRUE(Press(10, 10));
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, 0, 0}), 0);
  EXPECT_FALSE(Press(10, 10));
}

namespace {

// The procedure a subclass sits in front of: counts what reaches it.
int g_reachedPrevious = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) ++g_reachedPrevious;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// An event object that claims every point as caption.
class ClaimsEveryPoint : public IBrowserEvent {
 public:
  ClaimsEveryPoint() : IBrowserEvent(nullptr) {}
  bool IsCaptionPoint(POINT) override { return true; }
};

}  // namespace

// A window under the child web window's caption subclass, installed as SubclassChildRenderWidget leaves it.
TEST_F(CaptionHit, ChildSubclassWithoutItsObjectOrPreviousProcedureStepsAside) {
  HWND widget =
      CreateTestWindow(L"caption_subclassed", 0, WS_CHILD | WS_VISIBLE, clicked_, RECT{0, 0, 100, 50}, CountingProc);
  ASSERT_TRUE(widget) << "error " << GetLastError();
  ClaimsEveryPoint object;
  SetWindowLongPtrW(widget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildCaptionWndProc));
  SetPropW(widget, L"CHILDWBE_OLD_PROC", reinterpret_cast<HANDLE>(CountingProc));
  SetPropW(widget, L"child_owner_hwnd", clicked_);
  g_reachedPrevious = 0;

  // Without the object in the user data the press goes straight on.
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  EXPECT_EQ(g_reachedPrevious, 1);
  // With it, a claimed point drags the owner's parent and the press stops here.
  SetWindowLongPtrW(widget, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IBrowserEvent*>(&object)));
  DropDragMessages();
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  EXPECT_EQ(g_reachedPrevious, 1);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, host_, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
  // Without the previous procedure's property the default procedure answers.
  RemovePropW(widget, L"CHILDWBE_OLD_PROC");
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  EXPECT_EQ(g_reachedPrevious, 1);

  // WM_DESTROY gives the window its procedure back and drops the object.
  SetPropW(widget, L"CHILDWBE_OLD_PROC", reinterpret_cast<HANDLE>(CountingProc));
  SendMessageW(widget, WM_DESTROY, 0, 0);
  EXPECT_EQ(GetWindowLongPtrW(widget, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(CountingProc));
  EXPECT_EQ(GetWindowLongPtrW(widget, GWLP_USERDATA), 0);
  EXPECT_EQ(GetPropW(widget, L"CHILDWBE_OLD_PROC"), nullptr);
  DestroyWindow(widget);
}
