// The windowless browser window that create_osr_web makes: keeps the creation data and turns the library's
// browser events into calls of the host's sink, always with the layered host window's handle.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "HostEventForwarder.h"
#include "browser_window_osr_win.h"

// Made on the main thread by CreateOsrWebWnd; owns itself and is deleted on the main thread when its browser
// has closed.
class COsrWebWnd : public CHostEventForwarder {
 public:
  COsrWebWnd(HWND parentWnd, const RECT& rect, const std::wstring& url, QvCefSdk::IQvBrowserEvent* sink);

  // Main thread: starts the browser, which CEF creates later.
  void Create();

  void OnOsrWindowCreated(HWND hostWnd) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  bool OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) override;

 protected:
  HWND HostWindow() const override { return m_hostWnd; }

 private:
  ~COsrWebWnd() override;

  CefRefPtr<CefBrowser> m_browser;
  std::shared_ptr<client::BrowserWindowOsrWin> m_browserWindow;
  std::wstring m_url;
  RECT m_rect;
  HWND m_parentWnd;
  std::atomic<HWND> m_hostWnd{nullptr};
};
