// A thread's task loop: a hidden message-only window receives one posted message per task, so tasks run in
// FIFO order interleaved with the thread's other window messages; delayed tasks wait on a window timer.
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
  void RunDueTasks();
  void ArmTimer();

  DWORD thread_id_;
  HANDLE thread_ = nullptr;  // set by StartLoopThread; never closed, as the loop is never destroyed
  HWND window_ = nullptr;
  mutable std::mutex lock_;
  bool stopped_ = false;
  std::deque<CefRefPtr<CefTask>> tasks_;
  std::multimap<uint64_t, CefRefPtr<CefTask>> delayed_;  // due time (ms) -> task, FIFO among equal times
};

// Starts a thread running its own MessageLoop and returns the loop once it exists. CefShutdown waits for the
// thread to end, so that it is not still running while the process exits.
MessageLoop* StartLoopThread(const char* name);

// The loops of the named threads of this process.
MessageLoop* GetNamedLoop(CefThreadId id);
void SetNamedLoop(CefThreadId id, MessageLoop* loop);

}  // namespace cefimpl
