// Sub-processes and the ways a process ends, run as child processes of the test program.
#include <gtest/gtest.h>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"

#include <cstdio>
#include "tests/test_support.h"

namespace cef_test {

// Runs in a child started with --scenario=<name>; returns its exit code.
int RunChildScenario(const std::wstring& name) {
  if (name == L"fatal-check") {
    void* hwnd_ = nullptr;
    CHECK(hwnd_) << "no window";
    return 0;
  }
  if (name == L"exit-with-threads") {
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    settings.no_sandbox = 1;
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr)) return 3;
    CefPostDelayedTask(TID_UI, base::BindOnce([] {}), 100000);
    ExitProcess(7);  // CEF's threads are alive and busy
  }
  if (name == L"print-cookies") {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    settings.no_sandbox = 1;
    CefString(&settings.cache_path) = std::wstring(temp) + L"cef_test_cache";
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr)) return 3;
    for (const std::string& line : cef_testing::GetCookies()) printf("%s\n", line.c_str());
    fflush(stdout);
    CefShutdown();
    return 0;
  }
  return 2;
}

namespace {

struct ChildResult {
  DWORD exit_code = 0;
  std::string output;
};

ChildResult RunSelf(const std::wstring& arguments) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ChildResult result;
  if (!CreatePipe(&read, &write, &sa, 0)) {
    ADD_FAILURE() << "no pipe for the child's output: error " << GetLastError();
    return result;
  }
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write, si.hStdError = write, si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" " + arguments;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "the child process \"" << arguments << "\" did not start: error " << GetLastError();
    CloseHandle(read), CloseHandle(write);
    return result;
  }
  CloseHandle(write);
  // Reads only what is there, so that a child that hangs with the pipe open ends the wait too.
  const ULONGLONG end = GetTickCount64() + 60000;
  DWORD available = 0;
  while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && GetTickCount64() < end) {
    char buffer[4096];
    DWORD got = 0;
    if (available == 0)
      Sleep(5);
    else if (ReadFile(read, buffer, sizeof buffer, &got, nullptr))
      result.output.append(buffer, got);
  }
  const ULONGLONG now = GetTickCount64();
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(now < end ? end - now : 0)) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the child process \"" << arguments << "\" did not end within 60 s";
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hProcess), CloseHandle(pi.hThread), CloseHandle(read);
  return result;
}

}  // namespace

std::string RunChildForOutput(const std::wstring& arguments) { return RunSelf(arguments).output; }

namespace {

TEST(Processes, AHelperProcessTypeRunsAndReturnsItsExitCode) {
  ChildResult r = RunSelf(L"--type=gpu-process");
  EXPECT_EQ(r.exit_code, 0u);
}

TEST(Processes, AFailedCheckWritesItsExpressionAndEndsTheProcess) {
  ChildResult r = RunSelf(L"--scenario=fatal-check");
  EXPECT_NE(r.exit_code, 0u);
  EXPECT_NE(r.output.find("Check failed: hwnd_. no window"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(":FATAL:process_test.cc("), std::string::npos) << r.output;
}

TEST(Processes, EndingTheProcessWithCefThreadsAliveDoesNotCrash) {
  ChildResult r = RunSelf(L"--scenario=exit-with-threads");
  EXPECT_EQ(r.exit_code, 7u) << r.output;
}

}  // namespace
}  // namespace cef_test
