// What the runtime asks of the library's window classes (webview/windows implements these): the exports create
// their windows through it, and the client handler prepares the event object of a popup that a page opens.
#pragma once

#include <string>

#include "IBrowserEvent.h"

namespace client {
class ClientHandler;
}

namespace QvCefSdk {

// Main thread. Returns the child web window, or null when none was made.
HWND CreateChildWebWnd(HWND parent, const RECT& rect, const std::wstring& url, IQvBrowserEvent* sink, DWORD style);
// Main thread. The popup window owns itself.
void CreatePopupWebWnd(HWND parent, const RECT& rect, const std::wstring& url, const std::wstring& title, bool visible,
                       IQvBrowserEvent* sink);
// Main thread. The windowless browser window owns itself.
void CreateOsrWebWnd(HWND parent, const RECT& rect, const std::wstring& url, IQvBrowserEvent* sink);
// Any thread. The colour that the windowless host window class gets when it is registered.
void StoreOsrTransparentColor(unsigned rgb);

// CEF UI thread. A new default popup window object (it owns itself once its browser exists) and the hand-over of
// the popup's client handler to it.
IBrowserEvent* NewDefaultPopupWindow(IQvBrowserEvent* sink);
void SetDefaultPopupClientHandler(IBrowserEvent* popupWindow, CefRefPtr<client::ClientHandler> handler);

}  // namespace QvCefSdk
