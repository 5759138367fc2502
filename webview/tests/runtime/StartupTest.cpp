// Start-up in the browser process and in sub-processes, the switch map, and the exports that need no start-up.
#include <gtest/gtest.h>

#include "AtScopeEnd.h"
#include "ChildProcess.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "testing/cef_testing.h"

using namespace QvCefSdk;

TEST(Startup, BrowserProcessIsUpAndItsContextInitialised) { EXPECT_TRUE(Host().contextInitialized()); }

// The host's switches follow the three fixed ones in key order; for a key given twice the last value holds.
TEST(Startup, SwitchesReachTheCommandLineInOrder) {
  // The command line CEF received in this browser process.
  CefRefPtr<CefCommandLine> line = cef_testing::GetBrowserCommandLine();
  ASSERT_TRUE(line);
  std::string text = line->GetCommandLineString().ToString();
  size_t noProxy = text.find("--no-proxy-server");
  size_t exposeGc = text.find("--expose-gc");
  size_t certificates = text.find("--ignore-certificate-errors");
  size_t a = text.find("--test-a");
  size_t b = text.find("--test-b=2");
  // The three fixed switches come first, then test-a before test-b.
  ASSERT_NE(std::string::npos, noProxy) << text;
  EXPECT_LT(noProxy, exposeGc) << text;
  EXPECT_LT(exposeGc, certificates) << text;
  EXPECT_LT(certificates, a) << text;
  EXPECT_LT(a, b) << text;
  // test-b was given twice, and only its last value 2 may remain.
  EXPECT_EQ(std::string::npos, text.find("--test-b=1")) << text;
  // test-a was given without a value, so no "=" follows it.
  EXPECT_EQ(std::string::npos, text.find("--test-a=")) << text;
  EXPECT_TRUE(line->HasSwitch("test-a"));
  EXPECT_EQ("2", line->GetSwitchValue("test-b").ToString());
}

// Expected: no sandbox, no Chrome runtime, CEF's own message-loop thread, windowless rendering
// enabled, an opaque white ARGB background, a zh-CN locale, cache and user data in the module
// folder plus "tmp", default log severity, and an empty sub-process path, so CEF starts this same
// program for its sub-processes.
TEST(Startup, SettingsGivenToCef) {
  CefSettings settings;
  ASSERT_TRUE(cef_testing::GetInitializeSettings(&settings));
  EXPECT_EQ(1, settings.no_sandbox);
  EXPECT_EQ(0, settings.chrome_runtime);
  EXPECT_EQ(1, settings.multi_threaded_message_loop);
  EXPECT_EQ(1, settings.windowless_rendering_enabled);
  EXPECT_EQ(0xFFFFFFFFu, settings.background_color);
  EXPECT_EQ("zh-CN", CefString(&settings.locale).ToString());
  std::wstring cache = ModuleFolder(nullptr) + L"tmp";
  EXPECT_EQ(cache, CefString(&settings.cache_path).ToWString());
  EXPECT_EQ(cache, CefString(&settings.user_data_path).ToWString());
  EXPECT_EQ(0, settings.log_severity);
  EXPECT_TRUE(CefString(&settings.browser_subprocess_path).empty());
}

TEST(Startup, ChromeRuntimeFollowsTheCommandLine) {
  // A new child process is used so the switch is seen at start-up; exit code 0 means its checks
  // passed.
  EXPECT_EQ(0, RunScenarioChild("chrome-runtime", std::wstring(), L"--enable-chrome-runtime"));
}

TEST(Startup, SecondInitialisationAnswersMinusOne) {
  LogTail log(nullptr);
  // This process is already initialised, so the second call answers -1 and logs the fact once.
  EXPECT_EQ(-1, __init_ex(&Host(), &Host(), true, SDK_VERSION));
  EXPECT_EQ(1, log.Count("QvCefSdk::__init] app is already exist,will return -1"));
}

TEST(Startup, VersionMismatchShowsTheMessageAndStartsNothing) {
  // The child runs from a copy of the program in its own scratch folder.
  EXPECT_EQ(0, RunScenarioChild("version-mismatch", MakeScratchFolder(L"qvcef-version")));
}

TEST(Startup, ExportsBeforeStartUp) { EXPECT_EQ(0, RunScenarioChild("exports-before-init")); }

TEST(Startup, ChildWebWindowWithoutAHandleVariable) { EXPECT_EQ(0, RunScenarioChild("child-web-without-handle")); }

// A GPU or utility process has no application object; CEF's run of it answers 0, which __init_ex returns and the
// program returns at once, without going on as a browser process.
TEST(Startup, SubProcessWithoutApplicationReturnsItsExitCode) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Each type starts this same program as a CEF sub-process.
  for (const wchar_t* type : {L"gpu-process", L"utility"}) {
    SCOPED_TRACE(testing::Message() << type);
    LogTail log(nullptr);
    // The quotes keep a program path with spaces as one argument.
    std::wstring line = L"\"" + std::wstring(program) + L"\" --type=" + type;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    // Ends the child and closes its handles even when an ASSERT below returns early.
    AtScopeEnd endChild([&] { EXPECT_TRUE(EndChild(process)) << "the sub-process still runs after its end"; });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 20000));
    // 1234 remains if the exit code cannot be read, so the test fails rather than reading 0.
    DWORD code = 1234;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(0u, code);
    // Log lines carry the writer's process id, so only this child's lines are counted.
    std::string prefix = "[" + std::to_string(process.dwProcessId) + "]-[QvCefSdk.cpp:";
    EXPECT_EQ(1, log.Count(prefix, ":QvCefSdk::__init] CefExecuteProcess return val:0"));
    EXPECT_EQ(0, log.Count(prefix, "wait pumpmsg window")) << "no browser-process start-up";
  }
}

TEST(Startup, AppendCmdlineLogsEveryCall) {
  LogTail log(nullptr);
  // Each call is logged with its key and value; a null one shows as empty brackets.
  append_cmdline(nullptr, L"x");
  append_cmdline(L"late-key", nullptr);
  EXPECT_EQ(1, log.Count("QvCefSdk::append_cmdline] call append_cmdline key[],val[x]"));
  EXPECT_EQ(1, log.Count("call append_cmdline key[late-key],val[]"));
}

// Registrations in the browser process reach no renderer: a page sees the host's objects registered there, and
// not these.
TEST(Startup, RegistrationOutsideARendererIsIgnored) {
  // These run in the browser process, so the page below must not see them.
  register_jsnative_func(L"IgnoredSync", L"var IgnoredSync = {};");
  register_async_jsnative_func(L"IgnoredAsync", L"var IgnoredAsync = {};");
  size_t mark = Host().Mark();
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage(
      "ignored.html",
      "<body>ignored<script>report('objects', [typeof IgnoredSync, typeof IgnoredAsync, typeof QVTestSyn].join());"
      "</script></body>")));
  std::string objects;
  ASSERT_TRUE(Host().WaitForReport("objects", 10000, &objects, mark));
  // QVTestSyn is registered by the host and is an object; the two ignored names stay undefined.
  EXPECT_EQ("undefined,undefined,object", objects);
}

TEST(Allocator, BlocksOfTheLibrarysHeap) {
  void* block = x_malloc(16);
  ASSERT_NE(nullptr, block);
  // The block may move, so the returned pointer replaces the old one.
  block = x_realloc(block, 4096);
  ASSERT_NE(nullptr, block);
  x_free(block);
  // Freeing null must do nothing.
  x_free(nullptr);
}
