// The window object of a popup that a page opens: prepared by the opener's client handler with the host
// application's popup sink, before anyone knows whether a browser will be made for it.
#pragma once

#include "PopupWebWndBase.h"

// Made on CEF's UI thread; owns itself (see CPopupWebWndBase). One prepared for a request that gets no browser
// is released through ReleasePrepared.
class CDefaultPopWebWnd : public CPopupWebWndBase {
 public:
  explicit CDefaultPopWebWnd(QvCefSdk::IQvBrowserEvent* sink);

  // CEF UI thread: the popup's client handler, kept until the browser has closed.
  void SetClientHandler(CefRefPtr<client::ClientHandler> handler);
  // CEF UI thread: the object prepared with this client, when no browser will come of it, is released.
  static void ReleasePrepared(CefRefPtr<CefClient> client);
  // CEF UI thread: how many prepared objects wait for a browser.
  static size_t PreparedCount();

  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, CefLifeSpanHandler::WindowOpenDisposition targetDisposition,
                     bool userGesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) override;

 protected:
  void SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) override;
};
