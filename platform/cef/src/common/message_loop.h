// A thread's task loop: a hidden message-only window receives one posted message per task, so tasks run in
// FIFO order interleaved with the thread's other window messages; delayed tasks wait on a pool timer that posts
// to the window, and are judged due by a precise clock.
#pragma once

#include <windows.h>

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

  // Any thread. False once the loop has stopped.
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

 private:
  friend MessageLoop* StartLoopThread(const char* name);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void RunOneTask();
  // Loop thread, when the timer fired: runs the delayed tasks that are due, in order of due time.
  void RunDueTasks();
  // Under lock_: sets the timer for the first delayed task, or stops it when none waits.
  void ArmTimer();

  DWORD thread_id_;
  HANDLE thread_ = nullptr;  // set by StartLoopThread; never closed, as the loop is never destroyed
  HWND window_ = nullptr;
  PTP_TIMER timer_ = nullptr;  // never closed, as the loop is never destroyed
  mutable std::mutex lock_;
  bool stopped_ = false;
  std::deque<CefRefPtr<CefTask>> tasks_;
  // (due time in us on the precise clock, order of posting) -> task: FIFO among equal times.
  std::map<std::pair<int64_t, uint64_t>, CefRefPtr<CefTask>> delayed_;
  uint64_t delayed_posted_ = 0;  // how many delayed tasks were posted: the next one's order
  int64_t armed_for_us_ = 0;     // the due time the timer was last set for
};

// Starts a thread running its own MessageLoop and returns the loop once it exists. CefShutdown waits for the
// thread to end, so that it is not still running while the process exits.
MessageLoop* StartLoopThread(const char* name);

// The loops of the named threads of this process.
MessageLoop* GetNamedLoop(CefThreadId id);
void SetNamedLoop(CefThreadId id, MessageLoop* loop);

}  // namespace cefimpl
