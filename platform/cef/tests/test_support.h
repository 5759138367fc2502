// Shared pieces of the stand-in's tests: the test program's CEF start-up, a recording client, and host windows
// on CEF's UI thread.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/cef_client.h"
#include "testing/cef_testing.h"
#include "tests/support/http_server.h"

namespace cef_test {

// The test program's application: records what CEF called. One per process.
class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const CefString& process_type, CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override;
  CefRefPtr<CefClient> GetDefaultClient() override { return default_client; }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> command_line_calls;  // "<type>@<thread id>"
  DWORD context_initialized_thread = 0;
  CefRefPtr<CefClient> default_client;
  IMPLEMENT_REFCOUNTING(TestApp);
};
TestApp* App();
DWORD MainThreadId();  // the thread that called CefInitialize

// A client that records every handler call as "<event> <details>" and on which thread it came, and answers
// as configured. Lives on any thread; owned by references.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefDisplayHandler,
                        public CefKeyboardHandler,
                        public CefDragHandler,
                        public CefRequestHandler,
                        public CefResourceRequestHandler,
                        public CefRenderHandler,
                        public CefAccessibilityHandler {
 public:
  explicit RecordingClient(bool windowless = false) : windowless_(windowless) {}

  struct Event {
    std::string text;
    std::string thread;  // "UI", "IO" or "other"
  };

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return windowless_ ? this : nullptr; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;

  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& target_url,
                     const CefString& target_frame_name, cef_window_open_disposition_t target_disposition,
                     bool user_gesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extra_info, bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, TransitionType transition_type) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;

  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level, const CefString& message,
                        const CefString& source, int line) override;
  bool OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;

  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle os_event) override;
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                   cef_drag_operations_mask_t mask) override;

  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                      bool user_gesture, bool is_redirect) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(CefRefPtr<CefBrowser> browser,
                                                                 CefRefPtr<CefFrame> frame,
                                                                 CefRefPtr<CefRequest> request, bool is_navigation,
                                                                 bool is_download, const CefString& request_initiator,
                                                                 bool& disable_default_handling) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                          CefRefPtr<CefResponse> response, CefString& new_url) override;
  void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                              CefRefPtr<CefResponse> response, URLRequestStatus status,
                              int64 received_content_length) override;

  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override { return this; }
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override { return false; }
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects, const void* buffer,
               int width, int height) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     cef_drag_operations_mask_t allowed_ops, int x, int y) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selected_range,
                                    const RectList& character_bounds) override;
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override;
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override {}

  // Waits (up to `timeout_ms`) until an event starting with `prefix` has been recorded `count` times.
  bool WaitFor(const std::string& prefix, int count = 1, int timeout_ms = 15000);
  std::vector<Event> Events();
  std::vector<std::string> Texts(const std::string& prefix = std::string());
  int Count(const std::string& prefix);
  void Clear();
  CefRefPtr<CefBrowser> browser();  // the first browser made with this client
  std::vector<CefRefPtr<CefBrowser>> browsers();

  // Answers (set before the events come).
  bool cancel_popups = false;
  bool do_close_answer = false;
  bool consume_pre_key = false;
  bool key_event_answer = false;
  bool start_dragging_answer = false;
  bool drag_enter_answer = false;
  bool reload_on_terminate = false;            // reloads inside OnRenderProcessTerminated, as the library's client does
  std::set<std::string> cancel_browse_urls;    // substrings of URLs whose navigation OnBeforeBrowse cancels
  std::set<std::string> cancel_resource_urls;  // substrings of URLs whose load OnBeforeResourceLoad cancels
  CefRefPtr<CefClient> popup_client;           // given to popups instead of this client
  CefRect view_rect{0, 0, 800, 600};
  float device_scale = 1.0f;

  // The last painted frames.
  struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // BGRA, top-down
    int count = 0;
  };
  Frame view_frame();
  Frame popup_frame();
  MSG last_pre_key_msg{};
  bool last_pre_key_had_msg = false;

 private:
  void Record(const std::string& text);
  bool windowless_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<CefRefPtr<CefBrowser>> browsers_;
  Frame view_, popup_;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// A hidden top-level window made on CEF's UI thread; it destroys itself on WM_CLOSE and counts the WM_CLOSEs.
HWND CreateHostWindow(int width = 640, int height = 480);
int HostWindowCloseCount(HWND hwnd);
void DestroyOnUI(HWND hwnd);

// Runs `f` on the UI thread and waits for it.
void OnUI(std::function<void()> f);
// Writes `content` to a new file in a temporary folder; returns its path.
std::wstring WriteTempFile(const std::wstring& name, const std::string& content);
// The colour of a pixel of a BGRA frame.
COLORREF PixelAt(const RecordingClient::Frame& frame, int x, int y);
// The colour the browser's view shows at (x, y): the last painted frame of a windowless browser (its client),
// the render widget's own painting of a windowed one; CLR_INVALID without either.
COLORREF ViewColourAt(RecordingClient* client, CefRefPtr<CefBrowser> browser, int x, int y);
// Waits until `condition` holds (polling), up to `timeout_ms`.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 15000);

// A test with a local HTTP server and a recording client; the browsers it opened are closed at its end.
class WindowlessBrowserTest : public testing::Test {
 protected:
  void TearDown() override;
  // Opens `url` in a new windowless browser and waits until it has loaded.
  CefRefPtr<CefBrowser> Open(const std::string& url);

  HttpServer server_;
  CefRefPtr<RecordingClient> client_ = new RecordingClient(true);
};

}  // namespace cef_test
