/*
 * Lists this process's direct children from a process snapshot, ends each of them in turn, and
 * finds top-level windows whose text matches exactly.
 */
#include "ProcessTools.h"

#include <tlhelp32.h>

std::vector<DWORD> ChildProcesses() {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  // dwSize must be set before Process32FirstW, or the walk fails at once.
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Only direct children match: a grandchild names its own parent, so it is neither listed nor
    // ended here.
    if (entry.th32ParentProcessID == GetCurrentProcessId()) children.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return children;
}

int KillChildProcesses() {
  int ended = 0;
  for (DWORD id : ChildProcesses()) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    // A child that cannot be opened or terminated is not counted; each one gets up to 5 s to end
    // before its handle is closed.
    if (TerminateProcess(process, 1)) ++ended;
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  return ended;
}

namespace {

struct TitleSearch {
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM search) {
  auto* s = reinterpret_cast<TitleSearch*>(search);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  // The match is exact and case-sensitive on at most 255 characters of text; answering TRUE keeps
  // EnumWindows going through every top-level window.
  if (s->title == text) s->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopWindowsTitled(const std::wstring& title) {
  TitleSearch search{title, {}};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
