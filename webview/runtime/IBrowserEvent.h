// The library's per-browser event interface between its client handler and its window classes.
#pragma once

#include "IQvCef.h"

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_request.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_request_handler.h"
#include "include/cef_response.h"

// Implemented by each library window class, which turns most operations into host calls; lives on the threads the
// client handler calls it on (see each operation) and is owned by the window object that derives from it.
class IBrowserEvent {
 public:
  // The sink is borrowed: it is neither copied nor freed here. It may be null, which the resource
  // methods test before each use.
  explicit IBrowserEvent(QvCefSdk::IQvBrowserEvent* sink) : m_sink(sink) {}

  // The operations below default to doing nothing or to returning false, so a window class
  // overrides only what it forwards.
  virtual void OnOsrWindowCreated(HWND hostWnd) {}
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) {}
  virtual void OnBrowserClosing(CefRefPtr<CefBrowser> browser) {}
  virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) {}
  // Has the same parameters as CEF's popup hook. Window info, client, settings, extra info and the
  // script-access flag come by reference or pointer so an override can change them. The default
  // leaves them as given and returns false.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                             const CefString& targetFrameName,
                             CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                             const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                             CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
    return false;
  }
  virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {}
  virtual void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) {}
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward) {}
  virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefLoadHandler::TransitionType transitionType) {}
  virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {}
  virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefLoadHandler::ErrorCode errorCode, const CefString& errorText,
                           const CefString& failedUrl) {}
  // The default returns false for every navigation, redirects included.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                              bool userGesture, bool isRedirect) {
    return false;
  }
  // reload is an out parameter an override may set; the default leaves it alone.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, CefRequestHandler::TerminationStatus status,
                                         bool* reload) {}
  virtual void OnReservedInt(uint8_t flag) {}
  // osEvent is the raw Windows message and isKeyboardShortcut an out flag. By default no key is
  // handled and the flag is untouched.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                             bool* isKeyboardShortcut) {
    return false;
  }
  virtual void OnReservedRef(CefRefPtr<CefBrowser> browser) {}
  // The point is in the window's client coordinates. By default no point counts as caption.
  virtual bool IsCaptionPoint(POINT point) { return false; }
  // The default leaves every window message unhandled.
  virtual bool OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
    return false;
  }
  // Virtual, so deleting a window object through this base runs the derived destructor. Clearing
  // m_sink only drops the reference; the sink itself is not deleted here.
  virtual ~IBrowserEvent() { m_sink = nullptr; }

  // Called by the client handler on CEF's IO thread; they read the sink directly.
  bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                            CefRefPtr<CefCallback> callback);
  // Reports the request status and the response's HTTP status, or 0 when there is no response.
  void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                              CefRefPtr<CefResponse> response, CefResourceRequestHandler::URLRequestStatus status);
  // Does nothing.
  void OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                          CefRefPtr<CefResponse> response);

 protected:
  // Protected, so each derived window class forwards its own events to the same host sink the
  // resource methods use.
  QvCefSdk::IQvBrowserEvent* m_sink;
};
