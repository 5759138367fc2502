#include "BoundedWorker.h"

#include "PumpWait.h"

namespace {

std::atomic<int> g_running{0};

}  // namespace

BoundedWorker::BoundedWorker(std::function<void()> task) {
  ++g_running;
  m_thread = std::thread([task = std::move(task), ended = m_ended] {
    task();
    *ended = true;
    --g_running;
  });
}

BoundedWorker::~BoundedWorker() {
  if (!m_thread.joinable()) return;
  if (*m_ended) {
    m_thread.join();
    return;
  }
  ADD_FAILURE() << "a worker's task still runs as its test ends; it is left to end on its own";
  m_thread.detach();
}

testing::AssertionResult BoundedWorker::Await(const std::string& what, DWORD timeoutMs, Waiting waiting) {
  const auto ended = [this] { return m_ended->load(); };
  if (!(waiting == Waiting::Pumping ? PumpUntil(ended, timeoutMs) : WaitUntil(ended, timeoutMs)))
    return testing::AssertionFailure() << what << " did not end within " << timeoutMs << " ms";
  m_thread.join();
  if (waiting == Waiting::Pumping) PumpFor(0);
  return testing::AssertionSuccess();
}

int BoundedWorker::StillRunning() { return g_running; }
