/*
 * Makes a CEF popup configured by the host. Create attaches a new ClientHandler to the object and
 * passes both to CreatePopupBrowser, with the owner, rectangle, URL, title and visibility.
 * CreatePopupBrowser reposts itself to CEF's UI thread and creates the browser as a popup. If CEF
 * refuses, ReleaseUnused runs through the pump, detaches the handler and deletes the object.
 * Otherwise the base class takes over once the browser exists, and SubclassWindows adds this
 * kind's top-window and caption subclasses.
 */
#include "PopupWebWnd.h"

#include "CaptionDrag.h"
#include "PopupTopSubclass.h"
#include "PumpTasks.h"
#include "QvLog.h"
#include "WindowFactory.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

CPopupWebWnd::CPopupWebWnd(HWND parent, const RECT& rect, const std::wstring& url, const std::wstring& title,
                           bool visible, QvCefSdk::IQvBrowserEvent* sink)
    : CPopupWebWndBase(sink), m_url(url), m_title(title), m_visible(visible), m_rect(rect), m_parent(parent) {}

void CPopupWebWnd::Create() {
  m_clientHandler = new client::ClientHandler(this, false, WideToUtf8OrEmpty(m_url));
  CreatePopupBrowser(this, m_clientHandler, m_parent, m_rect, m_url, m_title, m_visible);
}

void CPopupWebWnd::CreatePopupBrowser(CPopupWebWnd* popup, CefRefPtr<client::ClientHandler> handler, HWND parent,
                                      RECT rect, std::wstring url, std::wstring title, bool visible) {
  if (!CefCurrentlyOn(TID_UI)) {
    // The arguments are bound by value, so the strings and rectangle outlive the caller's frame.
    // The handler reference keeps the ClientHandler alive until the task runs.
    CefPostTask(TID_UI,
                base::BindOnce(&CPopupWebWnd::CreatePopupBrowser, popup, handler, parent, rect, url, title, visible));
    return;
  }
  CefWindowInfo windowInfo;
  windowInfo.SetAsPopup(parent, title);
  windowInfo.bounds = CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // The style set by SetAsPopup is kept, less WS_VISIBLE when the host asked for a hidden window.
  if (!visible) windowInfo.style &= ~WS_VISIBLE;
  windowInfo.ex_style = 0;
  if (!CefBrowserHost::CreateBrowser(windowInfo, handler, url, CefBrowserSettings(), nullptr, nullptr))
    QvCefSdk::PostClosureToPump(base::BindOnce(&CPopupWebWnd::ReleaseUnused, popup));
}

void CPopupWebWnd::ReleaseUnused() {
  if (m_clientHandler) m_clientHandler->DetachDelegate();
  m_clientHandler = nullptr;
  delete this;
}

void CPopupWebWnd::OnBeforePopup(bool hostHandled, const CefString& targetUrl) {
  QVLOG("OnBeforePopup bHandle[%d] url[%s]", hostHandled ? 1 : 0, WideToAnsiOrEmpty(targetUrl.ToWString()).c_str());
}

void CPopupWebWnd::SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) {
  SubclassPopupTop(browser, this);
  SubclassPopupCaption(top, browser, this);
}

void QvCefSdk::CreatePopupWebWnd(HWND parent, const RECT& rect, const std::wstring& url, const std::wstring& title,
                                 bool visible, IQvBrowserEvent* sink) {
  (new CPopupWebWnd(parent, rect, url, title, visible, sink))->Create();
}
