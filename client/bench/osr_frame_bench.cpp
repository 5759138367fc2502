// Frames of the assistant bar and the notice window that reach the screen at 150 % display scale, against the
// painter's 30 frames a second, and the time from CMiniOsr::Show to the bar visible on the screen (first show,
// which makes the bar and loads its page, and a later show of the loaded bar).
//   osr_frame_bench.exe [seconds [scale percent]]     (under Xvfb: scripts/wine-run.sh .../osr_frame_bench.exe)
// Every few milliseconds both windows change height by one pixel and back, so each painter tick has a new frame;
// the frames are counted where the library hands them to the screen (its UpdateLayeredWindow import).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BarFixture.h"
#include "LibraryEnd.h"
#include "LocalHttpServer.h"
#include "MiniOsr.h"
#include "OsrTestHost.h"
#include "OsrWnd.h"
#include "QvCefSdkBinding.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<HWND> g_counted[2];
std::atomic<int> g_frames[2];
decltype(&::UpdateLayeredWindow) g_updateLayeredWindow = nullptr;

BOOL WINAPI CountingUpdateLayeredWindow(HWND hwnd, HDC screen, POINT* destination, SIZE* size, HDC source,
                                        POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
  const BOOL done = g_updateLayeredWindow(hwnd, screen, destination, size, source, sourcePoint, key, blend, flags);
  for (int i = 0; i < 2; ++i)
    if (done && hwnd == g_counted[i]) ++g_frames[i];
  return done;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Time until the screen shows colour at (x, y), in ms; -1 after 30 s.
double UntilScreenShows(Clock::time_point start, int x, int y, uint32_t colour) {
  return ScreenPixelOnceItIs(x, y, colour, 30000) == colour ? MillisecondsSince(start) : -1;
}

void MeasureFrames(double seconds, DWORD changeEveryMs, const char* names[2]) {
  RECT rects[2];
  for (int i = 0; i < 2; ++i) GetWindowRect(g_counted[i], &rects[i]);
  for (auto& frames : g_frames) frames = 0;
  const Clock::time_point start = Clock::now();
  for (int step = 0; MillisecondsSince(start) < seconds * 1000; ++step) {
    for (int i = 0; i < 2; ++i) {
      SetWindowPos(g_counted[i], nullptr, 0, 0, rects[i].right - rects[i].left,
                   rects[i].bottom - rects[i].top - step % 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // On a steady timeline: each change waits while the UI thread paints, which must not stretch the interval.
    PumpFor(static_cast<DWORD>(std::max(0.0, (step + 1.0) * changeEveryMs - MillisecondsSince(start))));
  }
  const double elapsed = MillisecondsSince(start) / 1000;
  for (int i = 0; i < 2; ++i) {
    SetWindowPos(g_counted[i], nullptr, 0, 0, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (int i = 0; i < 2; ++i) {
    std::printf("%-14s %ldx%ld, a change every %2lu ms: %5.1f frames/s on the screen (painter rate 30)\n", names[i],
                rects[i].right - rects[i].left, rects[i].bottom - rects[i].top, changeEveryMs, g_frames[i] / elapsed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  const int scale = argc > 2 ? std::atoi(argv[2]) : 150;
  HMODULE library = LoadLibraryW(L"QvCefSdk.dll");
  if (!library) {
    std::fprintf(stderr, "QvCefSdk.dll is not beside the benchmark\n");
    return 1;
  }
  if (!InstallScaleSeam(library)) {
    fprintf(stderr, "the library does not import GetScaleFactorForMonitor\n");
    return 1;
  }
  g_updateLayeredWindow = reinterpret_cast<decltype(&::UpdateLayeredWindow)>(RedirectImport(
      library, "user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(&CountingUpdateLayeredWindow)));
  if (!g_updateLayeredWindow) {
    std::fprintf(stderr, "the library does not import UpdateLayeredWindow\n");
    return 1;
  }
  const int result = LoadQvCefSdk(&Host(), &Host(), true, false);
  if (result >= 0) return result;
  SetDisplayScale(scale);

  LocalHttpServer server({{200, "<html><body style=\"background-color:#3060c0\">assistant</body></html>"}});
  OwnerWindow owner;
  CMiniOsr::SetMainWnd(owner.hwnd());
  CMiniOsr::SetServerAddr(server.Url("/tessel_v5/index.html"));
  // A wait that runs out ends the bench with what it waited for.
  const auto fail = [](const char* what) {
    std::fprintf(stderr, "%s did not come within 30 s\n", what);
    ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
    return 1;
  };
  const Clock::time_point firstShow = Clock::now();
  CMiniOsr::Show(true);
  RECT bar = {};
  if (!PumpUntil([&] { return CMiniOsr::Bar()->GetHostWnd() && GetWindowRect(CMiniOsr::Bar()->GetHostWnd(), &bar); },
                 30000))
    return fail("the assistant bar's window");
  const double first = UntilScreenShows(firstShow, (bar.left + bar.right) / 2, bar.top + 10, 0x3060C0);
  CMiniOsr::Hide(1);
  PumpFor(500);
  const Clock::time_point laterShow = Clock::now();
  CMiniOsr::Show(true);
  const double later = UntilScreenShows(laterShow, (bar.left + bar.right) / 2, bar.top + 10, 0x3060C0);
  std::printf("bar %ldx%ld at %d %%: Show -> visible %.0f ms (first, with creation and load), %.0f ms (loaded)\n",
              bar.right - bar.left, bar.bottom - bar.top, scale, first, later);

  COsrWnd notice;
  const int left = GetSystemMetrics(SM_CXSCREEN) - 360;
  notice.Create(L"网吧公告", L"file:///" + ProgramFolder() + L"notoce-ui-new\\client_web.html",
                RECT{left, 10, left + 330, 310}, owner.hwnd());
  notice.ShowWindow(true);
  if (!PumpUntil([&] { return notice.GetHostWnd() && IsWindowVisible(notice.GetHostWnd()); }, 30000))
    return fail("the notice window, visible,");
  g_counted[0] = CMiniOsr::Bar()->GetHostWnd();
  g_counted[1] = notice.GetHostWnd();
  const char* names[2] = {"assistant bar", "notice window"};
  for (DWORD every : {4, 20, 50}) MeasureFrames(seconds, every, names);
  // Both browsers close by their host windows' WM_CLOSE, their road to a close in the client, before the end looks.
  const testing::AssertionResult closed[] = {CloseBar(),
                                             CloseHostWindow("the notice", [&] { return notice.GetHostWnd(); })};
  int exitCode = 0;
  for (const testing::AssertionResult& close : closed) {
    if (!close) {
      std::fprintf(stderr, "%s\n", close.message());
      exitCode = 1;
    }
  }
  return ResultAfterLibraryEnd(exitCode, QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser,
                               QvCefSdkApi().un_initialize);
}
