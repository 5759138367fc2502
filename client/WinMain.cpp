// The one entry of every process of the menu client: the browser process and each CEF sub-process, which
// CEF starts from this program file again.
#include <windows.h>
#include <objbase.h>

#include <new>
#include <string>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "CrashHandler.h"
#include "CurlHttpGet.h"
#include "FolderTree.h"
#include "GdiPlus.h"
#include "ProcessHandler.h"
#include "TesselClientMain.h"
#include "QvCefSdkBinding.h"
#include "Registry.h"
#include "ServiceBalloon.h"
#include "TesselJSEventLogic.h"
#include "Windows/MainWnd.h"
#include "Windows/MainWndMessages.h"

namespace {

constexpr DWORD kMainWndStyle = 0x86CB0000;

// The cafe's login-server program beside this one; started and left alone, a failure is ignored.
void StartCompanion(const std::wstring& folder) {
  const std::wstring program = folder + L"\\Tessel_LoginServer.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

void ShutDown(ULONG_PTR gdiplusToken) {
  UnRegisterModule();
  UnInitHttpServer();
  CurlGlobalCleanup();
  CoUninitialize();
  Gdiplus::GdiplusShutdown(gdiplusToken);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  const std::wstring rawCommandLine = commandLine ? commandLine : L"";
  CLIENT_LOG("_tWinMain lpCmdLine[%d]:%s", static_cast<int>(GetCurrentProcessId()),
             WideToAnsiStr(rawCommandLine).c_str());
  InstallCrashHandler();
  SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  const CCommandLine switches(rawCommandLine);
  std::wstring folder = ProgramFolder();
  folder.pop_back();  // the separator

  // Never closed: the semaphore tells later starts, and every CEF sub-process, that this instance runs.
  HANDLE instanceSemaphore = CreateSemaphoreW(nullptr, 1, 1, L"Tessel_Client");
  const bool otherInstance = instanceSemaphore && GetLastError() == ERROR_ALREADY_EXISTS;
  if (otherInstance && switches.HasSwitch(L"vorn_fatal")) {
    ShowServiceErrorBalloon(instance);
    return 0;
  }
  if (!otherInstance) {
    DeleteFolderTree((folder + L"\\tmp\\").c_str());
    Sleep(3000);
  }

  CTesselJSEventLogic pageBridge;
  CTesselCEFProcessHandler processHandler;
  const int sdkResult = LoadQvCefSdk(&processHandler, &pageBridge, true, false);
  if (sdkResult >= 0) return sdkResult;

  UiLib::CPaintManagerUI::SetInstance(instance);
  // COM is not started yet on this path: nothing to uninitialise.
  if (OnProgramEntry(commandLine, otherInstance, instanceSemaphore) == 0) return 0;
  RegWriteString(HKEY_LOCAL_MACHINE, kClientKey, L"pannocclient_path", folder + L"\\PannocClient\\PannocClient.exe",
                 true, false);
  StartCompanion(folder);

  Gdiplus::GdiplusStartupInput gdiplusInput;
  ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
  CurlGlobalInit();
  if (FAILED(CoInitialize(nullptr))) return 0;
  LoadLibraryW(L"d3d9.dll");

  CMainWnd* mainWnd = new (std::nothrow) CMainWnd();
  InitHttpServer();
  if (!mainWnd) return 0;
  RegisterModule(mainWnd);
  mainWnd->ScanLaunchArgs(rawCommandLine);
  mainWnd->SetPageBridge(&pageBridge);
  // A skin that is missing or cannot be built fails the creation; the object is then gone with its window.
  if (!mainWnd->Create(nullptr, L"VornMenu", kMainWndStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT)) {
    pageBridge.SetMainWnd(nullptr);
    ShutDown(gdiplusToken);
    return 0;
  }
  CMainWnd::CenterWindow(mainWnd->GetHWND(), nullptr);
  mainWnd->PlaceCaptionStrip(true);
  if (rawCommandLine.find(L"--mini") != std::wstring::npos) PostMessageW(mainWnd->GetHWND(), WM_MINIWIN_SHOW, 1, 0);
  UiLib::CPaintManagerUI::MessageLoop();
  ShutDown(gdiplusToken);
  return 0;
}
