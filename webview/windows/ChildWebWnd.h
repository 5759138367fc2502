// The child web window of create_child_web: a child of one of the host's windows holding a windowed browser
// that covers its client area; forwards the browser's events to the host with its own handle, runs browser
// operations sent to it and makes the page's caption rectangle drag the host's window.
#pragma once

#include <string>

#include "HostEventForwarder.h"
#include "UIlib.h"
#include "client_handler.h"

// Lives on the library's main thread; owns itself from CreateChildWebWnd until the pump window deletes it after
// its browser has closed, or CreateChildWebWnd deletes it when the window went during its creation.
class CChildWebWnd : public DuiLib::WindowImplBase, public CHostEventForwarder {
 public:
  CChildWebWnd(const std::wstring& url, QvCefSdk::IQvBrowserEvent* sink);
  ~CChildWebWnd() override;

  // Window kit hooks.
  LPCTSTR GetWindowClassName() const override;
  DuiLib::CDuiString GetSkinFolder() override;
  DuiLib::CDuiString GetSkinFile() override;
  DuiLib::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCTSTR GetResourceID() const override;
  void InitWindow() override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;

  // IBrowserEvent
  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                      bool userGesture, bool isRedirect) override;

 protected:
  HWND HostWindow() const override { return m_hwnd; }

 private:
  // The window's handle, kept past its destruction (the kit forgets it then) so that the host hears of the
  // closing browser under it. Written in the init hook, before CEF's UI thread is asked for the browser.
  HWND m_hwnd = nullptr;
  std::wstring m_url;
  CefRefPtr<client::ClientHandler> m_clientHandler;
  CefRefPtr<CefBrowser> m_browser;  // written on the main thread only
};
