// Testing seams of the CEF stand-in: what tests may read or bend that CEF's interface does not show. Product
// code never includes this header. Every function may be called on any thread unless it says otherwise.
#pragma once

#include <windows.h>

#include <vector>

#include "include/base/cef_callback.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"

namespace cef_testing {

// The browser process's command line as CEF reads it (after OnBeforeCommandLineProcessing); null before
// CefInitialize.
CefRefPtr<CefCommandLine> GetBrowserCommandLine();
// A copy of the settings given to CefInitialize; false before it.
bool GetInitializeSettings(CefSettings* settings);

struct DevToolsWindowInfo {
  HWND window;
  CefString title;
  int browser_id;
};
std::vector<DevToolsWindowInfo> GetDevToolsWindows();

// Every SetZoomLevel the browser has carried out (on the UI thread), in order.
std::vector<double> GetZoomLevelCalls(CefRefPtr<CefBrowser> browser);

int GetCookieFlushCount();
// The cookie store's cookies, one Netscape-format line each ("domain\tflag\tpath\tsecure\texpiry\tname\tvalue").
std::vector<std::string> GetCookies();
// The file the cookie store is flushed to ("<cache>\Cookies"); empty without a cache folder.
CefString GetCookieFilePath();

// The network: down (every request, pending or new, ends with ERR_ABORTED, as when the network service has
// crashed), failing (every http(s) request ends with `error`; ERR_NONE ends it), stalled (new requests wait
// until released), and the connect/transfer time-out of http(s) requests.
void SetNetworkServiceDown(bool down);
void SetNetworkError(cef_errorcode_t error);
void SetNetworkStalled(bool stalled);
void SetNetworkTimeout(int milliseconds);

// The browser's renderer process (0 while it has none).
DWORD GetRendererProcessId(CefRefPtr<CefBrowser> browser);
// Ends the renderer from outside (TS_PROCESS_WAS_KILLED) or makes it fault (TS_PROCESS_CRASHED).
bool KillRenderer(CefRefPtr<CefBrowser> browser);
bool CrashRenderer(CefRefPtr<CefBrowser> browser);

// Mouse presses that reached the page (the render widget's, or SendMouseClickEvent's).
int GetPageMouseDownCount(CefRefPtr<CefBrowser> browser);

// The host's NotifyScreenInfoChanged and WasResized calls that the browser has carried out.
struct ScreenInfoCalls {
  int notify_screen_info_changed = 0;
  int was_resized = 0;
};
ScreenInfoCalls GetScreenInfoCalls(CefRefPtr<CefBrowser> browser);

// Windowed browsers made from now on get their render widget only at their first navigation (not at creation).
void SetLazyRenderWidget(bool lazy);

// Makes a browser as CEF does when it has no client: the browser-process handler's GetDefaultClient() on the
// UI thread gives its client. False when there is none.
bool CreateBrowserWithDefaultClient(const CefWindowInfo& window_info, const CefString& url);

// Runs `task` on CEF's UI thread and waits until it has run (runs it at once on the UI thread itself); what
// other threads send to the caller's windows meanwhile is handled.
void RunOnUIAndWait(base::OnceClosure task);

}  // namespace cef_testing
