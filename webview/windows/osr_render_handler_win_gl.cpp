/*
 * Keeps the last view and popup frames CEF painted, composites them into one GDI bitmap and
 * uploads it to the layered host window with per-pixel alpha. OnPopupSize records where CEF asked
 * for the popup and where it fits inside the view; OnPaint re-places it when the view size
 * changes. The input path reads the gap between the two places through PopupOffsetX/Y and
 * IsOverPopup. Spin values only restart the frame timer.
 */
#include "osr_render_handler_win_gl.h"

#include <cstring>
#include <utility>

namespace client {

namespace {

// AC_SRC_ALPHA with constant alpha 255 makes AlphaBlend and UpdateLayeredWindow use each pixel's
// own alpha, which GDI expects premultiplied as CEF delivers it.
const BLENDFUNCTION kPerPixelAlpha = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// A bottom-up 32-bit DIB section; null when it cannot be made.
HBITMAP CreateFrameDib(HDC dc, int width, int height, void** bits) {
  // A positive biHeight makes the section bottom-up; for 800x600 the image is 800*600*4 =
  // 1,920,000 bytes.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Blends a top-down frame upright into `target` at `rect`.
void BlitFlipped(HDC target, const RECT& rect, const void* buffer) {
  // The frame's rows are copied as they come and then row i is swapped with row height-1-i, so the
  // bottom-up section shows them upright. For height 5 the loop swaps rows 0 and 4, then 1 and 3,
  // and leaves row 2. The source DC is freed even when no section could be made.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC source = CreateCompatibleDC(target);
  void* bits = nullptr;
  HBITMAP bitmap = CreateFrameDib(target, width, height, &bits);
  if (bitmap) {
    HGDIOBJ old = SelectObject(source, bitmap);
    const size_t stride = static_cast<size_t>(width) * 4;
    std::memcpy(bits, buffer, stride * height);
    auto* rows = static_cast<uint8_t*>(bits);
    for (int i = 0; i < height / 2; ++i)
      std::swap_ranges(rows + i * stride, rows + (i + 1) * stride, rows + (height - 1 - i) * stride);
    AlphaBlend(target, rect.left, rect.top, width, height, source, 0, 0, width, height, kPerPixelAlpha);
    SelectObject(source, old);
    DeleteObject(bitmap);
  }
  DeleteDC(source);
}

// A default CefRect is empty, which is how a cleared popup rect reads as no popup.
bool IsEmpty(const CefRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// Reads width*height*4 bytes, so the buffer must hold tightly packed rows of that size.
void Keep(const void* buffer, int width, int height, std::vector<uint8_t>& pixels) {
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  pixels.assign(bytes, bytes + size);
}

}  // namespace

OsrRenderHandlerWinGL::OsrRenderHandlerWinGL(const OsrRenderSettings& settings, HWND hwnd)
    : OsrRenderHandlerWin(settings, hwnd) {}

OsrRenderHandlerWinGL::~OsrRenderHandlerWinGL() = default;

void OsrRenderHandlerWinGL::SetSpin(float spin_x, float spin_y) {
  state_.spin_x = spin_x;
  state_.spin_y = spin_y;
  StartBeginFrameTimer();
}

void OsrRenderHandlerWinGL::AddSpin(float spin_dx, float spin_dy) {
  state_.spin_x -= spin_dx;
  state_.spin_y -= spin_dy;
  StartBeginFrameTimer();
}

bool OsrRenderHandlerWinGL::IsOverPopup(int x, int y) const {
  const CefRect& placed = state_.placed_popup_rect;
  return x >= placed.x && x < placed.x + placed.width && y >= placed.y && y < placed.y + placed.height;
}

// Requested minus placed: a popup requested at x 700 but placed at 600 gives 100, which the input
// path adds to points over the popup so they land where CEF believes it is.
int OsrRenderHandlerWinGL::PopupOffsetX() const { return state_.requested_popup_rect.x - state_.placed_popup_rect.x; }

int OsrRenderHandlerWinGL::PopupOffsetY() const { return state_.requested_popup_rect.y - state_.placed_popup_rect.y; }

// A shown popup is placed only when OnPopupSize arrives; hiding clears both rects and the kept
// popup frame, and asks for a fresh view frame without it.
void OsrRenderHandlerWinGL::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (show) return;
  state_.placed_popup_rect = CefRect();
  state_.requested_popup_rect = CefRect();
  popup_frame_ = Frame();
  if (browser) browser->GetHost()->Invalidate(PET_VIEW);
}

void OsrRenderHandlerWinGL::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  // An empty size is ignored, so the previous placement stays.
  if (IsEmpty(rect)) return;
  state_.requested_popup_rect = rect;
  state_.placed_popup_rect = PlacePopup(rect);
}

// Pushes the rect inside the view, then clamps to 0 again for popups larger than the view. In an
// 800x600 view, x 700 width 200 moves to x 600; width 900 gives x -100 and then 0.
CefRect OsrRenderHandlerWinGL::PlacePopup(const CefRect& rect) const {
  CefRect placed = rect;
  if (placed.x < 0) placed.x = 0;
  if (placed.y < 0) placed.y = 0;
  if (placed.x + placed.width > state_.view_width) placed.x = state_.view_width - placed.width;
  if (placed.y + placed.height > state_.view_height) placed.y = state_.view_height - placed.height;
  if (placed.x < 0) placed.x = 0;
  if (placed.y < 0) placed.y = 0;
  return placed;
}

bool OsrRenderHandlerWinGL::HasPopup() const { return !IsEmpty(state_.placed_popup_rect); }

void OsrRenderHandlerWinGL::OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                                    const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width,
                                    int height) {
  // A popup frame is dropped until a popup is placed and a view frame exists, because Present
  // composites it over that view frame.
  if (!buffer || width <= 0 || height <= 0) return;
  if (type == PET_POPUP) {
    // Drawn over the view where the popup was placed; the window keeps the view's size.
    if (!HasPopup() || view_frame_.pixels.empty()) return;
    Keep(buffer, width, height, popup_frame_.pixels);
    popup_frame_.width = width;
    popup_frame_.height = height;
    Present();
    return;
  }
  Keep(buffer, width, height, view_frame_.pixels);
  view_frame_.width = width;
  view_frame_.height = height;
  // A new view size can push the popup out of bounds, so it is placed again from the rect CEF
  // requested, not from the old placement.
  if (state_.view_width != width || state_.view_height != height) {
    state_.view_width = width;
    state_.view_height = height;
    if (HasPopup()) state_.placed_popup_rect = PlacePopup(state_.requested_popup_rect);
  }
  Present();
  // The popup frame kept so far was composited into this upload; invalidating asks CEF for a fresh
  // one.
  if (HasPopup() && browser) browser->GetHost()->Invalidate(PET_POPUP);
}

// The bitmap takes the view frame's size and goes to the window's current screen position; the
// popup is drawn at its placed rect with its own frame size. GDI objects are unselected and freed
// in the reverse order of their creation.
void OsrRenderHandlerWinGL::Present() {
  const int width = view_frame_.width;
  const int height = view_frame_.height;
  RECT window_rect;
  GetWindowRect(hwnd_, &window_rect);
  HDC screen = GetDC(hwnd_);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP frame = CreateFrameDib(screen, width, height, &bits);
  if (frame) {
    HGDIOBJ old = SelectObject(memory, frame);
    BlitFlipped(memory, RECT{0, 0, width, height}, view_frame_.pixels.data());
    if (HasPopup() && !popup_frame_.pixels.empty()) {
      const CefRect& at = state_.placed_popup_rect;
      BlitFlipped(memory, RECT{at.x, at.y, at.x + popup_frame_.width, at.y + popup_frame_.height},
                  popup_frame_.pixels.data());
    }
    POINT destination = {window_rect.left, window_rect.top};
    SIZE size = {width, height};
    POINT source = {0, 0};
    BLENDFUNCTION blend = kPerPixelAlpha;
    UpdateLayeredWindow(hwnd_, screen, &destination, &size, memory, &source, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  if (frame) DeleteObject(frame);
  ReleaseDC(hwnd_, screen);
}

void OsrRenderHandlerWinGL::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                                               const CefRenderHandler::RectList& dirty_rects, void* share_handle) {}

void OsrRenderHandlerWinGL::Render() {}

}  // namespace client
