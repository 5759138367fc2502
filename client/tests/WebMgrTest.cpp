// The browser table over the real QvCefSdk.dll (bound, not started): its browser operations reach recorder
// windows that stand where the library's browser windows stand.
#include "WebMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <psapi.h>

#include "BoundedWorker.h"
#include "PageCallRecorder.h"
#include "TesselJSEventLogic.h"
#include "QvCefSdkBinding.h"
#include "TestFiles.h"
#include "VariantText.h"

namespace {

class WebMgrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LoadQvCefSdk(nullptr, nullptr, true, true), 1); }
  void TearDown() override {
    for (int id : {1, 2, 3, 7, 8}) table.RemoveBrowser(id);
  }
  CWebMgr& table = CWebMgr::Instance();
};

std::vector<VARIANT> Bstrs(std::initializer_list<const wchar_t*> texts) {
  std::vector<VARIANT> values;
  for (const wchar_t* text : texts) values.push_back(MakeBstr(text));
  return values;
}

TEST_F(WebMgrTest, TopWindowIsTheFirstAncestorThatIsNoChild) {
  PageCallRecorder top;
  PageCallRecorder middle(top.hwnd());
  PageCallRecorder inner(middle.hwnd());
  table.AddBrowser(1, inner.hwnd());
  table.AddBrowser(2, top.hwnd());
  EXPECT_EQ(table.GetTopWnd(1), top.hwnd()) << "a child web window yields its main window";
  EXPECT_EQ(table.GetTopWnd(2), top.hwnd()) << "a windowless host window is its own top-level window";
  EXPECT_EQ(table.GetTopWnd(3), nullptr);
  EXPECT_TRUE(table.HasBrowser(1));
  EXPECT_FALSE(table.HasBrowser(3));
}

TEST_F(WebMgrTest, RegisteringAnIdAgainKeepsTheSecondPair) {
  PageCallRecorder first;
  PageCallRecorder second;
  table.AddBrowser(7, first.hwnd());
  table.AddBrowser(7, second.hwnd());
  EXPECT_EQ(table.GetTopWnd(7), second.hwnd());
  std::vector<VARIANT> args = Bstrs({L"x"});
  table.SendJsCommand2(7, "JsHandleCallback", args);
  ClearVariants(args);
  EXPECT_TRUE(first.Calls().empty());
  ASSERT_EQ(second.Calls().size(), 1u);
  EXPECT_EQ(second.Calls()[0].browserId, 7);
  EXPECT_EQ(second.Calls()[0].function, "JsHandleCallback");
  EXPECT_EQ(second.Calls()[0].args, std::vector<std::string>{"VT_BSTR:x"});
}

TEST_F(WebMgrTest, CallForAnIdThatWasRemovedLogsOneLineAndCallsNothing) {
  PageCallRecorder page;
  table.AddBrowser(8, page.hwnd());
  table.RemoveBrowser(8);
  table.RemoveBrowser(8);  // absent: nothing
  LogTail log(nullptr);
  std::vector<VARIANT> args = Bstrs({L"x"});
  table.SendJsCommand2(8, "JsHandleCallback", args);
  ClearVariants(args);
  EXPECT_TRUE(page.Calls().empty());
  EXPECT_EQ(log.Count("[WebMgr.cpp:"), 1);
  EXPECT_EQ(log.Count("CWebMgr::SendJsCommand2] SendJsCommand2 failed,browserid:8 not find"), 1);
}

TEST_F(WebMgrTest, EmptyArrayReachesTheLibraryAsNullWithCountZero) {
  PageCallRecorder page;
  table.AddBrowser(1, page.hwnd());
  std::vector<VARIANT> none;
  table.SendJsCommand2(1, "Ping", none);
  std::vector<VARIANT> two = Bstrs({L"a", L"b"});
  table.SendJsCommandToWnd(page.hwnd(), 1, "Pong", two);
  ClearVariants(two);
  ASSERT_EQ(page.Calls().size(), 2u);
  EXPECT_TRUE(page.Calls()[0].nullArgs);
  EXPECT_TRUE(page.Calls()[0].args.empty());
  EXPECT_FALSE(page.Calls()[1].nullArgs);
  EXPECT_EQ(page.Calls()[1].args, (std::vector<std::string>{"VT_BSTR:a", "VT_BSTR:b"}));
}

TEST_F(WebMgrTest, SendJsCommandNeedsNoEntryAndCarriesOneTextOfTheThreadCodePage) {
  ASSERT_EQ(GetACP(), 936u) << "the test prefix runs in the Chinese code page";
  // The calling thread reads Cyrillic: in the process's code page the same bytes would be Chinese.
  const LCID own = GetThreadLocale();
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT)));
  PageCallRecorder page;
  table.SendJsCommand(page.hwnd(), 3, "JsHandleCallback", "{\"a\":\"\xEF\xF0\xE8\xE2\xE5\xF2\"}");
  SetThreadLocale(own);
  ASSERT_EQ(page.Calls().size(), 1u);
  EXPECT_EQ(page.Calls()[0].browserId, 3);
  EXPECT_EQ(page.Calls()[0].args,
            std::vector<std::string>{"VT_BSTR:{\"a\":\"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"}"});
}

TEST_F(WebMgrTest, WindowThatIsGoneIsSkippedSilently) {
  // Given a window that is gone the library would look the browser up by its id; its day file tells whether
  // it was asked at all.
  LogTail library(GetModuleHandleW(L"QvCefSdk.dll"));
  HWND gone = nullptr;
  {
    PageCallRecorder page;
    table.AddBrowser(2, page.hwnd());
    gone = page.hwnd();
    table.SendJsCommand(gone, 2, "f", "x");
  }
  ASSERT_EQ(library.Count("call sync_op_browser"), 1) << "the call to the live window";
  LogTail log(nullptr);
  std::vector<VARIANT> args = Bstrs({L"x"});
  table.SendJsCommand2(2, "f", args);
  table.SendJsCommandToWnd(gone, 2, "f", args);
  table.SendJsCommand(gone, 2, "f", "x");
  ClearVariants(args);
  EXPECT_EQ(table.GetTopWnd(2), gone) << "the table does not watch the windows";
  EXPECT_EQ(log.Count("[WebMgr.cpp:"), 0);
  EXPECT_EQ(library.Count("call sync_op_browser"), 1) << "no call for the window that is gone";
}

TEST_F(WebMgrTest, TableIsFreeWhileThePageCallRuns) {
  PageCallRecorder page;
  table.AddBrowser(1, page.hwnd());
  // Shared with the other thread, which a held lock would keep from ever ending.
  struct LookUp {
    HWND expected;
    std::atomic<bool> matched{false};
  };
  auto lookUp = std::make_shared<LookUp>();
  lookUp->expected = page.hwnd();
  testing::AssertionResult ended = testing::AssertionFailure() << "no page call";
  page.duringCall = [&] {
    // Another thread takes the table while the caller waits for the operation, its messages held.
    BoundedWorker other([lookUp] { lookUp->matched = CWebMgr::Instance().GetTopWnd(1) == lookUp->expected; });
    ended = other.Await("the other thread's look-up", 5000, BoundedWorker::Waiting::Sleeping);
  };
  std::vector<VARIANT> args = Bstrs({L"x"});
  table.SendJsCommand2(1, "f", args);
  ClearVariants(args);
  ASSERT_EQ(page.Calls().size(), 1u) << "the page call";
  ASSERT_TRUE(ended) << "the table stayed locked";
  EXPECT_TRUE(lookUp->matched);
}

size_t CommittedBytes() {
  PROCESS_MEMORY_COUNTERS counters = {sizeof(counters)};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  // Under Wine only the committed bytes are counted.
  return counters.PagefileUsage;
}

TEST_F(WebMgrTest, RepeatedCallsFreeTheirTextsAlsoThroughThePageBridge) {
  PageCallRecorder page;
  page.recordArgs = false;
  table.AddBrowser(1, page.hwnd());
  const std::string argument(4096, 'x');
  auto callMany = [&] {
    for (int i = 0; i < 1000; ++i) {
      table.SendJsCommand(page.hwnd(), 1, "f", argument);
      CTesselJSEventLogic::CallJs("f", argument, 1);
    }
  };
  callMany();  // the first round warms the system's text cache
  const size_t before = CommittedBytes();
  callMany();
  callMany();
  // 4000 kept texts of 8 KiB would be 32 MiB.
  EXPECT_LT(CommittedBytes(), before + 4 * 1024 * 1024);
  EXPECT_EQ(page.Calls().size(), 6000u);
}

TEST_F(WebMgrTest, MainBrowserMarkFollowsItsEntry) {
  PageCallRecorder page;
  EXPECT_FALSE(table.IsMainBrowser(1));
  table.AddBrowser(1, page.hwnd());
  table.AddBrowser(2, page.hwnd());
  table.SetMainBrowser(1);
  EXPECT_TRUE(table.IsMainBrowser(1));
  EXPECT_FALSE(table.IsMainBrowser(2));
  table.RemoveBrowser(1);
  EXPECT_FALSE(table.IsMainBrowser(1));
  table.AddBrowser(1, page.hwnd());
  EXPECT_FALSE(table.IsMainBrowser(1)) << "a new browser under the old id is not marked";
}

// Threads released together each take the table first and record a browser in it. In a process of its own,
// where nothing has made the table yet: every thread must see the one table, holding every entry.
// A thread that was not released in time says so on the error output, which the test shows when it fails.
int FirstUseFromManyThreads() {
  constexpr int kThreads = 8;
  const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!go) {
    fprintf(stderr, "the start event was not made\n");
    return kThreads + 1;
  }
  CWebMgr* seen[kThreads] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&seen, go, i] {
      if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) {
        fprintf(stderr, "thread %d: the start event was not set within 10 s\n", i);
        return;
      }
      seen[i] = &CWebMgr::Instance();
      seen[i]->AddBrowser(100 + i, nullptr);
    });
  }
  SetEvent(go);
  for (auto& thread : threads) thread.join();
  CloseHandle(go);
  int wrong = 0;
  for (int i = 0; i < kThreads; ++i) wrong += !seen[i] || seen[i] != seen[0] || !seen[0]->HasBrowser(100 + i);
  return wrong;
}

// Not in the fixture, which makes the table before the test runs.
TEST(WebMgrFirstUseTest, OneInstancePerProcessEvenWhenThreadsAskFirstTogether) {
  EXPECT_EXIT(exit(FirstUseFromManyThreads()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
