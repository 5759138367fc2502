// A thread's task loop: a hidden message-only window receives one posted message per task, so tasks run in
// FIFO order interleaved with the thread's other window messages; delayed tasks wait on a pool timer that posts
// to the window, and are judged due by a precise clock. Delayed tasks run in order of due time, FIFO among equal
// times: a wake-up runs, in that order, the tasks that were waiting and due when it began (the one the timer was
// set for is due when the timer fired for it within its granularity), and stops at the first other, which waits
// for a later wake-up.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "include/cef_task.h"

namespace cefimpl {

// Lives on its thread; owned by the named-thread table, never destroyed (threads may outlive the process's
// static objects at exit).
class MessageLoop {
 public:
  // Makes the loop of the calling thread.
  MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Any thread. False once the loop has stopped. A delay beyond kMaxDelayMs waits kMaxDelayMs.
  static constexpr int64_t kMaxDelayMs = int64_t{1} << 40;  // about 35 years
  bool PostTask(CefRefPtr<CefTask> task, int64_t delay_ms);
  // Loop thread: dispatches messages until Quit.
  void Run();
  // Loop thread: runs what is pending without waiting.
  void RunPending();
  // Any thread: ends Run and refuses new tasks; pending tasks are dropped.
  void Quit();
  // After Quit: waits until the thread of a loop made by StartLoopThread has ended, delivering the messages
  // sent to the caller meanwhile; true at once for other loops and on the loop's own thread. False after
  // `timeout_ms`.
  bool WaitForThreadEnd(DWORD timeout_ms);
  DWORD thread_id() const { return thread_id_; }
  bool stopped() const;
  // Any thread, for tests: a wake-up found the thread's queue full and is to be posted again once there is room.
  bool wake_awaits_room() const { return lost_wake_.load() != 0; }

 private:
  friend MessageLoop* StartLoopThread(const char* name);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static void CALLBACK OnTimerFired(PTP_CALLBACK_INSTANCE, void* loop, PTP_TIMER);
  static void CALLBACK OnRetryWake(PTP_CALLBACK_INSTANCE, void* loop, PTP_TIMER);
  void RunOneTask();
  // Loop thread, on a wake-up from the timer's setting `setting`: runs the delayed tasks that are due.
  void RunDueTasks(uint64_t setting);
  // Under lock_: sets the timer for the first delayed task, or stops it when none waits.
  void ArmTimer();
  // Pool thread: posts the wake-up of the timer's setting `setting`, or tries again shortly.
  void Wake(uint64_t setting);

  DWORD thread_id_;
  HANDLE thread_ = nullptr;  // set by StartLoopThread; never closed, as the loop is never destroyed
  HWND window_ = nullptr;
  PTP_TIMER timer_ = nullptr;        // never closed, as the loop is never destroyed
  PTP_TIMER retry_timer_ = nullptr;  // posts a wake-up that found the queue full; never closed either
  mutable std::mutex lock_;
  bool stopped_ = false;
  std::deque<CefRefPtr<CefTask>> tasks_;
  // (due time in us on the precise clock, order of posting) -> task: FIFO among equal times.
  std::map<std::pair<int64_t, uint64_t>, CefRefPtr<CefTask>> delayed_;
  uint64_t delayed_posted_ = 0;  // how many delayed tasks were posted: the next one's order
  int64_t armed_for_us_ = 0;     // the due time the timer was last set for
  // The number of the timer's latest setting, which its wake-ups carry: only a wake-up of that setting says the
  // timer fired for armed_for_us_. Written under lock_ while no callback runs; read by the callback.
  std::atomic<uint64_t> setting_{0};
  bool wake_awaited_ = false;           // the latest setting's wake-up has not reached the loop yet
  std::atomic<uint64_t> lost_wake_{0};  // the setting of a wake-up to post again, or 0
};

// Starts a thread running its own MessageLoop and returns the loop once it exists. CefShutdown waits for the
// thread to end, so that it is not still running while the process exits.
MessageLoop* StartLoopThread(const char* name);

// The loops of the named threads of this process.
MessageLoop* GetNamedLoop(CefThreadId id);
void SetNamedLoop(CefThreadId id, MessageLoop* loop);

}  // namespace cefimpl
