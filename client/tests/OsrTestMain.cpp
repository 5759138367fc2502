// The entry of the notice-window and assistant-bar tests, which is also the executable of their CEF
// sub-processes: it starts "QvCefSdk.dll" as the client does, with the pump window on its own thread, and
// returns at once when the process was a finished sub-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "CafeSettings.h"
#include "LibraryEnd.h"
#include "OsrTestHost.h"
#include "QvCefSdkBinding.h"

int main(int argc, char** argv) {
  HMODULE library = LoadLibraryW(L"QvCefSdk.dll");
  if (!library) {
    fprintf(stderr, "QvCefSdk.dll is not beside the test program\n");
    return 1;
  }
  if (!InstallScaleSeam(library)) {
    fprintf(stderr, "the library does not import GetScaleFactorForMonitor\n");
    return 1;
  }
  const int result = LoadQvCefSdk(&Host(), &Host(), true, false);
  if (result >= 0) return result;
  // Before the first use of either value: the bar takes its wider page, the PC-name strip exists.
  for (const wchar_t* name : {L"SupportBq", L"ShowPcName"}) {
    if (const testing::AssertionResult written = WriteCafeDword(name, 1); !written) {
      fprintf(stderr, "%s\n", written.message());
      ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
      return 1;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed =
      ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
  return closed ? failed : 1;
}
