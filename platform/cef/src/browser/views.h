// Makers of the two kinds of browser view.
#pragma once

#include "include/internal/cef_win.h"
#include "src/browser/browser_view.h"

namespace cefimpl {

class BrowserImpl;

// Windowed: a "CefBrowserWindow" (child of the parent, or top-level for popups) holding the widget window that
// holds the render widget. Null when the window cannot be made.
std::unique_ptr<BrowserView> CreateWindowedView(BrowserImpl* browser, const CefWindowInfo& window_info);
// Windowless: frames through the client's render handler.
std::unique_ptr<BrowserView> CreateWindowlessView(BrowserImpl* browser, const CefWindowInfo& window_info);
// The render widget of a "CefBrowserWindow" (its first child's first child), or null.
HWND FindRenderWidget(HWND browser_window);
// Testing: whether render widgets are made only at the first navigation.
void SetLazyRenderWidget(bool lazy);

}  // namespace cefimpl
