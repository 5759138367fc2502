/*
 * Makes the popup browser unless the host handled the request.
 */
#include "PopupRequest.h"

#include "DefaultPopWebWnd.h"

bool OpenPopupUnlessHandled(bool handled, const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefString& targetUrl, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extraInfo) {
  if (!handled && CefBrowserHost::CreateBrowser(windowInfo, client, targetUrl, settings, extraInfo, nullptr))
    return true;
  // Reached when the host handled the request or CreateBrowser failed.
  CDefaultPopWebWnd::ReleasePrepared(client);
  return true;
}
