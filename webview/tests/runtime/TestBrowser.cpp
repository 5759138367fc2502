/*
 * Builds a browser the way the library's windows do: a visible test host window whose procedure
 * offers each message to the browser operations first, a client handler that reports to a
 * RecordingDelegate, and CreateBrowser with that window as parent. RecordingDelegate turns each
 * handler callback into a named event, with a detail and the calling thread's id, in its EventLog,
 * and answers CEF's decision callbacks from its atomic flags. Open wires the handler and delegate
 * together and waits for "created"; Close force-closes once and waits for "closed"; the destructor
 * closes, detaches the delegate and destroys the window. The browser pointer crosses from CEF's
 * threads to the test thread under the delegate's mutex.
 */
#include "TestBrowser.h"

#include "BrowserOps.h"
#include "PumpWait.h"
#include "PumpTasks.h"
#include "StringConv.h"
#include "TestText.h"
#include "include/cef_browser.h"

namespace {

const wchar_t kTestWindowClass[] = L"qvcef_test_host";

// Like every library browser window, the test window offers each message to the browser operations first.
LRESULT CALLBACK TestHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // GWLP_USERDATA holds zero before the constructor stores this and after the destructor clears
  // it, so messages at those times go straight to DefWindowProc.
  if (auto* self = reinterpret_cast<TestBrowser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
    bool handled = false;
    LRESULT result = FilterOpMessage(self->browser(), hwnd, message, wParam, lParam, handled);
    if (handled) return result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::string Utf8(const CefString& text) { return text.ToString(); }

}  // namespace

// The library's main thread is its message-pump thread, which is also the test thread.
DWORD MainThreadId() { return QvCefSdk::PumpThreadId(); }

void RecordingDelegate::Record(const std::string& name, const std::string& detail) {
  // The thread id is kept so tests can check which thread delivered each notification.
  EventLog<DelegateEvent>::Record(DelegateEvent{name, detail, GetCurrentThreadId()});
}

CefRefPtr<CefBrowser> RecordingDelegate::Browser() {
  // The lock is needed because OnBrowserCreated sets m_browser on another thread.
  std::lock_guard<std::mutex> hold(m_lock);
  return m_browser;
}

void RecordingDelegate::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  // The detail is the host window handle written as a number.
  Record("aftercreated", std::to_string(reinterpret_cast<uintptr_t>(hostWnd)));
}

void RecordingDelegate::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The browser is stored before "created" is recorded, so a test woken by that event already
    // finds Browser() set.
    m_browser = browser;
  }
  Record("created", std::to_string(browser->GetIdentifier()));
}

void RecordingDelegate::OnBrowserClosing(CefRefPtr<CefBrowser> browser) { Record("closing"); }

void RecordingDelegate::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  // The delegate is detached before "closed" is recorded, so once a waiter sees "closed" the
  // handler no longer calls into this delegate.
  if (m_handler) m_handler->DetachDelegate();
  Record("closed");
}

bool RecordingDelegate::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& targetUrl, const CefString& targetFrameName,
                                      CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                                      const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                                      CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                      CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  // The detail reads "url|client" or "url|noclient", depending on whether CEF offered a client for
  // the popup.
  Record("beforepopup", Utf8(targetUrl) + "|" + (client ? "client" : "noclient"));
  return popupHandled;
}

void RecordingDelegate::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        const CefString& url) {
  Record("address", Utf8(url));
}

void RecordingDelegate::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  Record("title", Utf8(title));
}

void RecordingDelegate::OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) { Record("progress"); }

void RecordingDelegate::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                             bool canGoForward) {
  // Three digits, one per flag: "100" means loading, cannot go back, cannot go forward.
  Record("loading", std::to_string(isLoading) + std::to_string(canGoBack) + std::to_string(canGoForward));
}

void RecordingDelegate::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefLoadHandler::TransitionType transitionType) {
  Record("loadstart", Utf8(frame->GetURL()));
}

void RecordingDelegate::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  // Only main-frame loads record "loadend"; other frames record "subloadend", so WaitForLoads
  // counts main-frame loads only.
  Record(frame->IsMain() ? "loadend" : "subloadend", Utf8(frame->GetURL()) + "|" + std::to_string(httpStatusCode));
}

void RecordingDelegate::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefLoadHandler::ErrorCode errorCode, const CefString& errorText,
                                    const CefString& failedUrl) {
  // The frame may be null here, so it is checked before IsMain.
  Record("loaderror", std::to_string(errorCode) + "|" + (frame && frame->IsMain() ? "main" : "sub"));
}

bool RecordingDelegate::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
  Record("beforebrowse", Utf8(request->GetURL()));
  return cancelNavigation;
}

void RecordingDelegate::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                  CefRequestHandler::TerminationStatus status, bool* reload) {
  // The reload value CEF offered is recorded before it is overwritten with keepReload.
  Record("terminated", std::to_string(*reload));
  *reload = keepReload;
}

bool RecordingDelegate::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                                      bool* isKeyboardShortcut) {
  Record("prekey", std::to_string(event.windows_key_code) + "|" + std::to_string(event.type));
  return consumeKeys;
}

TestBrowser::TestBrowser(QvCefSdk::IQvBrowserEvent* sink) : m_delegate(sink) {
  RegisterTestWindowClass(kTestWindowClass, TestHostProc);
  m_window = CreateWindowExW(0, kTestWindowClass, L"test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Stores this so TestHostProc can find the TestBrowser and its browser.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TestBrowser::~TestBrowser() {
  Close();
  // A browser that came after Open gave up, or did not close in time, no longer reaches the delegate that goes now.
  if (m_handler) m_handler->DetachDelegate();
  if (IsWindow(m_window)) {
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
  }
}

bool TestBrowser::Open(const std::wstring& url) {
  if (!m_window) return false;  // the host window was not created
  // The URL goes in as UTF-8, or empty if it cannot be converted.
  m_handler = new client::ClientHandler(&m_delegate, false, WideToUtf8OrEmpty(url));
  m_handler->SetHostWindow(m_window);
  // The delegate keeps the handler so OnBrowserClosed can detach itself from it.
  m_delegate.SetHandler(m_handler);
  RECT client;
  GetClientRect(m_window, &client);
  CefWindowInfo info;
  // The browser fills the host window's client area.
  info.SetAsChild(m_window, CefRect(0, 0, client.right, client.bottom));
  CefBrowserSettings settings;
  CefBrowserHost::CreateBrowser(info, m_handler, url, settings, nullptr, nullptr);
  // CreateBrowser returns before the browser exists, so Open succeeds only once "created" is
  // recorded within 10 s.
  return m_delegate.WaitFor("created", 1, 10000);
}

bool TestBrowser::WaitForLoads(int count, DWORD timeoutMs) { return m_delegate.WaitFor("loadend", count, timeoutMs); }

bool TestBrowser::Close() {
  CefRefPtr<CefBrowser> current = browser();
  if (!current) return false;
  // A close is requested only if none has completed; after "closed" the wait below returns at
  // once.
  if (m_delegate.Count("closed") == 0) current->GetHost()->CloseBrowser(true);
  return m_delegate.WaitFor("closed", 1, 10000);
}

HWND TestBrowser::RenderWidget() {
  CefRefPtr<CefBrowser> current = browser();
  if (!current) return nullptr;
  HWND browserWnd = current->GetHost()->GetWindowHandle();
  // The render widget sits two levels below the browser window; if either level is missing the
  // result is null.
  HWND first = GetWindow(browserWnd, GW_CHILD);
  return first ? GetWindow(first, GW_CHILD) : nullptr;
}
