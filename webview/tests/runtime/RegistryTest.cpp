// The registry of live browsers: close_all, screen-change notices, lookups and the reload of every browser.
#include <gtest/gtest.h>

#include "LibMessages.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "browser_mgr.h"

using namespace QvCefSdk;

namespace {

// Counts the screen-change notices that reach a window, keeping its procedure otherwise; at its end the window has
// its own procedure back, since the window outlives the counter.
struct NoticeCounter {
  // Finds its counter through the window property; without it the message goes to DefWindowProcW,
  // since the previous procedure is only known through the counter.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<NoticeCounter*>(GetPropW(hwnd, L"test_counter"));
    if (self && message == g_msgScreenInfoChanged) ++self->count;
    return CallWindowProcW(self ? self->previous : DefWindowProcW, hwnd, message, wParam, lParam);
  }
  void Attach(HWND hwnd) {
    // The property is set before the procedure is swapped, so the first message Proc sees already
    // finds the counter.
    window = hwnd;
    SetPropW(hwnd, L"test_counter", this);
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
  ~NoticeCounter() {
    // Counters are declared after the browsers, so they are destroyed first, while the windows
    // normally still exist; a destroyed window is left alone.
    if (!IsWindow(window)) return;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(window, L"test_counter");
  }
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  int count = 0;
};

}  // namespace

// close_all keeps process-wide state (its notify window), so its cases run in this order in one test.
TEST(Registry, CloseAll) {
  // A window that counts the close notices close_all sends to it.
  HWND counter = CreateCloseCounter();
  // Browsers of earlier tests may still be closing.
  ASSERT_TRUE(PumpUntil([] { return browser_mgr::instance().snapshot().empty(); }, 10000))
      << "browsers of earlier tests were still open after 10 s";
  // With an empty registry close_all answers true at once and keeps no window, so the later
  // browser's close sends no notice to it.
  EXPECT_TRUE(close_all(counter));
  {
    TestBrowser browser;
    ASSERT_TRUE(browser.Open(WritePage("closeall0.html", "<body>zero</body>")));
    ASSERT_TRUE(browser.Close());
  }
  PumpFor(200);
  EXPECT_EQ(0, CloseNoticesOf(counter)) << "an empty registry stores no window";

  TestBrowser first;
  TestBrowser second;
  ASSERT_TRUE(first.Open(WritePage("closeall1.html", "<body>one</body>")));
  ASSERT_TRUE(second.Open(WritePage("closeall2.html", "<body>two</body>")));
  // Two open browsers: close_all answers false, both close asynchronously, and one notice for the
  // pair reaches the counter once the registry has emptied.
  EXPECT_FALSE(close_all(counter));
  EXPECT_TRUE(first.delegate().WaitFor("closed", 1, 10000));
  EXPECT_TRUE(second.delegate().WaitFor("closed", 1, 10000));
  PumpFor(300);
  EXPECT_EQ(1, CloseNoticesOf(counter));
  EXPECT_TRUE(browser_mgr::instance().snapshot().empty());
  DestroyWindow(counter);
}

TEST(Registry, ScreenChangeReachesTheWindowsThatStillExist) {
  TestBrowser first;
  TestBrowser second;
  TestBrowser third;
  ASSERT_TRUE(first.Open(WritePage("screen1.html", "<body>1</body>")));
  ASSERT_TRUE(second.Open(WritePage("screen2.html", "<body>2</body>")));
  ASSERT_TRUE(third.Open(WritePage("screen3.html", "<body>3</body>")));
  NoticeCounter one, two;
  one.Attach(first.window());
  two.Attach(second.window());
  // The third window is gone before the notice, so only the two surviving windows count, each
  // exactly once.
  DestroyWindow(third.window());
  notify_screeninfo_changed();
  PumpFor(300);
  EXPECT_EQ(1, one.count);
  EXPECT_EQ(1, two.count);
}

TEST(Registry, UnknownIdFindsNothing) {
  // findById answers an entry even for an unknown id, with no browser in it; both ops answer 0 for
  // that id.
  EXPECT_FALSE(browser_mgr::instance().findById(987654)->browser);
  EXPECT_EQ(0, sync_op_browser(nullptr, 987654, eBrowserOp_can_go_back, 0));
  EXPECT_EQ(0, async_op_browser(nullptr, 987654, eBrowserOp_refresh, nullptr, 0));
}

TEST(Registry, ReloadAllOfAnEmptyRegistryOnlyLogs) {
  ASSERT_TRUE(PumpUntil([] { return browser_mgr::instance().snapshot().empty(); }, 10000))
      << "browsers of earlier tests were still open after 10 s";
  LogTail log(nullptr);
  browser_mgr::instance().reloadAll();
  // The file tag counted once shows that reloadAll on an empty registry logs a single line,
  // reporting size 0.
  EXPECT_EQ(1, log.Count("[browser_mgr.cpp:"));
  EXPECT_EQ(1, log.Count("browser_mgr::reloadAll] reloadAll,size:0"));
}

TEST(Registry, BrowsersAreEnteredUnderTheirHostWindow) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("entry.html", "<body>entry</body>")));
  std::shared_ptr<_BrowserData> entry = browser_mgr::instance().findById(browser.browser()->GetIdentifier());
  ASSERT_TRUE(entry->browser);
  // The entry records the host window the browser was opened under; after Close the same id finds
  // no browser.
  EXPECT_EQ(browser.window(), entry->hwnd);
  ASSERT_TRUE(browser.Close());
  EXPECT_FALSE(browser_mgr::instance().findById(browser_mgr::idOf(entry->browser))->browser);
}
