// Process queries of the main window's audio handling: a process's parent and its executable file name.
#pragma once

#include <windows.h>

#include <cstdint>

// The parent's id; -1 when the process cannot be opened, 0 when the query fails.
int32_t GetParentProcessId(uint32_t processId);
// The executable file name of the process into buffer (size in characters); false when no such process.
BOOL GetProcessExeName(uint32_t processId, wchar_t* buffer, size_t bufferSize);
