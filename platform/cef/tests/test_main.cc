// The stand-in's test program. It is also its own sub-process: CefExecuteProcess comes first.
#include <windows.h>

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "tests/test_support.h"

namespace cef_test {
namespace {
// Set only on the test-suite path, so it stays 0 in sub-processes and scenario runs.
DWORD g_main_thread = 0;
}
DWORD MainThreadId() { return g_main_thread; }
int RunChildScenario(const std::wstring& name);  // tests/process_test.cc
}  // namespace cef_test

int main(int argc, char** argv) {
  CefEnableHighDPISupport();
  CefMainArgs args(GetModuleHandleW(nullptr));
  // CefExecuteProcess returns -1 in the browser process. In a sub-process it returns that
  // process's exit code.
  int exit_code = CefExecuteProcess(args, cef_test::App(), nullptr);
  if (exit_code >= 0) return exit_code;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  // A "scenario" switch runs the named child scenario instead of the test suite.
  if (command_line->HasSwitch("scenario"))
    return cef_test::RunChildScenario(command_line->GetSwitchValue("scenario").ToWString());

  // Google Test takes out its own flags from argc and argv.
  testing::InitGoogleTest(&argc, argv);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = 1;
  // All four ARGB bytes are 0xFF, which gives an opaque white background.
  settings.background_color = 0xFFFFFFFF;
  CefString(&settings.locale) = "zh-CN";
  CefString(&settings.cache_path) = std::wstring(temp) + L"cef_test_cache";
  // Recorded before CefInitialize, on the thread that then runs every test.
  cef_test::g_main_thread = GetCurrentThreadId();
  if (!CefInitialize(args, settings, cef_test::App(), nullptr)) return 1;
  int result = RUN_ALL_TESTS();
  // Shutdown only happens after all tests have returned.
  CefShutdown();
  return result;
}
