#include "ProgramProcesses.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "PumpWait.h"
#include "WaitBounds.h"

std::vector<ProgramProcess> ProgramProcesses() {
  std::vector<ProgramProcess> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // The name is compared without case and on the file name only, so a process of that name
    // counts from any folder.
    if (_wcsicmp(entry.szExeFile, L"VornMenu.exe") == 0) {
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
  }
  CloseHandle(snapshot);
  return found;
}

// A new snapshot is taken on each call, so an id counts only while a process of that name still
// has it.
bool Alive(DWORD processId) {
  for (const ProgramProcess& p : ProgramProcesses()) {
    if (p.id == processId) return true;
  }
  return false;
}

bool GoneWithin(DWORD processId, DWORD timeoutMs) {
  return WaitUntil([&] { return !Alive(processId); }, timeoutMs);
}

// Only children that are themselves VornMenu.exe are found, because the search filters the
// program's own list by parent id.
std::vector<DWORD> ChildrenOf(DWORD parent) {
  std::vector<DWORD> children;
  for (const ProgramProcess& p : ProgramProcesses()) {
    if (p.parent == parent) children.push_back(p.id);
  }
  return children;
}

void EndEveryProgramProcess() {
  // Each round takes a new snapshot, so a sub-process started while an earlier round was ending
  // its parent is caught by a later round.
  for (int round = 0; round < 3; ++round) {
    for (const ProgramProcess& p : ProgramProcesses()) {
      // A process that cannot be opened, for example because it has already ended, is skipped.
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id)) {
        TerminateProcess(process, 1);
        // Waiting up to 5 s for each end keeps the next snapshot from listing a process that is
        // still going away.
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
      }
    }
  }
  // Anything still listed after three rounds is a failure that does not stop the test.
  for (const ProgramProcess& p : ProgramProcesses())
    ADD_FAILURE() << "VornMenu.exe " << p.id << " still runs after three rounds of termination";
}

HeldProcess::HeldProcess(DWORD processId)
    : m_id(processId), m_process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
  if (!m_process) {
    ADD_FAILURE() << "VornMenu.exe " << processId << " cannot be opened: error " << GetLastError();
    return;
  }
  // A thread that a running one starts meanwhile shows in the next pass; once a pass finds none, none runs.
  for (bool found = true; found;) {
    found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != processId) continue;
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
      if (!thread) continue;  // ended since the snapshot
      bool held = false;
      // Ids are compared rather than handles, because each OpenThread call returns a new handle
      // for the same thread.
      for (HANDLE other : m_threads) held |= GetThreadId(other) == entry.th32ThreadID;
      if (held || SuspendThread(thread) == static_cast<DWORD>(-1)) {
        CloseHandle(thread);
        continue;
      }
      m_threads.push_back(thread);
      found = true;
    }
    CloseHandle(snapshot);
  }
  // Wait(0) tells an ended process apart from a running one, so holding no threads fails the test
  // only while the process still runs.
  if (m_threads.empty() && Wait(0) == STILL_ACTIVE)
    ADD_FAILURE() << "no thread of VornMenu.exe " << processId << " could be suspended";
}

HeldProcess::~HeldProcess() {
  for (HANDLE thread : m_threads) {
    // Each held thread was suspended exactly once, so one ResumeThread lets it run again.
    ResumeThread(thread);
    CloseHandle(thread);
  }
  if (m_process) CloseHandle(m_process);
}

DWORD HeldProcess::Wait(DWORD timeoutMs) const {
  DWORD exitCode = STILL_ACTIVE;
  // A timeout, or a process that could not be opened, leaves STILL_ACTIVE as the answer.
  if (m_process && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(m_process, &exitCode);
  return exitCode;
}

PROCESS_INFORMATION StartProgram(const std::wstring& program, const std::wstring& arguments) {
  // The program path is quoted so that spaces in it stay one word; the arguments follow as given.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The child gets this process's current environment, which is why the callers set their
  // variables before this call.
  EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info))
      << "starting " << testing::PrintToString(program) << ": error " << GetLastError();
  CloseHandle(info.hThread);
  return info;
}

DWORD StartProbeFirst(const std::wstring& program, const ProbeFirstOptions& options) {
  // The event is created before the start so that the child can open it by name; being
  // manual-reset, it stays signalled once set.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"VornProbeReady");
  SetEnvironmentVariableW(L"VORN_PROBE_ROLE", L"first");
  SetEnvironmentVariableW(L"VORN_PROBE_CHAIN", options.chain);
  SetEnvironmentVariableW(L"VORN_PROBE_SUBPROCESSES", std::to_wstring(options.subProcesses).c_str());
  SetEnvironmentVariableW(L"VORN_PROBE_MINIMIZED", options.minimized ? L"1" : L"0");
  SetEnvironmentVariableW(L"VORN_PROBE_HUNG", options.hung ? L"1" : L"0");
  SetEnvironmentVariableW(L"VORN_PROBE_OUT", options.outPath.c_str());
  SetEnvironmentVariableW(L"VORN_PROBE_READY", L"VornProbeReady");
  const PROCESS_INFORMATION first = StartProgram(program, L"");
  // Clearing the role keeps programs started later from inheriting it.
  SetEnvironmentVariableW(L"VORN_PROBE_ROLE", nullptr);
  // Ready, or ended before it was (a window it could not make). The first program a fresh Wine prefix starts
  // takes over 10 s on a busy machine.
  const HANDLE either[] = {ready, first.hProcess};
  // When the start failed there is no handle to wait on, and the result counts as a failed wait.
  const DWORD woken = first.hProcess ? WaitForMultipleObjects(2, either, FALSE, kSmallProgramMs) : WAIT_FAILED;
  DWORD exitCode = 0;
  // Index 1 means the process ended before it signalled, so its exit code goes into the failure
  // message.
  if (woken == WAIT_OBJECT_0 + 1) GetExitCodeProcess(first.hProcess, &exitCode);
  EXPECT_EQ(woken, WAIT_OBJECT_0) << "the stand-in client was not ready within " << kSmallProgramMs / 1000 << " s"
                                  << (woken == WAIT_OBJECT_0 + 1 ? ": it ended with " + std::to_string(exitCode) : "");
  CloseHandle(ready);
  if (first.hProcess) CloseHandle(first.hProcess);
  const DWORD start = GetTickCount();
  while (static_cast<int>(ChildrenOf(first.dwProcessId).size()) < options.subProcesses) {
    if (GetTickCount() - start > 4000) {
      ADD_FAILURE() << "the stand-in client did not start its " << options.subProcesses << " sub-processes within 4 s";
      break;
    }
    Sleep(20);
  }
  // The id is returned even after a failure, so that the caller can still end the process.
  return first.dwProcessId;
}
