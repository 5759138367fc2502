// Reading back what the X screen shows: GetDC(NULL) and BitBlt (PrintWindow draws nothing for layered windows
// under Wine), and waiting while the calling thread's messages keep flowing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "PumpWait.h"

// The screen's pixels in `rect` as 0x00RRGGBB, rows top to bottom.
class ScreenCapture {
 public:
  explicit ScreenCapture(const RECT& rect) : left_(rect.left), top_(rect.top), width_(rect.right - rect.left) {
    const int height = rect.bottom - rect.top;
    pixels_.resize(static_cast<size_t>(width_) * height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width_, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    const auto* source = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = source[i] & 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  // The pixel at screen position (x, y).
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y - top_) * width_ + (x - left_)]; }

 private:
  int left_;
  int top_;
  int width_;
  std::vector<uint32_t> pixels_;
};

// The pixel at screen position (x, y) once it shows `expected`, or what it shows after timeoutMs.
inline uint32_t ScreenPixelOnceItIs(int x, int y, uint32_t expected, DWORD timeoutMs = 10000) {
  uint32_t seen = 0;
  PumpUntil(
      [&] {
        seen = ScreenCapture(RECT{x, y, x + 1, y + 1}).At(x, y);
        return seen == expected;
      },
      timeoutMs);
  return seen;
}
