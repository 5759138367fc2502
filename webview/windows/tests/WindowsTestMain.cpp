// The entry of the web windows' end-to-end tests, which is also the executable of their CEF sub-processes: like any
// host it starts the library first, with the pump window on its own thread, and returns at once when the
// process was a finished sub-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "WindowsTestHost.h"

namespace {

LRESULT CALLBACK CloseNoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE && wParam == 0x110) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// close_all, waiting for its notice, then un_initialize.
void ShutDownLibrary() {
  WNDCLASSEXW wcex = {sizeof(wcex)};
  wcex.lpfnWndProc = CloseNoticeProc;
  wcex.hInstance = GetModuleHandleW(nullptr);
  wcex.lpszClassName = L"windows_test_close_notice";
  RegisterClassExW(&wcex);
  HWND notice =
      CreateWindowExW(0, wcex.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wcex.hInstance, nullptr);
  if (!notice) std::printf("the close notice window was not created: error %lu\n", GetLastError());
  if (!QvCefSdk::close_all(notice) && !PumpUntil([&] { return GetWindowLongPtrW(notice, GWLP_USERDATA) == 1; }, 10000))
    std::printf("close_all's notice did not come within 10 s\n");
  std::fflush(stdout);
  DestroyWindow(notice);
  QvCefSdk::un_initialize();
}

}  // namespace

int main(int argc, char** argv) {
  int result = QvCefSdk::__init_ex(&App(), nullptr, true, QvCefSdk::SDK_VERSION);
  if (result >= 0) return result;
  MainThreadId();
  // Read once, when the first windowless window of the process registers its class.
  QvCefSdk::set_osr_transparent_color(kOsrTransparentColor);
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  ShutDownLibrary();
  return failed;
}
