/*
 * Implements the DLL's exports. __init builds the renderer or browser CefApp. In a CEF sub-process
 * it returns what CefExecuteProcess gives. Otherwise it initializes CEF with a multi-threaded
 * message loop, starts the pump window and returns only once that window is ready. The
 * window-creating exports rerun themselves on the pump thread while the caller waits. Browser
 * operations go to the browser window by SendMessage or by a post recorded in PostedOps. When the
 * handle is no longer a window, they go straight to the browser found by its id.
 */
#include "QvCefSdk.h"

#include <cstdlib>
#include <string>

#include "AppState.h"
#include "BrowserOps.h"
#include "CefAppBrowser.h"
#include "CefAppRender.h"
#include "LibMessages.h"
#include "LibraryLogger.h"
#include "MsgPumpWnd.h"
#include "PostedOps.h"
#include "PumpTasks.h"
#include "QvLog.h"
#include "StringConv.h"
#include "WindowFactory.h"
#include "browser_mgr.h"
#include "client_handler.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

// Set by __init: a CCefAppRender in renderer processes and a CCefAppBrowser in the browser
// process. BrowserApp and RenderApp return null when it holds the other kind or nothing.
CefRefPtr<CefApp> g_app;
// It sits in an unnamed namespace, and within this file it is only written and logged.
DWORD g_init_thread_id = 0;

std::wstring ExecutablePath() {
  wchar_t path[MAX_PATH] = {};
  // A path longer than MAX_PATH comes back cut short.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring CacheFolder() {
  std::wstring path = ExecutablePath();
  // C:\app\host.exe gives C:\app\tmp. With no backslash, npos + 1 wraps to 0 and the result is
  // just "tmp".
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"tmp";
}

std::wstring MarkerFile() {
  std::wstring path = ExecutablePath();
  size_t dot = path.find_last_of(L'.');
  size_t slash = path.find_last_of(L'\\');
  // Only a dot after the last backslash counts as an extension: both C:\a.b\host.exe and
  // C:\a.b\host give C:\a.b\host.ncnet, and the folder's dot is kept.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.erase(dot);
  return path + L".ncnet";
}

std::wstring OrEmpty(const wchar_t* text) { return text ? text : L""; }

// Width and height become right and bottom: (10, 20, 300, 200) gives {10, 20, 310, 220}.
RECT RectOf(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

// The window-creating exports make their window objects on the main thread: called elsewhere, the export runs
// again there while the caller waits. True when the call was handed over.
template <typename... Params, typename... Args>
bool HandedToMainThread(void (*self)(Params...), Args... args) {
  // On the pump thread the export runs in place.
  if (QvCefSdk::IsOnPumpThread()) return false;
  // The arguments are bound by value, including raw pointers such as url, events and outWnd. The
  // send blocks until the closure has run, so what they point to is still the caller's.
  QvCefSdk::SendClosureToPump(base::BindOnce(self, args...));
  return true;
}

CefSettings BrowserSettings(CefRefPtr<CefCommandLine> commandLine) {
  CefSettings settings;
  settings.no_sandbox = 1;
  // The chrome runtime is used only when the host's command line carries that switch.
  settings.chrome_runtime = commandLine->HasSwitch("enable-chrome-runtime") ? 1 : 0;
  // CEF's UI thread is then a thread of its own, not the caller's. Work that must run on the
  // library's main thread goes through the pump window instead.
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = 1;
  settings.background_color = 0xFFFFFFFF;
  CefString(&settings.locale) = "zh-CN";
  std::wstring cache = CacheFolder();
  // The cache and the user data share the one folder.
  CefString(&settings.cache_path) = cache;
  CefString(&settings.user_data_path) = cache;
  return settings;
}

}  // namespace

CCefAppBrowser* BrowserApp() { return dynamic_cast<CCefAppBrowser*>(g_app.get()); }
CCefAppRender* RenderApp() { return dynamic_cast<CCefAppRender*>(g_app.get()); }

namespace QvCefSdk {

extern "C" {

int __init_ex(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller, int version) {
  // Any other version is refused with -1 after a log line and a message box.
  if (version == SDK_VERSION) return __init(appEvent, jsHandler, pumpOnCaller);
  QVLOG("version not match,params version:%d,sdk version:%d", version, SDK_VERSION);
  MessageBoxW(nullptr, L"QvCefSdk版本不匹配", L"错误提示", MB_OK);
  return -1;
}

int __init(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller) {
  QVLOG("pEvent:%lld,pCallBack:%lld", reinterpret_cast<long long>(appEvent), reinterpret_cast<long long>(jsHandler));
  CefEnableHighDPISupport();
  CefMainArgs mainArgs(GetModuleHandleW(nullptr));
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromString(GetCommandLineW());
  // Sub-processes launched by CEF carry --type. Only a renderer gets an app; every other type runs
  // with a null one.
  if (commandLine->HasSwitch("type")) {
    g_init_thread_id = GetCurrentThreadId();
    if (commandLine->GetSwitchValue("type") == "renderer") g_app = new CCefAppRender(appEvent, jsHandler);
  } else {
    // In the browser process a second initialization is refused, and the first app stays.
    if (g_app) {
      QVLOG("app is already exist,will return -1");
      return -1;
    }
    g_app = new CCefAppBrowser(appEvent, jsHandler);
    g_init_thread_id = GetCurrentThreadId();
  }
  QVLOG("g_init_thread_id:%d", static_cast<int>(g_init_thread_id));
  // A sub-process returns 0 or more here once it has finished. The browser process gets a negative
  // value and goes on.
  int result = CefExecuteProcess(mainArgs, g_app, nullptr);
  QVLOG("CefExecuteProcess return val:%d", result);
  if (result >= 0) return result;

  CefSettings settings = BrowserSettings(commandLine);
  // When the marker file beside the executable exists, the handler is marked as loaded up front.
  // The log line ties this to skipping the network-service crash check.
  if (GetFileAttributesW(MarkerFile().c_str()) != INVALID_FILE_ATTRIBUTES) {
    client::ClientHandler::MarkPageLoaded();
    QVLOG("no check network service crash");
  }
  CefInitialize(mainArgs, settings, g_app, nullptr);
  // The pump starts only after CEF is initialized.
  StartMainThread(pumpOnCaller);
  QVLOG("wait pumpmsg window...");
  // The wait ends even if the window could not be made, since the event is set either way.
  WaitForPumpReady();
  QVLOG("ok,return code:%d", result);
  // Here result is always negative, because the non-negative case returned above.
  return result;
}

void un_initialize() {
  QVLOG("call un_initialize");
  CefQuitMessageLoop();
  CefShutdown();
}

void append_cmdline(const wchar_t* key, const wchar_t* value) {
  std::wstring valueText = OrEmpty(value);
  QVLOG("call append_cmdline key[%s],val[%s]", WideToAnsiOrEmpty(OrEmpty(key)).c_str(),
        WideToAnsiOrEmpty(valueText).c_str());
  // A null key is ignored. A null value is stored as empty, and a repeated key replaces its
  // earlier value.
  if (key) SwitchMap()[key] = valueText;
}

// All three use this module's C runtime heap, so a block from x_malloc or x_realloc goes back
// through x_free, which ignores null.
void* x_malloc(size_t size) { return std::malloc(size); }
void* x_realloc(void* block, size_t size) { return std::realloc(block, size); }
void x_free(void* block) {
  if (block) std::free(block);
}

bool close_all(HWND notifyWnd) {
  QVLOG("call close_all");
  // When browser_mgr reports true, the call ends with true. Otherwise closeBrowsers is started and
  // false is returned.
  if (browser_mgr::instance().emptyOrSetCloseNotifyWnd(notifyWnd)) return true;
  browser_mgr::instance().closeBrowsers(-1, true);
  return false;
}

void notify_screeninfo_changed() {
  QVLOG("call notify_screeninfo_changed...");
  browser_mgr::instance().postToAll(g_msgScreenInfoChanged, 0, 0);
}

LRESULT sync_op_browser(HWND browserWnd, int browserId, int op, LPARAM data) {
  QVLOG("call sync_op_browser hBrowserWnd[%lld],browserid[%d],eop[%d]", reinterpret_cast<long long>(browserWnd),
        browserId, op);
  bool handled = false;
  // Some operations concern no browser and are answered here, without a window or an id.
  int global = TryGlobalOp(op, handled);
  if (handled) return global;
  // For a live window, SendMessage runs the operation on that window's thread and returns its
  // result.
  if (IsWindow(browserWnd)) {
    return SendMessageW(browserWnd, g_msgSyncBrowserOp, MakeBrowserOpWParam(browserId, op), data);
  }
  // Otherwise the browser is looked up by its id.
  std::shared_ptr<_BrowserData> entry = browser_mgr::instance().findById(browserId);
  return entry->browser ? handele_op_message(entry->hwnd, entry->browser, op, data) : 0;
}

int async_op_browser(HWND browserWnd, int browserId, int op, const void* data, int length) {
  QVLOG("call async_op_browser hBrowserWnd[%lld],browserid[%d],eop[%d]", reinterpret_cast<long long>(browserWnd),
        browserId, op);
  bool handled = false;
  int global = TryGlobalOp(op, handled);
  if (handled) return global;
  if (IsWindow(browserWnd)) {
    // The data is checked for size before anything is copied. Data too short for the operation is
    // refused with 0.
    if (!AsyncOpDataFits(op, data, length)) {
      QVLOG("async_op_browser eop[%d] refused: %d bytes of data are too few", op, length);
      return 0;
    }
    // The copy outlives the call, because the post returns before the operation runs and the
    // caller may free its data right away.
    LPARAM copy = CopyAsyncOpData(op, data, length);
    PostedOps::Post posted = PostedOps::instance().post(browserWnd, MakeBrowserOpWParam(browserId, op), op, copy);
    if (posted == PostedOps::Post::kPosted) return 1;
    // When the post did not go through, the copy was never handed to a message, so it is freed
    // here.
    FreeAsyncOpData(op, copy);
    // A window whose browser is going takes the road of a window that is gone.
    if (posted == PostedOps::Post::kFailed) return 0;
  }
  std::shared_ptr<_BrowserData> entry = browser_mgr::instance().findById(browserId);
  if (!entry->browser) return 0;
  // On this path the caller's own pointer is used, with no copy, because the operation runs now on
  // the calling thread.
  handele_op_message(entry->hwnd, entry->browser, op, reinterpret_cast<LPARAM>(data));
  return 1;
}

int set_caption_rect(HWND wnd, int left, int top, int right, int bottom) {
  QVLOG("call set_caption_rect hwnd:%lld,l:%d,t:%d,r:%d,b:%d", reinterpret_cast<long long>(wnd), left, top, right,
        bottom);
  // The four values are the rectangle's edges as given, not a width and a height.
  return SetCaptionRect(wnd, RECT{left, top, right, bottom});
}

int set_caption_rect_padding(HWND wnd, int left, int top, int right, int bottom) {
  QVLOG("call set_caption_rect_padding hwnd:%lld,l:%d,t:%d,r:%d,b:%d", reinterpret_cast<long long>(wnd), left, top,
        right, bottom);
  return SetCaptionRectPadding(wnd, RECT{left, top, right, bottom});
}

void register_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode) {
  // A null or empty name or code is ignored.
  if (!extensionName || !jsCode || lstrlenW(extensionName) <= 0 || lstrlenW(jsCode) <= 0) return;
  // Only a renderer process holds a CCefAppRender, so elsewhere the call does nothing.
  if (CCefAppRender* app = RenderApp()) app->SetSyncExtension(extensionName, jsCode);
}

void register_async_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode) {
  if (!extensionName || !jsCode || lstrlenW(extensionName) <= 0 || lstrlenW(jsCode) <= 0) return;
  if (CCefAppRender* app = RenderApp()) app->SetAsyncExtension(extensionName, jsCode);
}

void create_child_web(HWND* outWnd, HWND parent, int x, int y, int width, int height, const wchar_t* url,
                      IQvBrowserEvent* events) {
  if (HandedToMainThread(&create_child_web, outWnd, parent, x, y, width, height, url, events)) return;
  QVLOG("call create_child_web...");
  HWND wnd = CreateChildWebWnd(parent, RectOf(x, y, width, height), OrEmpty(url), events, WS_CHILD | WS_VISIBLE);
  // The sink hears of the window in any case; a host without a handle variable simply learns it there.
  if (outWnd) *outWnd = wnd;
}

void create_pop_web(HWND parent, int x, int y, int width, int height, bool visible, const wchar_t* url,
                    const wchar_t* title, IQvBrowserEvent* events) {
  if (HandedToMainThread(&create_pop_web, parent, x, y, width, height, visible, url, title, events)) return;
  QVLOG("call create_pop_web...");
  CreatePopupWebWnd(parent, RectOf(x, y, width, height), OrEmpty(url), OrEmpty(title), visible, events);
}

void create_osr_web(int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events) {
  if (HandedToMainThread(&create_osr_web, x, y, width, height, url, events)) return;
  QVLOG("call create_osr_web...");
  // Unlike create_osr_web2, this one always passes a null parent.
  CreateOsrWebWnd(nullptr, RectOf(x, y, width, height), OrEmpty(url), events);
}

void create_osr_web2(HWND parent, int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events) {
  if (HandedToMainThread(&create_osr_web2, parent, x, y, width, height, url, events)) return;
  QVLOG("call create_osr_web2...");
  CreateOsrWebWnd(parent, RectOf(x, y, width, height), OrEmpty(url), events);
}

int set_osr_transparent_color(unsigned rgb) {
  QVLOG("call set_osr_transparent_color val[%d]", static_cast<int>(rgb));
  StoreOsrTransparentColor(rgb);
  // It echoes back the value it was given.
  return static_cast<int>(rgb);
}

}  // extern "C"
}  // namespace QvCefSdk
