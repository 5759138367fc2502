/*
 * Test scaffolding for the CEF browser process. A single shared TestApp records command-line
 * processing and the thread that saw the context initialized. RecordingClient implements many
 * handler callbacks, and each one becomes a text event tagged with its thread and appended under
 * lock_, with changed_ notified so WaitFor can block until enough events with a given prefix
 * exist. Tests steer its answers through public fields such as cancel lists, answer flags and a
 * popup client. OnPaint keeps the last view and popup pixels for colour checks. Free helpers run
 * code on the UI thread, create host windows and count their WM_CLOSE messages, write temporary
 * files, read pixels and poll conditions.
 */
#include "tests/test_support.h"

#include <cstring>
#include <sstream>

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/common/detached_thread.h"

namespace cef_test {
namespace {

std::string ThreadName() {
  // The UI thread is checked before the IO thread. Any other thread is tagged "other".
  if (CefCurrentlyOn(TID_UI)) return "UI";
  if (CefCurrentlyOn(TID_IO)) return "IO";
  return "other";
}

std::string Narrow(const CefString& s) { return s.ToString(); }

// A null frame counts as not main.
std::string Main(CefRefPtr<CefFrame> frame) { return frame && frame->IsMain() ? "1" : "0"; }

}  // namespace

TestApp* App() {
  // The function-local static builds the app once. The extra AddRef keeps it alive however CEF's
  // own references come and go.
  static TestApp* app = [] {
    auto* a = new TestApp();
    a->AddRef();
    return a;
  }();
  return app;
}

void TestApp::OnBeforeCommandLineProcessing(const CefString& process_type, CefRefPtr<CefCommandLine> command_line) {
  // `this->lock` is the member mutex. The guard that shares its name is a local.
  std::lock_guard<std::mutex> lock(this->lock);
  // The entry has the form "<process type>@<thread id>", for example "renderer@4120".
  command_line_calls.push_back(process_type.ToString() + "@" + std::to_string(GetCurrentThreadId()));
  command_line->AppendSwitch("--test-switch-a");
  command_line->AppendSwitchWithValue("test-switch-b", "value b");
}

void TestApp::OnContextInitialized() {
  std::lock_guard<std::mutex> lock(this->lock);
  context_initialized_thread = GetCurrentThreadId();
  // The notify wakes anyone waiting on `changed` for the recorded thread.
  changed.notify_all();
}

// --- RecordingClient ---

void RecordingClient::Record(const std::string& text) {
  std::lock_guard<std::mutex> lock(lock_);
  events_.push_back(Event{text, ThreadName()});
  changed_.notify_all();
}

bool RecordingClient::WaitFor(const std::string& prefix, int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  // The predicate is checked under lock_, so no event can slip in between counting and deciding.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    int n = 0;
    for (const auto& e : events_)
      if (e.text.compare(0, prefix.size(), prefix) == 0) ++n;
    // Counting covers every event since the last Clear. With prefix "OnLoadEnd" and count 2, the
    // wait needs two such events.
    return n >= count;
  });
}

std::vector<RecordingClient::Event> RecordingClient::Events() {
  std::lock_guard<std::mutex> lock(lock_);
  return events_;
}

std::vector<std::string> RecordingClient::Texts(const std::string& prefix) {
  std::vector<std::string> out;
  // Events() returns a copy, so filtering runs without holding lock_.
  for (const auto& e : Events())
    if (e.text.compare(0, prefix.size(), prefix) == 0) out.push_back(e.text);
  return out;
}

// A snapshot: it does not wait.
int RecordingClient::Count(const std::string& prefix) { return static_cast<int>(Texts(prefix).size()); }

void RecordingClient::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  // Only the events are cleared. Browsers and painted frames stay.
  events_.clear();
}

CefRefPtr<CefBrowser> RecordingClient::browser() {
  std::lock_guard<std::mutex> lock(lock_);
  // The first browser created on this client. Browsers created later, such as popups, come after
  // it.
  return browsers_.empty() ? nullptr : browsers_.front();
}

std::vector<CefRefPtr<CefBrowser>> RecordingClient::browsers() {
  std::lock_guard<std::mutex> lock(lock_);
  return browsers_;
}

RecordingClient::Frame RecordingClient::view_frame() {
  std::lock_guard<std::mutex> lock(lock_);
  return view_;
}

RecordingClient::Frame RecordingClient::popup_frame() {
  std::lock_guard<std::mutex> lock(lock_);
  return popup_;
}

bool RecordingClient::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message) {
  Record("OnProcessMessageReceived " + Narrow(message->GetName()));
  return true;
}

bool RecordingClient::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const CefString& target_url,
                                    const CefString& target_frame_name,
                                    cef_window_open_disposition_t target_disposition, bool user_gesture,
                                    const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>& client,
                                    CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) {
  Record("OnBeforePopup url=" + Narrow(target_url) + " name=" + Narrow(target_frame_name) + " gesture=" +
         std::to_string(user_gesture) + " disposition=" + std::to_string(target_disposition) + " main=" + Main(frame));
  // When popup_client is set, the popup browser uses it instead of this client. Returning true
  // cancels the popup.
  if (popup_client) client = popup_client;
  return cancel_popups;
}

void RecordingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The browser is stored before the event is recorded, so a test woken by the event can already
    // find it through browser().
    browsers_.push_back(browser);
  }
  Record("OnAfterCreated id=" + std::to_string(browser->GetIdentifier()));
}

bool RecordingClient::DoClose(CefRefPtr<CefBrowser> browser) {
  Record("DoClose id=" + std::to_string(browser->GetIdentifier()));
  return do_close_answer;
}

void RecordingClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  Record("OnBeforeClose id=" + std::to_string(browser->GetIdentifier()));
}

void RecordingClient::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool isLoading, bool canGoBack, bool canGoForward) {
  Record("OnLoadingStateChange loading=" + std::to_string(isLoading) + " back=" + std::to_string(canGoBack) +
         " forward=" + std::to_string(canGoForward));
}

void RecordingClient::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, TransitionType transition) {
  // Masking with TT_SOURCE_MASK keeps only the transition's source type and drops its qualifier
  // bits.
  Record("OnLoadStart main=" + Main(frame) + " url=" + Narrow(frame->GetURL()) +
         " transition=" + std::to_string(transition & TT_SOURCE_MASK));
}

void RecordingClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  Record("OnLoadEnd main=" + Main(frame) + " status=" + std::to_string(httpStatusCode) +
         " url=" + Narrow(frame->GetURL()) + " name=" + Narrow(frame->GetName()));
}

void RecordingClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                  const CefString& errorText, const CefString& failedUrl) {
  Record("OnLoadError main=" + Main(frame) + " code=" + std::to_string(errorCode) + " text=" + Narrow(errorText) +
         " url=" + Narrow(failedUrl));
}

void RecordingClient::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const CefString& url) {
  Record("OnAddressChange main=" + Main(frame) + " url=" + Narrow(url));
}

void RecordingClient::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  Record("OnTitleChange title=" + Narrow(title));
}

void RecordingClient::OnLoadingProgressChange(CefRefPtr<CefBrowser>, double progress) {
  std::ostringstream s;
  // The stream keeps short output: 0.5 prints as "0.5" and 1 as "1", where std::to_string would
  // give "0.500000".
  s << "OnLoadingProgressChange " << progress;
  Record(s.str());
}

bool RecordingClient::OnConsoleMessage(CefRefPtr<CefBrowser>, cef_log_severity_t level, const CefString& message,
                                       const CefString&, int) {
  Record("OnConsoleMessage level=" + std::to_string(level) + " message=" + Narrow(message));
  return false;
}

bool RecordingClient::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle, cef_cursor_type_t type,
                                     const CefCursorInfo&) {
  Record("OnCursorChange type=" + std::to_string(type));
  // The windowless_ flag decides whether the cursor change counts as handled.
  return windowless_;
}

bool RecordingClient::OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle os_event, bool*) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    last_pre_key_had_msg = os_event != nullptr;
    // The native message is copied under the lock so a test can inspect it after the callback has
    // returned.
    if (os_event) last_pre_key_msg = *os_event;
  }
  Record("OnPreKeyEvent type=" + std::to_string(event.type) + " key=" + std::to_string(event.windows_key_code) +
         " msg=" + std::to_string(os_event != nullptr));
  // Returning true here marks the key event as handled before it reaches the page.
  return consume_pre_key;
}

bool RecordingClient::OnKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle os_event) {
  Record("OnKeyEvent type=" + std::to_string(event.type) + " key=" + std::to_string(event.windows_key_code) +
         " msg=" + std::to_string(os_event != nullptr));
  return key_event_answer;
}

bool RecordingClient::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> dragData, cef_drag_operations_mask_t) {
  Record("OnDragEnter url=" + Narrow(dragData->GetLinkURL()));
  return drag_enter_answer;
}

bool RecordingClient::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                                     bool user_gesture, bool is_redirect) {
  std::string url = Narrow(request->GetURL());
  Record("OnBeforeBrowse main=" + Main(frame) + " url=" + url + " gesture=" + std::to_string(user_gesture) +
         " redirect=" + std::to_string(is_redirect) + " name=" + Narrow(frame->GetName()));
  // A substring match: any listed fragment, such as "blocked" in ".../blocked.html", cancels the
  // navigation by returning true.
  for (const auto& c : cancel_browse_urls)
    if (url.find(c) != std::string::npos) return true;
  return false;
}

CefRefPtr<CefResourceRequestHandler> RecordingClient::GetResourceRequestHandler(CefRefPtr<CefBrowser>,
                                                                                CefRefPtr<CefFrame>,
                                                                                CefRefPtr<CefRequest> request,
                                                                                bool is_navigation, bool,
                                                                                const CefString&, bool&) {
  Record("GetResourceRequestHandler url=" + Narrow(request->GetURL()) + " navigation=" + std::to_string(is_navigation));
  // Returning this client routes every request's resource callbacks back here.
  return this;
}

void RecordingClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) {
  Record("OnRenderProcessTerminated status=" + std::to_string(status));
  // The optional reload restarts the page in a new renderer.
  if (reload_on_terminate) browser->Reload();
}

CefResourceRequestHandler::ReturnValue RecordingClient::OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                                             CefRefPtr<CefRequest> request,
                                                                             CefRefPtr<CefCallback>) {
  std::string url = Narrow(request->GetURL());
  Record("OnBeforeResourceLoad url=" + url + " type=" + std::to_string(request->GetResourceType()) +
         " readonly=" + std::to_string(request->IsReadOnly()));
  // The same substring rule applies, and RV_CANCEL stops the request.
  for (const auto& c : cancel_resource_urls)
    if (url.find(c) != std::string::npos) return RV_CANCEL;
  return RV_CONTINUE;
}

void RecordingClient::OnResourceRedirect(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                         CefRefPtr<CefResponse> response, CefString& new_url) {
  // new_url is only read, so the redirect goes ahead unchanged.
  Record("OnResourceRedirect from=" + Narrow(request->GetURL()) + " to=" + Narrow(new_url) +
         " status=" + std::to_string(response->GetStatus()));
}

void RecordingClient::OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                             CefRefPtr<CefResponse> response, URLRequestStatus status,
                                             int64 received_content_length) {
  Record("OnResourceLoadComplete url=" + Narrow(request->GetURL()) + " status=" + std::to_string(status) +
         " http=" + std::to_string(response->GetStatus()) + " bytes=" + std::to_string(received_content_length));
}

void RecordingClient::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  std::lock_guard<std::mutex> lock(lock_);
  // Read under the lock because tests may change view_rect from their own thread.
  rect = view_rect;
}

bool RecordingClient::GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo& screen_info) {
  // CEF's incoming values are recorded before the scale factor is overridden. Returning true makes
  // CEF use the filled-in screen_info.
  Record("GetScreenInfo depth=" + std::to_string(screen_info.depth) + " component=" +
         std::to_string(screen_info.depth_per_component) + " scale=" + std::to_string(screen_info.device_scale_factor));
  std::lock_guard<std::mutex> lock(lock_);
  screen_info.device_scale_factor = device_scale;
  return true;
}

void RecordingClient::OnPopupShow(CefRefPtr<CefBrowser>, bool show) {
  Record("OnPopupShow show=" + std::to_string(show));
}

void RecordingClient::OnPopupSize(CefRefPtr<CefBrowser>, const CefRect& rect) {
  Record("OnPopupSize " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) +
         "x" + std::to_string(rect.height));
}

void RecordingClient::OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList& dirtyRects,
                              const void* buffer, int width, int height) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // PET_VIEW goes to view_ and any other element type goes to popup_.
    Frame& f = type == PET_VIEW ? view_ : popup_;
    f.width = width, f.height = height, ++f.count;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // The buffer holds 4 BGRA bytes per pixel, so 320x240 copies 307200 bytes. It is copied so it
    // can be read after the callback.
    f.pixels.assign(p, p + static_cast<size_t>(width) * height * 4);
  }
  Record("OnPaint type=" + std::to_string(type) + " " + std::to_string(width) + "x" + std::to_string(height) +
         " dirty=" + std::to_string(dirtyRects.size()));
}

bool RecordingClient::StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> drag_data, cef_drag_operations_mask_t,
                                    int, int) {
  Record("StartDragging url=" + Narrow(drag_data->GetLinkURL()));
  return start_dragging_answer;
}

void RecordingClient::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const CefRange&,
                                                   const RectList& character_bounds) {
  Record("OnImeCompositionRangeChanged bounds=" + std::to_string(character_bounds.size()));
}

void RecordingClient::OnAccessibilityTreeChange(CefRefPtr<CefValue> value) {
  Record("OnAccessibilityTreeChange title=" + Narrow(value->GetDictionary()->GetString("title")));
}

// --- windows and helpers ---

namespace {
std::mutex g_close_lock;
// Counts are keyed by window, and g_close_lock guards them because HostProc and the test threads
// both use the map.
std::map<HWND, int> g_close_counts;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    {
      std::lock_guard<std::mutex> lock(g_close_lock);
      // The count is taken before the window goes. Returning 0 skips DefWindowProc's own close
      // handling.
      ++g_close_counts[hwnd];
    }
    DestroyWindow(hwnd);
    return 0;
  }
  if (message == WM_SIZE) {
    // Keep the browser window covering the host, as the library's child web window does.
    if (HWND child = GetWindow(hwnd, GW_CHILD)) {
      RECT r;
      GetClientRect(hwnd, &r);
      // A client rect starts at 0,0, so right and bottom are the client width and height.
      SetWindowPos(child, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}
}  // namespace

void OnUI(std::function<void()> f) {
  // CreateHostWindow reads `hwnd` right after this returns, so it relies on f having run by then.
  cef_testing::RunOnUIAndWait(base::BindOnce([](std::function<void()> g) { g(); }, f));
}

HWND CreateHostWindow(int width, int height) {
  HWND hwnd = nullptr;
  OnUI([&] {
    // The window class is registered once per process, the first time this runs on the UI thread.
    static bool registered = [] {
      WNDCLASSEXW wc{sizeof wc};
      wc.lpfnWndProc = HostProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = L"CefTestHostWindow";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // Hidden: under Xvfb without a window manager, Wine waits about 2 s when a shown top-level window goes.
    hwnd = CreateWindowExW(0, L"CefTestHostWindow", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, width,
                           height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  });
  // EXPECT reports the failure but still returns the null handle.
  EXPECT_TRUE(hwnd) << "the host window was not created";
  return hwnd;
}

int HostWindowCloseCount(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_close_lock);
  // operator[] inserts 0 for an unknown window, so a window that never got WM_CLOSE reads 0.
  return g_close_counts[hwnd];
}

void DestroyOnUI(HWND hwnd) {
  OnUI([hwnd] {
    // IsWindow skips a window that is already gone, for example after WM_CLOSE.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  });
}

std::wstring WriteTempFile(const std::wstring& name, const std::string& content) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + name;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(f);
  // This returns a plain path, unlike WriteProbePage's file URL.
  return path;
}

COLORREF PixelAt(const RecordingClient::Frame& frame, int x, int y) {
  // Pixels are row-major at 4 bytes each: with width 320, the pixel at (10, 2) starts at
  // (2*320+10)*4 = 2600.
  size_t i = (static_cast<size_t>(y) * frame.width + x) * 4;
  // Pixels past the buffer, including every pixel before the first paint, give CLR_INVALID.
  if (i + 3 >= frame.pixels.size()) return CLR_INVALID;
  // The bytes are stored as B, G, R, so red is read from i+2.
  return RGB(frame.pixels[i + 2], frame.pixels[i + 1], frame.pixels[i]);
}

COLORREF ViewColourAt(RecordingClient* client, CefRefPtr<CefBrowser> browser, int x, int y) {
  // A windowless browser uses the last view frame that OnPaint copied.
  if (browser->GetHost()->IsWindowRenderingDisabled()) return PixelAt(client->view_frame(), x, y);
  HWND widget = GetWindow(browser->GetHost()->GetWindowHandle(), GW_CHILD);
  // For a windowed browser, the render window is the first child of the first child of the host's
  // window.
  HWND render = widget ? GetWindow(widget, GW_CHILD) : nullptr;
  if (!render) return CLR_INVALID;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The bitmap is made just large enough to contain (x, y).
  HBITMAP bitmap = CreateCompatibleBitmap(screen, x + 1, y + 1);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // WM_PRINTCLIENT asks the render window to paint its client area into the memory DC.
  SendMessageW(render, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  COLORREF colour = GetPixel(memory, x, y);
  // The old bitmap is selected back before the new one is deleted, and the DCs are freed in
  // reverse order of creation.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colour;
}

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  // Polls every 20 ms: a timeout of 100 allows five checks plus the final one, and 0 allows only
  // the final check. Time spent inside condition is not counted, so the real wait can run longer.
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

void WindowlessBrowserTest::TearDown() {
  // Every browser this client saw, popups included, is force-closed.
  for (auto& browser : client_->browsers()) browser->GetHost()->CloseBrowser(true);
}

CefRefPtr<CefBrowser> WindowlessBrowserTest::Open(const std::string& url) {
  CefWindowInfo info;
  info.SetAsWindowless(nullptr);
  EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), url, CefBrowserSettings(), nullptr, nullptr));
  // This waits, with the default timeout, until the recorded events hold a finished-loading state.
  EXPECT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0"));
  // This returns the client's first browser.
  return client_->browser();
}

}  // namespace cef_test
