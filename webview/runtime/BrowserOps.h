// Browser operations run on a browser window's own thread, and the caption-rectangle window properties.
#pragma once

#include <windows.h>

#include "include/cef_browser.h"

// Every library browser window procedure offers each message here first; handled reports whether it was an
// operation message, hwnd being the window that received it. The asynchronous message's data copy is freed after
// the operation; an operation whose browser has gone does not run. WM_NCDESTROY ends the window's posted operations.
LRESULT FilterOpMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled);
// Runs operation op on browser; hwnd is the window that takes the caption properties. 0 without a browser.
LRESULT handele_op_message(HWND hwnd, CefRefPtr<CefBrowser> browser, int op, LPARAM data);
// Operations that need no browser (the cookie flush).
int TryGlobalOp(int op, bool& handled);
void FlushCookieStore();
// Both end on CEF's UI thread.
void ShowDevTool(CefRefPtr<CefBrowser> browser);
void SetZoomLevel(CefRefPtr<CefBrowser> browser, double level);

int SetCaptionRect(HWND hwnd, const RECT& rect);
int SetCaptionRectPadding(HWND hwnd, const RECT& rect);
RECT GetCaptionRect(HWND hwnd);
RECT GetCaptionRectPadding(HWND hwnd);

// Whether a posted operation's data holds what the operation reads: the URL's terminating zero (navigate), a
// whole RECT (caption rectangles), a whole call block (call_js). Data without bytes (null, or length 0 or less)
// fits: no copy travels.
bool AsyncOpDataFits(int op, const void* data, int length);
// The data that travels with a posted operation: a copy the receiver owns (a deep copy of a call block for
// eBrowserOp_call_js, the percentage itself for eBrowserOp_set_zoom, a byte copy otherwise; 0 without data or
// with a length of 0 or less).
LPARAM CopyAsyncOpData(int op, const void* data, int length);
// Whether copy is a block that the operation's receiver must free (not the zoom percentage, not null).
bool OwnsAsyncOpCopy(int op, LPARAM copy);
void FreeAsyncOpData(int op, LPARAM copy);
