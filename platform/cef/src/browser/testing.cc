/*
 * Test hooks into the browser process: each one reads or sets internal state that the public API
 * does not expose. Hooks that touch a BrowserImpl first resolve the public CefBrowser to it by
 * identifier. They then run their body on the UI thread through RunOnUIAndWait, which blocks the
 * caller until the body has run, so results can be written into the caller's stack locals. The
 * network and render-widget hooks only write settings held by cefimpl, on the calling thread.
 */
#include "testing/cef_testing.h"

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_impl.h"
#include "src/browser/browser_process.h"
#include "src/browser/devtools_window.h"
#include "src/browser/fetcher.h"
#include "src/browser/views.h"
#include "src/common/sent_message_wait.h"

namespace cef_testing {
namespace {

// Null for a null browser, or when FindBrowser returns no browser for its identifier.
cefimpl::BrowserImpl* Impl(CefRefPtr<CefBrowser> browser) {
  return browser ? cefimpl::BrowserProcess::Get()->FindBrowser(browser->GetIdentifier()).get() : nullptr;
}

}  // namespace

void RunOnUIAndWait(base::OnceClosure task) {
  // On the UI thread the task runs inline, because posting it and then waiting would block the
  // very thread that has to run it.
  if (CefCurrentlyOn(TID_UI)) {
    std::move(task).Run();
    return;
  }
  // Manual-reset and unsignalled; the posted wrapper signals it only after the task has run.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // When CefPostTask returns false the task was not queued: the wait is skipped, the task never
  // runs, and callers return their default results.
  bool posted = CefPostTask(TID_UI, base::BindOnce(
                                        [](base::OnceClosure t, HANDLE e) {
                                          std::move(t).Run();
                                          SetEvent(e);
                                        },
                                        std::move(task), done));
  // The UI thread may send to this thread's windows first, as a new top-level window activates.
  if (posted) cefimpl::WaitHandlingSentMessages(done, INFINITE);
  CloseHandle(done);
}

CefRefPtr<CefCommandLine> GetBrowserCommandLine() {
  cefimpl::BrowserProcess* p = cefimpl::BrowserProcess::Get();
  // Null before the browser process exists.
  return p ? p->command_line : nullptr;
}

bool GetInitializeSettings(CefSettings* settings) {
  const CefSettings* s = cefimpl::LastInitializeSettings();
  // False, with *settings left untouched, when LastInitializeSettings has nothing recorded.
  if (!s) return false;
  *settings = *s;
  return true;
}

std::vector<DevToolsWindowInfo> GetDevToolsWindows() {
  std::vector<DevToolsWindowInfo> out;
  for (const auto& w : cefimpl::OpenDevToolsWindows())
    out.push_back(DevToolsWindowInfo{w.window, w.title, w.browser_id});
  return out;
}

std::vector<double> GetZoomLevelCalls(CefRefPtr<CefBrowser> browser) {
  cefimpl::BrowserImpl* impl = Impl(browser);
  // Empty for an unknown browser; otherwise zoom_history is read on the calling thread, not the UI
  // thread.
  return impl ? impl->zoom_history() : std::vector<double>();
}

int GetCookieFlushCount() { return cefimpl::CookieFlushCount(); }
std::vector<std::string> GetCookies() { return cefimpl::CookieLines(); }
CefString GetCookieFilePath() { return cefimpl::CookieFilePath(); }

// These setters only write fields of the object Network() returns, on the calling thread.
void SetNetworkServiceDown(bool down) { cefimpl::Network().service_down = down; }
void SetNetworkError(cef_errorcode_t error) { cefimpl::Network().forced_error = error; }
void SetNetworkStalled(bool stalled) { cefimpl::Network().stalled = stalled; }
void SetNetworkTimeout(int milliseconds) { cefimpl::Network().timeout_ms = milliseconds; }

DWORD GetRendererProcessId(CefRefPtr<CefBrowser> browser) {
  // Stays 0 when the browser is unknown or the UI task could not be posted.
  DWORD pid = 0;
  CefRefPtr<cefimpl::BrowserImpl> impl = Impl(browser);
  if (impl)
    RunOnUIAndWait(
        base::BindOnce([](cefimpl::BrowserImpl* b, DWORD* out) { *out = b->renderer_process_id(); }, impl.get(), &pid));
  return pid;
}

bool KillRenderer(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<cefimpl::BrowserImpl> impl = Impl(browser);
  if (!impl) return false;
  // false asks KillRendererForTesting for a kill; CrashRenderer passes true for a crash.
  RunOnUIAndWait(base::BindOnce([](cefimpl::BrowserImpl* b) { b->KillRendererForTesting(false); }, impl.get()));
  return true;
}

bool CrashRenderer(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<cefimpl::BrowserImpl> impl = Impl(browser);
  if (!impl) return false;
  RunOnUIAndWait(base::BindOnce([](cefimpl::BrowserImpl* b) { b->KillRendererForTesting(true); }, impl.get()));
  return true;
}

int GetPageMouseDownCount(CefRefPtr<CefBrowser> browser) {
  int count = 0;
  CefRefPtr<cefimpl::BrowserImpl> impl = Impl(browser);
  if (impl)
    RunOnUIAndWait(
        base::BindOnce([](cefimpl::BrowserImpl* b, int* out) { *out = b->page_mouse_downs(); }, impl.get(), &count));
  return count;
}

ScreenInfoCalls GetScreenInfoCalls(CefRefPtr<CefBrowser> browser) {
  // Both fields are read in one UI task, so they describe the same moment on that thread.
  ScreenInfoCalls calls;
  CefRefPtr<cefimpl::BrowserImpl> impl = Impl(browser);
  if (impl)
    RunOnUIAndWait(base::BindOnce(
        [](cefimpl::BrowserImpl* b, ScreenInfoCalls* out) {
          out->notify_screen_info_changed = b->host_screen_info_changed();
          out->was_resized = b->host_was_resized();
        },
        impl.get(), &calls));
  return calls;
}

void SetLazyRenderWidget(bool lazy) { cefimpl::SetLazyRenderWidget(lazy); }

bool CreateBrowserWithDefaultClient(const CefWindowInfo& window_info, const CefString& url) {
  bool made = false;
  CefWindowInfo info = window_info;
  RunOnUIAndWait(base::BindOnce(
      [](CefWindowInfo i, CefString u, bool* out) {
        cefimpl::BrowserProcess* p = cefimpl::BrowserProcess::Get();
        // Nothing is made, and the result stays false, without a browser process, a handler, or a
        // default client from that handler.
        CefRefPtr<CefClient> client = p && p->handler ? p->handler->GetDefaultClient() : nullptr;
        if (client)
          *out = cefimpl::BrowserImpl::Create(i, client, u, CefBrowserSettings(), nullptr, nullptr) != nullptr;
      },
      info, url, &made));
  return made;
}

}  // namespace cef_testing
