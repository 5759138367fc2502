/*
 * Starts and stops the browser-process side of CEF. StartBrowserProcess fills one BrowserProcess
 * from the settings and app, and configures logging, networking and the cookie store. It then
 * starts the IO thread and the UI loop, and only after that publishes the object through
 * g_process, so BrowserProcess::Get sees a complete object. StopBrowserProcess runs at most once:
 * it ends the renderers of browsers still open, flushes cookies, quits both loops and waits for
 * their threads. The exported Cef* functions wrap these; the message-loop calls act only in
 * single-threaded mode on the UI loop's own thread.
 */
#include "src/browser/browser_process.h"

#include <windows.h>
#include <shlobj.h>

#include <curl/curl.h>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_impl.h"
#include "src/browser/fetcher.h"
#include "src/common/logging.h"
#include "src/renderer/renderer_process.h"

namespace cefimpl {
namespace {

// Upper bound for each loop thread at shutdown; with two loops, CefShutdown can wait up to 10
// seconds.
constexpr DWORD kThreadEndTimeoutMs = 5000;

// Null until StartBrowserProcess succeeds; it is set once and never cleared.
std::atomic<BrowserProcess*> g_process{nullptr};

std::wstring ExecutablePath() {
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, n);
}

std::wstring DirectoryOf(const std::wstring& path) {
  // Example: L"C:\\app\\x.exe" gives L"C:\\app"; a bare L"x.exe" has no separator and gives L".".
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// Maps CEF's severity to the logger's minimum level; LOGSEVERITY_DEFAULT and LOGSEVERITY_INFO both
// fall to the default, LOG_INFO.
int MinLogLevel(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return cef::logging::LOG_VERBOSE;
    case LOGSEVERITY_WARNING:
      return cef::logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return cef::logging::LOG_ERROR;
    case LOGSEVERITY_FATAL:
      return cef::logging::LOG_FATAL;
    case LOGSEVERITY_DISABLE:
      return cef::logging::LOG_FATAL;  // fatal entries still end the process
    default:
      return cef::logging::LOG_INFO;
  }
}

// Lives on the stack of CefInitialize's call; registers nothing.
class NoSchemes : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString&, int) override { return true; }
};
// Accepts every global preference the handler offers and reports success, but records nothing.
class NoPreferences : public CefPreferenceRegistrar {
 public:
  bool AddPreference(const CefString&, CefRefPtr<CefValue>) override { return true; }
};

}  // namespace

// This atomic load pairs with the store near the end of StartBrowserProcess.
BrowserProcess* BrowserProcess::Get() { return g_process.load(); }

void BrowserProcess::AddBrowser(CefRefPtr<BrowserImpl> browser) {
  std::lock_guard<std::mutex> lock(lock_);
  // A second browser with the same identifier replaces the first in the map.
  browsers_[browser->GetIdentifier()] = browser;
}

void BrowserProcess::RemoveBrowser(int id) {
  // Declared before the lock, so it is destroyed after the lock is released: the map's reference
  // to the browser is dropped outside lock_.
  CefRefPtr<BrowserImpl> removed;
  std::lock_guard<std::mutex> lock(lock_);
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  removed = it->second;
  browsers_.erase(it);
}

CefRefPtr<BrowserImpl> BrowserProcess::FindBrowser(int id) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

// Copies the references under the lock, so callers can iterate and call into browsers without
// holding it; the order is ascending identifier.
std::vector<CefRefPtr<BrowserImpl>> BrowserProcess::Browsers() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<CefRefPtr<BrowserImpl>> out;
  for (auto& b : browsers_) out.push_back(b.second);
  return out;
}

const CefSettings* LastInitializeSettings() {
  BrowserProcess* p = BrowserProcess::Get();
  // The pointer stays valid for the rest of the process because the process object is never
  // deleted.
  return p ? &p->settings : nullptr;
}

bool StartBrowserProcess(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app) {
  // A second CefInitialize is refused with false and leaves the first call's state untouched.
  if (g_process.load()) {
    LOG(ERROR) << "CefInitialize called twice";
    return false;
  }
  auto* p = new BrowserProcess;  // never deleted: see the class comment
  p->settings = settings;
  p->app = app;
  p->handler = app ? app->GetBrowserProcessHandler() : nullptr;
  p->executable_path = ExecutablePath();
  p->multi_threaded_message_loop = settings.multi_threaded_message_loop != 0;
  p->locale = CefString(&settings.locale).ToWString();
  if (p->locale.empty()) p->locale = L"en-US";

  std::wstring log_file = CefString(&settings.log_file).ToWString();
  // With no log_file, the log goes to debug.log beside the executable; for example, C:\app\x.exe
  // logs to C:\app\debug.log.
  if (log_file.empty()) log_file = DirectoryOf(p->executable_path) + L"\\debug.log";
  // Disabled logging passes an empty path together with the LOG_FATAL level.
  ConfigureLogging(settings.log_severity == LOGSEVERITY_DISABLE ? std::wstring() : log_file,
                   MinLogLevel(settings.log_severity));

  // The command line CEF reads, after the application has seen it (on this thread).
  p->command_line = CefCommandLine::CreateCommandLine();
  p->command_line->InitFromString(GetCommandLineW());
  if (app) {
    // An empty process type marks the browser process; the app may add or remove switches here,
    // and the switch reads below see its edits.
    app->OnBeforeCommandLineProcessing(CefString(), p->command_line);
    NoSchemes schemes;
    app->OnRegisterCustomSchemes(&schemes);
  }
  if (p->handler) {
    NoPreferences preferences;
    p->handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_GLOBAL, &preferences);
  }
  Network().ignore_certificate_errors = p->command_line->HasSwitch("ignore-certificate-errors");
  Network().SetProxyServer(p->command_line->GetSwitchValue("proxy-server").ToWString());

  p->cache_path = CefString(&settings.cache_path).ToWString();
  // cache_path wins and root_cache_path is the fallback; SHCreateDirectoryExW also creates any
  // missing parent directories.
  if (p->cache_path.empty()) p->cache_path = CefString(&settings.root_cache_path).ToWString();
  if (!p->cache_path.empty()) SHCreateDirectoryExW(nullptr, p->cache_path.c_str(), nullptr);
  // Set up once here, before any fetcher or cookie-store work can start.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  InitCookieStore(p->cache_path.empty() ? std::wstring() : p->cache_path + L"\\Cookies");

  p->io_loop = StartLoopThread("io");
  SetNamedLoop(TID_IO, p->io_loop);
  // In multi-threaded mode the UI loop gets its own thread; otherwise the loop is made here, and
  // the Cef*MessageLoop functions run it only from this same thread.
  p->ui_loop = p->multi_threaded_message_loop ? StartLoopThread("ui") : new MessageLoop();
  SetNamedLoop(TID_UI, p->ui_loop);
  // Published only after both loops are named, so code that finds the process through Get also
  // finds its threads.
  g_process = p;
  if (p->handler) {
    CefRefPtr<CefBrowserProcessHandler> handler = p->handler;
    // Posted rather than called, so OnContextInitialized runs on the UI thread; in single-threaded
    // mode it waits until the application runs the loop.
    CefPostTask(TID_UI,
                base::BindOnce([](CefRefPtr<CefBrowserProcessHandler> h) { h->OnContextInitialized(); }, handler));
  }
  return true;
}

void StopBrowserProcess() {
  BrowserProcess* p = g_process.load();
  // exchange lets only the first call go on; later calls, and calls before CefInitialize, return
  // at once.
  if (!p || p->shut_down.exchange(true)) return;
  std::vector<CefRefPtr<BrowserImpl>> alive = p->Browsers();
  if (!alive.empty()) LOG(WARNING) << "CefShutdown with " << alive.size() << " browser(s) still open";
  // Browsers left open only have their renderers ended; they stay in the map.
  for (auto& browser : alive) browser->EndRenderer();
  FlushCookieStore();
  SetNamedLoop(TID_IO, nullptr);
  p->io_loop->Quit();
  if (p->multi_threaded_message_loop) {
    SetNamedLoop(TID_UI, nullptr);
    p->ui_loop->Quit();
  } else {
    p->ui_loop->Quit();
    SetNamedLoop(TID_UI, nullptr);
  }
  // Threads that still run (and end, taking their windows with them) while the process exits race its exit.
  for (MessageLoop* loop : {p->io_loop, p->ui_loop}) {
    // Each wait is bounded, so a hung thread delays shutdown by at most kThreadEndTimeoutMs and is
    // only logged.
    if (!loop->WaitForThreadEnd(kThreadEndTimeoutMs)) LOG(WARNING) << "a CEF thread did not end at CefShutdown";
  }
}

}  // namespace cefimpl

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp> application, void*) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  // Without a type switch this is the browser process, and -1 tells the caller to go on to
  // CefInitialize.
  if (!command_line->HasSwitch("type")) return -1;
  std::wstring log_file = command_line->GetSwitchValue("log-file").ToWString();
  // Sub-processes log to the file named by --log-file, or get an empty path when the switch is
  // absent.
  cefimpl::ConfigureLogging(log_file, cef::logging::LOG_INFO);
  std::string type = command_line->GetSwitchValue("type").ToString();
  if (type == "renderer") return cefimpl::RunRendererProcess(application, command_line);
  // GPU, utility and other helper processes have nothing to do here.
  if (application) application->OnBeforeCommandLineProcessing(type, command_line);
  // Non-renderer helper processes return 0 right away.
  return 0;
}

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application, void*) {
  return cefimpl::StartBrowserProcess(args, settings, application);
}

void CefShutdown() { cefimpl::StopBrowserProcess(); }

void CefRunMessageLoop() {
  cefimpl::BrowserProcess* p = cefimpl::BrowserProcess::Get();
  // Does nothing in multi-threaded mode, before CefInitialize, or on any thread other than the UI
  // loop's.
  if (p && !p->multi_threaded_message_loop && p->ui_loop->thread_id() == GetCurrentThreadId()) p->ui_loop->Run();
}

void CefDoMessageLoopWork() {
  cefimpl::BrowserProcess* p = cefimpl::BrowserProcess::Get();
  if (p && !p->multi_threaded_message_loop && p->ui_loop->thread_id() == GetCurrentThreadId()) p->ui_loop->RunPending();
}

void CefQuitMessageLoop() {
  cefimpl::BrowserProcess* p = cefimpl::BrowserProcess::Get();
  // PostQuitMessage posts WM_QUIT to the calling thread's queue, which the check above makes the
  // UI loop's thread.
  if (p && !p->multi_threaded_message_loop && p->ui_loop->thread_id() == GetCurrentThreadId()) PostQuitMessage(0);
}

void CefSetOSModalLoop(bool) {}

void CefEnableHighDPISupport() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  // Looked up at run time because older Windows versions lack SetProcessDpiAwarenessContext; a
  // missing entry or a failed call falls back to SetProcessDPIAware.
  auto set_context =
      reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (!set_context || !set_context(reinterpret_cast<HANDLE>(-4) /* per monitor v2 */)) SetProcessDPIAware();
}
