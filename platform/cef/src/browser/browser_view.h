// The surface of a browser: its windows (windowed) or its off-screen frames (windowless).
#pragma once

#include <windows.h>

#include "include/cef_browser.h"
#include "src/browser/page_picture.h"

namespace cefimpl {

// Lives on the UI thread; owned by its browser.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  virtual CefWindowHandle window_handle() = 0;
  // The page changed: lay it out again and repaint.
  virtual void ContentChanged() = 0;
  // What lies under a point of the view (device pixels).
  virtual HitResult HitTest(int x, int y) = 0;
  // Device pixels per view unit.
  virtual float scale() = 0;
  // The browser is gone: windowed views have been destroyed with their window; windowless views stop.
  virtual void Detach() = 0;

  // Windowless only (windowed views record nothing and ignore them).
  virtual void WasResized() {}
  virtual void WasHidden(bool hidden) {}
  virtual void NotifyScreenInfoChanged() {}
  virtual void Invalidate(cef_paint_element_type_t type) {}
  virtual void SetFrameRate(int rate) {}
  virtual int frame_rate() { return 0; }
  // A left press on a select of `frame_id`: open its options (windowless: the popup widget).
  virtual void OpenSelect(int64_t frame_id, int select_index, const RECT& view_rect_device) {}
  // Mouse input while the popup widget is open; true when it was the popup's.
  virtual bool PopupMouse(int kind, int x, int y) { return false; }
  virtual bool PopupKey(const CefKeyEvent& event) { return false; }
  virtual void ClosePopup() {}
};

}  // namespace cefimpl
