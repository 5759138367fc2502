// Base of the painters that show a windowless browser's frames in its layered host window.
// Lives on CEF's UI thread; owned by its client::OsrWindowWin.
#pragma once

#include <windows.h>

#include "include/base/cef_weak_ptr.h"
#include "include/cef_browser.h"
#include "include/cef_render_handler.h"
#include "osr_render_settings.h"

namespace client {

class OsrRenderHandlerWin {
 public:
  OsrRenderHandlerWin(const OsrRenderSettings& settings, HWND hwnd);
  virtual ~OsrRenderHandlerWin();

  virtual void SetSpin(float spin_x, float spin_y) = 0;
  virtual void AddSpin(float spin_dx, float spin_dy) = 0;
  virtual bool IsOverPopup(int x, int y) const = 0;
  virtual int PopupOffsetX() const = 0;
  virtual int PopupOffsetY() const = 0;
  virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
  virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                       const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width, int height) = 0;
  virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                                  const CefRenderHandler::RectList& dirty_rects, void* share_handle) = 0;
  virtual void Render() = 0;

  void SetBrowser(CefRefPtr<CefBrowser> browser);

 protected:
  // Starts one cycle of the frame timer unless one is pending.
  void StartBeginFrameTimer();
  void TriggerBeginFrame(uint64_t last_time_us, float delay_us);

  const OsrRenderSettings settings_;
  const HWND hwnd_;
  bool frame_pending_ = false;
  CefRefPtr<CefBrowser> browser_;

 private:
  base::WeakPtrFactory<OsrRenderHandlerWin> weak_ptrs_;
};

}  // namespace client
