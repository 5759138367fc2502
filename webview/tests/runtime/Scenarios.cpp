/*
 * Runs one start-up scenario per child process, picked by name from a fixed map; each scenario
 * answers 0 on success or the value of Fail with the expectation it missed. Scenarios that start
 * the library do so through InitLibrary and finish through EndLibrary, so a browser still open
 * fails them. The watchdog scenarios use cef_testing to make loads fail as if the network service
 * were down. They read the library's log lines through LogTail to see whether the watchdog was
 * armed, fired or left alone.
 */
#include "Scenarios.h"

#include "ChildProcess.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DeletionProbe.h"
#include "LibMessages.h"
#include "PumpTasks.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "testing/cef_testing.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

// -1 is the answer of the browser process; main treats an answer of 0 or more as a sub-process
// that has finished.
int InitLibrary(bool pumpOnCaller) {
  return QvCefSdk::__init_ex(&Host(), &Host(), pumpOnCaller, QvCefSdk::SDK_VERSION);
}

// The scenario's result once the library has ended; a browser left open fails the scenario.
int EndLibrary(int result) {
  return ResultAfterLibraryEnd(result, &QvCefSdk::close_all, &QvCefSdk::sync_op_browser, &QvCefSdk::un_initialize);
}

// A closure queued while there is no pump window runs after the first one posted once it exists.
int PendingBeforePump() {
  std::vector<char> order;
  // Posted before any pump window exists, so A is held rather than run.
  QvCefSdk::PostClosureToPump(base::BindOnce([&order] { order.push_back('A'); }));
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  PumpFor(200);
  // After 200 ms of pumping A has still not run; only posting B releases it, and B runs first,
  // giving B then A.
  if (!order.empty()) return Fail("the queued closure waited for a posted one");
  QvCefSdk::PostClosureToPump(base::BindOnce([&order] { order.push_back('B'); }));
  PumpUntil([&] { return order.size() == 2; }, 5000);
  return EndLibrary(order == std::vector<char>{'B', 'A'} ? 0 : Fail("order B, A"));
}

// A deletion asked for before the pump window exists waits for the window instead of becoming a message of the
// calling thread, which nothing would ever handle.
int DeletionBeforePump() {
  bool deleted = false;
  QvCefSdk::PostPumpMessage(QvCefSdk::UM_DELETE_WINDOW_OBJECT, reinterpret_cast<WPARAM>(new DeletionProbe(&deleted)),
                            0);
  MSG msg;
  // A window handle of -1 makes PeekMessageW look only at messages posted to the thread itself;
  // there must be none, since the deletion waits for the window.
  if (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE)) return Fail("no message of the thread");
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  // Once the window exists, this posted closure is the trigger the held deletion is expected to
  // follow.
  QvCefSdk::PostClosureToPump(base::BindOnce([] {}));
  bool done = PumpUntil([&] { return deleted; }, 5000);
  return EndLibrary(done ? 0 : Fail("the object was deleted once the window existed"));
}

// Without pumpOnCaller the library's main thread is a thread of its own.
int PumpThread() {
  if (InitLibrary(false) != -1) return Fail("__init_ex answered -1");
  // With pumpOnCaller false the pump thread is another thread, so its id is neither 0 nor this
  // thread's.
  DWORD pumpThread = QvCefSdk::PumpThreadId();
  if (pumpThread == 0 || pumpThread == GetCurrentThreadId()) return Fail("a pump thread of its own");
  std::atomic<DWORD> ranOn{0};
  // The send blocks until the pump thread has run the closure, so ranOn is already set when it
  // answers.
  if (QvCefSdk::SendClosureToPump(base::BindOnce([&ranOn] { ranOn = GetCurrentThreadId(); })) != 1) {
    return Fail("a sent closure answers 1");
  }
  if (ranOn != pumpThread) return Fail("the sent closure ran on the pump thread");
  // This thread need not pump: the pump thread runs the posted closure, which signals the
  // manual-reset event.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  QvCefSdk::PostClosureToPump(base::BindOnce([done] { SetEvent(done); }));
  if (WaitForSingleObject(done, 5000) != WAIT_OBJECT_0) return Fail("a posted closure ran");
  return EndLibrary(0);
}

// Appends each child window's text to the vector passed in the LPARAM; TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
  wchar_t text[256] = {};
  GetWindowTextW(child, text, 256);
  reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

// A wrong interface version shows the message box and starts nothing.
int VersionMismatch() {
  LogTail log(nullptr);
  std::atomic<bool> textSeen{false};
  std::atomic<bool> closeAsked{false};
  // The message box blocks __init_ex on this thread, so a second thread looks for it every 10 ms
  // for up to 1000 tries, about 10 s, records its texts and posts IDOK to close it.
  std::thread closer([&] {
    for (int i = 0; i < 1000; ++i) {
      HWND box = FindWindowW(nullptr, L"错误提示");
      if (box) {
        std::vector<std::wstring> texts;
        EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
        for (const std::wstring& text : texts) {
          if (text == L"QvCefSdk版本不匹配") textSeen = true;
        }
        closeAsked = PostMessageW(box, WM_COMMAND, IDOK, 0) != FALSE;
        return;
      }
      Sleep(10);
    }
  });
  // 0x0100 is 256, the params version the expected log line quotes.
  int result = QvCefSdk::__init_ex(&Host(), &Host(), true, 0x0100);
  closer.join();
  if (result != -1) return Fail("-1 after a version mismatch");
  if (!textSeen) return Fail("the message box text");
  if (!closeAsked) return Fail("the message box's OK posted");
  // No pump window means start-up went no further than the version check.
  if (QvCefSdk::PumpWindow()) return Fail("nothing started");
  if (log.Count("version not match,params version:256,sdk version:257") != 1) return Fail("the log line");
  return 0;
}

// Exports called before start-up create nothing and answer their "no browser" values.
int ExportsBeforeInit() {
  // A sentinel handle shows whether create_child_web writes the out-parameter at all.
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  HWND out = untouched;
  QvCefSdk::create_child_web(&out, nullptr, 0, 0, 100, 100, L"about:blank", nullptr);
  if (out != untouched) return Fail("create_child_web leaves the handle");
  if (QvCefSdk::sync_op_browser(nullptr, 1, QvCefSdk::eBrowserOp_refresh, 0) != 0) return Fail("sync op answers 0");
  if (QvCefSdk::async_op_browser(nullptr, 1, QvCefSdk::eBrowserOp_refresh, nullptr, 0) != 0) {
    return Fail("async op answers 0");
  }
  // Unlike the other ops, the cookie flush answers 1 without a library.
  if (QvCefSdk::sync_op_browser(nullptr, 1, QvCefSdk::eBrowserOp_flush_cookies, 0) != 1) {
    return Fail("the cookie flush answers 1");
  }
  if (!QvCefSdk::close_all(nullptr)) return Fail("close_all answers true");
  // Called only to see that it returns without a library.
  QvCefSdk::notify_screeninfo_changed();
  return 0;
}

BOOL CALLBACK CountChildWebWindow(HWND child, LPARAM count) {
  wchar_t className[64] = {};
  GetClassNameW(child, className, 64);
  // Counts direct and nested children whose class is the library's child web window class.
  if (std::wstring(className) == L"qv_cef_sdk_child_web_wnd") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// A host that passes no handle variable still gets its child web window, asked on the main thread or elsewhere.
int ChildWebWithoutHandleVariable() {
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  HWND parent =
      CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  if (!parent) return Fail("the parent window");
  std::wstring url = WritePage("nohandle.html", "<body>no handle</body>");
  // One call from the pump thread and one from a worker, both with a null handle variable, at y 0
  // and y 100.
  QvCefSdk::create_child_web(nullptr, parent, 0, 0, 100, 100, url.c_str(), nullptr);
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    QvCefSdk::create_child_web(nullptr, parent, 0, 100, 100, 100, url.c_str(), nullptr);
    workerDone = true;
  });
  // The worker's call is given 10 s while this thread, the pump thread, keeps running messages
  // instead of blocking in join.
  const bool workerReturned = PumpUntil([&] { return workerDone.load(); }, 10000);
  worker.join();
  if (!workerReturned) return Fail("create_child_web on another thread returned within 10 s");
  int windows = 0;
  EnumChildWindows(parent, CountChildWebWindow, reinterpret_cast<LPARAM>(&windows));
  DestroyWindow(parent);
  // Both calls must have produced a window under the parent.
  return EndLibrary(windows == 2 ? 0 : Fail("two child web windows"));
}

// Every load fails as when the network service has crashed: the first main-frame abort arms the watchdog, which
// reloads every browser 15 s later.
int WatchdogFires() {
  LogTail log(nullptr);
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  cef_testing::SetNetworkServiceDown(true);
  {
    TestBrowser browser;
    if (!browser.Open(WritePage("down.html", "<body>down</body>"))) return Fail("browser created");
    if (!browser.delegate().WaitFor("loaderror", 1, 10000)) return Fail("the load was aborted");
    if (log.Count("NotifyCefServiceCrash delay_millisec:15000") != 1) return Fail("the watchdog was armed");
    // 12 s is short of the 15 s delay, so no reload yet; the next 6 s, up to 18 s in all, cover
    // the firing.
    PumpFor(12000);
    if (log.Count("CefService maybe Crashd,will ReloadAll") != 0) return Fail("the watchdog waits 15 s");
    if (!PumpUntil([&] { return log.Count("CefService maybe Crashd,will ReloadAll") == 1; }, 6000)) {
      return Fail("the watchdog fired");
    }
    if (log.Count("reloadAll,size:1") != 1) return Fail("one browser reloaded");
    // The network is still down, so the reload of the one browser fails too, giving the second
    // loaderror.
    if (!browser.delegate().WaitFor("loaderror", 2, 10000)) return Fail("the reload happened");
  }
  return EndLibrary(0);
}

// A load end cancels an armed watchdog; after it, no aborted load arms it again.
int WatchdogCancelled() {
  LogTail log(nullptr);
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  cef_testing::SetNetworkServiceDown(true);
  {
    TestBrowser browser;
    if (!browser.Open(WritePage("cancel.html", "<body>cancel</body>"))) return Fail("browser created");
    if (!browser.delegate().WaitFor("loaderror", 1, 10000)) return Fail("the load was aborted");
    if (log.Count("NotifyCefServiceCrash delay_millisec:15000") != 1) return Fail("the watchdog was armed");
    // With the network back a reload succeeds, and that load end cancels the armed watchdog.
    cef_testing::SetNetworkServiceDown(false);
    browser.browser()->Reload();
    if (!browser.WaitForLoads(1)) return Fail("the page loaded");
    cef_testing::SetNetworkServiceDown(true);
    browser.browser()->Reload();
    if (!browser.delegate().WaitFor("loaderror", 2, 10000)) return Fail("the second load was aborted");
    // 16.5 s passes the 15 s delay: still one arming line in all and no reload, so the second
    // abort did not arm it again.
    PumpFor(16500);
    if (log.Count("NotifyCefServiceCrash delay_millisec") != 1) return Fail("no second arming");
    if (log.Count("CefService maybe Crashd") != 0) return Fail("no reload");
  }
  return EndLibrary(0);
}

// Aborted loads of a sub-frame never arm the watchdog.
int SubFrameAbort() {
  LogTail log(nullptr);
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  // ERR_ABORTED is net error -3, the code each expected loaderror detail starts with.
  cef_testing::SetNetworkError(ERR_ABORTED);
  {
    TestBrowser browser;
    std::string page = "<body>main<iframe name='sub' src='http://127.0.0.1:9/sub.html'></iframe></body>";
    if (!browser.Open(WritePage("subframe.html", page))) return Fail("browser created");
    if (!browser.delegate().WaitFor("loaderror", 1, 10000)) return Fail("the sub-frame load was aborted");
    // Every loaderror must name the frame 'sub'; the main page's own load must not have failed.
    for (const DelegateEvent& event : browser.delegate().Events()) {
      if (event.name == "loaderror" && event.detail != "-3|sub") return Fail("only the sub-frame failed");
    }
  }
  // Counted after the browser's block, so the whole life of the browser is covered.
  int armed = log.Count("NotifyCefServiceCrash delay_millisec");
  return EndLibrary(armed == 0 ? 0 : Fail("the watchdog stayed unarmed"));
}

// Started beside a marker file named after the program: the watchdog is never armed in this process.
int Ncnet() {
  LogTail log(nullptr);
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  // The marker's effect shows at start-up as one log line; a main-frame abort afterwards must
  // still arm nothing.
  if (log.Count("QvCefSdk::__init] no check network service crash") != 1) return Fail("the marker's log line");
  cef_testing::SetNetworkServiceDown(true);
  {
    TestBrowser browser;
    if (!browser.Open(WritePage("marker.html", "<body>marker</body>"))) return Fail("browser created");
    if (!browser.delegate().WaitFor("loaderror", 1, 10000)) return Fail("the load was aborted");
  }
  int armed = log.Count("NotifyCefServiceCrash delay_millisec");
  return EndLibrary(armed == 0 ? 0 : Fail("the watchdog stayed unarmed"));
}

// The command line's "enable-chrome-runtime" switches CEF's Chrome runtime on.
int ChromeRuntime() {
  if (InitLibrary(true) != -1) return Fail("__init_ex answered -1");
  CefSettings settings;
  bool given = cef_testing::GetInitializeSettings(&settings);
  // EndLibrary runs on this path too, so the library is shut down whichever way the scenario
  // fails.
  if (!given) return EndLibrary(Fail("settings given"));
  return EndLibrary(settings.chrome_runtime == 1 ? 0 : Fail("chrome_runtime 1"));
}

const std::map<std::string, std::function<int()>>& Scenarios() {
  // A function-local static, built once on first use.
  static const std::map<std::string, std::function<int()>> scenarios = {
      {"pending-before-pump", PendingBeforePump},
      {"deletion-before-pump", DeletionBeforePump},
      {"pump-thread", PumpThread},
      {"version-mismatch", VersionMismatch},
      {"exports-before-init", ExportsBeforeInit},
      {"watchdog-fires", WatchdogFires},
      {"watchdog-cancelled", WatchdogCancelled},
      {"subframe-abort", SubFrameAbort},
      {"ncnet", Ncnet},
      {"chrome-runtime", ChromeRuntime},
      {"child-web-without-handle", ChildWebWithoutHandleVariable},
  };
  return scenarios;
}

}  // namespace

int RunScenario(const std::string& name) {
  auto found = Scenarios().find(name);
  // An unknown name fails instead of running anything.
  return found == Scenarios().end() ? Fail("a known scenario") : found->second();
}
