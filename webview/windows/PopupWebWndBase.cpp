/*
 * The lifecycle the popup kinds share. Creation records the browser and its top window before
 * telling the host and subclassing. The closed callback for the held browser tells the host,
 * detaches the handler and deletes the object.
 */
#include "PopupWebWndBase.h"

CPopupWebWndBase::CPopupWebWndBase(QvCefSdk::IQvBrowserEvent* sink) : CHostEventForwarder(sink) {}

CPopupWebWndBase::~CPopupWebWndBase() {
  m_browser = nullptr;
  m_clientHandler = nullptr;
  m_topWnd = nullptr;
}

void CPopupWebWndBase::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  TellHostAfterCreated(hostWnd, browser);
}

void CPopupWebWndBase::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  m_browser = browser;
  const HWND top = browser->GetHost()->GetWindowHandle();
  m_topWnd = top;
  TellHostCreated(browser);
  SubclassWindows(top, browser);
}

void CPopupWebWndBase::OnBrowserClosing(CefRefPtr<CefBrowser> browser) { TellHostClosing(browser); }

void CPopupWebWndBase::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  // The close of any other browser is ignored, so only the held browser ends this object.
  if (!m_browser || !m_browser->IsSame(browser)) return;
  TellHostClosed(browser);
  m_browser = nullptr;
  if (m_clientHandler) m_clientHandler->DetachDelegate();
  m_clientHandler = nullptr;
  delete this;
}

void CPopupWebWndBase::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  SetWindowTextW(m_topWnd.load(), title.ToWString().c_str());
  CHostEventForwarder::OnTitleChange(browser, title);
}
