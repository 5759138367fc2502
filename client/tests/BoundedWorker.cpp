/*
 * Runs each task on a std::thread of its own. A State held through shared_ptr is shared by the
 * object and the thread, so the thread can mark its end even after the object is gone. Await waits
 * for that mark, pumping or sleeping, and then joins. The destructor joins a task that has ended,
 * or marks a running one as left and detaches it.
 */
#include "BoundedWorker.h"

#include "PumpWait.h"

namespace {

std::atomic<int> g_running{0};
// The state of the task that runs on this thread; none on other threads.
thread_local const std::atomic<bool>* t_taskLeft = nullptr;

}  // namespace

BoundedWorker::BoundedWorker(std::function<void()> task) {
  ++g_running;
  // State is captured by shared_ptr copy, which keeps it alive for a detached thread.
  m_thread = std::thread([task = std::move(task), state = m_state] {
    t_taskLeft = &state->left;
    task();
    state->ended = true;
    --g_running;
  });
}

BoundedWorker::~BoundedWorker() {
  if (!m_thread.joinable()) return;
  if (m_state->ended) {
    m_thread.join();
    return;
  }
  ADD_FAILURE() << "a worker's task still runs as its test ends; it is left to end on its own";
  // Set before the detach, so OnLeftTask answers true on that thread from here on.
  m_state->left = true;
  m_thread.detach();
}

testing::AssertionResult BoundedWorker::Await(const std::string& what, DWORD timeoutMs, Waiting waiting) {
  if (!m_thread.joinable()) return testing::AssertionSuccess();  // joined by an earlier call
  // A raw pointer is enough: m_state lives as long as this call.
  const auto ended = [state = m_state.get()] { return state->ended.load(); };
  if (!(waiting == Waiting::Pumping ? PumpUntil(ended, timeoutMs) : WaitUntil(ended, timeoutMs)))
    return testing::AssertionFailure() << what << " did not end within " << timeoutMs << " ms";
  m_thread.join();
  // Handles what was posted between the last pump and the join.
  if (waiting == Waiting::Pumping) PumpFor(0);
  return testing::AssertionSuccess();
}

int BoundedWorker::StillRunning() { return g_running; }

bool BoundedWorker::OnLeftTask() { return t_taskLeft && t_taskLeft->load(); }
