// The processes of the program file "VornMenu.exe" in the test's Wine prefix, and the single-instance stand-in
// (vorn_entry_probe, see EntryProbe.cpp) started as a running client.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ProgramProcess {
  DWORD id;
  DWORD parent;
};

std::vector<ProgramProcess> ProgramProcesses();
bool Alive(DWORD processId);
// True once the process is gone, within timeoutMs: another process's end of it takes effect a while later.
bool GoneWithin(DWORD processId, DWORD timeoutMs);
std::vector<DWORD> ChildrenOf(DWORD parent);
// Ends every process of the program file (the test's own, in its own prefix) and waits for each.
void EndEveryProgramProcess();

// A process held still: every thread of it suspended, so that it cannot end on its own (as a CEF sub-process does
// once its browser process has gone) and ends only when another process ends it. Lives on the test thread, owned
// by the test; a process still there when it goes is let run again.
class HeldProcess {
 public:
  explicit HeldProcess(DWORD processId);  // a process that cannot be held fails the test
  ~HeldProcess();
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;

  DWORD Id() const { return m_id; }
  // Its exit code once it has ended, within timeoutMs; STILL_ACTIVE when it still runs.
  DWORD Wait(DWORD timeoutMs) const;

 private:
  DWORD m_id;
  HANDLE m_process;
  std::vector<HANDLE> m_threads;  // suspended once each
};

// Started with the arguments; the caller closes hProcess.
PROCESS_INFORMATION StartProgram(const std::wstring& program, const std::wstring& arguments);

struct ProbeFirstOptions {
  const wchar_t* chain = L"full";  // "full", "web" (no browser window) or "none"
  int subProcesses = 1;
  bool minimized = false;
  bool hung = false;     // its thread never handles a message once it is ready
  std::wstring outPath;  // where it records the show messages it receives
};
// The stand-in as a running client; its id once its windows and sub-processes exist.
DWORD StartProbeFirst(const std::wstring& program, const ProbeFirstOptions& options);
