// Asynchronous page calls queued to one library browser window from another thread while the window's thread is
// held, then drained by that thread: the cost of recording each data copy and of taking it back.
// Run it under Wine: scripts/wine-run.sh build/webview/bench/posted_ops_bench.exe [operations (9000)] [rounds (7)]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BrowserOps.h"
#include "LibMessages.h"
#include "PostedOps.h"
#include "PumpWait.h"
#include "QvCefSdk.h"

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t kWindowClass[] = L"qvcef_posted_ops_bench";
const UINT kDrainedMessage = WM_APP + 1;
constexpr int kWaitSeconds = 60;
constexpr DWORD kWaitMs = kWaitSeconds * 1000;
// A window's queue holds at most 10000 posted messages on Windows (the default USERPostMessageLimit): the
// operations and the drained message behind them must fit.
constexpr int kDefaultOperations = 9000;

std::atomic<bool> g_drained{false};
Clock::duration g_filterTime;  // the window's thread: spent in the library's filter

// No browser: each operation is taken from the record and its copy freed, as at a window whose page is not there.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDrainedMessage) g_drained = true;
  bool handled = false;
  const Clock::time_point start = Clock::now();
  LRESULT result = FilterOpMessage(nullptr, hwnd, message, wParam, lParam, handled);
  if (handled) g_filterTime += Clock::now() - start;
  return handled ? result : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each per operation, in microseconds.
struct Round {
  double postUs;
  double drainUs;
  double filterUs;  // the library's share of the drain: the take from the record and the copy's release
  int refused;
  std::string failure;  // empty when the round ran
};

std::string WithError(const char* what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

Round RunRound(int operations) {
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> made{false};
  std::atomic<bool> release{false};
  std::atomic<bool> abandon{false};
  std::atomic<bool> drainEnded{false};
  std::string failure;
  Clock::time_point released;
  Clock::time_point drained;
  g_drained = false;
  g_filterTime = Clock::duration::zero();
  std::thread windowThread([&] {
    HWND hwnd = CreateWindowExW(0, kWindowClass, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) failure = WithError("the bench window could not be made");
    if (hwnd) PostedOps::instance().openWindow(hwnd);
    window = hwnd;
    made = true;
    if (!hwnd) return;
    WaitUntil([&] { return release || abandon; }, kWaitMs);
    released = Clock::now();
    const Clock::time_point end = released + std::chrono::seconds(kWaitSeconds);
    MSG msg;
    while (!g_drained && !abandon && Clock::now() < end) {
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      else
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    drained = Clock::now();
    drainEnded = g_drained.load();
    DestroyWindow(hwnd);
  });
  if (!WaitUntil([&] { return made.load(); }, kWaitMs)) {
    // Nothing to join on: the thread is stuck in making its window, and the bench ends here.
    std::fprintf(stderr, "the bench window's thread did not make its window within %d s\n", kWaitSeconds);
    std::exit(2);
  }

  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 7;
  QvCefSdk::JsCallArgs call{L"JsHandleCallback", &arg, 1};
  const WPARAM wParam = MakeBrowserOpWParam(1, QvCefSdk::eBrowserOp_call_js);
  int refused = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; window && i < operations; ++i) {
    LPARAM copy = CopyAsyncOpData(QvCefSdk::eBrowserOp_call_js, &call, sizeof call);
    if (PostedOps::instance().post(window, wParam, QvCefSdk::eBrowserOp_call_js, copy) != PostedOps::Post::kPosted) {
      FreeAsyncOpData(QvCefSdk::eBrowserOp_call_js, copy);
      ++refused;
    }
  }
  const Clock::time_point posted = Clock::now();
  if (window && !PostMessageW(window, kDrainedMessage, 0, 0)) {
    failure = WithError("the drained message could not be posted behind the operations");
    abandon = true;
  }
  release = true;
  windowThread.join();
  if (failure.empty() && !drainEnded)
    failure = "the window's thread did not drain its queue within " + std::to_string(kWaitSeconds) + " s";
  auto perOp = [operations](Clock::duration span) {
    return std::chrono::duration<double, std::micro>(span).count() / operations;
  };
  return Round{perOp(posted - start), perOp(drained - released), perOp(g_filterTime), refused, failure};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int operations = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultOperations;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&wc)) {
    std::fprintf(stderr, "%s\n", WithError("the bench window class could not be registered").c_str());
    return 2;
  }

  std::vector<double> post, drain, filter;
  int refused = 0;
  for (int i = 0; i < rounds; ++i) {
    const Round round = RunRound(operations);
    if (!round.failure.empty()) {
      std::fprintf(stderr, "round %d: %s\n", i + 1, round.failure.c_str());
      return 2;
    }
    post.push_back(round.postUs);
    drain.push_back(round.drainUs);
    filter.push_back(round.filterUs);
    refused += round.refused;
  }
  std::printf("%d operations queued to one window, %d rounds (medians)\n", operations, rounds);
  std::printf("post, window held:  %8.3f us an operation\n", Median(post));
  std::printf("drain by its thread: %8.3f us an operation (%.1f ms in all)\n", Median(drain),
              Median(drain) * operations / 1000.0);
  std::printf("  in the filter:     %8.3f us an operation\n", Median(filter));
  if (refused) std::printf("%d posts refused\n", refused);
  std::fflush(stdout);
  return refused ? 1 : 0;
}
