// The entry of the runtime test program, which is also the executable of its CEF sub-processes: like any host it
// starts the library first and returns at once when the process was a finished sub-process. Started with
// "--scenario=<name>" it runs one start-up scenario that needs a process of its own (Scenarios.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "Scenarios.h"

TestScriptHost& Host() {
  static TestScriptHost host(ScriptHostExports{&QvCefSdk::register_jsnative_func,
                                               &QvCefSdk::register_async_jsnative_func, &QvCefSdk::append_cmdline});
  return host;
}

int main(int argc, char** argv) {
  std::string scenario = ScenarioOfCommandLine();
  if (!scenario.empty()) return RunScenario(scenario);
  int result = QvCefSdk::__init_ex(&Host(), &Host(), true, QvCefSdk::SDK_VERSION);
  if (result >= 0) return result;
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed = ShutDownLibrary(&QvCefSdk::close_all, &QvCefSdk::sync_op_browser, &QvCefSdk::un_initialize);
  return closed ? failed : 1;
}
