// The entry of the page bridge's end-to-end tests, which is also the executable of their CEF sub-processes: like
// the client it binds QvCefSdk.dll by name and starts it with the page bridge, and returns at once when the
// process was a finished sub-process.
#include <windows.h>

#include <gtest/gtest.h>

#include "BridgeTestHost.h"
#include "LibraryEnd.h"
#include "QvCefSdkBinding.h"
#include "UIlib.h"

int main(int argc, char** argv) {
  int result = LoadQvCefSdk(&TestApp(), &Bridge(), true, false);
  if (result >= 0) return result;
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed =
      ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
  return closed ? failed : 1;
}
