// A task on a thread of its own, which the test thread awaits with a bound.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Lives on the test thread, on one test's stack. A task that has not ended when the object goes fails the test
// and is left to end on its own: it may use only what outlives the test (copies, globals, shared objects).
class BoundedWorker {
 public:
  // How the test thread waits: its messages flowing, or asleep (while it must not handle any).
  enum class Waiting { Pumping, Sleeping };

  explicit BoundedWorker(std::function<void()> task);
  ~BoundedWorker();
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Waits at most timeoutMs for the task's end and joins it; a time-out fails with what was awaited. Pumping, what
  // the task posted just before it ended is handled too. Once the task has ended, a further call answers at once.
  testing::AssertionResult Await(const std::string& what, DWORD timeoutMs, Waiting waiting = Waiting::Pumping);
  // Tasks of any worker that have not ended yet.
  static int StillRunning();
  // True on the thread of a task whose test gave up on it: what it does now belongs to no test.
  static bool OnLeftTask();

 private:
  // Shared with the task's thread, which may outlive the object.
  struct State {
    std::atomic<bool> ended{false};
    std::atomic<bool> left{false};
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};
