// The abstract browser window between a client handler and the object that owns the window (its delegate):
// passes every browser event on to the delegate and declares the window operations of a concrete window.
#pragma once

#include <windows.h>

#include "IBrowserEvent.h"
#include "client_handler.h"
#include "include/cef_browser.h"

namespace client {

// Called on the threads the client handler calls it on; owned by its delegate's window object.
class BrowserWindow : public IBrowserEvent {
 public:
  // delegate may be null, in which case each forwarder drops its event and boolean queries return
  // false.
  BrowserWindow(IBrowserEvent* delegate, QvCefSdk::IQvBrowserEvent* sink);
  ~BrowserWindow() override;

  // IBrowserEvent
  void OnOsrWindowCreated(HWND hostWnd) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  // Releases browser_ and client_handler_ before the delegate is told, so subclasses that override
  // it call this version last.
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, CefLifeSpanHandler::WindowOpenDisposition targetDisposition,
                     bool userGesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   CefLoadHandler::TransitionType transitionType) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefLoadHandler::ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                      bool userGesture, bool isRedirect) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, CefRequestHandler::TerminationStatus status,
                                 bool* reload) override;
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                     bool* isKeyboardShortcut) override;

  // Window operations of a concrete browser window.
  virtual void CreateBrowser(HWND parentHandle, const CefRect& rect, const CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue> extraInfo, CefRefPtr<CefRequestContext> requestContext) = 0;
  // Fills windowInfo and client for a popup that CEF is about to create, so the popup is served by
  // this window's client.
  virtual void PreparePopup(HWND tempHandle, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client) = 0;
  // Width and height are unsigned; callers pass sizes in the same units as SetBounds.
  virtual void ShowPopup(HWND parentHandle, int x, int y, size_t width, size_t height) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height) = 0;
  virtual void SetFocus(bool focus) = 0;
  // The base ignores scale changes; a subclass decides which values it accepts.
  virtual void SetDeviceScaleFactor(float deviceScaleFactor) {}
  // The base always reports 1, whatever was passed to SetDeviceScaleFactor.
  virtual float GetDeviceScaleFactor() const { return 1.0f; }
  // May return null until the concrete window has been created.
  virtual HWND GetWindowHandle() const = 0;

 protected:
  // Not owned: the destructor never deletes it, and every forwarder checks it for null before use.
  IBrowserEvent* const delegate_;
  CefRefPtr<CefBrowser> browser_;  // written on the main thread only
  // Set by the concrete subclass's constructor; released by OnBrowserClosed after detaching it,
  // and again by the destructor.
  CefRefPtr<ClientHandler> client_handler_;
};

}  // namespace client
