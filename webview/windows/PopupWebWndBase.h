// What the two popup kinds share: a CEF popup's top-level window whose events go to a host sink with the top
// window's handle, whose title is the window text, which runs browser operations and drags by its caption
// rectangle, and whose object deletes itself when its browser has closed.
#pragma once

#include <windows.h>

#include <atomic>

#include "HostEventForwarder.h"
#include "client_handler.h"

// Events on the main and CEF UI threads (see each); owns itself once its browser exists and is deleted on the
// main thread when that browser has closed.
class CPopupWebWndBase : public CHostEventForwarder {
 public:
  explicit CPopupWebWndBase(QvCefSdk::IQvBrowserEvent* sink);

  // A new reference to the held browser, possibly empty.
  CefRefPtr<CefBrowser> GetBrowser() const { return m_browser; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

 protected:
  ~CPopupWebWndBase() override;

  HWND HostWindow() const override { return m_topWnd; }
  // Main thread, once the top window is known: the kind's two subclasses.
  virtual void SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) = 0;

  CefRefPtr<CefBrowser> m_browser;  // written on the main thread only
  CefRefPtr<client::ClientHandler> m_clientHandler;
  std::atomic<HWND> m_topWnd{nullptr};  // written on the main thread, read on CEF's UI thread
};
