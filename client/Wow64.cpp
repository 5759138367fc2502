/*
 * Tells whether the process runs under WOW64 by calling IsWow64Process, found by GetProcAddress,
 * so a system without it answers false.
 */
#include "Wow64.h"

#include <windows.h>

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

IsWow64ProcessFn LookUpIsWow64Process() {
  return reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
}

bool AskIsWow64(IsWow64ProcessFn isWow64Process) {
  BOOL wow64 = FALSE;
  // False when the function is missing, when the call fails, or when it reports no WOW64.
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

bool IsWow64Cached() {
  // Looked up once, on the first call; a function-local static initialises safely even if threads
  // call at the same time.
  static const IsWow64ProcessFn isWow64Process = LookUpIsWow64Process();
  return AskIsWow64(isWow64Process);
}

bool IsWow64() { return AskIsWow64(LookUpIsWow64Process()); }
