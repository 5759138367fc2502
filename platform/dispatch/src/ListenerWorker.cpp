/*
 * Runs listener calls on one worker thread fed by a bounded queue. Queue appends under the mutex
 * and notifies. Run takes one task at a time and calls the listener outside the lock. idle_ lets
 * SetListener(nullptr) wait until no call is running.
 */
#include "ListenerWorker.h"

#include "SentMessagePump.h"

namespace dispatch {
namespace {

size_t QueuedSize(const LogicTask& task) {
  // Counts the record plus the lengths of its texts toward the queue's bound.
  return sizeof(LogicTask) + task.function.size() + task.argument.size() + task.browserIdText.size();
}

}  // namespace

ListenerWorker::ListenerWorker(size_t maxQueuedBytes)
    : maxQueuedBytes_(maxQueuedBytes), idle_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, started] {
    threadId_ = GetCurrentThreadId();
    SetEvent(started);
    Run();
  });
  // Waiting here ensures threadId_ is set before the constructor returns.
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

ListenerWorker::~ListenerWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  CloseHandle(idle_);
}

void ListenerWorker::SetListener(ILogicTaskListener* listener) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = listener;
    if (!listener) {
      tasks_.clear();
      queuedBytes_ = 0;
    }
  }
  wake_.notify_all();
  // A listener that unregisters itself from inside its own call cannot wait for that call.
  if (!listener && GetCurrentThreadId() != threadId_) WaitPumpingSentMessages(idle_);
}

QueueResult ListenerWorker::Queue(LogicTask task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!listener_) return QueueResult::kNoListener;
    const size_t size = QueuedSize(task);
    // Subtracting from the bound, which queuedBytes_ never exceeds, avoids an overflowing sum.
    // Example: bound 100, queued 90, task 20 gives 20 > 10, so the task is refused.
    if (size > maxQueuedBytes_ - queuedBytes_) return QueueResult::kFull;
    queuedBytes_ += size;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
  return QueueResult::kQueued;
}

void ListenerWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (listener_ && !tasks_.empty()); });
    if (stopping_) return;
    LogicTask task = std::move(tasks_.front());
    tasks_.pop_front();
    queuedBytes_ -= QueuedSize(task);
    ILogicTaskListener* listener = listener_;
    // Reset while still locked, so a SetListener(nullptr) that runs after the unlock waits for
    // this call.
    ResetEvent(idle_);
    lock.unlock();
    listener->OnLogicTask(task.function, task.argument, task.browserIdText);
    SetEvent(idle_);
    lock.lock();
  }
}

}  // namespace dispatch
