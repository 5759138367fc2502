// Drawing for the controls, clipped to the DC's clip box. Colours are AARRGGBB. Into the canvas (a paint
// manager's back buffer while it is drawn) they blend over the pixels with their alpha, so layered windows keep
// per-pixel alpha; into any other DC they go through GDI, opaque. Internal to the kit.
#pragma once

#include "duikit/UIManager.h"

#include <cstdint>
#include <vector>

namespace DUIKIT_NAMESPACE {
namespace render {

// Makes a top-down 32-bit premultiplied DIB selected into dc the canvas for the scope's life, on this thread.
class CanvasScope {
 public:
  CanvasScope(HDC dc, DWORD* bits, int cx, int cy);
  ~CanvasScope();
  CanvasScope(const CanvasScope&) = delete;
  CanvasScope& operator=(const CanvasScope&) = delete;

  HDC dc;
  DWORD* bits;
  int cx;
  int cy;

 private:
  CanvasScope* m_outer;
};

// A top-down 32-bit DIB; *bits receives its pixels.
HBITMAP CreateDib(int cx, int cy, DWORD** bits);
// PNG bytes into a premultiplied DIB; false for data that does not decode.
bool DecodeImage(const std::vector<uint8_t>& bytes, TImageInfo& out);

// Sets the pixels to the colour (no blending).
void ClearRect(HDC hDC, const RECT& rc, DWORD argb);
void FillRect(HDC hDC, const RECT& rc, DWORD argb);
// A frame of `size` pixels just inside rc.
void DrawBorder(HDC hDC, const RECT& rc, int size, DWORD argb);
// source all 0: the whole picture; a source beyond the picture is cut to it.
void DrawImage(HDC hDC, const TImageInfo& image, const RECT& dest, const RECT& source, BYTE fade);
// DrawText with the font and an opaque text colour; style is DrawText's format.
void DrawText(HDC hDC, const RECT& rc, LPCTSTR text, DWORD argb, HFONT font, UINT style);
SIZE MeasureText(HFONT font, LPCTSTR text);

}  // namespace render
}  // namespace DUIKIT_NAMESPACE
