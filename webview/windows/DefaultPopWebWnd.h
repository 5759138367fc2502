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
  // CEF UI thread: the object prepared with this client, when no browser will come of it, is released: on the
  // main thread, its handler detached first.
  static void ReleasePrepared(CefRefPtr<CefClient> client);
  // Any thread: how many prepared objects exist without a browser.
  static size_t PreparedCount();

  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  using CHostEventForwarder::OnBeforePopup;

 protected:
  void OnBeforePopup(bool hostHandled, const CefString& targetUrl) override;
  void SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) override;

 private:
  // Main thread.
  static void DeletePrepared(CefRefPtr<CefClient> client);
};
