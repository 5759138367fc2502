// Browser operations through sync_op_browser and async_op_browser, and the caption-rectangle properties.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "BrowserOps.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "VariantText.h"
#include "testing/cef_testing.h"

using namespace QvCefSdk;

namespace {

// Array.prototype.slice turns the arguments object into a true array, so JSON.stringify writes a
// JSON array rather than an object keyed by index. The text is then reported under the name js.
const char kCallablePage[] =
    "<body>callable<script>\n"
    "function JsHandleCallback() { report('js', JSON.stringify(Array.prototype.slice.call(arguments))); }\n"
    "</script></body>";

// A loaded page whose global JsHandleCallback reports its arguments as JSON.
class BrowserOps : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a freshly opened browser whose first load has ended. It keeps that
    // browser's identifier for the browser-id argument of the operations.
    ASSERT_TRUE(browser.Open(WritePage("callable.html", kCallablePage)));
    ASSERT_TRUE(browser.WaitForLoads(1));
    id = browser.browser()->GetIdentifier();
  }
  // Runs operation 7 and answers what the page function reported.
  std::string CallPage(JsCallArgs* call, bool async) {
    // The mark is taken before the call so that only a report made after it counts, not one left
    // behind by an earlier call.
    size_t mark = Host().Mark();
    if (async) {
      // The posted form gets the block together with its size so the library can copy it. The
      // synchronous form hands the pointer straight through as the LPARAM.
      EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_call_js, call, sizeof *call));
    } else {
      EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_call_js, reinterpret_cast<LPARAM>(call)));
    }
    // The preset text is what comes back when the wait sees no report, so a call that did nothing
    // shows up in the comparison.
    std::string text = "(no call)";
    Host().WaitForReport("js", 10000, &text, mark);
    return text;
  }

  TestBrowser browser;
  int id = 0;
};

// A window property is a HANDLE. Reading it as an integer gives the packed bits, or 0 when the
// property is absent.
uint64_t PropertyValue(HWND hwnd, const wchar_t* name) { return reinterpret_cast<uintptr_t>(GetPropW(hwnd, name)); }

}  // namespace

TEST_F(BrowserOps, PageCallCarriesEachValueType) {
  // Seven values go in but the expected JSON holds six. The all-ones unsigned value arrives as -1,
  // and the value made by MakeUi4 is not in the answer.
  std::vector<VARIANT> args = {
      MakeI4(5),   MakeBstr(L"text"), MakeUint(0xFFFFFFFFu), MakeBool(VARIANT_TRUE), MakeR8(2.5),
      MakeInt(-3), MakeUi4(9)};
  JsCallArgs call{L"JsHandleCallback", args.data(), static_cast<int32_t>(args.size())};
  EXPECT_EQ("[5,\"text\",-1,true,2.5,-3]", CallPage(&call, false));
  ClearVariants(args);
}

TEST_F(BrowserOps, PageCallWithoutArgumentsOrFunction) {
  // A null argument array with a count of 3 still calls the function, with no arguments.
  JsCallArgs none{L"JsHandleCallback", nullptr, 3};
  EXPECT_EQ("[]", CallPage(&none, false));
  JsCallArgs noName{nullptr, nullptr, 0};
  // A call block with no function name still answers 1.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_call_js, reinterpret_cast<LPARAM>(&noName)));
  JsCallArgs missing{L"NoSuchFunction", nullptr, 0};
  // Calling a function the page lacks also answers 1. The call that follows checks that the
  // renderer still runs calls afterwards.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_call_js, reinterpret_cast<LPARAM>(&missing)));
  JsCallArgs again{L"JsHandleCallback", nullptr, 0};
  EXPECT_EQ("[]", CallPage(&again, false)) << "the renderer went on after a call of a missing function";
}

// The asynchronous caller may free its call block and arguments as soon as async_op_browser has returned.
TEST_F(BrowserOps, AsynchronousPageCallOwnsACopyOfItsBlock) {
  std::wstring name = L"JsHandleCallback";
  std::vector<VARIANT> args = {MakeBstr(L"copied"), MakeI4(7)};
  auto* call = new JsCallArgs{name.c_str(), args.data(), 2};
  size_t mark = Host().Mark();
  ASSERT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_call_js, call, sizeof *call));
  // Once async_op_browser has returned, the BSTRs are cleared, the name is overwritten and the
  // block is deleted. The report can show the original values only if the library copied them
  // deeply before returning.
  ClearVariants(args);
  args.assign(2, MakeBstr(L"overwritten"));
  name.assign(L"Overwritten!!!!!");
  delete call;
  std::string text;
  ASSERT_TRUE(Host().WaitForReport("js", 10000, &text, mark));
  EXPECT_EQ("[\"copied\",7]", text);
  ClearVariants(args);
}

TEST_F(BrowserOps, NavigationAndHistory) {
  // WaitForLoads counts loads since the browser opened. Load 1 is the first page, 2 the
  // navigation, 3 going back, 4 going forward and 5 the refresh.
  EXPECT_EQ(0, sync_op_browser(browser.window(), id, eBrowserOp_can_go_back, 0));
  std::wstring next = WritePage("next.html", "<body>next</body>");
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_navigate, reinterpret_cast<LPARAM>(next.c_str())));
  ASSERT_TRUE(browser.WaitForLoads(2));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_can_go_back, 0));
  EXPECT_EQ(0, sync_op_browser(browser.window(), id, eBrowserOp_can_go_forward, 0));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_go_back, 0));
  ASSERT_TRUE(browser.WaitForLoads(3));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_can_go_forward, 0));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_go_forward, 0));
  ASSERT_TRUE(browser.WaitForLoads(4));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_refresh, 0));
  EXPECT_TRUE(browser.WaitForLoads(5));
}

TEST_F(BrowserOps, NavigateWithoutUrlDoesNothing) {
  LogTail log(nullptr);
  // A null URL still answers 1, yet it writes no log line naming the operation.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_navigate, 0));
  EXPECT_EQ(0, log.Count("eBrowserOp_navigate"));
}

TEST_F(BrowserOps, AsynchronousNavigationCarriesTheUrlBytes) {
  std::wstring next = WritePage("posted.html", "<body>posted</body>");
  // The byte count includes the terminating null, (size + 1) * sizeof(wchar_t). The same string
  // without the terminator is refused in the short-data test below.
  EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_navigate, next.c_str(),
                                static_cast<int>((next.size() + 1) * sizeof(wchar_t))));
  ASSERT_TRUE(browser.WaitForLoads(2));
  EXPECT_EQ(next, browser.browser()->GetMainFrame()->GetURL().ToWString());
}

TEST_F(BrowserOps, HostWindowHandle) {
  // The answer is the browser's own window handle carried in the LRESULT.
  EXPECT_EQ(reinterpret_cast<LRESULT>(browser.browser()->GetHost()->GetWindowHandle()),
            sync_op_browser(browser.window(), id, eBrowserOp_get_host_hwnd, 0));
}

TEST_F(BrowserOps, DestroyedWindowFallsBackToTheRegistryOnTheCallingThread) {
  // This window is made and destroyed at once, so the handle no longer names a window. The
  // operations still answer 1 and act on the browser found by its id, as the loads that follow
  // show.
  HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  EXPECT_EQ(1, sync_op_browser(gone, id, eBrowserOp_refresh, 0));
  EXPECT_TRUE(browser.WaitForLoads(2));
  EXPECT_EQ(1, async_op_browser(gone, id, eBrowserOp_refresh, nullptr, 0));
  EXPECT_TRUE(browser.WaitForLoads(3));

  // From a worker, while the main thread (which owns the browser's window) handles no message: both operations
  // are done when the calls return, so they ran on the worker itself.
  RECT caption{5, 6, 70, 80};
  RECT padding{1, 2, 3, 4};
  LRESULT syncAnswer = -1;
  int asyncAnswer = -1;
  RECT seenCaption{};
  RECT seenPadding{};
  HWND registered = browser.window();
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The worker runs while the main thread only waits and handles no messages, so an operation sent
  // to the main thread could not finish.
  std::thread worker([&] {
    syncAnswer = sync_op_browser(gone, id, eBrowserOp_set_caption_rect, reinterpret_cast<LPARAM>(&caption));
    asyncAnswer = async_op_browser(gone, id, eBrowserOp_set_caption_rect_padding, &padding, sizeof padding);
    seenCaption = GetCaptionRect(registered);
    seenPadding = GetCaptionRectPadding(registered);
    SetEvent(done);
  });
  bool finished = WaitForSingleObject(done, 5000) == WAIT_OBJECT_0;
  // If the worker is held up by the main thread, pumping lets it end so that join does not hang.
  // The failure is still reported through finished.
  if (!finished) PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, 5000);
  worker.join();
  CloseHandle(done);
  EXPECT_TRUE(finished) << "the operations needed the main thread";
  EXPECT_EQ(1, syncAnswer);
  EXPECT_EQ(1, asyncAnswer);
  // Reading the rectangles back through the registered window shows that both operations took
  // effect there.
  EXPECT_EQ(70, seenCaption.right);
  EXPECT_EQ(80, seenCaption.bottom);
  EXPECT_EQ(3, seenPadding.right);
  EXPECT_EQ(4, seenPadding.bottom);
}

// A posted operation whose data is shorter than what it reads is refused; data of no bytes travels as none.
TEST_F(BrowserOps, PostedDataShorterThanItsOperationIsRefused) {
  std::wstring unterminated = WritePage("unterminated.html", "<body>unterminated</body>");
  RECT rect{7, 7, 7, 7};
  std::vector<VARIANT> args = {MakeBstr(L"first")};
  JsCallArgs call{L"JsHandleCallback", args.data(), 1};
  struct Case {
    int op;
    const void* data;
    int length;
  };
  // The refused cases are: the URL without its terminating null, one byte of URL, a rectangle one
  // byte short, 8 of the padding's 16 bytes, and a call block one byte short.
  const Case refused[] = {
      {eBrowserOp_navigate, unterminated.c_str(), static_cast<int>(unterminated.size() * sizeof(wchar_t))},
      {eBrowserOp_navigate, unterminated.c_str(), 1},
      {eBrowserOp_set_caption_rect, &rect, sizeof rect - 1},
      {eBrowserOp_set_caption_rect_padding, &rect, 8},
      {eBrowserOp_call_js, &call, sizeof call - 1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << ", " << c.length << " bytes");
    LogTail log(nullptr);
    EXPECT_EQ(0, async_op_browser(browser.window(), id, c.op, c.data, c.length));
    // Each refusal writes exactly one log line naming its operation number.
    EXPECT_EQ(1, log.Count("async_op_browser eop[" + std::to_string(c.op) + "] refused"));
  }
  // With zero bytes the call goes ahead with no block at all, so the page function is never given
  // "first".
  EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_call_js, &call, 0)) << "no bytes: no call block";
  std::vector<VARIANT> secondArgs = {MakeBstr(L"second")};
  JsCallArgs second{L"JsHandleCallback", secondArgs.data(), 1};
  // If the zero-byte call had carried its block, a report of ["first"] could arrive in place of
  // this one.
  EXPECT_EQ("[\"second\"]", CallPage(&second, true)) << "the first call ran without its block";
  RECT unchanged = GetCaptionRect(browser.window());
  // The refused rectangle of all 7s was not stored, and no refused navigation produced a second
  // load.
  EXPECT_NE(7, unchanged.right);
  EXPECT_EQ(1, browser.delegate().Count("loadend")) << "no navigation";
  ClearVariants(args);
  ClearVariants(secondArgs);
}

TEST_F(BrowserOps, CaptionRectanglesThroughTheWindow) {
  RECT caption{1, 2, 300, 40};
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_caption_rect, reinterpret_cast<LPARAM>(&caption)));
  // The right side of -1 is stored in 16 bits and reads back as 65535.
  RECT padding{4, 0, -1, 3};
  EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_set_caption_rect_padding, &padding, sizeof padding));
  // The padding is posted, so messages are pumped before the properties are read.
  PumpFor(100);
  RECT got = GetCaptionRect(browser.window());
  EXPECT_EQ(1, got.left);
  EXPECT_EQ(2, got.top);
  EXPECT_EQ(300, got.right);
  EXPECT_EQ(40, got.bottom);
  got = GetCaptionRectPadding(browser.window());
  EXPECT_EQ(4, got.left);
  EXPECT_EQ(65535, got.right);
  EXPECT_EQ(3, got.bottom);
  // A null rectangle pointer still answers 1.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_caption_rect, 0));
}

TEST_F(BrowserOps, ZoomPercentBecomesALevel) {
  // The expected levels fit level = log(percent / 100) / log(1.2). So 100 gives 0, 120 gives 1, 50
  // gives about -3.8018 and 144 gives 2. A percentage of 0 makes no call, so four levels are
  // expected.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_zoom, 100));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_zoom, 120));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_zoom, 50));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_set_zoom, 0));
  // The posted form carries the percentage in the data pointer itself, with a length of zero.
  // CopyAsyncOpData is shown below passing 144 through unchanged.
  EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_set_zoom, reinterpret_cast<const void*>(144), 0));
  std::vector<double> levels;
  PumpUntil(
      [&] {
        levels = cef_testing::GetZoomLevelCalls(browser.browser());
        return levels.size() >= 4;
      },
      5000);
  // The extra pumping gives a stray fifth call time to show up before the count is checked.
  PumpFor(200);
  levels = cef_testing::GetZoomLevelCalls(browser.browser());
  ASSERT_EQ(4u, levels.size()) << "a percentage of 0 or less changes nothing";
  EXPECT_DOUBLE_EQ(0.0, levels[0]);
  EXPECT_NEAR(1.0, levels[1], 1e-9);
  EXPECT_NEAR(-3.8017840169, levels[2], 1e-6);
  EXPECT_NEAR(2.0, levels[3], 1e-9) << "the posted operation gets its percentage";
}

TEST_F(BrowserOps, DeveloperToolsOpenOnce) {
  LogTail log(nullptr);
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, eBrowserOp_open_devtool, 0));
  EXPECT_EQ(1, async_op_browser(browser.window(), id, eBrowserOp_open_devtool, nullptr, 0));
  // Both requests reach ShowDevTool, yet the loop below must find only one tools window for this
  // browser.
  PumpUntil([&] { return log.Count(":ShowDevTool] call ShowDevTool") == 2; }, 10000);
  int mine = 0;
  for (const cef_testing::DevToolsWindowInfo& tools : cef_testing::GetDevToolsWindows()) {
    // Tools windows that belong to other browsers, such as those of earlier tests, are skipped.
    if (tools.browser_id != id) continue;
    ++mine;
    EXPECT_EQ("dev_tool", tools.title.ToString());
  }
  EXPECT_EQ(1, mine);
  EXPECT_EQ(2, log.Count("pch.cpp:", ":handele_op_message] handele_op_message eBrowserOp_open_devtool ShowDevTool"));
}

TEST(GlobalOps, CookieFlushNeedsNoBrowser) {
  int before = cef_testing::GetCookieFlushCount();
  // Flushing cookies needs neither a window nor a valid id. The calls with 0 and with -5 each make
  // one flush.
  EXPECT_EQ(1, sync_op_browser(nullptr, 0, eBrowserOp_flush_cookies, 0));
  EXPECT_EQ(1, async_op_browser(nullptr, -5, eBrowserOp_flush_cookies, nullptr, 0));
  PumpUntil([&] { return cef_testing::GetCookieFlushCount() == before + 2; }, 5000);
  EXPECT_EQ(before + 2, cef_testing::GetCookieFlushCount());
}

TEST_F(BrowserOps, UnknownOperationAnswersOne) {
  // Operation numbers with no meaning, positive or negative, still answer 1.
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, 42, 0));
  EXPECT_EQ(1, sync_op_browser(browser.window(), id, -1, 0));
}

TEST(CaptionRect, PacksFourSixteenBitSides) {
  HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  // The sides pack as four 16-bit fields with left highest. So 0, 0, 0xFFFF for -1 and 0x0012 for
  // 18 give 0x00000000FFFF0012, and -1 reads back as 65535.
  EXPECT_NE(0, set_caption_rect(wnd, 0, 0, -1, 18));
  EXPECT_EQ(0x00000000FFFF0012ull, PropertyValue(wnd, L"Caption_Rect"));
  RECT rect = GetCaptionRect(wnd);
  EXPECT_EQ(0, rect.left);
  EXPECT_EQ(0, rect.top);
  EXPECT_EQ(65535, rect.right);
  EXPECT_EQ(18, rect.bottom);
  // Each side keeps only its low 16 bits, so 0x12345 becomes 0x2345 and -2 becomes 0xFFFE. With 7
  // and 8 this gives 0x2345FFFE00070008.
  EXPECT_NE(0, set_caption_rect_padding(wnd, 0x12345, -2, 7, 8));
  EXPECT_EQ(0x2345FFFE00070008ull, PropertyValue(wnd, L"Caption_Rect_Padding"));
  DestroyWindow(wnd);
}

TEST(CaptionRect, NoWindowNoProperty) {
  HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  DestroyWindow(wnd);
  // Setting a rectangle on a destroyed window or a null window answers 0.
  EXPECT_EQ(0, set_caption_rect(wnd, 1, 2, 3, 4));
  EXPECT_EQ(0, set_caption_rect_padding(nullptr, 1, 2, 3, 4));
  RECT rect = GetCaptionRect(wnd);
  // OR-ing the four sides gives 0 only when each side is 0. A destroyed window and a window never
  // given the property both read back as an empty rectangle.
  EXPECT_EQ(0, rect.left | rect.top | rect.right | rect.bottom);
  HWND bare = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(bare);
  rect = GetCaptionRectPadding(bare);
  EXPECT_EQ(0, rect.left | rect.top | rect.right | rect.bottom);
  DestroyWindow(bare);
}

TEST(AsyncOpData, CopiesAreTheReceiversToFree) {
  std::vector<VARIANT> args = {MakeBstr(L"deep"), MakeI4(3)};
  JsCallArgs call{L"Fn", args.data(), 2};
  // The copy is separate from the caller's block, so the caller's BSTRs can be cleared before the
  // copy is freed with FreeAsyncOpData for the same operation.
  LPARAM copy = CopyAsyncOpData(eBrowserOp_call_js, &call, sizeof call);
  ASSERT_NE(0, copy);
  ClearVariants(args);
  FreeAsyncOpData(eBrowserOp_call_js, copy);
  // For zoom the pointer value itself is the data and comes back unchanged. For operations that
  // carry bytes, a null source or a zero length gives 0.
  EXPECT_EQ(144, CopyAsyncOpData(eBrowserOp_set_zoom, reinterpret_cast<const void*>(144), 0));
  EXPECT_EQ(0, CopyAsyncOpData(eBrowserOp_navigate, nullptr, 10));
  EXPECT_EQ(0, CopyAsyncOpData(eBrowserOp_set_caption_rect, &call, 0));
  RECT rect{1, 2, 3, 4};
  LPARAM bytes = CopyAsyncOpData(eBrowserOp_set_caption_rect, &rect, sizeof rect);
  ASSERT_NE(0, bytes);
  // The rectangle comes back at a new address holding the same sides, and the receiver is the one
  // that frees it.
  EXPECT_NE(reinterpret_cast<LPARAM>(&rect), bytes);
  EXPECT_EQ(3, reinterpret_cast<RECT*>(bytes)->right);
  FreeAsyncOpData(eBrowserOp_set_caption_rect, bytes);
}
