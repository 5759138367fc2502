/*
 * Checks that two processes appending to one day log file at the same time leave only whole lines.
 * The test starts this same program again, running only the disabled child test, and passes it the
 * log base and two event names through inherited environment variables. It waits until the child
 * signals it is ready, then releases both processes to write kLinesPerProcess lines each.
 * Afterwards it reads the shared day file and checks each line's shape and that each process's
 * line numbers arrive in order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "AtScopeEnd.h"
#include "ChildProcess.h"
#include "LogTestSupport.h"
#include "LogWriter.h"
#include "TempDir.h"

namespace {

constexpr int kLinesPerProcess = 3000;
constexpr char kBaseVariable[] = "WVTEST_SHARED_LOG";
constexpr char kReadyVariable[] = "WVTEST_READY_EVENT";
constexpr char kGoVariable[] = "WVTEST_GO_EVENT";

// Each call uses its own LogWriter on the same base name, so the two processes share nothing but
// the file.
void WriteLines(const std::string& base) {
  LogWriter* record = LogWriterCreate();
  ASSERT_NE(record, nullptr);
  LogWriterSetFile(record, base.c_str());
  // The 120-byte payload makes each line long, so a torn write would break the pattern checked at
  // the end.
  const std::string payload(120, 'p');
  for (int i = 0; i < kLinesPerProcess; ++i) {
    LogWriterPrint(record, 2, "proc %lu line %d %s\n", GetCurrentProcessId(), i, payload.c_str());
  }
  LogWriterDestroy(record);
}

// The half that the test below starts as a second process of this program.
TEST(LogWriterChild, DISABLED_WriteLines) {
  // The base name and both event names come from variables the parent set before starting this
  // process.
  const char* base = std::getenv(kBaseVariable);
  ASSERT_NE(base, nullptr);
  // Ready is opened only to be set and go only to be waited on, matching EVENT_MODIFY_STATE and
  // SYNCHRONIZE.
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, std::getenv(kReadyVariable));
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, std::getenv(kGoVariable));
  ASSERT_TRUE(ready && go);
  // Signals the parent first and then waits, so neither process writes before both are running.
  SetEvent(ready);
  ASSERT_EQ(WaitForSingleObject(go, 30000), WAIT_OBJECT_0);
  WriteLines(base);
}

TEST(LogWriterProcesses, TwoProcessesAppendWholeLinesToOneDayFile) {
  TempDir dir;
  const std::string base = dir / "shared";
  const std::string suffix = std::to_string(GetCurrentProcessId());
  // The event names carry the parent's process id, so parallel runs of the test don't share
  // events.
  const std::string readyName = "wvtest_ready_" + suffix, goName = "wvtest_go_" + suffix;
  // Manual-reset events that start unsignalled; once set, they stay set for whichever side waits.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
  // These are set in this process so the child, started with a null environment, inherits them.
  SetEnvironmentVariableA(kBaseVariable, base.c_str());
  SetEnvironmentVariableA(kReadyVariable, readyName.c_str());
  SetEnvironmentVariableA(kGoVariable, goName.c_str());
  PROCESS_INFORMATION child{};
  // However the test ends, a child still running is ended before its folder goes (one that outlives its end keeps
  // the folder), and the rest is put back.
  AtScopeEnd cleanUp([&] {
    if (!EndChild(child)) {
      ADD_FAILURE() << "the writing child still runs; its folder " << dir.path() << " is left";
      dir.Keep();
    }
    for (const char* variable : {kBaseVariable, kReadyVariable, kGoVariable})
      SetEnvironmentVariableA(variable, nullptr);
    CloseHandle(ready);
    CloseHandle(go);
  });

  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  // The child reruns this executable with a filter selecting only the child test, and the flag
  // lets that disabled test run.
  std::string command =
      std::string("\"") + exe + "\" --gtest_also_run_disabled_tests --gtest_filter=LogWriterChild.DISABLED_WriteLines";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // CreateProcessA may write into its command line, so the string's own buffer is passed.
  ASSERT_TRUE(CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  // Both processes are released only once the child is ready, and the parent then writes its own
  // lines at the same time.
  SetEvent(go);
  WriteLines(base);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed exit-code query does not pass as success.
  DWORD childExit = 1;
  GetExitCodeProcess(child.hProcess, &childExit);
  EXPECT_EQ(childExit, 0u);

  LogWriter* reader = LogWriterCreate();
  LogWriterSetFile(reader, base.c_str());
  // The reader only supplies the day file name, which is computed from the current real time.
  std::vector<std::string> lines = SplitLines(ReadWholeFile(DayFileOf(reader, time(nullptr) * 1000LL)));
  LogWriterDestroy(reader);
  ASSERT_EQ(lines.size(), 2u * kLinesPerProcess);
  // Timestamp, INFO level, process id, line number and the payload; any other shape means writes
  // were mixed.
  const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  proc (\d+) line (\d+) p{120})");
  std::map<unsigned long, int> next;
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    // next counts per process id, so each process's lines must appear as 0, 1, 2, ... even where
    // they are mixed with the other's.
    EXPECT_EQ(std::stoi(m[2]), next[std::stoul(m[1])]++);
  }
  EXPECT_EQ(next.size(), 2u);
}

}  // namespace
