#include "ProgramProcesses.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

std::vector<ProgramProcess> ProgramProcesses() {
  std::vector<ProgramProcess> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, L"VornMenu.exe") == 0) {
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
  }
  CloseHandle(snapshot);
  return found;
}

bool Alive(DWORD processId) {
  for (const ProgramProcess& p : ProgramProcesses()) {
    if (p.id == processId) return true;
  }
  return false;
}

std::vector<DWORD> ChildrenOf(DWORD parent) {
  std::vector<DWORD> children;
  for (const ProgramProcess& p : ProgramProcesses()) {
    if (p.parent == parent) children.push_back(p.id);
  }
  return children;
}

void EndEveryProgramProcess() {
  for (int round = 0; round < 3; ++round) {
    for (const ProgramProcess& p : ProgramProcesses()) {
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
      }
    }
  }
}

PROCESS_INFORMATION StartProgram(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info));
  CloseHandle(info.hThread);
  return info;
}

DWORD StartProbeFirst(const std::wstring& program, const ProbeFirstOptions& options) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"VornProbeReady");
  SetEnvironmentVariableW(L"VORN_PROBE_ROLE", L"first");
  SetEnvironmentVariableW(L"VORN_PROBE_CHAIN", options.chain);
  SetEnvironmentVariableW(L"VORN_PROBE_SUBPROCESSES", std::to_wstring(options.subProcesses).c_str());
  SetEnvironmentVariableW(L"VORN_PROBE_MINIMIZED", options.minimized ? L"1" : L"0");
  SetEnvironmentVariableW(L"VORN_PROBE_HUNG", options.hung ? L"1" : L"0");
  SetEnvironmentVariableW(L"VORN_PROBE_OUT", options.outPath.c_str());
  SetEnvironmentVariableW(L"VORN_PROBE_READY", L"VornProbeReady");
  const PROCESS_INFORMATION first = StartProgram(program, L"");
  EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  CloseHandle(ready);
  CloseHandle(first.hProcess);
  SetEnvironmentVariableW(L"VORN_PROBE_ROLE", nullptr);
  for (int i = 0; i < 200 && static_cast<int>(ChildrenOf(first.dwProcessId).size()) < options.subProcesses; ++i) {
    Sleep(20);
  }
  return first.dwProcessId;
}
