// The CEF client of every browser the library makes: carries CEF's callbacks to the window object that owns the
// browser (its delegate), keeps the registry of live browsers, the watchdog, F5 and F12, and the browser end of
// the script-call protocol.
#pragma once

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <type_traits>

#include "CEF3JSEventHandler.h"
#include "IBrowserEvent.h"
#include "SlimReaderWriterLock.h"
#include "include/base/cef_callback.h"
#include "include/cef_client.h"
#include "include/cef_display_handler.h"
#include "include/cef_drag_handler.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_request_handler.h"

namespace client {

// Called on CEF's UI and IO threads, forwards to the main thread; owned by its window object and by CEF.
class ClientHandler : public CefClient,
                      public CefRequestHandler,
                      public CefResourceRequestHandler,
                      public CefDisplayHandler,
                      public CefLifeSpanHandler,
                      public CefKeyboardHandler,
                      public CefDragHandler,
                      public CefLoadHandler {
 public:
  // startUrl is UTF-8, so that any address reaches CEF as given.
  ClientHandler(IBrowserEvent* delegate, bool windowless, const std::string& startUrl);

  void SetHostWindow(HWND hostWnd);
  std::string GetStartupUrl() const { return m_startUrl; }
  // Main thread (posts itself there from elsewhere). Waits for calls that other threads are making into the
  // delegate, so the owner may delete itself once this has run on the main thread. A browser whose creation
  // reaches the main thread after it is closed, since its owner is gone and nobody else would close it.
  void DetachDelegate();
  bool DispatchJsPost(int browserId, const std::string& name, CefRefPtr<CefListValue> arguments);

  // Any thread: the watchdog stays off for the rest of the process.
  static void MarkPageLoaded();

  // CefClient
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefRequestHandler
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                      bool userGesture, bool isRedirect) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(CefRefPtr<CefBrowser> browser,
                                                                 CefRefPtr<CefFrame> frame,
                                                                 CefRefPtr<CefRequest> request, bool isNavigation,
                                                                 bool isDownload, const CefString& requestInitiator,
                                                                 bool& disableDefaultHandling) override {
    return this;
  }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

  // CefResourceRequestHandler
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                          CefRefPtr<CefResponse> response, CefString& newUrl) override;
  void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                              CefRefPtr<CefResponse> response, URLRequestStatus status,
                              int64 receivedContentLength) override;

  // CefDisplayHandler
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) override;

  // CefLifeSpanHandler
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, CefLifeSpanHandler::WindowOpenDisposition targetDisposition,
                     bool userGesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent,
                     bool* isKeyboardShortcut) override;
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent) override;

  // CefDragHandler
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData, DragOperationsMask mask) override {
    return false;
  }

  // CefLoadHandler
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, TransitionType transitionType) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;

  // Each delivers one notification to the delegate on the main thread.
  void ForwardBrowserCreated(CefRefPtr<CefBrowser> browser);
  void ForwardBrowserClosing(CefRefPtr<CefBrowser> browser);
  void ForwardBrowserClosed(CefRefPtr<CefBrowser> browser);
  void ForwardAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url);
  void ForwardTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title);
  void ForwardLoadingProgress(CefRefPtr<CefBrowser> browser, double progress);
  void ForwardLoadingState(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward);
  void ForwardLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, TransitionType transitionType);
  void ForwardLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode);
  void ForwardLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                        const CefString& errorText, const CefString& failedUrl);

 protected:
  // A direct call of the delegate from CEF's UI or IO thread, or noDelegate without one. The shared hold keeps
  // DetachDelegate, and so the delete of the window object, waiting until the call is over.
  template <typename R, typename Call>
  R AskDelegate(R noDelegate, Call&& call) {
    std::shared_lock<SlimReaderWriterLock> hold(m_delegateLock);
    IBrowserEvent* delegate = m_delegate.load();
    return delegate ? call(delegate) : noDelegate;
  }

 private:
  // True when the call is not on the main thread: `again` has then been posted there, holding this handler.
  static bool PostedToMainThread(base::OnceClosure again);
  // The body of every forwarder: on the main thread calls `operation` of the delegate with args (without a
  // delegate `withoutDelegate`, when given); elsewhere posts itself there with copies of the arguments.
  template <typename... Params>
  void Forward(void (IBrowserEvent::*operation)(Params...),
               void (ClientHandler::*withoutDelegate)(const std::decay_t<Params>&...), std::decay_t<Params>... args) {
    if (PostedToMainThread(base::BindOnce(&ClientHandler::Forward<Params...>, CefRefPtr<ClientHandler>(this), operation,
                                          withoutDelegate, args...))) {
      return;
    }
    if (IBrowserEvent* delegate = m_delegate.load()) {
      (delegate->*operation)(args...);
    } else if (withoutDelegate) {
      (this->*withoutDelegate)(args...);
    }
  }
  // A browser without a window object shows its title as the text of its own window.
  void ShowTitleOnBrowserWindow(const CefRefPtr<CefBrowser>& browser, const CefString& title);

  std::atomic<IBrowserEvent*> m_delegate;
  std::atomic<bool> m_detached{false};
  std::atomic<HWND> m_browserWnd{nullptr};
  HWND m_hostWnd = nullptr;
  CefRefPtr<CefBrowser> m_browser;
  std::string m_startUrl;
  std::shared_ptr<CCEF3JSEventHandler> m_scriptHandler;
  SlimReaderWriterLock m_delegateLock;

  IMPLEMENT_REFCOUNTING(ClientHandler);
};

}  // namespace client
