#include "LibraryEnd.h"

#include <cstdio>

#include "PumpWait.h"
#include "TestText.h"

namespace {

// Ids count up from 1 in the order the browsers were made. The probes go on until this many ids in a row after the
// last open one were not open; each probe writes one line to the library's log.
constexpr int kClosedIdsThatEndTheProbes = 1024;

LRESULT CALLBACK CountCloseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (wParam == 0x110 && lParam == 0) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Without a window the operation finds its browser in the library's registry; a navigation to no URL does nothing
// and answers 1 for a browser that is there, 0 otherwise.
bool IsOpen(QvCefSdk::FnSyncOpBrowser syncOpBrowser, int id) {
  return syncOpBrowser(nullptr, id, QvCefSdk::eBrowserOp_navigate, 0) == 1;
}

// The open browsers' ids, and in lastProbed the highest id probed.
std::vector<int> OpenBrowserIds(QvCefSdk::FnSyncOpBrowser syncOpBrowser, int& lastProbed) {
  std::vector<int> open;
  for (int id = 1; id <= (open.empty() ? 0 : open.back()) + kClosedIdsThatEndTheProbes; ++id) {
    lastProbed = id;
    if (IsOpen(syncOpBrowser, id)) open.push_back(id);
  }
  return open;
}

// The browser's id, its window (a windowless browser's is its host's) and the top-level window it is in.
std::string NameOf(QvCefSdk::FnSyncOpBrowser syncOpBrowser, int id) {
  const HWND window = reinterpret_cast<HWND>(syncOpBrowser(nullptr, id, QvCefSdk::eBrowserOp_get_host_hwnd, 0));
  const HWND top = GetAncestor(window, GA_ROOT);
  wchar_t className[64] = {};
  wchar_t title[128] = {};
  GetClassNameW(top, className, 64);
  GetWindowTextW(top, title, 128);
  char name[512];
  std::snprintf(name, sizeof name, "browser %d, window %p, in the top-level window %p of class \"%s\" titled \"%s\"",
                id, static_cast<void*>(window), static_cast<void*>(top), Utf8Of(className).c_str(),
                Utf8Of(title).c_str());
  return name;
}

// Browsers that their tests closed may still be on their way out; what is open after 20 s was left open.
bool ReportLeftOpen(QvCefSdk::FnSyncOpBrowser syncOpBrowser, int& lastProbed) {
  std::vector<int> open = OpenBrowserIds(syncOpBrowser, lastProbed);
  PumpUntil(
      [&] {
        std::vector<int> still;
        for (int id : open)
          if (IsOpen(syncOpBrowser, id)) still.push_back(id);
        open.swap(still);
        return open.empty();
      },
      20000);
  for (int id : open) std::printf("a browser was left open: %s\n", NameOf(syncOpBrowser, id).c_str());
  return !open.empty();
}

}  // namespace

HWND CreateCloseCounter() {
  RegisterTestWindowClass(L"qvcef_test_close_counter", CountCloseProc);
  HWND counter = CreateWindowExW(0, L"qvcef_test_close_counter", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (!counter) std::printf("the close counter window was not created: error %lu\n", GetLastError());
  return counter;
}

int CloseNoticesOf(HWND counter) { return static_cast<int>(GetWindowLongPtrW(counter, GWLP_USERDATA)); }

bool ShutDownLibrary(QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnSyncOpBrowser syncOpBrowser,
                     QvCefSdk::FnUnInitialize unInitialize) {
  int lastProbed = 0;
  const bool leftOpen = ReportLeftOpen(syncOpBrowser, lastProbed);
  HWND counter = CreateCloseCounter();
  const bool noneOpen = closeAll(counter);
  if (!noneOpen && !leftOpen) std::printf("close_all found a browser open that ids 1 to %d do not name\n", lastProbed);
  const bool noticed = noneOpen || PumpUntil([&] { return CloseNoticesOf(counter) > 0; }, 10000);
  if (!noticed) std::printf("close_all's notice did not come within 10 s\n");
  std::fflush(stdout);
  unInitialize();
  DestroyWindow(counter);
  return !leftOpen && noneOpen && noticed;
}

int ResultAfterLibraryEnd(int result, QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnSyncOpBrowser syncOpBrowser,
                          QvCefSdk::FnUnInitialize unInitialize) {
  if (ShutDownLibrary(closeAll, syncOpBrowser, unInitialize)) return result;
  std::printf("the library's end failed\n");
  std::fflush(stdout);
  return 1;
}
