/*
 * Runs test scenarios in child copies of the test program and ends them afterwards.
 * RunScenarioChild starts the program, or a copy of it and of given modules in a folder, with
 * --scenario=name, waits up to 60 s and answers the exit code; ScenarioOfCommandLine reads that
 * name back in the child. Fail prints a failed check and gives exit code 1. EndChild ends a child
 * that still runs and closes its handles, while MakeScratchFolder and MakeFolderWithMarker make
 * uniquely named temporary folders.
 */
#include "ChildProcess.h"

#include <cstdio>

namespace {

const wchar_t kScenarioSwitch[] = L"--scenario=";

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Copies a file into folder and answers the copy's path.
std::wstring CopyBeside(const std::wstring& file, const std::wstring& folder) {
  // The name is what follows the last backslash; with none, npos plus one is 0 and the whole
  // string is used.
  std::wstring copy = folder + L"\\" + file.substr(file.find_last_of(L'\\') + 1);
  // FALSE lets an existing copy be overwritten.
  CopyFileW(file.c_str(), copy.c_str(), FALSE);
  return copy;
}

}  // namespace

int Fail(const char* what) {
  std::printf("scenario check failed: %s\n", what);
  std::fflush(stdout);
  return 1;
}

bool EndChild(PROCESS_INFORMATION& process) {
  // An empty PROCESS_INFORMATION, such as one already ended here, counts as ended.
  if (!process.hProcess) return true;
  bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(process.hProcess, 1);
    ended = WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0;
  }
  if (!ended) {
    std::printf("child process %lu still runs 5 s after it was ended\n", process.dwProcessId);
    std::fflush(stdout);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Reset so a second call answers true at once instead of closing handles twice.
  process = PROCESS_INFORMATION{};
  return ended;
}

std::string ScenarioOfCommandLine() {
  std::wstring line = GetCommandLineW();
  // CEF sub-processes carry --type= and never run a scenario.
  if (line.find(L"--type=") != std::wstring::npos) return std::string();
  size_t at = line.find(kScenarioSwitch);
  if (at == std::wstring::npos) return std::string();
  size_t start = at + wcslen(kScenarioSwitch);
  // The name runs to the next space or the end: "--scenario=chrome-runtime
  // --enable-chrome-runtime" gives "chrome-runtime". Each wide character is narrowed one by one,
  // which keeps ASCII names intact.
  size_t end = line.find(L' ', start);
  std::wstring name = line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  return std::string(name.begin(), name.end());
}

std::wstring MakeScratchFolder(const std::wstring& stem) {
  // The process id and this counter make each name unique, e.g. "qvcef-version-1234-1" and then
  // "-2".
  static int serial = 0;
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder =
      std::wstring(base) + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring MakeFolderWithMarker(const std::wstring& extension) {
  std::wstring folder = MakeScratchFolder(L"qvcef-marked");
  std::wstring program = ProgramPath();
  std::wstring name = program.substr(program.find_last_of(L'\\') + 1);
  // The marker takes the program's name with the extension replaced, so "tests.exe" and ".cfg"
  // give "tests.cfg".
  std::wstring marker = folder + L"\\" + name.substr(0, name.find_last_of(L'.')) + extension;
  // An empty file; its handle is closed at once.
  CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return folder;
}

int RunScenarioChild(const std::string& name, const std::wstring& folder, const std::wstring& extraArgs,
                     const std::vector<HMODULE>& companions) {
  std::wstring program = ProgramPath();
  if (!folder.empty()) {
    program = CopyBeside(program, folder);
    for (HMODULE module : companions) {
      wchar_t path[MAX_PATH];
      GetModuleFileNameW(module, path, MAX_PATH);
      CopyBeside(path, folder);
    }
  }
  std::wstring line = L"\"" + program + L"\" " + kScenarioSwitch + std::wstring(name.begin(), name.end());
  if (!extraArgs.empty()) line += L" " + extraArgs;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("scenario %s: the child process did not start (error %lu)\n", name.c_str(), GetLastError());
    std::fflush(stdout);
    return -1;
  }
  // -2 stays as the answer when the child does not end within 60 s.
  DWORD code = static_cast<DWORD>(-2);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    std::printf("scenario %s: the child process did not end within 60 s\n", name.c_str());
    std::fflush(stdout);
  }
  // A child that outlives its end is told of there, and the answer stays -2.
  EndChild(process);
  return static_cast<int>(code);
}
