#include <windows.h>

#include <atomic>

#include "ChildProcess.h"
#include "PumpWait.h"
#include "HostTestHost.h"
#include "TestFiles.h"

namespace {

// Started beside a marker file named after the program: the watchdog stays off for the whole process.
int Ncnet() {
  if (Library().initEx(&Host(), &Host(), true, QvCefSdk::SDK_VERSION) != -1) return Fail("__init_ex answered -1");
  LogTail log(Library().module, true);
  int seen = log.Count("QvCefSdk::__init] no check network service crash");
  return ResultAfterLibraryEnd(seen == 1 ? 0 : Fail("the marker's log line"), Library().closeAll,
                               Library().syncOpBrowser, Library().unInitialize);
}

// Keeps CEF's UI thread, the windowless window's own, busy from the window's destroy on until the host has shut
// the library down: a message to a window of that thread, posted at WM_DESTROY ahead of whatever the library
// queues there afterwards. The subclass is set on the host's thread; its procedure runs on the UI thread.
class UiThreadBusyFromDestroy {
 public:
  explicit UiThreadBusyFromDestroy(HWND window) {
    RegisterTestWindowClass(kHoldClass, HoldProc);
    SetPropW(window, kSelf, this);
    m_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DestroyProc)));
  }
  ~UiThreadBusyFromDestroy() { CloseHandle(m_shutDown); }
  // The host's thread, once un_initialize is about to be called.
  void ShuttingDown() { SetEvent(m_shutDown); }
  // Whether the hold was posted at the destroy and lasted until ShuttingDown, within 10 s.
  bool HeldUntilShutDown() const { return m_holdPosted && m_heldUntilShutDown; }

 private:
  static constexpr const wchar_t* kSelf = L"host_test_busy_from_destroy";
  static constexpr const wchar_t* kHoldClass = L"host_test_ui_hold";
  static LRESULT CALLBACK DestroyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<UiThreadBusyFromDestroy*>(GetPropW(hwnd, kSelf));
    if (message == WM_DESTROY) {
      HWND hold = CreateWindowExW(0, kHoldClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
      SetWindowLongPtrW(hold, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_holdPosted = hold && PostMessageW(hold, WM_APP, 0, 0);
    } else if (message == WM_NCDESTROY) {
      RemovePropW(hwnd, kSelf);
    }
    return CallWindowProcW(self->m_previous, hwnd, message, wParam, lParam);
  }
  static LRESULT CALLBACK HoldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<UiThreadBusyFromDestroy*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    self->m_heldUntilShutDown = WaitForSingleObject(self->m_shutDown, 10000) == WAIT_OBJECT_0;
    // un_initialize stops the UI thread's loop meanwhile.
    Sleep(500);
    return 0;
  }

  HANDLE m_shutDown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WNDPROC m_previous = nullptr;
  std::atomic<bool> m_holdPosted{false};
  std::atomic<bool> m_heldUntilShutDown{false};
};

// close_all with a host that shuts the library down as soon as it has heard its last browser closed, while CEF's
// UI thread is still busy: close_all's notice comes all the same.
int ShutDownAtTheLastClose() {
  if (Library().initEx(&Host(), &Host(), true, QvCefSdk::SDK_VERSION) != -1) return Fail("__init_ex answered -1");
  RecordingSink sink;
  Library().createOsrWeb(100, 100, 200, 150, WritePage("shutdown_at_close.html", "<body>closing</body>").c_str(),
                         &sink);
  SinkEvent created;
  if (!sink.WaitFor("loadend", 1, 10000) || !sink.Find("created", &created)) {
    Library().unInitialize();
    return Fail("the page's load");
  }
  UiThreadBusyFromDestroy busy(created.hwnd);
  HWND counter = CreateCloseCounter();
  // Whatever close_all did, the UI thread, whose procedures read busy and sink, is let go and ended before they go.
  const bool foundBrowser = Library().closeAll(counter);
  const bool closed = !foundBrowser && sink.WaitFor("closed", 1, 10000);
  busy.ShuttingDown();
  Library().unInitialize();
  if (foundBrowser) return Fail("close_all found a browser");
  if (!closed) return Fail("OnBrowserClosed");
  PumpUntil([&] { return CloseNoticesOf(counter) > 0; }, 5000);
  PumpFor(300);  // a second notice, if one comes, comes close behind the first
  const int notices = CloseNoticesOf(counter);
  DestroyWindow(counter);
  if (!busy.HeldUntilShutDown()) return Fail("the UI thread held from the window's destroy until the shut-down");
  return notices == 1 ? 0 : Fail("one close notice after un_initialize");
}

}  // namespace

int RunHostScenario(const std::string& name) {
  if (name == "ncnet") return Ncnet();
  if (name == "shutdown_at_close") return ShutDownAtTheLastClose();
  return Fail("a known scenario");
}
