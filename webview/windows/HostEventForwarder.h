// What every library window class does with the browser's events: it calls the host's sink with the window
// handle it names the browser by and the browser id. Argument rules: an empty main-frame URL when there is no
// main frame, "SubFrame" as the name of a frame that is not the main frame. Without a sink nothing is called
// and every decision is false.
#pragma once

#include <windows.h>

#include "IBrowserEvent.h"

// Called on the threads of the IBrowserEvent operations; owned by the window object that derives from it.
class CHostEventForwarder : public IBrowserEvent {
 public:
  explicit CHostEventForwarder(QvCefSdk::IQvBrowserEvent* sink) : IBrowserEvent(sink) {}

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
  // The fields of the native key message one by one; false without one.
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                     bool* isKeyboardShortcut) override;
  bool IsCaptionPoint(POINT point) override;
  // A page's popup request: the host is asked and, unless it handles the request, the library opens the popup
  // itself with the values CEF handed in. Always true, so CEF never opens one.
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, CefLifeSpanHandler::WindowOpenDisposition targetDisposition,
                     bool userGesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) override;

 protected:
  // The window the host knows the browser by; null before it exists.
  virtual HWND HostWindow() const = 0;

  void TellHostAfterCreated(HWND hwnd, CefRefPtr<CefBrowser> browser);
  void TellHostCreated(CefRefPtr<CefBrowser> browser);
  void TellHostClosing(CefRefPtr<CefBrowser> browser);
  // The last call for the browser: the sink is dropped afterwards.
  void TellHostClosed(CefRefPtr<CefBrowser> browser);
  // CEF's UI thread: the host's answer to a popup request, before the library acts on it. The popup kinds log
  // it under their own OnBeforePopup.
  virtual void OnBeforePopup(bool hostHandled, const CefString& targetUrl) {}
};
