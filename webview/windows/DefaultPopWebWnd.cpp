#include "DefaultPopWebWnd.h"

#include <map>
#include <mutex>

#include "CaptionDrag.h"
#include "PopupTopSubclass.h"
#include "PumpTasks.h"
#include "QvLog.h"
#include "WindowFactory.h"
#include "include/base/cef_callback.h"

namespace {

// Objects prepared for a popup request whose browser does not exist yet, by their client, until a browser
// comes (CEF's UI thread) or they are deleted (main thread).
struct PreparedPopups {
  std::mutex lock;
  std::map<CefClient*, CDefaultPopWebWnd*> byClient;
};

PreparedPopups& Prepared() {
  static PreparedPopups* prepared = new PreparedPopups;  // never freed: CEF's threads may outlive exit's clean-up
  return *prepared;
}

}  // namespace

CDefaultPopWebWnd::CDefaultPopWebWnd(QvCefSdk::IQvBrowserEvent* sink) : CPopupWebWndBase(sink) {}

void CDefaultPopWebWnd::SetClientHandler(CefRefPtr<client::ClientHandler> handler) {
  m_clientHandler = handler;
  std::lock_guard<std::mutex> hold(Prepared().lock);
  Prepared().byClient[static_cast<CefClient*>(handler.get())] = this;
}

void CDefaultPopWebWnd::ReleasePrepared(CefRefPtr<CefClient> client) {
  // The handler's delegate is cleared on the main thread only, so the object goes there, after it.
  QvCefSdk::PostClosureToPump(base::BindOnce(&CDefaultPopWebWnd::DeletePrepared, client));
}

void CDefaultPopWebWnd::DeletePrepared(CefRefPtr<CefClient> client) {
  CDefaultPopWebWnd* popup = nullptr;
  {
    std::lock_guard<std::mutex> hold(Prepared().lock);
    auto found = Prepared().byClient.find(client.get());
    if (found == Prepared().byClient.end()) return;
    popup = found->second;
    Prepared().byClient.erase(found);
  }
  popup->m_clientHandler->DetachDelegate();
  delete popup;
}

size_t CDefaultPopWebWnd::PreparedCount() {
  std::lock_guard<std::mutex> hold(Prepared().lock);
  return Prepared().byClient.size();
}

void CDefaultPopWebWnd::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  {
    std::lock_guard<std::mutex> hold(Prepared().lock);
    Prepared().byClient.erase(static_cast<CefClient*>(m_clientHandler.get()));
  }
  CPopupWebWndBase::OnAfterCreated(browser, hostWnd);
}

void CDefaultPopWebWnd::OnBeforePopup(bool hostHandled, const CefString& targetUrl) {
  QVLOG("OnBeforePopup bHandle[%d] url[%s]", hostHandled ? 1 : 0, WideToAnsiOrEmpty(targetUrl.ToWString()).c_str());
}

void CDefaultPopWebWnd::SubclassWindows(HWND top, CefRefPtr<CefBrowser> browser) {
  SubclassDefaultPopupTop(browser, this);
  SubclassDefaultPopupCaption(top, browser, this);
}

IBrowserEvent* QvCefSdk::NewDefaultPopupWindow(IQvBrowserEvent* sink) { return new CDefaultPopWebWnd(sink); }

void QvCefSdk::SetDefaultPopupClientHandler(IBrowserEvent* popupWindow, CefRefPtr<client::ClientHandler> handler) {
  static_cast<CDefaultPopWebWnd*>(popupWindow)->SetClientHandler(handler);
}
