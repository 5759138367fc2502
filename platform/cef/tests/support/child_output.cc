/*
 * Runs a program with its standard output and error sent into one inheritable pipe. It polls for
 * the child's end every 10 ms, draining only what the pipe already holds after each wait. When the
 * deadline passes it ends the child with exit code 1 and waits for it. Exit code and start error
 * are gathered into one ChildOutput.
 */
#include "support/child_output.h"

namespace cef_test {
namespace {

// Reads only what PeekNamedPipe reports, so an empty pipe held open by other processes never
// blocks. The loop stops when nothing is available or a read fails.
void AppendWhatIsThere(HANDLE pipe, std::string* output) {
  char buffer[4096];
  DWORD available = 0, got = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
         ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    output->append(buffer, got);
}

}  // namespace

ChildOutput RunForOutput(const std::wstring& program, std::wstring command_line, const std::wstring& folder,
                         DWORD timeout_ms) {
  ChildOutput result;
  // The handles are inheritable so that the child receives the pipe's write end as its output and
  // error.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    result.start_error = GetLastError();
    return result;
  }
  // The read end is kept out of the child, so only this process holds it.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end, startup.hStdError = write_end, startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line buffer, which is why the string is taken by
  // value and passed as a mutable pointer.
  result.started = CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process) != FALSE;
  if (!result.started) result.start_error = GetLastError();
  // Our copy of the write end is closed, so only the child and its own children keep the pipe open
  // for writing.
  CloseHandle(write_end);
  if (result.started) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    bool ended = false;
    do {
      // The 10 ms wait also serves as the polling interval for reading.
      ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
      // Read after the end was seen, so that all the child wrote is in.
      AppendWhatIsThere(read_end, &result.output);
    } while (!ended && GetTickCount64() < deadline);
    result.ended_in_time = ended;
    if (!ended) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 5000);
    }
    // If the child outlived the 5 s wait after termination, the code read here is STILL_ACTIVE.
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}

}  // namespace cef_test
