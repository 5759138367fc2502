// The pump window: thread hops to the library's main thread, deferred deletion and the watchdog timer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DeletionProbe.h"
#include "LibMessages.h"
#include "MsgPumpWnd.h"
#include "PumpTasks.h"
#include "PumpWait.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "include/wrapper/cef_closure_task.h"

using namespace QvCefSdk;

// The runtime program starts the library with pumpOnCaller set, so the test thread is the pump
// thread and a send runs the closure inline before answering 1.
TEST(Pump, SentClosureOnTheMainThreadRunsAtOnce) {
  ASSERT_TRUE(IsOnPumpThread());
  bool ran = false;
  EXPECT_EQ(1, SendClosureToPump(base::BindOnce([&ran] { ran = true; })));
  EXPECT_TRUE(ran);
}

TEST(Pump, ClosuresPostedFromAWorkerRunOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::vector<DWORD> threads;
  // The worker only posts; joining it before pumping means all 50 closures are queued before the
  // first one runs.
  std::thread worker([&] {
    EXPECT_FALSE(IsOnPumpThread());
    for (int i = 0; i < 50; ++i) {
      PostClosureToPump(base::BindOnce(
          [&order, &threads](int n) {
            order.push_back(n);
            threads.push_back(GetCurrentThreadId());
          },
          i));
    }
  });
  worker.join();
  // PumpUntil runs this thread's messages, which is where the posted closures execute; each must
  // record index i at position i and this thread's id.
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 50; }, 5000));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(i, order[i]);
    EXPECT_EQ(GetCurrentThreadId(), threads[i]);
  }
}

TEST(Pump, SentClosureFromAWorkerWaitsForTheMainThread) {
  std::atomic<DWORD> ranOn{0};
  std::atomic<DWORD> ranOnAtReturn{0};
  std::atomic<bool> returned{false};
  int64_t answer = 0;
  std::thread worker([&] {
    answer = SendClosureToPump(base::BindOnce([&ranOn] { ranOn = GetCurrentThreadId(); }));
    // Read as the send returns: a closure that runs only afterwards does not count.
    ranOnAtReturn = ranOn.load();
    returned = true;
  });
  // Pumping here is what lets the worker's send finish; joining first would leave the worker
  // waiting for a thread blocked on it.
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }, 5000)) << "the send did not return on the worker";
  worker.join();
  EXPECT_EQ(1, answer);
  EXPECT_EQ(GetCurrentThreadId(), ranOnAtReturn.load())
      << "the send returned before the closure ran on the main thread";
}

TEST(Pump, WindowNeverShows) {
  HWND pump = PumpWindow();
  ASSERT_TRUE(IsWindow(pump));
  wchar_t className[64] = {};
  GetClassNameW(pump, className, 64);
  EXPECT_STREQ(L"qv_cef_sdk_msgwnd", className);
  // Both calls ask for the window to show, SetWindowPos through SWP_SHOWWINDOW; after 50 ms of
  // pumping it must still be hidden.
  ShowWindow(pump, SW_SHOW);
  SetWindowPos(pump, HWND_TOP, 10, 10, 200, 200, SWP_SHOWWINDOW);
  PumpFor(50);
  EXPECT_FALSE(IsWindowVisible(pump));
}

TEST(Pump, EnterAndEscapeDoNotCloseIt) {
  HWND pump = PumpWindow();
  // Sent, not posted, so each key is handled before the next call; the window must still exist
  // afterwards.
  SendMessageW(pump, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(pump, WM_KEYDOWN, VK_RETURN, 0);
  PumpFor(50);
  EXPECT_TRUE(IsWindow(pump));
}

TEST(Pump, DeletesAWindowObjectPostedToIt) {
  bool deleted = false;
  PostPumpMessage(UM_DELETE_WINDOW_OBJECT, reinterpret_cast<WPARAM>(new DeletionProbe(&deleted)), 0);
  // This second message carries no object; the probe from the first must still be deleted within 2
  // s.
  PostPumpMessage(UM_DELETE_WINDOW_OBJECT, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return deleted; }, 2000));
}

TEST(Pump, WatchdogCancelledBeforeItFiresReloadsNothing) {
  LogTail log(nullptr);
  // Arming at 300 ms and cancelling with 0 before it fires: after 700 ms each 300 ms line appears
  // once and no reload is logged.
  CMsgPumpWnd::NotifyCefServiceCrash(300);
  CMsgPumpWnd::NotifyCefServiceCrash(0);
  PumpFor(700);
  EXPECT_EQ(1, log.Count("NotifyCefServiceCrash delay_millisec:300"));
  EXPECT_EQ(1, log.Count("UM_CHECK_NETWORK_SERVICE delay_millisec:300"));
  EXPECT_EQ(0, log.Count("CefService maybe Crashd,will ReloadAll"));
}

TEST(Pump, WatchdogFiresOnceAndReloadsEveryBrowser) {
  TestBrowser first;
  TestBrowser second;
  ASSERT_TRUE(first.Open(WritePage("watchdog1.html", "<body>one</body>")));
  ASSERT_TRUE(second.Open(WritePage("watchdog2.html", "<body>two</body>")));
  ASSERT_TRUE(first.WaitForLoads(1));
  ASSERT_TRUE(second.WaitForLoads(1));
  LogTail log(nullptr);
  // Each browser already loaded once; the watchdog's reload shows as a second load, and the extra
  // 700 ms checks it fires only once, giving exactly two loadend events.
  CMsgPumpWnd::NotifyCefServiceCrash(300);
  EXPECT_TRUE(first.WaitForLoads(2));
  EXPECT_TRUE(second.WaitForLoads(2));
  PumpFor(700);
  EXPECT_EQ(1, log.Count("CefService maybe Crashd,will ReloadAll"));
  EXPECT_EQ(1, log.Count("reloadAll,size:2"));
  EXPECT_EQ(2, first.delegate().Count("loadend"));
}

TEST(Pump, ClosurePostedBeforeTheWindowExistsRunsAfterTheFirstPostedOne) {
  // Cases that depend on the state before start-up run in a child process of their own; 0 means
  // the scenario passed.
  EXPECT_EQ(0, RunScenarioChild("pending-before-pump"));
}

TEST(Pump, DeletionAskedBeforeTheWindowExistsWaitsForIt) { EXPECT_EQ(0, RunScenarioChild("deletion-before-pump")); }

TEST(Pump, WithoutPumpOnCallerTheMainThreadIsAThreadOfItsOwn) { EXPECT_EQ(0, RunScenarioChild("pump-thread")); }
