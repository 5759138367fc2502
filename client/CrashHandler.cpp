/*
 * An unhandled exception in any thread reaches OnUnhandledException, which takes the current UTC
 * time and the executable's path, turns them into a dump file name with CrashDumpPath, and hands
 * that name with the exception to WriteMiniDump. The dump is written from inside the failing
 * process.
 */
#include "CrashHandler.h"

#include <dbghelp.h>

#include <cwchar>

void InstallCrashHandler() { SetUnhandledExceptionFilter(OnUnhandledException); }

std::wstring CrashDumpPath(const std::wstring& programPath, const SYSTEMTIME& utc) {
  wchar_t stamp[32];
  // Each field is zero-padded to its width; the 18-character stamp and its terminator fit the
  // 32-character buffer.
  swprintf(stamp, sizeof(stamp) / sizeof(stamp[0]), L"%04d%02d%02d%02d%02d%02d.dmp", utc.wYear, utc.wMonth, utc.wDay,
           utc.wHour, utc.wMinute, utc.wSecond);
  const size_t dot = programPath.rfind(L'.');
  // Only the text from the last dot on is replaced: "client.exe" becomes "client" plus the stamp,
  // and a path without a dot simply gets the stamp appended.
  return (dot == std::wstring::npos ? programPath : programPath.substr(0, dot)) + stamp;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  wchar_t programPath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, programPath, MAX_PATH);
  WriteMiniDump(CrashDumpPath(programPath, utc), exception);
  return EXCEPTION_EXECUTE_HANDLER;
}

void WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception) {
  // CREATE_ALWAYS replaces a dump of the same second.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  MINIDUMP_EXCEPTION_INFORMATION info{};
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  // TRUE tells the dump writer that the exception pointers belong to the process being dumped,
  // which here is this one.
  info.ClientPointers = TRUE;
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
  CloseHandle(file);
}
