// A browser made the way the library's window classes make theirs: a client handler whose delegate records
// every notification, in a plain test window that closes when CEF asks it to.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "EventLog.h"
#include "IBrowserEvent.h"
#include "RecordingSink.h"
#include "client_handler.h"

struct DelegateEvent {
  std::string name;
  std::string detail;
  DWORD threadId = 0;
};

// Called on the library's main thread and CEF's UI and IO threads; owned by its TestBrowser.
class RecordingDelegate : public IBrowserEvent, public EventLog<DelegateEvent> {
 public:
  explicit RecordingDelegate(QvCefSdk::IQvBrowserEvent* sink) : IBrowserEvent(sink) {}

  void OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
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

  void SetHandler(CefRefPtr<client::ClientHandler> handler) { m_handler = handler; }
  CefRefPtr<CefBrowser> Browser();

  // Decisions.
  std::atomic<bool> popupHandled{false};
  std::atomic<bool> cancelNavigation{false};
  std::atomic<bool> consumeKeys{false};
  std::atomic<bool> keepReload{true};

 private:
  void Record(const std::string& name, const std::string& detail = std::string());

  std::mutex m_lock;
  CefRefPtr<CefBrowser> m_browser;
  CefRefPtr<client::ClientHandler> m_handler;
};

// Owned by one test, on the library's main thread (the test thread).
class TestBrowser {
 public:
  explicit TestBrowser(QvCefSdk::IQvBrowserEvent* sink = nullptr);
  ~TestBrowser();

  // Creates the browser and waits until the delegate has heard of it on the main thread.
  bool Open(const std::wstring& url);
  // Waits for the n-th load end of the main frame.
  bool WaitForLoads(int count, DWORD timeoutMs = 10000);
  // Closes the browser by force (once) and waits for the closed notification.
  bool Close();

  CefRefPtr<CefBrowser> browser() { return m_delegate.Browser(); }
  RecordingDelegate& delegate() { return m_delegate; }
  CefRefPtr<client::ClientHandler> handler() { return m_handler; }
  HWND window() const { return m_window; }
  // The render widget: the first child of the browser window's first child.
  HWND RenderWidget();

 private:
  HWND m_window = nullptr;
  RecordingDelegate m_delegate;
  CefRefPtr<client::ClientHandler> m_handler;
};

// The thread id of the library's main thread (the test thread).
DWORD MainThreadId();
