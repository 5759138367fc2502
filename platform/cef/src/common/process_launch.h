// Starting a child process that inherits nothing of this process but its standard handles.
#pragma once

#include <windows.h>

#include <string>

namespace cefimpl {

// Starts `program` with `command_line`, handing it this process's standard handles (those it has) and no other
// handle, however many inheritable ones the process holds at the time: a file that the host has open stays the
// host's alone. Fills `info` as CreateProcessW does; false with the system's error in GetLastError.
bool StartWithStandardHandlesOnly(const std::wstring& program, std::wstring command_line, PROCESS_INFORMATION* info);

}  // namespace cefimpl
