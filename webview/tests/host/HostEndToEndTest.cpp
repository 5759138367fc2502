// QvCefSdk.dll driven only through its exports and host interfaces, with real renderer processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostTestHost.h"
#include "ProcessTools.h"
#include "PumpWait.h"
#include "TestFiles.h"
#include "VariantText.h"

using namespace QvCefSdk;

namespace {

// Log lines are counted only when they begin with this process's id in brackets followed by "-[",
// so lines that other processes write to the same log are not counted.
std::string Pid() { return "[" + std::to_string(GetCurrentProcessId()) + "]-["; }

// The script calls the host both synchronously and asynchronously as it loads. It also defines
// JsHandleCallback, which reports its own arguments as a JSON array so the call_js steps below can
// check what arrived.
const char kBridgePage[] =
    "<body>bridge<script>\n"
    "function JsHandleCallback() { report('js', JSON.stringify(Array.prototype.slice.call(arguments))); }\n"
    "report('sync', QVTestSyn.Describe(true, 7, 2.5, 'abc'));\n"
    "report('send', QVWebApp.SendCPPTask('describe', 'json'));\n"
    "QVTestAsyn.Post(true, 7, 2.5, 'abc');\n"
    "QVWebApp.PostCPPTask('req', 'json', function withExtras() {\n"
    "  report('callback', JSON.stringify(Array.prototype.slice.call(arguments)));\n"
    "});\n"
    "</script></body>";

}  // namespace

TEST(HostLibrary, ModuleEntryAndStartUpAreLogged) {
  const LogTail& log = StartupLog();
  // Exactly two dllmain.cpp lines come from this process: one with the compile date and one with
  // SDK version 1.1.
  EXPECT_EQ(2, log.Count(Pid() + "dllmain.cpp:"));
  EXPECT_EQ(1, log.Count(Pid() + "dllmain.cpp:", ":DllMain] module compile date:"));
  EXPECT_EQ(1, log.Count(Pid() + "dllmain.cpp:", ":DllMain] SDK Version Main:1 Sub:1"));
  // A CefExecuteProcess result of -1 marks the browser process, so __init goes on to start the
  // library instead of returning.
  EXPECT_EQ(1, log.Count(Pid() + "QvCefSdk.cpp:", ":QvCefSdk::__init] CefExecuteProcess return val:-1"));
  EXPECT_EQ(1, log.Count(Pid() + "QvCefSdk.cpp:", ":QvCefSdk::__init] wait pumpmsg window..."));
  EXPECT_EQ(1, log.Count(Pid() + "QvCefSdk.cpp:", ":QvCefSdk::__init] ok,return code:-1"));
}

TEST(HostLibrary, CaptionRectangleAndAllocatorExports) {
  HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  EXPECT_NE(0, Library().setCaptionRect(wnd, 0, 0, -1, 18));
  // The expected value is the four arguments 0, 0, -1 and 18 as 16-bit fields from the high end:
  // 0x0000, 0x0000, 0xFFFF (that is, -1) and 0x0012 (that is, 18).
  EXPECT_EQ(0x00000000FFFF0012ull, reinterpret_cast<uintptr_t>(GetPropW(wnd, L"Caption_Rect")));
  DestroyWindow(wnd);
  // The window is already destroyed here, so the padding call answers 0.
  EXPECT_EQ(0, Library().setCaptionRectPadding(wnd, 1, 1, 1, 1));
  char* block = static_cast<char*>(Library().xMalloc(8));
  ASSERT_NE(nullptr, block);
  // Grows the block from 8 bytes to 1 << 20 = 1048576 bytes, which must give a block that is not
  // null.
  block = static_cast<char*>(Library().xRealloc(block, 1 << 20));
  ASSERT_NE(nullptr, block);
  Library().xFree(block);
  // xFree must accept null.
  Library().xFree(nullptr);
}

TEST(HostLibrary, ScriptCallsTravelBetweenThePageAndTheHost) {
  HostedPage page;
  // The mark is taken before Open, so only reports that come after it are matched, and reports
  // from earlier tests are ignored.
  size_t mark = Host().Mark();
  ASSERT_TRUE(page.Open(WritePage("bridge.html", kBridgePage)));
  std::string prefix = "id=" + std::to_string(page.id) + ";";
  std::string text;
  ASSERT_TRUE(Host().WaitForReport("sync", 10000, &text, mark));
  EXPECT_EQ(prefix + "fn=Describe;VT_BOOL:1,VT_I4:7,VT_R8:2.5,VT_BSTR:abc", text);
  ASSERT_TRUE(Host().WaitForReport("send", 10000, &text, mark));
  EXPECT_EQ(prefix + "fn=SendCPPTask;VT_BSTR:describe,VT_BSTR:json", text);
  PostRecord post;
  ASSERT_TRUE(Host().WaitForPost([](const PostRecord& p) { return p.name == "Post"; }, 10000, &post, mark));
  // The host sees a leading VT_I4:-1 ahead of the script's four arguments to Post.
  EXPECT_EQ("VT_I4:-1,VT_BOOL:1,VT_I4:7,VT_R8:2.5,VT_BSTR:abc", post.args);
  EXPECT_EQ(page.id, post.browserId);
  // Matches on the third text, "VT_BSTR:req", to tell this PostCPPTask apart from any other.
  ASSERT_TRUE(Host().WaitForPost(
      [](const PostRecord& p) { return p.name == "PostCPPTask" && p.texts.size() > 2 && p.texts[2] == "VT_BSTR:req"; },
      10000, &post, mark));
  EXPECT_EQ("VT_I4:2,VT_EMPTY,VT_BSTR:req,VT_BSTR:json", post.args) << "after the two reports' ids";
  ASSERT_TRUE(Host().WaitForReport("callback", 10000, &text, mark)) << "the immediate reply runs the callback";
  EXPECT_EQ("[42,\"extra\",null]", text);

  // 0xFFFFFFFF is passed as an unsigned int but reaches the script as -1, as the expected text
  // below shows.
  std::vector<VARIANT> args = {MakeI4(5), MakeBstr(L"\u4e2d\u6587"), MakeBool(VARIANT_TRUE), MakeUint(0xFFFFFFFFu)};
  JsCallArgs call{L"JsHandleCallback", args.data(), static_cast<int32_t>(args.size())};
  size_t beforeCall = Host().Mark();
  // The call is synchronous, so call and args only need to live until it returns.
  EXPECT_EQ(1, Library().syncOpBrowser(page.web, page.id, eBrowserOp_call_js, reinterpret_cast<LPARAM>(&call)));
  ASSERT_TRUE(Host().WaitForReport("js", 10000, &text, beforeCall));
  EXPECT_EQ("[5,\"\u4e2d\u6587\",true,-1]", text);

  beforeCall = Host().Mark();
  // ClearVariants runs before the report is awaited, so a correct result shows that the
  // asynchronous call no longer depends on args.
  EXPECT_EQ(1, Library().asyncOpBrowser(page.web, page.id, eBrowserOp_call_js, &call, sizeof call));
  ClearVariants(args);
  ASSERT_TRUE(Host().WaitForReport("js", 10000, &text, beforeCall)) << "the posted call owns its copy";
  EXPECT_EQ("[5,\"\u4e2d\u6587\",true,-1]", text);
}

// Start addresses stay UTF-8 between the window classes, the client handler and CEF.
TEST(HostLibrary, NonAsciiAddressesLoadAsGiven) {
  // The file name is given as UTF-8 bytes, and the same URL is then loaded both in a child web
  // window and in a windowless one.
  std::wstring url =
      WritePage("\xE9\xA1\xB5\xE9\x9D\xA2.html", "<body>page<script>report('here', 'yes');</script></body>");
  size_t mark = Host().Mark();
  HostedPage page;
  ASSERT_TRUE(page.Open(url));
  std::string text;
  EXPECT_TRUE(Host().WaitForReport("here", 10000, &text, mark)) << "the child web window's page loaded";

  mark = Host().Mark();
  RecordingSink windowless;
  Library().createOsrWeb(0, 0, 200, 100, url.c_str(), &windowless);
  EXPECT_TRUE(Host().WaitForReport("here", 10000, &text, mark)) << "the windowless window's page loaded";
  SinkEvent created;
  ASSERT_TRUE(windowless.WaitFor("osrcreated", 1, 10000));
  windowless.Find("osrcreated", &created);
  // The windowless window is closed through the hwnd from its "osrcreated" event, and "closed"
  // must follow.
  EXPECT_TRUE(PostMessageW(created.hwnd, WM_CLOSE, 0, 0));
  EXPECT_TRUE(windowless.WaitFor("closed", 1, 10000));
}

TEST(HostLibrary, F5ReloadsAndF12OpensTheDeveloperTools) {
  HostedPage page;
  ASSERT_TRUE(page.Open(WritePage("hostkeys.html", "<body>keys</body>")));
  ASSERT_TRUE(page.WaitForLoads(1));
  // The keys must go to the render widget, not the host, for the library's F5 and F12 handling to
  // see them.
  HWND widget = page.RenderWidget();
  ASSERT_TRUE(widget);
  EXPECT_TRUE(PostMessageW(widget, WM_KEYDOWN, VK_F5, 1));
  // Load counts add up, so 2 means one load more than the first.
  EXPECT_TRUE(page.WaitForLoads(2));
  // Counts the devtools windows already open, so any left by other tests do not matter.
  size_t before = TopWindowsTitled(L"dev_tool").size();
  EXPECT_TRUE(PostMessageW(widget, WM_KEYDOWN, VK_F12, 1));
  EXPECT_TRUE(PumpUntil([&] { return TopWindowsTitled(L"dev_tool").size() == before + 1; }, 10000));
}

TEST(HostLibrary, RendererCrashIsReloaded) {
  HostedPage page;
  ASSERT_TRUE(page.Open(WritePage("hostcrash.html", "<body>crash</body>")));
  ASSERT_TRUE(page.WaitForLoads(1));
  // Kills the renderer processes; a second "loadend" shows that the page was reloaded.
  ASSERT_GE(KillChildProcesses(), 1);
  EXPECT_TRUE(page.WaitForLoads(2));
}

TEST(HostLibrary, CloseAllWithTwoBrowsersSendsOneNotice) {
  HostedPage first;
  HostedPage second;
  ASSERT_TRUE(first.Open(WritePage("hostall1.html", "<body>1</body>")));
  ASSERT_TRUE(second.Open(WritePage("hostall2.html", "<body>2</body>")));
  HWND counter = CreateCloseCounter();
  // closeAll answers false here, with two browsers open.
  EXPECT_FALSE(Library().closeAll(counter));
  EXPECT_TRUE(first.sink.WaitFor("closed", 1, 10000));
  EXPECT_TRUE(second.sink.WaitFor("closed", 1, 10000));
  // Waits 300 ms after both closes, so that a second notice would have time to arrive before the
  // count.
  PumpFor(300);
  EXPECT_EQ(1, CloseNoticesOf(counter));
  DestroyWindow(counter);
}

TEST(HostLibrary, NcnetMarkerSwitchesTheWatchdogOff) {
  std::wstring folder = MakeFolderWithMarker(L".ncnet");
  // Runs in a separate process started from the folder that holds the marker, given the library
  // module, because the watchdog setting lasts for the whole process.
  EXPECT_EQ(0, RunScenarioChild("ncnet", folder, L"", {Library().module}));
}

TEST(HostLibrary, CloseNoticeComesToAHostThatShutsTheLibraryDownAtItsLastClose) {
  EXPECT_EQ(0, RunScenarioChild("shutdown_at_close"));
}
