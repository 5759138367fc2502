// Processes and windows that tests look for: this process's CEF sub-processes and top-level windows by title.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Ids of the running child processes of this process.
std::vector<DWORD> ChildProcesses();
// Ends every child process of this process (its renderers); answers how many were ended.
int KillChildProcesses();
// Top-level windows whose text is `title`.
std::vector<HWND> TopWindowsTitled(const std::wstring& title);
