// The popup top window's subclass: browser operations sent to the popup's top window run there.
#pragma once

#include <windows.h>

#include "IBrowserEvent.h"
#include "include/cef_browser.h"

// CEF's UI thread (they post themselves there from elsewhere). `popup` is the popup object of that kind.
void SubclassDefaultPopupTop(CefRefPtr<CefBrowser> browser, IBrowserEvent* popup);
void SubclassPopupTop(CefRefPtr<CefBrowser> browser, IBrowserEvent* popup);

LRESULT CALLBACK DefaultPopupTopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PopupTopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
