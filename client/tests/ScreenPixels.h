// Pixels as the X screen shows them (GetDC(NULL) + BitBlt), for tests of drawn windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct Rgb {
  uint8_t r, g, b;
};

// Lives on the test's stack; a copy of one screen rectangle taken at construction.
class ScreenPixels {
 public:
  explicit ScreenPixels(const RECT& screenRect);
  // x, y relative to the rectangle's top left corner.
  Rgb At(int x, int y) const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The smallest rectangle holding every pixel whose three channels are all at least threshold; empty if none.
  RECT BrightBox(uint8_t threshold) const;

 private:
  int m_width, m_height;
  std::vector<uint32_t> m_pixels;  // top-down BGRA
};
