// Keyboard events. All calls on the UI thread.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Implemented by the client; called on the UI thread.
class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // Before the page sees the key; true consumes it. `os_event` is the native MSG (null when there is none).
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle os_event,
                             bool* is_keyboard_shortcut) {
    return false;
  }
  // After the page, only when neither the pre-handler nor the page consumed the key.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle os_event) {
    return false;
  }
};
