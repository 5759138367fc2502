// The popup window that create_pop_web makes: a CEF popup of the host's choosing (owner, place, size,
// visibility, start URL, title) that otherwise behaves as a page's popup.
#pragma once

#include <string>

#include "PopupWebWndBase.h"

// Made on the main thread by CreatePopupWebWnd; owns itself (see CPopupWebWndBase).
class CPopupWebWnd : public CPopupWebWndBase {
 public:
  CPopupWebWnd(HWND parent, const RECT& rect, const std::wstring& url, const std::wstring& title, bool visible,
               QvCefSdk::IQvBrowserEvent* sink);

  // Main thread: the browser is made later on CEF's UI thread.
  void Create();

  using CHostEventForwarder::OnBeforePopup;

 protected:
  void OnBeforePopup(bool hostHandled, const CefString& targetUrl) override;
  void SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) override;

 private:
  // CEF UI thread (posts itself there from elsewhere).
  static void CreatePopupBrowser(CPopupWebWnd* popup, CefRefPtr<client::ClientHandler> handler, HWND parent, RECT rect,
                                 std::wstring url, std::wstring title, bool visible);
  // Main thread: no browser will be made for this object.
  void ReleaseUnused();

  std::wstring m_url;
  std::wstring m_title;
  bool m_visible;
  RECT m_rect;
  HWND m_parent;
};
