#include "src/common/message_loop.h"

#include <atomic>

#include "include/wrapper/cef_closure_task.h"

namespace cefimpl {
namespace {

constexpr UINT kRunTaskMessage = WM_APP + 0x51;
constexpr UINT_PTR kDelayTimer = 1;
const wchar_t kWindowClass[] = L"CefTaskWindow";

std::atomic<MessageLoop*> g_named[TID_RENDERER + 1];

uint64_t NowMs() { return GetTickCount64(); }

}  // namespace

MessageLoop::MessageLoop() : thread_id_(GetCurrentThreadId()) {
  static ATOM atom = [] {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc);
  }();
  (void)atom;
  window_ =
      CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

bool MessageLoop::PostTask(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (stopped_) return false;
  if (delay_ms > 0) {
    delayed_.emplace(NowMs() + static_cast<uint64_t>(delay_ms), task);
    if (GetCurrentThreadId() == thread_id_)
      ArmTimer();
    else
      PostMessageW(window_, kRunTaskMessage, 1, 0);  // wakes the loop to re-arm its timer
    return true;
  }
  tasks_.push_back(task);
  return PostMessageW(window_, kRunTaskMessage, 0, 0) != FALSE;
}

void MessageLoop::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void MessageLoop::RunPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void MessageLoop::Quit() {
  std::deque<CefRefPtr<CefTask>> dropped;
  std::multimap<uint64_t, CefRefPtr<CefTask>> dropped_delayed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (stopped_) return;
    stopped_ = true;
    dropped.swap(tasks_);
    dropped_delayed.swap(delayed_);
  }
  PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
}

bool MessageLoop::WaitForThreadEnd(DWORD timeout_ms) {
  if (!thread_ || GetCurrentThreadId() == thread_id_) return true;
  const uint64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    const uint64_t now = NowMs();
    if (now >= deadline) return false;
    DWORD woken = MsgWaitForMultipleObjectsEx(1, &thread_, static_cast<DWORD>(deadline - now), QS_SENDMESSAGE, 0);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    // The loop's thread may be sending to a window of this thread before it can end.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

bool MessageLoop::stopped() const {
  std::lock_guard<std::mutex> lock(lock_);
  return stopped_;
}

void MessageLoop::RunOneTask() {
  CefRefPtr<CefTask> task;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (tasks_.empty()) return;
    task = tasks_.front();
    tasks_.pop_front();
  }
  task->Execute();
}

void MessageLoop::RunDueTasks() {
  for (;;) {
    CefRefPtr<CefTask> task;
    {
      std::lock_guard<std::mutex> lock(lock_);
      auto it = delayed_.begin();
      if (it == delayed_.end() || it->first > NowMs()) {
        ArmTimer();
        return;
      }
      task = it->second;
      delayed_.erase(it);
    }
    task->Execute();
  }
}

void MessageLoop::ArmTimer() {
  if (delayed_.empty()) {
    KillTimer(window_, kDelayTimer);
    return;
  }
  uint64_t due = delayed_.begin()->first, now = NowMs();
  SetTimer(window_, kDelayTimer, due > now ? static_cast<UINT>(due - now) : USER_TIMER_MINIMUM, nullptr);
}

LRESULT CALLBACK MessageLoop::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* loop = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (loop && message == kRunTaskMessage) {
    if (wparam == 1) {
      std::lock_guard<std::mutex> lock(loop->lock_);
      loop->ArmTimer();
    } else {
      loop->RunOneTask();
    }
    return 0;
  }
  if (loop && message == WM_TIMER && wparam == kDelayTimer) {
    loop->RunDueTasks();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

MessageLoop* StartLoopThread(const char*) {
  struct Start {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    MessageLoop* loop = nullptr;
  } start;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID arg) -> DWORD {
        auto* s = static_cast<Start*>(arg);
        auto* loop = new MessageLoop();  // never deleted: see the class comment
        s->loop = loop;
        SetEvent(s->ready);
        loop->Run();
        return 0;
      },
      &start, 0, nullptr);
  WaitForSingleObject(start.ready, INFINITE);
  CloseHandle(start.ready);
  start.loop->thread_ = thread;
  return start.loop;
}

MessageLoop* GetNamedLoop(CefThreadId id) { return id >= 0 && id <= TID_RENDERER ? g_named[id].load() : nullptr; }

void SetNamedLoop(CefThreadId id, MessageLoop* loop) {
  if (id >= 0 && id <= TID_RENDERER) g_named[id] = loop;
}

}  // namespace cefimpl
