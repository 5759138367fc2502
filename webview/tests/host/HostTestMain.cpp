// The entry of the host test program, which drives QvCefSdk.dll only through its exports, as the menu client does.
// Like any host it starts the library first and returns at once when the process was a finished CEF
// sub-process; "--scenario=<name>" runs one scenario that needs a process of its own.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "HostTestHost.h"

int main(int argc, char** argv) {
  StartupLog();
  const LibraryExports& library = Library();
  if (!library.missing.empty()) {
    std::printf("cannot bind: %s\n", library.missing.c_str());
    return 3;
  }
  std::string scenario = ScenarioOfCommandLine();
  if (!scenario.empty()) return RunHostScenario(scenario);
  int result = library.initEx(&Host(), &Host(), true, QvCefSdk::SDK_VERSION);
  if (result >= 0) return result;
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed = ShutDownLibrary(library.closeAll, library.syncOpBrowser, library.unInitialize);
  return closed ? failed : 1;
}
