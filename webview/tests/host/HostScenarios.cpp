#include <windows.h>

#include "ChildProcess.h"
#include "HostTestHost.h"
#include "TestFiles.h"

namespace {

// Started beside a marker file named after the program: the watchdog stays off for the whole process.
int Ncnet() {
  if (Library().initEx(&Host(), &Host(), true, QvCefSdk::SDK_VERSION) != -1) return Fail("__init_ex answered -1");
  LogTail log(Library().module, true);
  int seen = log.Count("QvCefSdk::__init] no check network service crash");
  ShutDownLibrary(Library().closeAll, Library().unInitialize);
  return seen == 1 ? 0 : Fail("the marker's log line");
}

}  // namespace

int RunHostScenario(const std::string& name) {
  if (name == "ncnet") return Ncnet();
  return Fail("a known scenario");
}
