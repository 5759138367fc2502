// The entry of the web windows' end-to-end tests, which is also the executable of their CEF sub-processes: like any
// host it starts the library first, with the pump window on its own thread, and returns at once when the
// process was a finished sub-process.
#include <windows.h>

#include <gtest/gtest.h>

#include "LibraryEnd.h"
#include "QvCefSdk.h"
#include "WindowsTestHost.h"

int main(int argc, char** argv) {
  int result = QvCefSdk::__init_ex(&App(), nullptr, true, QvCefSdk::SDK_VERSION);
  if (result >= 0) return result;
  MainThreadId();
  // Read once, when the first windowless window of the process registers its class.
  QvCefSdk::set_osr_transparent_color(kOsrTransparentColor);
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed = ShutDownLibrary(QvCefSdk::close_all, QvCefSdk::sync_op_browser, QvCefSdk::un_initialize);
  return closed ? failed : 1;
}
