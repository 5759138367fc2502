// The caption drag: a left-button press inside the page's caption rectangle, or on a point that the host
// claims, moves the window instead of reaching the page.
#pragma once

#include <windows.h>

#include <functional>

#include "IBrowserEvent.h"
#include "include/cef_browser.h"

// The hit test of a press whose lParam is in `clicked`'s client coordinates. The caption properties are read
// from `owner`; isCaptionPoint is asked only for points outside the rectangle. On a drag WM_NCLBUTTONDOWN with
// HTCAPTION is posted to `target` and true returned.
bool StartCaptionDrag(HWND clicked, HWND owner, HWND target, LPARAM lParam,
                      const std::function<bool(POINT)>& isCaptionPoint);

// The window of a windowed browser that receives its mouse input: the first child of its first child.
HWND FindCaptionWindow(CefRefPtr<CefBrowser> browser);

// Subclass the browser's caption window for the drag; CEF's UI thread (they post themselves there from
// elsewhere). A window that already carries the subclass is left alone. The subclass removes itself at
// WM_DESTROY.
void SubclassChildRenderWidget(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* childWebWnd);
void SubclassDefaultPopupCaption(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* popup);
void SubclassPopupCaption(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* popup);

LRESULT CALLBACK ChildCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DefaultPopupCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PopupCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
