// A program run as a child process with its output read through a pipe within a deadline, for tests and
// benchmarks that check what the programs they start print. It needs nothing of the stand-in.
#pragma once

#include <windows.h>

#include <string>

namespace cef_test {

struct ChildOutput {
  bool started = false;
  DWORD start_error = 0;  // when it did not start
  bool ended_in_time = false;
  DWORD exit_code = 0;
  std::string output;  // standard output and error
};

// Starts `program` with `command_line` (the program first) in `folder` (this process's own when empty) and reads
// what it writes while it runs. A child still running after `timeout_ms` is ended. Only what is there is read, so
// sub-processes that keep the pipe open after the child's end do not hold the caller.
ChildOutput RunForOutput(const std::wstring& program, std::wstring command_line, const std::wstring& folder,
                         DWORD timeout_ms);

}  // namespace cef_test
