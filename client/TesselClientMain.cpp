#include "TesselClientMain.h"

#include <share.h>
#include <tlhelp32.h>

#include <cstdio>
#include <functional>

#include "AppLogger.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "UsageReport.h"
#include "Windows/MainWndMessages.h"

// Every line of the entry names it, also those of its helpers and loops.
#define ENTRY_LOG(fmt, ...) CLIENT_LOG_AS("OnProgramEntry", fmt, ##__VA_ARGS__)

namespace {

constexpr wchar_t kProgramFile[] = L"VornMenu.exe";

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// The snapshot's name is compared as a file name, whatever folder a system puts before it.
bool IsProgramFile(const wchar_t* exeFile) {
  const wchar_t* name = wcsrchr(exeFile, L'\\');
  return _wcsicmp(name ? name + 1 : exeFile, kProgramFile) == 0;
}

// Calls visit for every other process of the program file that is not a child of this one (this process's
// own children are its CEF sub-processes); false when no snapshot can be taken.
bool ForEachOtherInstanceProcess(const std::function<void(DWORD processId)>& visit) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID != self && entry.th32ParentProcessID != self && IsProgramFile(entry.szExeFile)) {
      visit(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return true;
}

std::string ProgramFolderInFileCodePage() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.erase(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
  return WideToFileApiAnsiStr(folder);
}

}  // namespace

bool WriteTextFile(const std::string& path, const std::string& content, bool append) {
  // not inherited by a process started meanwhile, which would hold the file open
  FILE* file = _fsopen(path.c_str(), append ? "abN" : "wbN", _SH_DENYNO);
  if (!file) return false;
  fwrite(content.data(), 1, content.size(), file);
  fclose(file);
  return true;
}

int OnProgramEntry(const wchar_t* commandLine, bool otherInstanceRuns, HANDLE) {
  const std::wstring arguments = commandLine ? commandLine : L"";
  const DWORD self = GetCurrentProcessId();
  const auto terminate = [](DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    const bool ended = process && TerminateProcess(process, 0);
    if (!ended) ENTRY_LOG("Old Prc Terminal FAILED:%d", static_cast<int>(GetLastError()));
    if (process) CloseHandle(process);
  };

  if (arguments == L"ForceReStart" || Contains(arguments, L"ForceRestartSilent")) {
    // the old instance with its sub-processes; this start's own sub-processes stay
    ForEachOtherInstanceProcess(terminate);
    Sleep(1000);
  }

  if (!Contains(arguments, L"shortcut")) ReportMenuAction(1, 1, L"\u4E3B\u9009\u5355\u5C55\u793A");  // 主选单展示

  if (!otherInstanceRuns) return 1;

  ENTRY_LOG("Old Menu Exist");
  HWND mainWnd = FindWindowW(L"Tessel_ClientWnd", nullptr);
  HWND webWnd = mainWnd ? FindWindowExW(mainWnd, nullptr, L"qv_cef_sdk_child_web_wnd", nullptr) : nullptr;
  if (webWnd) ENTRY_LOG("Old Wnd Exist");
  HWND browserWnd = webWnd ? FindWindowExW(webWnd, nullptr, L"CefBrowserWindow", nullptr) : nullptr;

  if (browserWnd) {
    int oldProcesses = 0;
    DWORD lastOld = 0;
    ForEachOtherInstanceProcess([&](DWORD processId) {
      ++oldProcesses;
      lastOld = processId;
    });
    if (oldProcesses == 1) {
      // a browser process whose CEF sub-processes are all gone cannot show its page
      terminate(lastOld);
      return 1;
    }
    ENTRY_LOG("Old Browser Exist");
    const bool showMain = !Contains(arguments, L"--no_show_main");
    if (IsIconic(mainWnd) && showMain) {
      ENTRY_LOG("before ShowWindow");
      // ShowWindow would wait for the old instance's thread; a hung one must not hold this start.
      ShowWindowAsync(mainWnd, SW_RESTORE);
      ENTRY_LOG("after ShowWindow");
    }
    const CCommandLine parsed(arguments);
    if (Contains(arguments, L"--mini")) PostMessageW(mainWnd, WM_MINIWIN_SHOW, 1, 0);
    if (parsed.HasSwitch(L"shortcut")) {
      const std::wstring request =
          L"addr=" + parsed.GetSwitchValue(L"shortcut") + L"&param=" + parsed.GetSwitchValue(L"param");
      char path[MAX_PATH];
      const int length = snprintf(path, sizeof(path), "%s\\tmp\\navigate.tmp", ProgramFolderInFileCodePage().c_str());
      // a cut path would name another file: then the old instance navigates without a fresh shortcut
      if (length > 0 && length < static_cast<int>(sizeof(path))) {
        WriteTextFile(path, WideToFileApiAnsiStr(request), false);
      }
      PostMessageW(mainWnd, WM_SHOWMAINWINDOW, 1, 0);
    } else if (showMain) {
      char text[300];
      snprintf(text, sizeof(text), "HWND:%lld POST", static_cast<long long>(reinterpret_cast<intptr_t>(mainWnd)));
      ENTRY_LOG("%s", text);
      ENTRY_LOG("before WM_SHOWMAINWINDOW");
      PostMessageW(mainWnd, WM_SHOWMAINWINDOW, 0, 0);
      ENTRY_LOG("after WM_SHOWMAINWINDOW");
    }
    ENTRY_LOG("before SetForegroundWindow");
    SetForegroundWindow(mainWnd);
    ENTRY_LOG("after SetForegroundWindow");
    return 0;
  }

  ENTRY_LOG("Single instance Reboot[%d]", static_cast<int>(self));
  bool tried = false;
  const bool scanned = ForEachOtherInstanceProcess([&](DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    ENTRY_LOG("Old Prc Terminal PID:%d,HANDLE:%lld", static_cast<int>(processId),
              static_cast<long long>(reinterpret_cast<intptr_t>(process)));
    if (!process) return;
    if (TerminateProcess(process, 0)) {
      ENTRY_LOG("Old Prc Terminal Ok:%d", static_cast<int>(processId));
    } else {
      ENTRY_LOG("Old Prc Terminal FAILED:%d", static_cast<int>(GetLastError()));
    }
    tried = true;
    CloseHandle(process);
  });
  if (scanned) ENTRY_LOG("Kill process res:%d,Keep this process[%d]", tried ? 1 : 0, static_cast<int>(self));
  return 1;
}
