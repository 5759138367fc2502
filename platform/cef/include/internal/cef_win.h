// Windows forms of the main arguments and the window description of a new browser.
#pragma once

#include "include/internal/cef_types_wrappers.h"

class CefMainArgs : public cef_main_args_t {
 public:
  CefMainArgs() : cef_main_args_t{} {}
  explicit CefMainArgs(HINSTANCE hInstance) : cef_main_args_t{hInstance} {}
};

// Window description of a browser: a child window, a top-level popup, or windowless rendering.
class CefWindowInfo : public cef_window_info_t {
 public:
  CefWindowInfo() : cef_window_info_t{} {}
  CefWindowInfo(const CefWindowInfo& r) : cef_window_info_t{} { *this = r; }
  ~CefWindowInfo() { cef_string_clear(&window_name); }
  CefWindowInfo& operator=(const CefWindowInfo& r) {
    if (&r != this) cef_internal::CopyStruct<cef_window_info_t>(r, *this, &cef_window_info_t::window_name);
    return *this;
  }

  // A child window of `parent` covering `windowBounds`.
  void SetAsChild(CefWindowHandle parent, const CefRect& windowBounds) {
    style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE;
    parent_window = parent;
    bounds = windowBounds;
  }
  // An overlapped top-level window owned by `parent`, at the system's default position and size.
  void SetAsPopup(CefWindowHandle parent, const CefString& windowName) {
    style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
    parent_window = parent;
    bounds = cef_rect_t{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    cef_string_set(windowName.c_str(), windowName.length(), &window_name);
  }
  // Off-screen rendering through the client's render handler; `parent` is the window the page belongs to.
  void SetAsWindowless(CefWindowHandle parent) {
    windowless_rendering_enabled = 1;
    parent_window = parent;
  }
};
