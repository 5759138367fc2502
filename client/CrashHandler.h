// The program's crash filter: an unhandled exception anywhere writes a minidump beside the program file and
// ends the process without the system's error dialog.
#pragma once

#include <windows.h>

#include <string>

// Sets OnUnhandledException as the process's unhandled-exception filter.
void InstallCrashHandler();
// Writes the dump named after the program file and the UTC time; answers EXCEPTION_EXECUTE_HANDLER.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception);
// A normal minidump of this process into a new file; nothing when the file cannot be created.
void WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception);
// The program path with its extension, from the last dot on, replaced by "YYYYMMDDhhmmss.dmp".
std::wstring CrashDumpPath(const std::wstring& programPath, const SYSTEMTIME& utc);
