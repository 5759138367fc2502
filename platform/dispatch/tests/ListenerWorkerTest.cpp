#include "ListenerWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace dispatch {
namespace {

// On the test's stack, after its worker; called on the worker's thread. The worker forgets it before it goes,
// however the test ended, so that no call runs in a freed listener.
class FunctionListener : public ILogicTaskListener {
 public:
  FunctionListener(ListenerWorker& worker, std::function<void(const LogicTask&)> body)
      : worker_(worker), body_(std::move(body)) {}
  ~FunctionListener() { worker_.SetListener(nullptr); }
  FunctionListener(const FunctionListener&) = delete;
  FunctionListener& operator=(const FunctionListener&) = delete;
  void OnLogicTask(std::string function, std::string argument, std::string browserIdText) override {
    body_({function, argument, browserIdText});
  }

 private:
  ListenerWorker& worker_;
  std::function<void(const LogicTask&)> body_;
};

TEST(ListenerWorkerTest, CallsInOrderOnItsOwnThreadAndOnlyWithAListener) {
  ListenerWorker worker;
  EXPECT_EQ(worker.Queue({"JsHandleCallback", "early", ""}), QueueResult::kNoListener);

  std::vector<std::string> arguments;
  std::atomic<DWORD> callThread{0};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FunctionListener listener(worker, [&](const LogicTask& task) {
    callThread = GetCurrentThreadId();
    arguments.push_back(task.function + "|" + task.argument + "|" + task.browserIdText);
    if (arguments.size() == 3) SetEvent(done);
  });
  worker.SetListener(&listener);
  EXPECT_EQ(worker.Queue({"f", "1", "3"}), QueueResult::kQueued);
  EXPECT_EQ(worker.Queue({"f", "2", ""}), QueueResult::kQueued);
  EXPECT_EQ(worker.Queue({"g", "3", "-1"}), QueueResult::kQueued);
  ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  worker.SetListener(nullptr);
  CloseHandle(done);

  EXPECT_EQ(arguments, (std::vector<std::string>{"f|1|3", "f|2|", "g|3|-1"}));
  EXPECT_EQ(callThread.load(), worker.ThreadId());
  EXPECT_NE(callThread.load(), GetCurrentThreadId());
}

TEST(ListenerWorkerTest, RefusesTasksWhileTheBusyListenersQueueIsFull) {
  constexpr size_t kArgumentBytes = 1000;
  ListenerWorker worker(4 * (sizeof(LogicTask) + kArgumentBytes));
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> calls{0};
  FunctionListener listener(worker, [&](const LogicTask&) {
    ++calls;
    SetEvent(started);
    EXPECT_EQ(WaitForSingleObject(release, 10000), WAIT_OBJECT_0) << "the busy listener was not released in 10 s";
  });
  worker.SetListener(&listener);
  const LogicTask task{"", std::string(kArgumentBytes, 'a'), ""};
  ASSERT_EQ(worker.Queue(task), QueueResult::kQueued);
  ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);  // the listener is busy with the first
  for (int i = 0; i < 4; ++i) EXPECT_EQ(worker.Queue(task), QueueResult::kQueued) << i;
  EXPECT_EQ(worker.Queue(task), QueueResult::kFull);
  EXPECT_EQ(worker.Queue({"", "", ""}), QueueResult::kFull);  // even a small one: the bound counts records too
  SetEvent(release);
  for (int i = 0; i < 100 && calls.load() < 5; ++i) Sleep(50);
  EXPECT_EQ(calls.load(), 5);
  EXPECT_EQ(worker.Queue(task), QueueResult::kQueued);  // room again once the calls were made
  worker.SetListener(nullptr);
  CloseHandle(started);
  CloseHandle(release);
}

// The client's listener ends in a SendMessage to the main thread, which may be the thread that unregisters.
TEST(ListenerWorkerTest, UnregisteringWaitsForTheCallInProgressWhileItsWindowsStillAnswer) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ListenerWorker worker;
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished{false};
  std::atomic<int> calls{0};
  FunctionListener listener(worker, [&](const LogicTask&) {
    ++calls;
    SetEvent(started);
    Sleep(200);
    SendMessageW(window, WM_NULL, 0, 0);  // answered only if the unregistering thread handles sent messages
    Sleep(100);
    finished = true;
  });
  worker.SetListener(&listener);
  worker.Queue({"f", "1", ""});
  worker.Queue({"f", "2", ""});  // dropped by the unregistering
  ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
  worker.SetListener(nullptr);
  EXPECT_TRUE(finished.load());
  Sleep(100);
  EXPECT_EQ(calls.load(), 1);
  CloseHandle(started);
  DestroyWindow(window);
}

TEST(ListenerWorkerTest, AListenerMayUnregisterItselfFromItsOwnCall) {
  ListenerWorker worker;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FunctionListener listener(worker, [&](const LogicTask&) {
    worker.SetListener(nullptr);
    SetEvent(done);
  });
  worker.SetListener(&listener);
  worker.Queue({"f", "1", ""});
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(worker.Queue({"f", "2", ""}), QueueResult::kNoListener);
  CloseHandle(done);
}

}  // namespace
}  // namespace dispatch
