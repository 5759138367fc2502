#include "ListenerWorker.h"

#include "SentMessagePump.h"

namespace dispatch {

ListenerWorker::ListenerWorker() : idle_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, started] {
    threadId_ = GetCurrentThreadId();
    SetEvent(started);
    Run();
  });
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
    if (!listener) tasks_.clear();
  }
  wake_.notify_all();
  // A listener that unregisters itself from inside its own call cannot wait for that call.
  if (!listener && GetCurrentThreadId() != threadId_) WaitPumpingSentMessages(idle_);
}

bool ListenerWorker::Queue(LogicTask task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!listener_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
  return true;
}

void ListenerWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (listener_ && !tasks_.empty()); });
    if (stopping_) return;
    LogicTask task = std::move(tasks_.front());
    tasks_.pop_front();
    ILogicTaskListener* listener = listener_;
    ResetEvent(idle_);
    lock.unlock();
    listener->OnLogicTask(task.function, task.argument, task.browserIdText);
    SetEvent(idle_);
    lock.lock();
  }
}

}  // namespace dispatch
