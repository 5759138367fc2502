#include "DefaultPopWebWnd.h"

#include <map>

#include "CaptionDrag.h"
#include "PopupRequest.h"
#include "PopupTopSubclass.h"
#include "QvLog.h"
#include "WindowFactory.h"

namespace {

// Objects prepared for a popup request whose browser does not exist yet, by their client. CEF's UI thread.
std::map<CefClient*, CDefaultPopWebWnd*>& Prepared() {
  static std::map<CefClient*, CDefaultPopWebWnd*> prepared;
  return prepared;
}

}  // namespace

CDefaultPopWebWnd::CDefaultPopWebWnd(QvCefSdk::IQvBrowserEvent* sink) : CPopupWebWndBase(sink) {}

void CDefaultPopWebWnd::SetClientHandler(CefRefPtr<client::ClientHandler> handler) {
  m_clientHandler = handler;
  Prepared()[static_cast<CefClient*>(handler.get())] = this;
}

void CDefaultPopWebWnd::ReleasePrepared(CefRefPtr<CefClient> client) {
  auto found = Prepared().find(client.get());
  if (found == Prepared().end()) return;
  CDefaultPopWebWnd* popup = found->second;
  Prepared().erase(found);
  popup->m_clientHandler->DetachDelegate();
  delete popup;
}

size_t CDefaultPopWebWnd::PreparedCount() { return Prepared().size(); }

void CDefaultPopWebWnd::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  Prepared().erase(static_cast<CefClient*>(m_clientHandler.get()));
  CPopupWebWndBase::OnAfterCreated(browser, hostWnd);
}

bool CDefaultPopWebWnd::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& targetUrl, const CefString& targetFrameName,
                                      CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                                      const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                                      CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                      CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  const bool handled = AskHostAboutPopup(browser, frame, targetUrl);
  QVLOG("OnBeforePopup bHandle[%d] url[%s]", handled ? 1 : 0, WideToAnsiOrEmpty(targetUrl.ToWString()).c_str());
  return OpenPopupUnlessHandled(handled, windowInfo, client, targetUrl, settings, extraInfo);
}

void CDefaultPopWebWnd::SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) {
  SubclassDefaultPopupTop(browser, this);
  SubclassDefaultPopupCaption(top, browser, this);
}

IBrowserEvent* QvCefSdk::NewDefaultPopupWindow(IQvBrowserEvent* sink) { return new CDefaultPopWebWnd(sink); }

void QvCefSdk::SetDefaultPopupClientHandler(IBrowserEvent* popupWindow, CefRefPtr<client::ClientHandler> handler) {
  static_cast<CDefaultPopWebWnd*>(popupWindow)->SetClientHandler(handler);
}
