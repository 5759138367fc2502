// Sub-processes and the ways a process ends, run as child processes of the test program.
#include <gtest/gtest.h>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"

#include <cstdio>
#include "support/child_output.h"
#include "tests/test_support.h"

namespace cef_test {

// Runs in a child started with --scenario=<name>; returns its exit code.
int RunChildScenario(const std::wstring& name) {
  // The pointer is null, so the CHECK fails. The variable is named hwnd_ because the parent test
  // looks for "Check failed: hwnd_. no window" in the output.
  if (name == L"fatal-check") {
    void* hwnd_ = nullptr;
    CHECK(hwnd_) << "no window";
    return 0;
  }
  if (name == L"exit-with-threads") {
    CefSettings settings;
    // Runs CEF's loop on its own threads, so they are live when ExitProcess is called.
    settings.multi_threaded_message_loop = 1;
    settings.no_sandbox = 1;
    // Return codes 3 and 4 tell the parent which setup step failed. They stay apart from the 7
    // expected on success.
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr)) return 3;
    // A task delayed by 100000 ms keeps work pending on the UI thread as the process ends.
    if (!CefPostDelayedTask(TID_UI, base::BindOnce([] {}), 100000)) return 4;
    ExitProcess(7);  // CEF's threads are alive and busy
  }
  if (name == L"print-cookies") {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    settings.no_sandbox = 1;
    // A cache path under the temp folder gives each run of this scenario the same cookie store.
    CefString(&settings.cache_path) = std::wstring(temp) + L"cef_test_cache";
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr)) return 3;
    for (const std::string& line : cef_testing::GetCookies()) printf("%s\n", line.c_str());
    // Output is flushed before CefShutdown so the parent reads every line even if shutdown ends
    // the process badly.
    fflush(stdout);
    CefShutdown();
    return 0;
  }
  // An unknown scenario name exits with 2.
  return 2;
}

namespace {

// Starts this test program again with the given arguments, quoting its own path as the first
// argument. It waits up to 60000 ms. A start failure or a timeout is recorded as a test failure,
// but the result is still returned so callers can check its fields.
ChildOutput RunSelf(const std::wstring& arguments) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  ChildOutput result = RunForOutput(exe, L"\"" + std::wstring(exe) + L"\" " + arguments, L"", 60000);
  if (!result.started) {
    ADD_FAILURE() << "the child process \"" << arguments << "\" did not start: error " << result.start_error;
  } else if (!result.ended_in_time) {
    ADD_FAILURE() << "the child process \"" << arguments << "\" did not end within 60 s";
  }
  return result;
}

}  // namespace

// Gives only the child's output; RunSelf has already recorded any failure to start or end.
std::string RunChildForOutput(const std::wstring& arguments) { return RunSelf(arguments).output; }

namespace {

TEST(Processes, AHelperProcessTypeRunsAndReturnsItsExitCode) {
  // A helper --type is expected to be handled by CEF's sub-process entry and exit with 0, not run
  // the tests.
  ChildOutput r = RunSelf(L"--type=gpu-process");
  EXPECT_EQ(r.exit_code, 0u);
}

TEST(Processes, AFailedCheckWritesItsExpressionAndEndsTheProcess) {
  ChildOutput r = RunSelf(L"--scenario=fatal-check");
  EXPECT_NE(r.exit_code, 0u);
  EXPECT_NE(r.output.find("Check failed: hwnd_. no window"), std::string::npos) << r.output;
  // The fatal log line must name this source file, not a CEF file.
  EXPECT_NE(r.output.find(":FATAL:process_test.cc("), std::string::npos) << r.output;
}

TEST(Processes, EndingTheProcessWithCefThreadsAliveDoesNotCrash) {
  ChildOutput r = RunSelf(L"--scenario=exit-with-threads");
  // Exit code 7 comes from the ExitProcess call itself, so it shows that nothing crashed while
  // CEF's threads were still running.
  EXPECT_EQ(r.exit_code, 7u) << r.output;
}

}  // namespace
}  // namespace cef_test
