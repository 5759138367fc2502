// What the notice window and the assistant bar share as hosts of the library's windowless web windows: the
// subclass of the host window, the scale-change placement, the page-function call and the matching of a load
// end against their own page.
#pragma once

#include <windows.h>

#include <string>

// The property that keeps a subclassed host window's previous procedure.
constexpr wchar_t kOldOsrWndProcProperty[] = L"OLD_OSRWND_PROC";

// The registered message "WM_DPICHANGED", which the main window forwards on scale changes.
UINT RegisteredDpiChangedMessage();
bool IsDpiChangedMessage(UINT message);

// The library's get_dpi_from_monitor() in percent; 100 when the library lacks it.
int CurrentDisplayPercent();
// CurrentDisplayPercent() / 100.
float CurrentDisplayScale();
RECT WorkArea();

// The window's rectangle after a scale change to width x height: the horizontal centre stays, the left and top
// edges stay at or right of and below 0, and the bottom does not pass the screen coordinate lowestBottom.
RECT RescaledWindowRect(const RECT& current, int width, int height, int lowestBottom);

// Subclasses the host window; the previous procedure goes into its property before the new procedure is
// installed, so a message arriving in between still finds the library's procedure.
void SubclassHostWindow(HWND hostWnd, WNDPROC proc);
// The previous procedure, null when the window is not (or no longer) subclassed.
WNDPROC PreviousHostWindowProc(HWND hostWnd);
// Puts the previous procedure back and clears the property (at WM_DESTROY).
void RestoreHostWindowProc(HWND hostWnd);
// Passes a message on to the previous procedure, or to DefWindowProcW once it is gone.
LRESULT CallPreviousHostWindowProc(HWND hostWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The library shows a new host window by itself once its browser exists. Called by the subclass procedure for
// every message: while the window may not show, a show is taken out of its position change, and so are the
// activation and the raise to the top of the z-order that come with it.
void RefuseUnwantedShow(UINT message, LPARAM lParam, bool mayShow);

// Calls the page function with one text argument (narrow, ANSI code page) through the browser table.
void CallPageFunction(HWND hostWnd, int browserId, const std::string& function, const std::string& text);

// A URL as the load matching compares it: percent escapes decoded as UTF-8 (as CEF reports non-ASCII), the scheme
// and host in lower case (CEF reports them so).
std::wstring UrlForMatching(const std::wstring& url);
// Whether the frame's URL, as CEF reports it, is (or extends) the page's URL.
bool IsLoadOfPage(const std::wstring& frameUrl, const std::wstring& pageUrl);
