#include "LibraryEnd.h"

#include <cstdio>

#include "PumpWait.h"
#include "TestText.h"

namespace {

LRESULT CALLBACK CountCloseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (wParam == 0x110 && lParam == 0) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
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

bool ShutDownLibrary(QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnUnInitialize unInitialize) {
  HWND counter = CreateCloseCounter();
  const bool closed = closeAll(counter) || PumpUntil([&] { return CloseNoticesOf(counter) > 0; }, 10000);
  if (!closed) std::printf("close_all's notice did not come within 10 s\n");
  std::fflush(stdout);
  unInitialize();
  DestroyWindow(counter);
  return closed;
}
