/*
 * Copies one screen rectangle into memory at construction, by blitting from the screen's device
 * context into a 32-bit DIB section and copying its bits into m_pixels; At and BrightBox then read
 * only that copy, so later changes on screen are not seen.
 */
#include "ScreenPixels.h"

#include <algorithm>
#include <cstring>

ScreenPixels::ScreenPixels(const RECT& screenRect)
    : m_width(screenRect.right - screenRect.left),
      m_height(screenRect.bottom - screenRect.top),
      m_pixels(static_cast<size_t>(m_width) * m_height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_width;
  // A negative height makes the DIB top-down, so row 0 is the rectangle's top row and At can index
  // y * width + x directly.
  info.bmiHeader.biHeight = -m_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, m_width, m_height, screen, screenRect.left, screenRect.top, SRCCOPY);
  // GDI may batch the blit, so it is flushed before the bits are copied out.
  GdiFlush();
  memcpy(m_pixels.data(), bits, m_pixels.size() * 4);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

Rgb ScreenPixels::At(int x, int y) const {
  const uint32_t p = m_pixels[static_cast<size_t>(y) * m_width + x];
  // Read as a little-endian uint32, the BGRA bytes put red at bits 16 to 23, green at 8 to 15 and
  // blue at 0 to 7.
  return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

RECT ScreenPixels::BrightBox(uint8_t threshold) const {
  // Starts inverted (left = width, right = 0), so the first bright pixel sets every side; with no
  // bright pixel the box stays empty.
  RECT box{m_width, m_height, 0, 0};
  for (int y = 0; y < m_height; ++y) {
    for (int x = 0; x < m_width; ++x) {
      const Rgb c = At(x, y);
      if (c.r < threshold || c.g < threshold || c.b < threshold) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return IsRectEmpty(&box) ? RECT{0, 0, 0, 0} : box;
}
