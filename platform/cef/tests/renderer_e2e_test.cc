// The script engine in a real renderer process: the test program is the browser process and, started again by
// the stand-in with --type=renderer, the renderer that runs ProbeApp's pages.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "support/probe_app.h"
#include "support/probe_client.h"
#include "support/http_server.h"
#include "support/probe_runtime.h"

namespace cefimpl {
namespace testing {
namespace {

// A handle of the named thread, to wait on.
HANDLE ThreadOf(CefThreadId id) {
  // The event is manual-reset and starts unsignalled; the posted task sets it once the handle is
  // in place.
  struct Ask {
    HANDLE thread = nullptr;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  };
  auto* ask = new Ask;
  if (!CefPostTask(id, base::BindOnce(
                           [](Ask* a) {
                             // The duplicate has SYNCHRONIZE access only, enough to wait on the
                             // thread's end. The pseudo-handle from GetCurrentThread could not be
                             // used from another thread.
                             DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &a->thread,
                                             SYNCHRONIZE, FALSE, 0);
                             SetEvent(a->done);
                           },
                           ask))) {
    ADD_FAILURE() << "no task could be posted to CEF thread " << id;
    CloseHandle(ask->done);
    delete ask;
    return nullptr;
  }
  // Waits up to 10 s for the task to run on the named thread.
  if (WaitForSingleObject(ask->done, 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "CEF thread " << id << " did not run a task within 10 s";
    return nullptr;  // the ask stays for the task, should it still run
  }
  CloseHandle(ask->done);
  HANDLE thread = ask->thread;
  delete ask;
  return thread;
}

class CefEnvironment : public ::testing::Environment {
 public:
  explicit CefEnvironment(CefRefPtr<CefApp> app) : app_(app) {}
  // Starts the browser process once for every test in the program.
  void SetUp() override { ASSERT_TRUE(StartProbeBrowserProcess(app_)); }
  // CEF's threads have ended when CefShutdown returns: none of them still runs while the process exits.
  void TearDown() override {
    // Both handles are taken before CefShutdown, while the UI and IO threads can still run tasks.
    const HANDLE threads[] = {ThreadOf(TID_UI), ThreadOf(TID_IO)};
    CefShutdown();
    for (HANDLE thread : threads) {
      ASSERT_TRUE(thread);
      // A zero timeout checks that each thread has already ended, without waiting for it.
      EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
      CloseHandle(thread);
    }
  }

 private:
  CefRefPtr<CefApp> app_;
};

// Builds a string list for a process message; each text is appended at the current size, so it
// goes to the end.
CefRefPtr<CefListValue> List(std::initializer_list<const char*> texts) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (const char* text : texts) list->SetString(list->GetSize(), text);
  return list;
}

class RendererEndToEndTest : public ::testing::Test {
 protected:
  // Each Open makes a fresh client, so reports from an earlier browser in the same test are not
  // seen.
  void Open(const std::wstring& url) {
    client_ = new ProbeClient();
    browser_ = OpenProbeBrowser(client_, url);
    ASSERT_TRUE(browser_);
  }
  void Close() {
    if (!browser_) return;
    // Forces the close and waits for the client's close notice, so the next Open starts with no
    // browser left.
    browser_->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(client_->WaitForClose());
    browser_ = nullptr;
  }
  void TearDown() override { Close(); }
  ProbeClient::Report Take(const std::string& key) {
    std::optional<ProbeClient::Report> report = client_->TakeReport(key);
    EXPECT_TRUE(report) << "no report " << key;
    // On a missing report the test goes on with an empty list, so the checks that follow fail
    // instead of dereferencing nothing.
    return report ? *report : ProbeClient::Report{key, CefListValue::Create()};
  }

  CefRefPtr<ProbeClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

TEST_F(RendererEndToEndTest, PageScriptCallsANativeSynchronouslyAndAsynchronously) {
  Open(
      WriteProbePage(L"calls.html",
                     "<html><head><title>Calls</title></head><body>calls<script>\n"
                     "probeReport('sync', Probe.sync('a', 2));\n"
                     "Probe.post(function (text, n) { probeReport('async', text, n, this === window); }, 'hello', 7);\n"
                     "</script></body></html>"));
  // Probe.sync returns at once, and its result "a:2" is built from both arguments.
  ProbeClient::Report sync = Take("sync");
  EXPECT_EQ(sync.values->GetString(0).ToString(), "a:2");
  EXPECT_TRUE(sync.main_frame);
  std::optional<ProbeClient::Report> post = client_->TakePost();
  ASSERT_TRUE(post);
  // The page's first post carries the key "0".
  EXPECT_EQ(post->key, "0");
  EXPECT_EQ(post->values->GetString(0).ToString(), "hello");
  EXPECT_EQ(post->values->GetInt(1), 7);
  ProbeClient::Report async = Take("async");
  ASSERT_EQ(async.values->GetSize(), 3u);
  EXPECT_EQ(async.values->GetString(0).ToString(), "hello");
  EXPECT_EQ(async.values->GetInt(1), 7);
  // The third value checks that the callback ran with window as this.
  EXPECT_TRUE(async.values->GetBool(2));
}

TEST_F(RendererEndToEndTest, TheBrowserCallsAPageFunctionByProcessMessage) {
  Open(WriteProbePage(
      L"callee.html",
      "<html><head><title>Callee</title></head><body><script>\n"
      "function JsHandleCallback(json, n) { probeReport('called', JSON.parse(json).fn, n, document.title); }\n"
      "probeReport('ready');\n"
      "</script></body></html>"));
  Take("ready");
  // The first entry names the frame, and empty picks the main frame. A function the page lacks
  // must be ignored, and the next call must still work.
  CefRefPtr<CefListValue> missing = List({"", "NoSuchFunction"});
  client_->SendToRenderer("callPage", missing);
  CefRefPtr<CefListValue> call = List({"", "JsHandleCallback", "{\"fn\":\"clientMsg_handle\"}"});
  call->SetInt(3, 5);
  client_->SendToRenderer("callPage", call);
  ProbeClient::Report called = Take("called");
  EXPECT_EQ(called.values->GetString(0).ToString(), "clientMsg_handle");
  EXPECT_EQ(called.values->GetInt(1), 5);
  EXPECT_EQ(called.values->GetString(2).ToString(), "Callee");
  // Exactly one "called" report arrived: the call to the missing function produced none.
  EXPECT_FALSE(client_->HasReport("called"));
}

TEST_F(RendererEndToEndTest, NumbersAreClassifiedByTheInt32ThenUint32Rule) {
  Open(WriteProbePage(
      L"numbers.html",
      "<html><body><script>\n"
      "probeReport('numbers', [7, -1, 3000000000, 4294967295, 4294967296, 2.5, -0].map(probeClassify));\n"
      "</script></body></html>"));
  // Each entry holds five fields. The last two read the number as a signed and as an unsigned
  // 32-bit integer: 3000000000 reads as 3000000000 - 4294967296 = -1294967296 signed, and -1 reads
  // as 4294967295 unsigned.
  CefRefPtr<CefListValue> numbers = Take("numbers").values->GetList(0);
  ASSERT_TRUE(numbers);
  const char* expected[] = {"1 1 1 7 7",
                            "1 1 1 -1 4294967295",
                            "1 1 1 -1294967296 3000000000",
                            "1 1 1 -1 4294967295",
                            "0 0 1 0 0",
                            "0 0 1 0 0",
                            "0 0 1 0 0"};
  ASSERT_EQ(numbers->GetSize(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(numbers->GetString(i).ToString(), expected[i]) << i;
}

TEST_F(RendererEndToEndTest, NestedArraysCrossBothWays) {
  Open(WriteProbePage(L"nested.html",
                      "<html><body><script>\n"
                      "Probe.post(function (a, empty) {\n"
                      "  probeReport('nested', JSON.stringify(a), Array.isArray(a[1][1]), JSON.stringify(empty));\n"
                      "}, [1, [2, [3, 'x']]], []);\n"
                      "</script></body></html>"));
  std::optional<ProbeClient::Report> post = client_->TakePost();
  ASSERT_TRUE(post);
  CefRefPtr<CefListValue> outer = post->values->GetList(0);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->GetInt(0), 1);
  CefRefPtr<CefListValue> inner = outer->GetList(1)->GetList(1);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->GetString(1).ToString(), "x");
  // The empty array still comes through as a list, of size 0.
  EXPECT_EQ(post->values->GetList(1)->GetSize(), 0u);
  ProbeClient::Report nested = Take("nested");
  EXPECT_EQ(nested.values->GetString(0).ToString(), "[1,[2,[3,\"x\"]]]");
  EXPECT_TRUE(nested.values->GetBool(1));
  EXPECT_EQ(nested.values->GetString(2).ToString(), "[]");
}

TEST_F(RendererEndToEndTest, NavigationInvalidatesTheOldContextAndItsCallbacks) {
  // Written first, so the first page's navigation can find it.
  WriteProbePage(L"second.html",
                 "<html><body><script>\n"
                 "function ping() { probeReport('pong'); }\n"
                 "probeReport('second', probeContexts());\n"
                 "</script></body></html>");
  Open(WriteProbePage(L"first.html",
                      "<html><body><script>\n"
                      "Probe.post(function () { probeReport('stale callback ran'); }, 'hold');\n"
                      "probeReport('first', probeContexts());\n"
                      "location.href = 'second.html';\n"
                      "</script></body></html>"));
  EXPECT_EQ(Take("first").values->GetString(0).ToString(), "1/1");
  // After the navigation the renderer reports two entries, and the first page's entry now reads
  // 0/0.
  EXPECT_EQ(Take("second").values->GetString(0).ToString(), "0/0,1/1");
  // The reply to the first page's post comes after it has gone: its callback must not run.
  ASSERT_TRUE(client_->ReleaseHeldPost());
  // The ping is sent after the held reply is released, so once pong arrives the renderer has
  // handled that reply too.
  client_->SendToRenderer("callPage", List({"", "ping"}));
  Take("pong");
  EXPECT_FALSE(client_->HasReport("stale callback ran"));
}

TEST_F(RendererEndToEndTest, EverySubFrameHasItsOwnContextWithTheExtensions) {
  WriteProbePage(L"child.html",
                 "<html><body>child<script>\n"
                 "var mine = 'child';\n"
                 "function whoAmI() { probeReport('who', mine); }\n"
                 "probeReport('child', typeof Probe.sync, typeof parentOnly, location.href.split('/').pop());\n"
                 "</script></body></html>");
  Open(WriteProbePage(L"parent.html",
                      "<html><body>parent<iframe src=\"child.html\" name=\"kid\"></iframe><script>\n"
                      "var parentOnly = 1; var mine = 'parent';\n"
                      "probeReport('parent', typeof Probe.sync);\n"
                      "</script></body></html>"));
  ProbeClient::Report parent = Take("parent");
  EXPECT_TRUE(parent.main_frame);
  EXPECT_EQ(parent.values->GetString(0).ToString(), "function");
  ProbeClient::Report child = Take("child");
  EXPECT_FALSE(child.main_frame);
  EXPECT_EQ(child.frame_name, L"kid");
  EXPECT_EQ(child.values->GetString(0).ToString(), "function");
  // parentOnly is undefined in the child, which shows the frame's context is separate from its
  // parent's even though both have Probe.
  EXPECT_EQ(child.values->GetString(1).ToString(), "undefined");
  EXPECT_EQ(child.values->GetString(2).ToString(), "child.html");
  // Targets the frame by its name "kid". The answer "child" shows the call ran in the child's
  // context, not the parent's, which also defines mine.
  client_->SendToRenderer("callPage", List({"kid", "whoAmI"}));
  EXPECT_EQ(Take("who").values->GetString(0).ToString(), "child");
}

// A browser's first page holds a frame from another host whose script calls at once, while the page's own script
// is still on its way: the renderer has the browser's main frame from the start, so the calls go through it in
// every run.
TEST_F(RendererEndToEndTest, AFrameThatCallsAtOnceReachesTheBrowserThroughTheMainFrame) {
  constexpr int kRuns = 10;
  constexpr int kCalls = 5;
  cef_test::PageWithForeignFrame page("for (var i = 0; i < " + std::to_string(kCalls) +
                                          "; i++) probeReportByBrowser('early', i);\n"
                                          "probeReport('frame');",
                                      "probeReport('page');", 300);
  int runs_with_losses = 0;
  // Losses are counted rather than failing at once, so every run executes and the total is
  // reported.
  for (int run = 0; run < kRuns; ++run) {
    Open(CefString(page.Url()).ToWString());
    ProbeClient::Report ran = Take("frame");
    EXPECT_FALSE(ran.main_frame);
    // One pipe carries the frame's messages in order: its calls, if sent, are in before its report.
    int arrived = 0;
    // Drains the "early" reports already in. Each must have come through the main frame and in the
    // order 0, 1, 2 and so on.
    while (std::optional<ProbeClient::Report> call = client_->TakeReport("early", 0)) {
      EXPECT_TRUE(call->main_frame);
      EXPECT_EQ(call->values->GetInt(0), arrived) << "run " << run;
      ++arrived;
    }
    if (arrived != kCalls) ++runs_with_losses;
    Take("page");
    Close();
  }
  EXPECT_EQ(runs_with_losses, 0) << "runs out of " << kRuns << " in which calls were lost";
}

TEST_F(RendererEndToEndTest, AScriptErrorIsReportedAndTheRendererGoesOn) {
  Open(WriteProbePage(L"error.html",
                      "<html><body><script>\n"
                      "var before = 1;\n"
                      "notDefined();\n"
                      "</script><script>\n"
                      "probeReport('after', before);\n"
                      "</script></body></html>"));
  // The second script block still runs after the first throws, and it sees the global set before
  // the error.
  EXPECT_EQ(Take("after").values->GetInt(0), 1);
  bool reported = false;
  for (const ProbeClient::Console& entry : client_->ConsoleMessages()) {
    if (entry.level == LOGSEVERITY_ERROR && entry.message.find(L"Uncaught ReferenceError") == 0) {
      reported = true;
      EXPECT_EQ(entry.line, 3);
    }
  }
  EXPECT_TRUE(reported);
}

TEST_F(RendererEndToEndTest, ARendererThatDiesIsReportedAndAReloadStartsANewOne) {
  Open(WriteProbePage(L"crash.html",
                      "<html><body><script>\n"
                      "function crash() { probeCrash(); }\n"
                      "probeReport('loaded', probeContexts());\n"
                      "</script></body></html>"));
  EXPECT_EQ(Take("loaded").values->GetString(0).ToString(), "1/1");
  client_->SendToRenderer("callPage", List({"", "crash"}));
  // Waits for the browser to be told that the renderer ended before reloading.
  ASSERT_TRUE(client_->WaitForTermination());
  browser_->Reload();
  // A fresh renderer: the page runs again, in the first context that process has made.
  EXPECT_EQ(Take("loaded").values->GetString(0).ToString(), "1/1");
}

// Takes its time over the first of the page's posts, and asks for the browser's close while at it: the close is
// posted to the UI thread, behind what waits there by then. Counts the posts handled after that request. Handlers
// run on CEF's UI thread; owned by references (CEF's and the test's).
class SlowFirstPostClient : public ProbeClient {
 public:
  // Runs on CEF's UI thread. posts_ is touched only there, so it needs no lock.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName() == "post" && ++posts_ == 1) {
      // While the sleep lasts, the page's further posts queue up behind this handler.
      Sleep(1000);  // the page goes on sending meanwhile
      EXPECT_TRUE(CefPostTask(
          TID_UI, base::BindOnce([](CefRefPtr<CefBrowser> b) { b->GetHost()->CloseBrowser(true); }, browser)));
    }
    return ProbeClient::OnProcessMessageReceived(browser, frame, source_process, message);
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    // The first post is the one during which the close was asked, so it is not counted. The atomic
    // field stays -1 if OnBeforeClose never ran.
    posts_after_close_asked = posts_ - 1;
    ProbeClient::OnBeforeClose(browser);
  }

  std::atomic<int> posts_after_close_asked{-1};

 private:
  int posts_ = 0;  // UI thread
};

TEST_F(RendererEndToEndTest, APageThatFloodsTheBrowserWithPostsCannotHoldItsCloseOff) {
  CefRefPtr<SlowFirstPostClient> client = new SlowFirstPostClient();
  client_ = client;
  browser_ = OpenProbeBrowser(client_, WriteProbePage(L"flood.html",
                                                      "<html><body><script>\n"
                                                      "for (var i = 0; i < 2000; ++i) Probe.post('flood', i);\n"
                                                      "</script></body></html>"));
  ASSERT_TRUE(browser_);
  // The close must complete even though the page has queued about 2000 posts.
  ASSERT_TRUE(client_->WaitForClose());
  // Only the few posts already waiting on the UI thread come before the close, not the page's whole backlog.
  EXPECT_GE(client->posts_after_close_asked, 0);
  EXPECT_LT(client->posts_after_close_asked, 32);
}

}  // namespace
}  // namespace testing
}  // namespace cefimpl

int main(int argc, char** argv) {
  CefRefPtr<cefimpl::testing::ProbeApp> app = new cefimpl::testing::ProbeApp();
  // In a sub-process started with --type, CEF runs that process and returns its exit code. Only
  // the browser process gets -1 and goes on to the tests.
  const int exit_code = CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), app, nullptr);
  if (exit_code >= 0) return exit_code;
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new cefimpl::testing::CefEnvironment(app));
  return RUN_ALL_TESTS();
}
