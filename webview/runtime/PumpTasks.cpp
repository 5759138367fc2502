#include "PumpTasks.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "include/wrapper/cef_closure_task.h"
#include "LibMessages.h"

namespace QvCefSdk {
namespace {

HANDLE g_pumpReadyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
std::atomic<DWORD> g_pumpThreadId{0};
std::atomic<HWND> g_pumpWnd{nullptr};
std::deque<CefRefPtr<CefTask>> g_pendingTasks;
std::mutex g_pendingLock;

// Caller holds g_pendingLock. The message carries its own reference, dropped again when the post fails.
bool PostLocked(const CefRefPtr<CefTask>& task) {
  HWND wnd = g_pumpWnd.load();
  if (!wnd) return false;
  task->AddRef();
  if (PostMessageW(wnd, g_msgCustomTask, reinterpret_cast<WPARAM>(task.get()), 0)) return true;
  task->Release();
  return false;
}

void DrainPendingTask() {
  std::lock_guard<std::mutex> hold(g_pendingLock);
  if (!g_pumpWnd.load() || g_pendingTasks.empty()) return;
  CefRefPtr<CefTask> oldest = g_pendingTasks.front();
  g_pendingTasks.pop_front();
  if (!PostLocked(oldest)) g_pendingTasks.push_back(oldest);
}

}  // namespace

void SignalPumpReady() { SetEvent(g_pumpReadyEvent); }
void WaitForPumpReady() { WaitForSingleObject(g_pumpReadyEvent, INFINITE); }

void RecordPumpWindow(HWND wnd, DWORD threadId) {
  g_pumpThreadId = threadId;
  g_pumpWnd = wnd;
}

HWND PumpWindow() { return g_pumpWnd.load(); }
DWORD PumpThreadId() { return g_pumpThreadId.load(); }

bool IsOnPumpThread() {
  DWORD id = g_pumpThreadId.load();
  return id != 0 && id == GetCurrentThreadId();
}

void PostTaskToPump(CefRefPtr<CefTask> task) {
  std::lock_guard<std::mutex> hold(g_pendingLock);
  if (!PostLocked(task)) g_pendingTasks.push_back(task);
}

int64_t SendTaskToPump(CefRefPtr<CefTask> task) {
  HWND wnd = g_pumpWnd.load();
  if (!wnd) return 0;
  return SendMessageW(wnd, g_msgSendCustomTask, reinterpret_cast<WPARAM>(task.get()), 0);
}

void PostClosureToPump(base::OnceClosure closure) { PostTaskToPump(CefCreateClosureTask(std::move(closure))); }

int64_t SendClosureToPump(base::OnceClosure closure) {
  return SendTaskToPump(CefCreateClosureTask(std::move(closure)));
}

void PostPumpMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Never to a null window, which would make it a message of the calling thread: without the window, or when the
  // post fails, the message waits in the pending queue as a task that hands it to the window.
  HWND wnd = g_pumpWnd.load();
  if (wnd && PostMessageW(wnd, message, wParam, lParam)) return;
  PostClosureToPump(base::BindOnce(
      [](UINT message, WPARAM wParam, LPARAM lParam) { SendMessageW(PumpWindow(), message, wParam, lParam); }, message,
      wParam, lParam));
}

void RunPostedTask(WPARAM wParam) {
  CefTask* task = reinterpret_cast<CefTask*>(wParam);
  task->Execute();
  task->Release();
  DrainPendingTask();
}

void RunSentTask(WPARAM wParam) { reinterpret_cast<CefTask*>(wParam)->Execute(); }

}  // namespace QvCefSdk
