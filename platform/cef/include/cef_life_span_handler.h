// Browser life span: popups, creation and closing. All calls on the UI thread.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefClient;

// Implemented by the client; called on the UI thread.
class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_window_open_disposition_t WindowOpenDisposition;

  // A page asks for a new window. `windowInfo` and `client` come pre-filled (a popup window; the opener's
  // client) and may be changed. True cancels the popup.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& target_url,
                             const CefString& target_frame_name, WindowOpenDisposition target_disposition,
                             bool user_gesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                             CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue>& extra_info, bool* no_javascript_access) {
    return false;
  }
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
  // False lets the close go on (windowed: WM_CLOSE to the root window); true means the client closes it.
  virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
  // The last UI-thread notification for the browser.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};
