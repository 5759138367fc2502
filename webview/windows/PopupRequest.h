// The end of a page's popup request in a library window class.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_client.h"

// CEF's UI thread, after the host's answer: unless the host handled the request, the popup browser is made here
// with the values CEF handed in (so CEF never opens one itself). The object prepared for a request that gets no
// browser is released. Always true, the answer for CEF.
bool OpenPopupUnlessHandled(bool handled, const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefString& targetUrl, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extraInfo);
