// The windowless painter on a layered window of its own: frames reach the screen at the window's place and size,
// per-pixel alpha cuts the window out, and a popup widget's frame is drawn over the view where it was placed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ScreenCapture.h"
#include "TestWindows.h"
#include "osr_render_handler_win_gl.h"

using client::OsrRenderHandlerWinGL;

namespace {

// Colours are written as 0xRRGGBB, which is the form ScreenCapture reads back. Frame ORs in an
// 0xFF alpha byte, so in a little-endian uint32 each pixel's bytes are B, G, R, A.
const uint32_t kRed = 0xFF0000;
const uint32_t kBlue = 0x0000FF;
const uint32_t kGreen = 0x00FF00;

// Premultiplied BGRA, rows top to bottom, as CEF paints: one colour, or fully transparent.
struct Frame {
  // An alpha of 0 makes every pixel all zero, which in premultiplied form is fully transparent.
  // Any nonzero alpha gives an opaque 0xFF alpha, whatever its value.
  Frame(int w, int h, uint32_t rgb, uint8_t alpha = 255) : width(w), height(h), pixels(size_t(w) * h) {
    for (uint32_t& pixel : pixels) pixel = alpha ? (0xFF000000u | rgb) : 0;
  }
  // Overwrites the columns from `from` up to but not including `to`, in every row. `argb` is
  // stored as given, so 0 makes those columns transparent. `from` and `to` must lie within
  // 0..width.
  void FillColumns(int from, int to, uint32_t argb) {
    for (int y = 0; y < height; ++y)
      for (int x = from; x < to; ++x) pixels[size_t(y) * width + x] = argb;
  }
  int width;
  int height;
  std::vector<uint32_t> pixels;
};

// Fills the backdrop solid green on erase, so the screen behind transparent parts of the layered
// window reads kGreen. Returning 1 tells Windows the background is already erased.
LRESULT CALLBACK GreenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(reinterpret_cast<HDC>(wParam), &rect, green);
    DeleteObject(green);
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Painter : public testing::Test {
 protected:
  // The backdrop spans 80..1000 by 80..800. That covers everything the layered window can show
  // from (100,100), up to 900,700 for an 800x600 frame. The layered window is made topmost above
  // it, and PumpFor(100) lets both windows appear before any test paints or captures.
  void SetUp() override {
    backdrop_ = CreateTestWindow(L"painter_backdrop", WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, nullptr,
                                 RECT{80, 80, 1000, 800}, GreenProc);
    layered_ = CreateTestWindow(L"painter_layered", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, nullptr,
                                RECT{100, 100, 300, 250});
    ASSERT_TRUE(backdrop_ && layered_);
    SetWindowPos(layered_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    painter_.reset(new OsrRenderHandlerWinGL(OsrRenderSettings(), layered_));
    PumpFor(100);
  }
  void TearDown() override {
    // The painter is released before the window it was built on is destroyed.
    painter_.reset();
    DestroyWindow(layered_);
    DestroyWindow(backdrop_);
  }

  // Passes the whole frame as its single dirty rectangle, with the frame's own width and height.
  void Paint(cef_paint_element_type_t type, const Frame& frame) {
    painter_->OnPaint(nullptr, type, {CefRect(0, 0, frame.width, frame.height)}, frame.pixels.data(), frame.width,
                      frame.height);
  }
  RECT WindowRect() const {
    RECT rect;
    GetWindowRect(layered_, &rect);
    return rect;
  }

  HWND backdrop_ = nullptr;
  HWND layered_ = nullptr;
  std::unique_ptr<OsrRenderHandlerWinGL> painter_;
};

}  // namespace

// The window keeps the place it was created at, (100,100), but takes the frame's 800x600 in place
// of its first 200x150. (895,695) is 5 pixels inside the bottom right corner: 100 + 800 - 5.
TEST_F(Painter, ViewFrameGivesTheWindowItsSizeAtItsPlace) {
  Paint(PET_VIEW, Frame(800, 600, kRed));
  const RECT rect = WindowRect();
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 100);
  EXPECT_EQ(rect.right - rect.left, 800);
  EXPECT_EQ(rect.bottom - rect.top, 600);
  EXPECT_EQ(ScreenPixelOnceItIs(110, 110, kRed), kRed);
  EXPECT_EQ(ScreenPixelOnceItIs(895, 695, kRed), kRed);
}

// Columns 0..199 are transparent. Screen x 150 is window x 50, so the green backdrop shows there.
// Screen x 450 is window x 350, which is still blue.
TEST_F(Painter, TransparentPixelsShowTheWindowBehind) {
  Frame frame(400, 300, kBlue);
  frame.FillColumns(0, 200, 0);
  Paint(PET_VIEW, frame);
  EXPECT_EQ(ScreenPixelOnceItIs(150, 200, kGreen), kGreen);
  EXPECT_EQ(ScreenPixelOnceItIs(450, 200, kBlue), kBlue);
}

// A null buffer and a zero-width frame, both with no dirty rectangles, must leave the window at
// the 400x300 of the last real frame.
TEST_F(Painter, EmptyFramesAreIgnored) {
  Paint(PET_VIEW, Frame(400, 300, kRed));
  painter_->OnPaint(nullptr, PET_VIEW, {}, nullptr, 640, 480);
  Frame none(0, 0, kBlue);
  painter_->OnPaint(nullptr, PET_VIEW, {}, none.pixels.data(), 0, 480);
  const RECT rect = WindowRect();
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 300);
}

// The requested rectangle at (350,280) would end at (450,330), past the 400x300 view. It is
// shifted back to (300,250), and the offsets 50 and 30 record how far it moved. IsOverPopup then
// covers x 300..399 and y 250..299, so (299,250) lies one pixel outside.
TEST_F(Painter, PopupFrameIsDrawnOverTheViewWhereItWasPlaced) {
  Paint(PET_VIEW, Frame(400, 300, kRed));
  // Asked for past the view's bottom right corner: kept inside the view.
  painter_->OnPopupSize(nullptr, CefRect(350, 280, 100, 50));
  EXPECT_EQ(painter_->placed_popup_rect(), CefRect(300, 250, 100, 50));
  EXPECT_EQ(painter_->PopupOffsetX(), 50);
  EXPECT_EQ(painter_->PopupOffsetY(), 30);
  EXPECT_TRUE(painter_->IsOverPopup(300, 250));
  EXPECT_TRUE(painter_->IsOverPopup(399, 299));
  EXPECT_FALSE(painter_->IsOverPopup(299, 250));

  // The popup sits at view (300,250). Screen (410,360) is 10,10 inside it, so it shows blue.
  // Screen (390,360) is 10 pixels to its left, so the red view shows there.
  Paint(PET_POPUP, Frame(100, 50, kBlue));
  const RECT rect = WindowRect();
  EXPECT_EQ(rect.right - rect.left, 400) << "a popup frame must not resize the window";
  EXPECT_EQ(rect.bottom - rect.top, 300);
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 310, 100 + 260, kBlue), kBlue);
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 290, 100 + 260, kRed), kRed);

  // The next view frame keeps the popup on top until CEF paints it again.
  Paint(PET_VIEW, Frame(400, 300, kGreen));
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 10, 100 + 10, kGreen), kGreen);
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 310, 100 + 260, kBlue), kBlue);
}

// With no view yet, the requested rectangle is held at (0,0). The first 400x300 frame puts it at
// (50,60), where it fits, so both offsets stay 0.
TEST_F(Painter, PopupAskedForBeforeAnyViewFrameMovesToItsPlaceWithTheFirstFrame) {
  painter_->OnPopupSize(nullptr, CefRect(50, 60, 100, 50));
  EXPECT_EQ(painter_->placed_popup_rect(), CefRect(0, 0, 100, 50));
  Paint(PET_VIEW, Frame(400, 300, kRed));
  EXPECT_EQ(painter_->placed_popup_rect(), CefRect(50, 60, 100, 50));
  EXPECT_EQ(painter_->PopupOffsetX(), 0);
  EXPECT_EQ(painter_->PopupOffsetY(), 0);
}

// After hiding, the placement is empty and no point, not even the origin, counts as over the
// popup. The next view frame shows red where the popup's blue was drawn.
TEST_F(Painter, HidingThePopupClearsItsPlace) {
  Paint(PET_VIEW, Frame(400, 300, kRed));
  painter_->OnPopupSize(nullptr, CefRect(10, 10, 100, 50));
  Paint(PET_POPUP, Frame(100, 50, kBlue));
  painter_->OnPopupShow(nullptr, false);
  EXPECT_EQ(painter_->placed_popup_rect(), CefRect());
  EXPECT_FALSE(painter_->IsOverPopup(20, 20));
  EXPECT_FALSE(painter_->IsOverPopup(0, 0));
  Paint(PET_VIEW, Frame(400, 300, kRed));
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 20, 100 + 20, kRed), kRed);
}

// A zero-size request keeps the earlier placement. Once the popup is hidden, a popup frame changes
// no pixel and does not resize the window.
TEST_F(Painter, PopupOfNoSizeOrWithoutPlaceChangesNothing) {
  Paint(PET_VIEW, Frame(400, 300, kRed));
  painter_->OnPopupSize(nullptr, CefRect(10, 10, 100, 50));
  painter_->OnPopupSize(nullptr, CefRect(30, 30, 0, 0));
  EXPECT_EQ(painter_->placed_popup_rect(), CefRect(10, 10, 100, 50));

  painter_->OnPopupShow(nullptr, false);
  Paint(PET_POPUP, Frame(100, 50, kBlue));
  EXPECT_EQ(ScreenPixelOnceItIs(100 + 20, 100 + 20, kRed), kRed);
  const RECT rect = WindowRect();
  EXPECT_EQ(rect.right - rect.left, 400);
}
