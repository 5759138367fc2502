/*
 * Forwards every browser event to the delegate given at construction, and drops it when that
 * delegate is null; the boolean queries then answer false. Beside forwarding, it holds the browser
 * and the client handler references. OnBrowserCreated stores the browser before forwarding.
 * OnBrowserClosed releases the browser, detaches and releases the handler, and only then tells the
 * delegate. The destructor releases both references again in case the close never arrived.
 */
#include "browser_window.h"

namespace client {

// The delegate may be null and is never deleted here; the sink goes only to the IBrowserEvent
// base.
BrowserWindow::BrowserWindow(IBrowserEvent* delegate, QvCefSdk::IQvBrowserEvent* sink)
    : IBrowserEvent(sink), delegate_(delegate) {}

BrowserWindow::~BrowserWindow() {
  // Handler first, then browser; both are plain reference releases and are no-ops if
  // OnBrowserClosed already cleared them.
  client_handler_ = nullptr;
  browser_ = nullptr;
}

void BrowserWindow::OnOsrWindowCreated(HWND hostWnd) {
  if (delegate_) delegate_->OnOsrWindowCreated(hostWnd);
}

void BrowserWindow::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  if (delegate_) delegate_->OnAfterCreated(browser, hostWnd);
}

void BrowserWindow::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  // Stored before the delegate hears of the browser, so anything the delegate triggers on this
  // object during the call already finds browser_ set.
  browser_ = browser;
  if (delegate_) delegate_->OnBrowserCreated(browser);
}

void BrowserWindow::OnBrowserClosing(CefRefPtr<CefBrowser> browser) {
  if (delegate_) delegate_->OnBrowserClosing(browser);
}

void BrowserWindow::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  if (browser_) browser_ = nullptr;
  // The handler is detached while this object still holds a reference to it, and the delegate is
  // told of the close only after both references are gone.
  if (client_handler_) client_handler_->DetachDelegate();
  client_handler_ = nullptr;
  if (delegate_) delegate_->OnBrowserClosed(browser);
}

bool BrowserWindow::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                                  const CefString& targetFrameName,
                                  CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                                  const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                                  CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                  CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  // With no delegate the answer is false, which in CEF lets the popup be created with the
  // unchanged windowInfo, client and settings.
  if (!delegate_) return false;
  return delegate_->OnBeforePopup(browser, frame, targetUrl, targetFrameName, targetDisposition, userGesture,
                                  popupFeatures, windowInfo, client, settings, extraInfo, noJavascriptAccess);
}

void BrowserWindow::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) {
  if (delegate_) delegate_->OnAddressChange(browser, frame, url);
}

void BrowserWindow::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  if (delegate_) delegate_->OnTitleChange(browser, title);
}

void BrowserWindow::OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) {
  if (delegate_) delegate_->OnLoadingProgressChange(browser, progress);
}

void BrowserWindow::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                         bool canGoForward) {
  if (delegate_) delegate_->OnLoadingStateChange(browser, isLoading, canGoBack, canGoForward);
}

void BrowserWindow::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefLoadHandler::TransitionType transitionType) {
  if (delegate_) delegate_->OnLoadStart(browser, frame, transitionType);
}

void BrowserWindow::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  if (delegate_) delegate_->OnLoadEnd(browser, frame, httpStatusCode);
}

void BrowserWindow::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefLoadHandler::ErrorCode errorCode, const CefString& errorText,
                                const CefString& failedUrl) {
  if (delegate_) delegate_->OnLoadError(browser, frame, errorCode, errorText, failedUrl);
}

bool BrowserWindow::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
  // Short-circuits to false without a delegate; in CEF false lets the navigation go ahead.
  return delegate_ && delegate_->OnBeforeBrowse(browser, frame, request, userGesture, isRedirect);
}

void BrowserWindow::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              CefRequestHandler::TerminationStatus status, bool* reload) {
  if (delegate_) delegate_->OnRenderProcessTerminated(browser, status, reload);
}

bool BrowserWindow::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                                  bool* isKeyboardShortcut) {
  // False without a delegate, so the key event goes on to the browser unconsumed.
  return delegate_ && delegate_->OnPreKeyEvent(browser, event, osEvent, isKeyboardShortcut);
}

}  // namespace client
