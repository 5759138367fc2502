// The module's own thread that makes every ILogicTaskListener call, one after the other.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "QV_DispatchModule.h"

namespace dispatch {

struct LogicTask {  // texts in the ANSI code page
  std::string function;
  std::string argument;
  std::string browserIdText;
};

enum class QueueResult { kQueued, kNoListener, kFull };

// Public operations from any thread; the calls run on the worker's own thread. Owned by the module state.
class ListenerWorker {
 public:
  // What the calls not yet made may hold: their texts and records together.
  static constexpr size_t kDefaultMaxQueuedBytes = 16 * 1024 * 1024;

  explicit ListenerWorker(size_t maxQueuedBytes = kDefaultMaxQueuedBytes);
  ~ListenerWorker();
  ListenerWorker(const ListenerWorker&) = delete;
  ListenerWorker& operator=(const ListenerWorker&) = delete;

  // With null, drops the tasks not yet run and returns only when no call is in progress, so that the caller
  // may destroy the old listener. Messages sent to the caller's windows meanwhile are handled.
  void SetListener(ILogicTaskListener* listener);

  // Refused without a listener, and while the calls not yet made would hold more than the bound.
  QueueResult Queue(LogicTask task);

  DWORD ThreadId() const { return threadId_; }

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  const size_t maxQueuedBytes_;
  std::deque<LogicTask> tasks_;
  size_t queuedBytes_ = 0;
  ILogicTaskListener* listener_ = nullptr;
  bool stopping_ = false;
  HANDLE idle_;  // manual-reset, set while no call is in progress
  DWORD threadId_ = 0;
  std::thread thread_;
};

}  // namespace dispatch
