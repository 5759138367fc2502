// The painter of a windowless browser: uploads each frame to the layered host window with GDI and keeps the
// popup widget's place for the input path. Lives on CEF's UI thread; owned by its client::OsrWindowWin.
#pragma once

#include <cstdint>
#include <vector>

#include "osr_render_handler_win.h"

namespace client {

class OsrRenderHandlerWinGL : public OsrRenderHandlerWin {
 public:
  OsrRenderHandlerWinGL(const OsrRenderSettings& settings, HWND hwnd);
  ~OsrRenderHandlerWinGL() override;

  void SetSpin(float spin_x, float spin_y) override;
  void AddSpin(float spin_dx, float spin_dy) override;
  bool IsOverPopup(int x, int y) const override;
  int PopupOffsetX() const override;
  int PopupOffsetY() const override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width, int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirty_rects, void* share_handle) override;
  void Render() override;

  float spin_x() const { return state_.spin_x; }
  float spin_y() const { return state_.spin_y; }
  const CefRect& placed_popup_rect() const { return state_.placed_popup_rect; }

 private:
  struct OsrRenderState {
    int32_t view_width = 0;
    int32_t view_height = 0;
    CefRect placed_popup_rect;     // device pixels
    CefRect requested_popup_rect;  // device pixels, as CEF gave it
    float spin_x = 0;
    float spin_y = 0;
  };

  // A frame as CEF delivered it: top-down BGRA rows, premultiplied alpha.
  struct Frame {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
  };

  CefRect PlacePopup(const CefRect& rect) const;
  bool HasPopup() const;
  // Uploads the last view frame, with the last popup frame over it when a popup shows.
  void Present();

  OsrRenderState state_;
  Frame view_frame_;
  Frame popup_frame_;
};

}  // namespace client
