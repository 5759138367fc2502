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
  for (const Case& c : cases)
    EXPECT_EQ(Press(c.x, c.y), c.drag) << c.x << "," << c.y;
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
  } cases[] = {{1, 10, false}, {2, 10, true},  {297, 10, true}, {298, 10, false},
               {50, 1, false}, {50, 2, true}, {50, 17, true},  {50, 18, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Press(c.x, c.y), c.drag) << c.x << "," << c.y;
}

TEST_F(CaptionHit, PropertiesAreReadAtEveryPress) {
  EXPECT_FALSE(Press(10, 10));
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, 50, 50}), 0);
  EXPECT_TRUE(Press(10, 10));
  ASSERT_NE(SetCaptionRect(clicked_, RECT{0, 0, 0, 0}), 0);
  EXPECT_FALSE(Press(10, 10));
}
