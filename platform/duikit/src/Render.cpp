/*
 * Draws for the controls. A CanvasScope makes a paint manager's back-buffer DIB and its DC the
 * current canvas for this thread. FillRect, ClearRect, DrawBorder and DrawText write premultiplied
 * ARGB pixels straight into that buffer when given the canvas DC, and use GDI for any other DC.
 * DecodeImage turns PNG bytes into premultiplied top-down DIBs through stb_image, and DrawImage
 * composites them with AlphaBlend. Scopes nest: each one restores the canvas that was current
 * before it, so they must end in reverse order on the same thread.
 */
#include "Render.h"

#include <algorithm>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace DUIKIT_NAMESPACE {
namespace render {

namespace {

// The canvas of this thread's paint in progress.
thread_local CanvasScope* t_canvas = nullptr;

// The canvas's pixels when hDC is the canvas, and the part of it that may be drawn.
struct Surface {
  DWORD* bits = nullptr;
  int cx = 0;
  int cy = 0;
  RECT clip{0, 0, 0, 0};
};

// The clip is the DC's clip box cut to the bitmap's bounds, which keeps the pixel loops inside the
// buffer. If the clip box cannot be read, the caller takes the non-canvas path.
bool GetSurface(HDC hDC, Surface& s) {
  // The sign of biHeight that GetObject reports does not tell a top-down DIB: only the canvas is drawn directly.
  if (!t_canvas || t_canvas->dc != hDC) return false;
  s.bits = t_canvas->bits;
  s.cx = t_canvas->cx;
  s.cy = t_canvas->cy;
  RECT clip{};
  if (::GetClipBox(hDC, &clip) == ERROR) return false;
  RECT whole{0, 0, s.cx, s.cy};
  ::IntersectRect(&s.clip, &clip, &whole);
  return true;
}

// Each colour channel is scaled by alpha/255, truncating: 0x80FF0000 becomes 0x80800000.
DWORD Premultiply(DWORD argb) {
  DWORD a = argb >> 24;
  DWORD r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255, b = (argb & 0xFF) * a / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Premultiplied source-over on all four channels, alpha included. Example: 0x80800000 over opaque
// white gives inv 127, then alpha 128+127=255, red 255, green and blue 127, so the result is
// 0xFFFF7F7F.
DWORD BlendOver(DWORD src, DWORD dst) {
  DWORD inv = 255 - (src >> 24);
  DWORD out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    DWORD c = ((src >> shift) & 0xFF) + ((dst >> shift) & 0xFF) * inv / 255;
    out |= std::min<DWORD>(c, 255) << shift;
  }
  return out;
}

void BlendRect(const Surface& s, RECT rc, DWORD argb) {
  if (!::IntersectRect(&rc, &rc, &s.clip)) return;
  DWORD src = Premultiply(argb);
  for (int y = rc.top; y < rc.bottom; ++y) {
    DWORD* row = s.bits + static_cast<size_t>(y) * s.cx;
    // Rows are cx DWORDs apart because a 32-bit DIB has no row padding. A fully opaque source
    // simply replaces the pixel.
    for (int x = rc.left; x < rc.right; ++x) row[x] = (src >> 24) == 255 ? src : BlendOver(src, row[x]);
  }
}

}  // namespace

// Remembers the canvas that was current, so the destructor can put it back.
CanvasScope::CanvasScope(HDC dc, DWORD* bits, int cx, int cy) : dc(dc), bits(bits), cx(cx), cy(cy), m_outer(t_canvas) {
  t_canvas = this;
}

CanvasScope::~CanvasScope() { t_canvas = m_outer; }

HBITMAP CreateDib(int cx, int cy, DWORD** bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  // A negative height makes the DIB top-down, so row 0 is the top, as the y*cx indexing expects.
  // On failure both the bitmap and *bits are null.
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = static_cast<DWORD*>(pixels);
  return bitmap;
}

bool DecodeImage(const std::vector<uint8_t>& bytes, TImageInfo& out) {
  int cx = 0, cy = 0, channels = 0;
  // Asking for 4 channels makes stb return RGBA whatever the PNG holds.
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &cx, &cy, &channels, 4);
  if (!rgba) return false;
  DWORD* bits = nullptr;
  HBITMAP bitmap = CreateDib(cx, cy, &bits);
  if (bitmap) {
    for (size_t i = 0, n = static_cast<size_t>(cx) * cy; i < n; ++i) {
      const stbi_uc* p = rgba + i * 4;
      // RGBA bytes become an A,R,G,B DWORD, which is the DIB's BGRA byte order in memory,
      // premultiplied.
      bits[i] = Premultiply((DWORD(p[3]) << 24) | (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2]);
    }
  }
  stbi_image_free(rgba);
  // When the DIB cannot be made, out still gets the size but a null bitmap, and the result is
  // false. The stb buffer is freed in both cases.
  out = TImageInfo{bitmap, cx, cy};
  return bitmap != nullptr;
}

void ClearRect(HDC hDC, const RECT& rc, DWORD argb) {
  Surface s;
  RECT area{};
  // Works only on the canvas; with any other DC nothing is drawn. The alpha is replaced too, so
  // argb 0 makes the area fully transparent.
  if (!GetSurface(hDC, s) || !::IntersectRect(&area, &rc, &s.clip)) return;
  DWORD value = Premultiply(argb);
  for (int y = area.top; y < area.bottom; ++y) {
    std::fill_n(s.bits + static_cast<size_t>(y) * s.cx + area.left, area.right - area.left, value);
  }
}

void FillRect(HDC hDC, const RECT& rc, DWORD argb) {
  Surface s;
  if (GetSurface(hDC, s)) {
    BlendRect(s, rc, argb);
    return;
  }
  // Outside the canvas the alpha byte is ignored and the fill is opaque.
  HBRUSH brush = ::CreateSolidBrush(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  ::FillRect(hDC, &rc, brush);
  ::DeleteObject(brush);
}

void DrawBorder(HDC hDC, const RECT& rc, int size, DWORD argb) {
  if (size <= 0) return;
  // The top and bottom strips span the full width and the side strips fit between them, so no
  // corner pixel is blended twice. Example: rc 0,0,100,50 with size 2 gives rows 0-2 and 48-50,
  // and side columns over y 2-48.
  FillRect(hDC, RECT{rc.left, rc.top, rc.right, rc.top + size}, argb);
  FillRect(hDC, RECT{rc.left, rc.bottom - size, rc.right, rc.bottom}, argb);
  FillRect(hDC, RECT{rc.left, rc.top + size, rc.left + size, rc.bottom - size}, argb);
  FillRect(hDC, RECT{rc.right - size, rc.top + size, rc.right, rc.bottom - size}, argb);
}

void DrawImage(HDC hDC, const TImageInfo& image, const RECT& dest, const RECT& source, BYTE fade) {
  RECT src = source;
  if (src.left == 0 && src.top == 0 && src.right == 0 && src.bottom == 0) src = RECT{0, 0, image.nX, image.nY};
  RECT whole{0, 0, image.nX, image.nY};
  if (!::IntersectRect(&src, &src, &whole) || dest.right <= dest.left || dest.bottom <= dest.top) return;
  HDC memDC = ::CreateCompatibleDC(hDC);
  HGDIOBJ old = ::SelectObject(memDC, image.hBitmap);
  // fade is the constant alpha (255 leaves the picture as it is). AC_SRC_ALPHA uses the
  // premultiplied per-pixel alpha, and AlphaBlend stretches when the source and dest sizes differ.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
  ::AlphaBlend(hDC, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memDC, src.left, src.top,
               src.right - src.left, src.bottom - src.top, blend);
  ::SelectObject(memDC, old);
  ::DeleteDC(memDC);
}

void DrawText(HDC hDC, const RECT& rc, LPCTSTR text, DWORD argb, HFONT font, UINT style) {
  if (!text || !*text) return;
  HGDIOBJ oldFont = ::SelectObject(hDC, font);
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  Surface s;
  RECT area{};
  // The copy in before holds exactly the clipped area, row by row, which the loop after drawing
  // walks in the same order.
  bool fixAlpha = GetSurface(hDC, s) && ::IntersectRect(&area, &rc, &s.clip);
  // GDI text leaves the alpha byte wrong; the pixels it changed become opaque.
  std::vector<DWORD> before;
  if (fixAlpha) {
    for (int y = area.top; y < area.bottom; ++y) {
      const DWORD* row = s.bits + static_cast<size_t>(y) * s.cx;
      before.insert(before.end(), row + area.left, row + area.right);
    }
  }
  RECT textRect = rc;
  ::DrawTextW(hDC, text, -1, &textRect, style);
  ::GdiFlush();
  if (fixAlpha) {
    size_t i = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      DWORD* row = s.bits + static_cast<size_t>(y) * s.cx;
      for (int x = area.left; x < area.right; ++x, ++i) {
        if (row[x] != before[i]) row[x] |= 0xFF000000;
      }
    }
  }
  ::SelectObject(hDC, oldFont);
}

SIZE MeasureText(HFONT font, LPCTSTR text) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT rc{0, 0, 0, 0};
  ::DrawTextW(dc, text ? text : L"", -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

}  // namespace render
}  // namespace DUIKIT_NAMESPACE
