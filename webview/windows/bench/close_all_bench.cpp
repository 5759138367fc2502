// Time that close_all takes over the library's browsers: child web windows, each in a visible top-level window of
// its own (or all in one with --one-host), and windowless browsers, with idle pages or with pages that call the
// bridge synchronously and asynchronously every millisecond while a host thread runs browser operations on them.
// From the close_all call it prints each browser's OnBrowserClosing, OnBrowserClosed and the end of its renderer
// process, the last OnBrowserClosed, the close notice (WM_CLOSE with wParam 0x110), the end (the notice and every
// renderer's end: what a host that ends with close_all waits for) and when the last browser window was gone.
//   close_all_bench.exe [--child=3] [--osr=1] [--flood[=pages|=ops]] [--flood-ms=2000] [--busy=0] [--one-host]
// --flood floods with both the pages and the host thread, --flood=pages or --flood=ops with one of them.
// --busy=N spins N threads of the bench's own for a loaded machine. Run it under Xvfb:
//   scripts/wine-run.sh build/webview/windows/bench/close_all_bench.exe --flood --busy=8
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QvCefSdk.h"
#include "browser_mgr.h"
#include "testing/cef_testing.h"

namespace {

struct Options {
  int childBrowsers = 3;
  int osrBrowsers = 1;
  bool floodPages = false;
  bool floodOperations = false;
  int floodMs = 2000;
  int busyThreads = 0;
  bool oneHost = false;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    int value = 0;
    if (std::sscanf(argv[i], "--child=%d", &value) == 1) options.childBrowsers = value;
    if (std::sscanf(argv[i], "--osr=%d", &value) == 1) options.osrBrowsers = value;
    if (std::sscanf(argv[i], "--flood-ms=%d", &value) == 1) options.floodMs = value;
    if (std::sscanf(argv[i], "--busy=%d", &value) == 1) options.busyThreads = value;
    if (std::strcmp(argv[i], "--flood") == 0 || std::strcmp(argv[i], "--flood=pages") == 0) options.floodPages = true;
    if (std::strcmp(argv[i], "--flood") == 0 || std::strcmp(argv[i], "--flood=ops") == 0)
      options.floodOperations = true;
    if (std::strcmp(argv[i], "--one-host") == 0) options.oneHost = true;
  }
  return options;
}

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000.0 / frequency.QuadPart;
}

// Answers the pages' calls at once, in the renderer (synchronous) and in the browser process (asynchronous), where
// it counts them. One per process, a static of main; called on the renderer thread and on CEF's UI thread.
class BenchHost : public QvCefSdk::IQvBrowserAppEvent, public QvCefSdk::IJSCallbackHandler {
 public:
  bool DoJsPost(int, const char*, const VARIANT*, int) override {
    ++posts;
    return true;
  }
  std::atomic<long> posts{0};
};

// Lives on the library's main thread, where its events arrive; the flooding thread reads the atomics. Owned by main.
class BenchBrowser : public QvCefSdk::IQvBrowserEvent {
 public:
  explicit BenchBrowser(const char* kind) : kind(kind) {}
  void OnBroserCreated(HWND hwnd, int browserId) override {
    window = hwnd;
    id = browserId;
  }
  void OnLoadEnd(HWND, int, const wchar_t*, int) override { loaded = true; }
  void OnBrowserClosing(HWND, int) override {
    closing = true;
    closingAt = NowMs();
  }
  void OnBrowserClosed(HWND, int) override { closedAt = NowMs(); }

  const char* kind;
  std::atomic<HWND> window{nullptr};
  std::atomic<int> id{0};
  std::atomic<bool> loaded{false};
  std::atomic<bool> closing{false};
  double closingAt = 0, closedAt = 0;
  std::atomic<double> rendererEndAt{0};
  HANDLE renderer = nullptr;
};

double g_noticeAt = 0;
double g_longestHostClose = 0;

// Ends the bench at once, whatever of it still runs, saying what went wrong.
[[noreturn]] void Fail(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
  ExitProcess(1);
}

HWND CreateBenchWindow(const wchar_t* className, WNDPROC proc, DWORD style, HWND parent, int x, int y) {
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
  HWND hwnd =
      CreateWindowExW(0, className, L"close_all bench", style, x, y, 320, 240, parent, nullptr, wc.hInstance, nullptr);
  if (!hwnd) Fail("a window of the bench was not created");
  return hwnd;
}

std::wstring WritePage(bool flood) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + (flood ? L"close_all_bench_flood.html" : L"close_all_bench_idle.html");
  std::ofstream page(std::filesystem::path(path), std::ios::binary);
  page << "<html><body>close_all bench<script>\n";
  if (flood)
    page << "setInterval(function() {\n"
            "  QVWebApp.SendCPPTask('flood', 'sync');\n"
            "  QVWebApp.PostCPPTask('flood', 'async', function() {});\n"
            "}, 1);\n";
  page << "</script></body></html>\n";
  std::wstring url = L"file:///" + path;
  for (wchar_t& c : url) {
    if (c == L'\\') c = L'/';
  }
  return url;
}

// Pumps the thread's messages until `done`, or for `timeoutMs`.
template <typename Done>
bool PumpUntil(Done done, double timeoutMs) {
  const double end = NowMs() + timeoutMs;
  while (!done()) {
    if (NowMs() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

// A host window that closes as by default and takes the time that its WM_CLOSE takes.
LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CLOSE) return DefWindowProcW(hwnd, message, wParam, lParam);
  const double start = NowMs();
  LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
  g_longestHostClose = std::max(g_longestHostClose, NowMs() - start);
  return result;
}

// What destroying a visible top-level window costs by itself.
double BareTopLevelDestroyMs() {
  HWND hwnd =
      CreateBenchWindow(L"close_all_bench_bare", DefWindowProcW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 700, 500);
  PumpUntil([] { return false; }, 300);
  const double start = NowMs();
  DestroyWindow(hwnd);
  return NowMs() - start;
}

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE && wParam == 0x110) {
    if (g_noticeAt == 0) g_noticeAt = NowMs();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Takes the end of every renderer process as it comes, on a thread of its own: the main thread may be busy.
void WatchRenderers(std::vector<std::unique_ptr<BenchBrowser>>& browsers) {
  std::vector<HANDLE> waits;
  for (auto& b : browsers) waits.push_back(b->renderer);
  for (size_t left = waits.size(); left > 0; --left) {
    DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, 60000);
    if (woken >= WAIT_OBJECT_0 + waits.size()) return;
    browsers[woken - WAIT_OBJECT_0]->rendererEndAt = NowMs();
    waits[woken - WAIT_OBJECT_0] = GetCurrentThread();  // never signalled while this thread waits
  }
}

// When the last of the browsers' windows (child web windows, windowless host windows) is gone, looked at every
// millisecond on a thread of its own: the windows belong to the main thread and to CEF's UI thread. `watching` is
// set once the first look is about to be taken.
double WatchWindows(const std::vector<std::unique_ptr<BenchBrowser>>& browsers, std::atomic<bool>& watching) {
  const double end = NowMs() + 20000;
  watching = true;
  auto anyLeft = [&] {
    for (const auto& b : browsers)
      if (IsWindow(b->window)) return true;
    return false;
  };
  while (anyLeft()) {
    if (NowMs() > end) return 0;
    Sleep(1);
  }
  return NowMs();
}

// The host thread's browser operations, synchronous and asynchronous, on every browser that is not closing.
void RunOperations(std::vector<std::unique_ptr<BenchBrowser>>& browsers, std::atomic<bool>& stop,
                   std::atomic<long>& operations) {
  while (!stop) {
    for (auto& b : browsers) {
      if (b->closing) continue;
      QvCefSdk::async_op_browser(b->window, b->id, QvCefSdk::eBrowserOp_can_go_back, nullptr, 0);
      QvCefSdk::sync_op_browser(b->window, b->id, QvCefSdk::eBrowserOp_can_go_forward, 0);
      operations += 2;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static BenchHost host;
  int code = QvCefSdk::__init_ex(&host, &host, true, QvCefSdk::SDK_VERSION);
  if (code >= 0) return code;
  const Options options = ParseOptions(argc, argv);
  const std::wstring url = WritePage(options.floodPages);
  const double bareDestroyMs = BareTopLevelDestroyMs();

  std::vector<std::unique_ptr<BenchBrowser>> browsers;
  HWND sharedHost = nullptr;
  for (int i = 0; i < options.childBrowsers; ++i) {
    HWND parent = sharedHost;
    if (!parent) {
      parent = CreateBenchWindow(L"close_all_bench_host", HostProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr,
                                 40 + 330 * i, 40);
    }
    if (options.oneHost) sharedHost = parent;
    browsers.push_back(std::make_unique<BenchBrowser>("child"));
    HWND child = nullptr;
    QvCefSdk::create_child_web(&child, parent, 0, 0, 300, 200, url.c_str(), browsers.back().get());
    if (!child) Fail("a child web window was not created");
  }
  for (int i = 0; i < options.osrBrowsers; ++i) {
    browsers.push_back(std::make_unique<BenchBrowser>("windowless"));
    QvCefSdk::create_osr_web(40 + 330 * i, 320, 300, 200, url.c_str(), browsers.back().get());
  }
  auto allLoaded = [&] {
    for (auto& b : browsers)
      if (!b->loaded) return false;
    return true;
  };
  if (!PumpUntil(allLoaded, 60000)) Fail("the pages did not load within 60 s");
  for (auto& b : browsers) {
    DWORD pid = cef_testing::GetRendererProcessId(browser_mgr::instance().findById(b->id)->browser);
    b->renderer = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!b->renderer) Fail("a browser's renderer process could not be opened");
  }
  std::thread watcher([&] { WatchRenderers(browsers); });

  std::atomic<bool> stop{false};
  std::atomic<long> operations{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < options.busyThreads; ++i)
    threads.emplace_back([&stop] {
      volatile unsigned spin = 0;
      while (!stop) ++spin;
    });
  if (options.floodPages || options.floodOperations) {
    if (options.floodOperations) threads.emplace_back([&] { RunOperations(browsers, stop, operations); });
    PumpUntil([] { return false; }, options.floodMs);
    std::printf("while flooding: %.0f asynchronous bridge calls/s handled, %.0f host operations/s\n",
                host.posts * 1000.0 / options.floodMs, operations * 1000.0 / options.floodMs);
  }

  HWND notice = CreateBenchWindow(L"close_all_bench_notice", NoticeProc, 0, HWND_MESSAGE, 0, 0);
  std::atomic<double> lastWindowGoneAt{0};
  std::atomic<bool> windowsWatching{false};
  std::atomic<bool> windowsWatched{false};
  // Watched from before close_all: the windowless windows may go before close_all has returned.
  std::thread windowWatcher([&] {
    lastWindowGoneAt = WatchWindows(browsers, windowsWatching);
    windowsWatched = true;
  });
  if (!PumpUntil([&] { return windowsWatching.load(); }, 10000)) Fail("the window watcher did not start within 10 s");
  const double start = NowMs();
  if (QvCefSdk::close_all(notice)) Fail("close_all found no browser to close");
  auto allEnded = [&] {
    if (g_noticeAt == 0) return false;
    for (auto& b : browsers)
      if (b->rendererEndAt == 0) return false;
    return true;
  };
  const bool ended = PumpUntil(allEnded, 60000);
  double endedAt = g_noticeAt;
  for (auto& b : browsers) endedAt = std::max(endedAt, b->rendererEndAt.load());
  // The windows' own closes may still wait for this thread.
  if (!PumpUntil([&] { return windowsWatched.load(); }, 30000)) Fail("the window watcher did not end within 30 s");
  stop = true;
  for (auto& t : threads) t.join();
  watcher.join();
  windowWatcher.join();

  std::printf("%d child web window(s)%s, %d windowless, %s pages, %s, %d busy thread(s)\n", options.childBrowsers,
              options.oneHost ? " in one host window" : ", each in a host window of its own", options.osrBrowsers,
              options.floodPages ? "flooding" : "idle",
              options.floodOperations ? "a host thread running operations" : "no host operations", options.busyThreads);
  auto since = [start](double at) { return at == 0 ? -1.0 : at - start; };
  double lastClosed = 0;
  for (auto& b : browsers) {
    std::printf("browser %d (%s): closing %7.1f ms, closed %7.1f ms, renderer ended %7.1f ms\n", b->id.load(), b->kind,
                since(b->closingAt), since(b->closedAt), since(b->rendererEndAt));
    lastClosed = b->closedAt > lastClosed ? b->closedAt : lastClosed;
  }
  std::printf("last OnBrowserClosed: %7.1f ms\n", since(lastClosed));
  std::printf("close notice:         %7.1f ms\n", since(g_noticeAt));
  std::printf("end (notice, renderers): %7.1f ms\n", ended ? endedAt - start : -1.0);
  std::printf("last window gone:     %7.1f ms\n", since(lastWindowGoneAt));
  std::printf("longest WM_CLOSE of a host window: %7.1f ms; a bare visible top-level window is destroyed in %.1f ms\n",
              g_longestHostClose, bareDestroyMs);
  if (!ended) std::printf("not everything ended within 60 s (-1: never)\n");
  std::fflush(stdout);
  ExitProcess(ended ? 0 : 1);
}
