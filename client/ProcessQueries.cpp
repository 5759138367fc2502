/*
 * Answers two questions about another process by id: its parent, through ntdll's
 * NtQueryInformationProcess on an opened handle, and its executable name, through a Toolhelp
 * snapshot of all processes.
 */
#include "ProcessQueries.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <cwchar>

namespace {

using NtQueryInformationProcessFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

// Resolved once, on the main thread where the audio handling runs.
NtQueryInformationProcessFn QueryInformationProcess() {
  // A function-local static, so the lookup runs on the first call only; it stays null when ntdll
  // lacks the export, and then every parent query answers 0.
  static NtQueryInformationProcessFn query = reinterpret_cast<NtQueryInformationProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtQueryInformationProcess")));
  return query;
}

}  // namespace

int32_t GetParentProcessId(uint32_t processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (!process) return -1;
  int32_t parent = 0;
  if (NtQueryInformationProcessFn query = QueryInformationProcess()) {
    PROCESS_BASIC_INFORMATION info{};
    if (NT_SUCCESS(query(process, ProcessBasicInformation, &info, sizeof(info), nullptr)))
      parent = static_cast<int32_t>(info.InheritedFromUniqueProcessId);
  }
  CloseHandle(process);
  return parent;
}

BOOL GetProcessExeName(uint32_t processId, wchar_t* buffer, size_t bufferSize) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return FALSE;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  BOOL found = FALSE;
  // The loop ends at the first matching id; found turns true only when wcscpy_s returns 0.
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == processId) found = wcscpy_s(buffer, bufferSize, entry.szExeFile) == 0;
  }
  CloseHandle(snapshot);
  return found;
}
