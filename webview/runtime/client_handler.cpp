/*
 * Implements the CEF client. Each callback either asks the delegate directly under a shared hold
 * of the delegate lock, or is forwarded to the main thread, where the delegate is read without the
 * lock because only the main thread clears it. OnAfterCreated and OnBeforeClose register and
 * unregister the browser with browser_mgr and PostedOps; the close path then posts close_all's
 * notice behind the last closed notification. A process-wide flag, set by the first finished load,
 * keeps an aborted main-frame load from arming the crash watchdog. Renderer messages go to the
 * script handler and are answered with their call id.
 */
#include "client_handler.h"

#include "BrowserOps.h"
#include "CefAppBrowser.h"
#include "AppState.h"
#include "MsgPumpWnd.h"
#include "PostedOps.h"
#include "PumpTasks.h"
#include "QvLog.h"
#include "WindowFactory.h"
#include "browser_mgr.h"
#include "include/cef_process_message.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {
namespace {

// The delay passed to the watchdog when a main-frame load is aborted before any page has loaded.
constexpr int kWatchdogDelayMs = 15000;
// The error code OnLoadError treats as an aborted load.
constexpr int kAbortedLoad = -3;
// Shared by every handler in the process: after any page finishes loading, aborted loads never arm
// the watchdog again.
std::atomic<bool> g_pageLoaded{false};

// Null when there is no app or it has no script callback handler; DispatchJsPost then refuses
// every message.
std::shared_ptr<CCEF3JSEventHandler> MakeScriptHandler() {
  CCefAppBrowser* app = BrowserApp();
  QvCefSdk::IJSCallbackHandler* handler = app ? app->GetJsCallbackHandler() : nullptr;
  return handler ? std::make_shared<CCEF3JSEventHandler>(handler) : nullptr;
}

}  // namespace

ClientHandler::ClientHandler(IBrowserEvent* delegate, bool windowless, const std::string& startUrl)
    : m_delegate(delegate), m_startUrl(startUrl), m_scriptHandler(MakeScriptHandler()) {}

void ClientHandler::MarkPageLoaded() { g_pageLoaded = true; }

void ClientHandler::SetHostWindow(HWND hostWnd) { m_hostWnd = hostWnd; }

void ClientHandler::DetachDelegate() {
  // Off the main thread the call reposts itself, bound with a handler reference so the object
  // outlives the post. The exclusive hold waits for any AskDelegate call still running on the UI
  // or IO thread. Once it is taken, no thread is inside the delegate.
  if (PostedToMainThread(base::BindOnce(&ClientHandler::DetachDelegate, CefRefPtr<ClientHandler>(this)))) return;
  std::unique_lock<SlimReaderWriterLock> hold(m_delegateLock);
  m_delegate = nullptr;
  m_detached = true;
}

bool ClientHandler::DispatchJsPost(int browserId, const std::string& name, CefRefPtr<CefListValue> arguments) {
  if (!m_scriptHandler) return false;
  m_scriptHandler->InvokeJsPost(browserId, name, arguments);
  return true;
}

bool ClientHandler::PostedToMainThread(base::OnceClosure again) {
  // On the pump thread the answer is false and the caller runs its body inline. Elsewhere the
  // bound call is queued, and the caller must return without doing anything more.
  if (QvCefSdk::IsOnPumpThread()) return false;
  QvCefSdk::PostClosureToPump(std::move(again));
  return true;
}

// ---- forwarders: the main thread reads the delegate, which only the main thread clears

void ClientHandler::ForwardBrowserCreated(CefRefPtr<CefBrowser> browser) {
  // The bound CefRefPtr keeps this handler alive until the posted call runs on the main thread.
  if (PostedToMainThread(
          base::BindOnce(&ClientHandler::ForwardBrowserCreated, CefRefPtr<ClientHandler>(this), browser))) {
    return;
  }
  Forward(&IBrowserEvent::OnBrowserCreated, nullptr, browser);
  // Here the owner takes charge of its browser. One whose owner let go of the handler, or whose window went while
  // it was on its way, is closed: nobody else would close it.
  if (m_detached || (m_delegate.load() && !IsWindow(m_hostWnd))) browser->GetHost()->CloseBrowser(true);
}

void ClientHandler::ForwardBrowserClosing(CefRefPtr<CefBrowser> browser) {
  Forward(&IBrowserEvent::OnBrowserClosing, nullptr, browser);
}

void ClientHandler::ForwardBrowserClosed(CefRefPtr<CefBrowser> browser) {
  Forward(&IBrowserEvent::OnBrowserClosed, nullptr, browser);
}

void ClientHandler::ForwardAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         const CefString& url) {
  Forward(&IBrowserEvent::OnAddressChange, nullptr, browser, frame, url);
}

void ClientHandler::ForwardTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  // Without a delegate, the title goes onto the browser's own window instead of being dropped.
  Forward(&IBrowserEvent::OnTitleChange, &ClientHandler::ShowTitleOnBrowserWindow, browser, title);
}

void ClientHandler::ShowTitleOnBrowserWindow(const CefRefPtr<CefBrowser>& browser, const CefString& title) {
  // m_browserWnd is read when the posted call runs, which may be after OnBeforeClose has cleared
  // it.
  SetWindowTextW(m_browserWnd.load(), title.ToWString().c_str());
}

void ClientHandler::ForwardLoadingProgress(CefRefPtr<CefBrowser> browser, double progress) {
  Forward(&IBrowserEvent::OnLoadingProgressChange, nullptr, browser, progress);
}

void ClientHandler::ForwardLoadingState(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                        bool canGoForward) {
  Forward(&IBrowserEvent::OnLoadingStateChange, nullptr, browser, isLoading, canGoBack, canGoForward);
}

void ClientHandler::ForwardLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     TransitionType transitionType) {
  Forward(&IBrowserEvent::OnLoadStart, nullptr, browser, frame, transitionType);
}

void ClientHandler::ForwardLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  Forward(&IBrowserEvent::OnLoadEnd, nullptr, browser, frame, httpStatusCode);
}

void ClientHandler::ForwardLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                     const CefString& errorText, const CefString& failedUrl) {
  Forward(&IBrowserEvent::OnLoadError, nullptr, browser, frame, errorCode, errorText, failedUrl);
}

// ---- life span, CEF UI thread

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  m_browser = browser;
  // A handler never given a host window through SetHostWindow uses the browser's own window as
  // host. That host is the key the registry and PostedOps use.
  m_browserWnd = browser->GetHost()->GetWindowHandle();
  if (!m_hostWnd) m_hostWnd = m_browserWnd.load();
  browser_mgr::instance().addBrowser(browser, m_hostWnd);
  PostedOps::instance().openWindow(m_hostWnd);
  HWND hostWnd = m_hostWnd;
  // The delegate hears OnAfterCreated synchronously on the UI thread, before the main-thread
  // OnBrowserCreated that ForwardBrowserCreated then delivers.
  AskDelegate(false, [&](IBrowserEvent* delegate) {
    delegate->OnAfterCreated(browser, hostWnd);
    return true;
  });
  ForwardBrowserCreated(browser);
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  ForwardBrowserClosing(browser);
  // False lets CEF go on with its default close. The delegate learns of the closing only later, on
  // the main thread.
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  // Removal comes first, so the answer tells whether this was the last live browser.
  HWND closeNotifyWnd = browser_mgr::instance().removeBrowser(browser);
  PostedOps::instance().endBrowser(m_hostWnd);
  ForwardBrowserClosed(browser);
  // Behind the closed notification on the main thread: the host hears that every browser is gone only once it has
  // heard each of them closed, whichever thread its window belongs to.
  if (closeNotifyWnd)
    QvCefSdk::PostClosureToPump(
        base::BindOnce([](HWND wnd) { PostMessageW(wnd, WM_CLOSE, 0x110, 0); }, closeNotifyWnd));
  // Cleared last: title updates posted earlier and run afterwards find no window.
  m_browser = nullptr;
  m_browserWnd = nullptr;
}

bool ClientHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                                  const CefString& targetFrameName,
                                  CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                                  const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                                  CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                  CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  CCefAppBrowser* app = BrowserApp();
  QvCefSdk::IQvBrowserEvent* sink = app ? app->GetPopupEventSink() : nullptr;
  IBrowserEvent* popupWindow = QvCefSdk::NewDefaultPopupWindow(sink);
  // The popup gets its own handler, whose delegate is a new default popup window fed by the app's
  // popup sink. Its start address is the UTF-8 target URL.
  CefRefPtr<ClientHandler> popupHandler = new ClientHandler(popupWindow, false, targetUrl.ToString());
  client = popupHandler;
  if (popupWindow) QvCefSdk::SetDefaultPopupClientHandler(popupWindow, popupHandler);
  // client is set before the delegate is asked, so the delegate can still replace it. Without a
  // delegate the answer is false and the popup goes ahead with the new handler.
  return AskDelegate(false, [&](IBrowserEvent* delegate) {
    return delegate->OnBeforePopup(browser, frame, targetUrl, targetFrameName, targetDisposition, userGesture,
                                   popupFeatures, windowInfo, client, settings, extraInfo, noJavascriptAccess);
  });
}

// ---- keyboard, CEF UI thread

bool ClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent,
                                  bool* isKeyboardShortcut) {
  return AskDelegate(false, [&](IBrowserEvent* delegate) {
    return delegate->OnPreKeyEvent(browser, event, osEvent, isKeyboardShortcut);
  });
}

bool ClientHandler::OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent) {
  // Only raw key-down events count, so F5 and F12 act once per press. Returning true keeps CEF
  // from handling those keys itself.
  if (event.type != KEYEVENT_RAWKEYDOWN) return false;
  if (event.windows_key_code == VK_F5) {
    QVLOG("OnKeyEvent VK_F5 Reload");
    browser->Reload();
    return true;
  }
  if (event.windows_key_code == VK_F12) {
    QVLOG("OnKeyEvent VK_F12 ShowDevTool");
    ShowDevTool(browser);
    return true;
  }
  return false;
}

// ---- navigation and render process, CEF UI thread

bool ClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
  return AskDelegate(false, [&](IBrowserEvent* delegate) {
    return delegate->OnBeforeBrowse(browser, frame, request, userGesture, isRedirect);
  });
}

void ClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) {
  // reload starts true, but a reload happens only when a delegate was there to be asked and left
  // it true.
  bool reload = true;
  bool asked = AskDelegate(false, [&](IBrowserEvent* delegate) {
    delegate->OnRenderProcessTerminated(browser, status, &reload);
    return true;
  });
  if (asked && reload) browser->Reload();
}

// ---- load and display, CEF UI thread

void ClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                         bool canGoForward) {
  ForwardLoadingState(browser, isLoading, canGoBack, canGoForward);
}

void ClientHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                TransitionType transitionType) {
  ForwardLoadStart(browser, frame, transitionType);
}

void ClientHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  // The first finished load in any browser turns the watchdog off for the process. Every load end
  // also calls NotifyCefServiceCrash with 0.
  g_pageLoaded = true;
  CMsgPumpWnd::NotifyCefServiceCrash(0);
  ForwardLoadEnd(browser, frame, httpStatusCode);
}

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                const CefString& errorText, const CefString& failedUrl) {
  // Only an aborted main-frame load before any page has loaded passes kWatchdogDelayMs (15000).
  // Subframe errors, other codes and later aborts just reach the delegate.
  if (!g_pageLoaded && frame && frame->IsMain() && errorCode == kAbortedLoad) {
    CMsgPumpWnd::NotifyCefServiceCrash(kWatchdogDelayMs);
  }
  ForwardLoadError(browser, frame, errorCode, errorText, failedUrl);
}

void ClientHandler::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) {
  ForwardAddressChange(browser, frame, url);
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  ForwardTitleChange(browser, title);
}

void ClientHandler::OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) {
  ForwardLoadingProgress(browser, progress);
}

// ---- resource requests, CEF IO thread

CefResourceRequestHandler::ReturnValue ClientHandler::OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                                                           CefRefPtr<CefFrame> frame,
                                                                           CefRefPtr<CefRequest> request,
                                                                           CefRefPtr<CefCallback> callback) {
  // Runs on CEF's IO thread, so the delegate is asked in place. A missing delegate answers true
  // and the request continues; a delegate answering false cancels it.
  bool proceed = AskDelegate(
      true, [&](IBrowserEvent* delegate) { return delegate->OnBeforeResourceLoad(browser, frame, request, callback); });
  return proceed ? RV_CONTINUE : RV_CANCEL;
}

void ClientHandler::OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                       CefString& newUrl) {
  // newUrl is not handed on, so the delegate only observes the redirect.
  AskDelegate(false, [&](IBrowserEvent* delegate) {
    delegate->OnResourceRedirect(browser, frame, request, response);
    return true;
  });
}

void ClientHandler::OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                           URLRequestStatus status, int64 receivedContentLength) {
  AskDelegate(false, [&](IBrowserEvent* delegate) {
    delegate->OnResourceLoadComplete(browser, frame, request, response, status);
    return true;
  });
}

// ---- process messages, CEF UI thread

bool ClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) {
  // The message name names the script call, and argument 0 carries its call id.
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(message->GetName());
  // The message is consumed, answering true, even when no script handler takes it; no reply goes
  // back then.
  if (!DispatchJsPost(browser->GetIdentifier(), message->GetName().ToString(), arguments)) return true;
  // Calls without a non-negative integer id at index 0 get no reply.
  if (arguments->GetSize() == 0 || arguments->GetType(0) != VTYPE_INT || arguments->GetInt(0) < 0) return true;
  // The reply keeps the message name and carries only the id: id 7 comes back as the list [7].
  reply->GetArgumentList()->SetInt(0, arguments->GetInt(0));
  // The reply goes to the main frame if there is one, else to the frame that sent the message,
  // else to the focused frame.
  CefRefPtr<CefFrame> target = browser->GetMainFrame();
  if (!target) target = frame;
  if (!target) target = browser->GetFocusedFrame();
  if (target) target->SendProcessMessage(PID_RENDERER, reply);
  return true;
}

}  // namespace client
