/*
 * Maps the task API onto named message loops. Every post looks up the loop for a thread id through
 * GetNamedLoop and fails when there is none. Closures are first wrapped in a ClosureTask. A task
 * runner holds only the id, so it looks the loop up again on each call.
 */
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

#include "src/common/message_loop.h"

namespace {

// Lives on any thread; owned by references (the queue's until it has run).
class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(base::OnceClosure closure) : closure_(std::move(closure)) {}
  void Execute() override {
    // Running consumes the closure, so the check keeps an empty or already-run closure from being
    // called.
    if (closure_) std::move(closure_).Run();
  }

 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

// Lives on any thread; owned by references.
class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId id) : id_(id) {}
  // Runners compare by thread id, so two runners from separate GetForThread calls for one thread
  // are the same.
  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    auto* other = static_cast<TaskRunnerImpl*>(that.get());
    return other && other->id_ == id_;
  }
  bool BelongsToCurrentThread() override { return CefCurrentlyOn(id_); }
  bool BelongsToThread(CefThreadId threadId) override { return threadId == id_; }
  bool PostTask(CefRefPtr<CefTask> task) override { return CefPostTask(id_, task); }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) override {
    return CefPostDelayedTask(id_, task, delay_ms);
  }

 private:
  CefThreadId id_;
  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

}  // namespace

bool CefCurrentlyOn(CefThreadId threadId) {
  cefimpl::MessageLoop* loop = cefimpl::GetNamedLoop(threadId);
  return loop && loop->thread_id() == GetCurrentThreadId();
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) { return CefPostDelayedTask(threadId, task, 0); }

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms) {
  cefimpl::MessageLoop* loop = cefimpl::GetNamedLoop(threadId);
  return loop && loop->PostTask(task, delay_ms);
}

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) { return new ClosureTask(std::move(closure)); }

bool CefPostTask(CefThreadId threadId, base::OnceClosure closure) {
  return CefPostTask(threadId, CefCreateClosureTask(std::move(closure)));
}

bool CefPostDelayedTask(CefThreadId threadId, base::OnceClosure closure, int64 delay_ms) {
  return CefPostDelayedTask(threadId, CefCreateClosureTask(std::move(closure)), delay_ms);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  // Tries the ids from TID_UI through TID_RENDERER in order and returns a runner for the first
  // whose loop runs on the calling thread; null on any other thread.
  for (int id = TID_UI; id <= TID_RENDERER; ++id)
    if (CefCurrentlyOn(static_cast<CefThreadId>(id))) return new TaskRunnerImpl(static_cast<CefThreadId>(id));
  return nullptr;
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  // Checks only that the loop exists now; each later post looks it up again.
  return cefimpl::GetNamedLoop(threadId) ? new TaskRunnerImpl(threadId) : nullptr;
}
