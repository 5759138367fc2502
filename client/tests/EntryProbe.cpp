// Stand-in program for the single-instance tests, copied into a program folder as "VornMenu.exe". Its role comes
// from the environment variable VORN_PROBE_ROLE:
//   first   a running client: holds the semaphore, makes the window chain named by VORN_PROBE_CHAIN ("full",
//           "web" without the browser window, "none"), starts VORN_PROBE_SUBPROCESSES sub-processes of itself,
//           appends the show messages it receives to VORN_PROBE_OUT as "message wParam lParam" lines, and sets
//           the event VORN_PROBE_READY once it is ready. VORN_PROBE_MINIMIZED=1 minimises its main window;
//           VORN_PROBE_HUNG=1 makes its thread stop pumping once it is ready, as a hung client's. It ends
//           unready when it cannot make its semaphore, a window or a sub-process.
//   second  a new start: makes the semaphore as the program entry does, starts VORN_PROBE_SUBPROCESSES
//           sub-processes of itself first, and exits with what OnProgramEntry answers for its command line (with
//           5 when it could not start a sub-process).
//   child   a sub-process: sleeps until it is ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TesselClientMain.h"
#include "Windows/MainWndMessages.h"

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length && length < 1024 ? value : L"";
}

// False when one could not be started.
bool StartSubProcesses() {
  const int count = _wtoi(Env(L"VORN_PROBE_SUBPROCESSES").c_str());
  SetEnvironmentVariableW(L"VORN_PROBE_ROLE", L"child");
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  for (int i = 0; i < count; ++i) {
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --type=renderer";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  return true;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWMAINWINDOW || message == WM_MINIWIN_SHOW) {
    if (FILE* out = _wfopen(Env(L"VORN_PROBE_OUT").c_str(), L"ab")) {
      fprintf(out, "%u %llu %lld\n", message, static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
      fclose(out);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Null when the window could not be made.
HWND MakeWindow(const wchar_t* className, HWND parent, DWORD style) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  if (!RegisterClassW(&windowClass)) return nullptr;
  return CreateWindowExW(0, className, L"", style, 100, 100, 400, 300, parent, nullptr, windowClass.hInstance, nullptr);
}

// Exit codes of a probe that could not play its role, which the tests report.
constexpr int kNoSemaphore = 3;
constexpr int kNoWindow = 4;
constexpr int kNoSubProcess = 5;

int RunFirst() {
  if (!CreateSemaphoreW(nullptr, 1, 1, L"Tessel_Client")) return kNoSemaphore;
  const std::wstring chain = Env(L"VORN_PROBE_CHAIN");
  if (chain != L"none") {
    const bool minimized = Env(L"VORN_PROBE_MINIMIZED") == L"1";
    HWND main = MakeWindow(L"Tessel_ClientWnd", nullptr, WS_POPUP | (minimized ? WS_VISIBLE | WS_MINIMIZE : 0));
    HWND web = main ? MakeWindow(L"qv_cef_sdk_child_web_wnd", main, WS_CHILD | WS_VISIBLE) : nullptr;
    if (!web || (chain == L"full" && !MakeWindow(L"CefBrowserWindow", web, WS_CHILD | WS_VISIBLE))) return kNoWindow;
  }
  if (!StartSubProcesses()) return kNoSubProcess;
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, Env(L"VORN_PROBE_READY").c_str())) SetEvent(ready);
  if (Env(L"VORN_PROBE_HUNG") == L"1") Sleep(INFINITE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

int RunSecond(const wchar_t* commandLine) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, L"Tessel_Client");
  const bool otherInstanceRuns = semaphore && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!StartSubProcesses()) return kNoSubProcess;
  return OnProgramEntry(commandLine, otherInstanceRuns, semaphore);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  const std::wstring role = Env(L"VORN_PROBE_ROLE");
  if (role == L"first") return RunFirst();
  if (role == L"second") return RunSecond(commandLine);
  Sleep(INFINITE);
  return 0;
}
