#include "src/common/message_loop.h"

#include <algorithm>
#include <atomic>

#include "include/wrapper/cef_closure_task.h"

namespace cefimpl {
namespace {

constexpr UINT kRunTaskMessage = WM_APP + 0x51;
// What a kRunTaskMessage asks for.
enum : WPARAM { kRunOneTask, kTimerFired };
const wchar_t kWindowClass[] = L"CefTaskWindow";

std::atomic<MessageLoop*> g_named[TID_RENDERER + 1];

// The tick count lags the performance counter by up to a clock interrupt (more under Wine, where it also stands
// still through a busy loop), so a timer that fired on time would find its task not yet due by it.
int64_t NowUs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart / frequency * 1000000 + counter.QuadPart % frequency * 1000000 / frequency;
}

// The timer expires on the system's clock interrupts, so by a precise clock it fires up to one interrupt
// interval before its time. Waiting again for less would not come nearer the due time, only later.
int64_t TimerGranularityUs() {
  static const int64_t granularity = [] {
    DWORD adjustment = 0, interrupt_interval = 0;  // the interval in 100 ns units
    BOOL adjustment_disabled = FALSE;
    return GetSystemTimeAdjustment(&adjustment, &interrupt_interval, &adjustment_disabled) ? interrupt_interval / 10
                                                                                           : int64_t{0};
  }();
  return granularity;
}

// On a pool thread: wakes the loop, whose window then decides what is due.
void CALLBACK OnTimerFired(PTP_CALLBACK_INSTANCE, void* window, PTP_TIMER) {
  PostMessageW(static_cast<HWND>(window), kRunTaskMessage, kTimerFired, 0);
}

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
  timer_ = CreateThreadpoolTimer(OnTimerFired, window_, nullptr);
}

bool MessageLoop::PostTask(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (stopped_) return false;
  if (delay_ms > 0) {
    delayed_.emplace(std::make_pair(NowUs() + delay_ms * 1000, delayed_posted_++), task);
    ArmTimer();
    return true;
  }
  tasks_.push_back(task);
  return PostMessageW(window_, kRunTaskMessage, kRunOneTask, 0) != FALSE;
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
  std::map<std::pair<int64_t, uint64_t>, CefRefPtr<CefTask>> dropped_delayed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (stopped_) return;
    stopped_ = true;
    dropped.swap(tasks_);
    dropped_delayed.swap(delayed_);
    ArmTimer();  // stops it
  }
  PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
}

bool MessageLoop::WaitForThreadEnd(DWORD timeout_ms) {
  if (!thread_ || GetCurrentThreadId() == thread_id_) return true;
  const uint64_t deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    const uint64_t now = GetTickCount64();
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
  int64_t timer_due_us;
  uint64_t posted_before;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // By a precise clock a timer fires up to its granularity early: what it was set for is then due.
    const int64_t now = NowUs();
    timer_due_us = armed_for_us_ - now <= TimerGranularityUs() ? armed_for_us_ : now;
    // Tasks posted from here on wait for a later timer, so that a delayed task that posts itself again cannot
    // keep the tasks posted without delay before it, or the thread's messages, waiting.
    posted_before = delayed_posted_;
  }
  for (;;) {
    CefRefPtr<CefTask> task;
    {
      std::lock_guard<std::mutex> lock(lock_);
      const int64_t due_by = std::max(NowUs(), timer_due_us);
      auto due = std::find_if(delayed_.begin(), delayed_.end(), [&](const auto& entry) {
        return entry.first.first > due_by || entry.first.second < posted_before;
      });
      if (due == delayed_.end() || due->first.first > due_by) {
        ArmTimer();
        return;
      }
      task = due->second;
      delayed_.erase(due);
    }
    task->Execute();
  }
}

void MessageLoop::ArmTimer() {
  if (delayed_.empty()) {
    SetThreadpoolTimer(timer_, nullptr, 0, 0);
    return;
  }
  // Relative, in 100 ns units; a window timer would wait no less than USER_TIMER_MINIMUM.
  ULARGE_INTEGER due;
  due.QuadPart = static_cast<ULONGLONG>(-std::max<int64_t>(1, (delayed_.begin()->first.first - NowUs()) * 10));
  FILETIME due_time{due.LowPart, due.HighPart};
  SetThreadpoolTimer(timer_, &due_time, 0, 0);
  armed_for_us_ = delayed_.begin()->first.first;
}

LRESULT CALLBACK MessageLoop::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* loop = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (loop && message == kRunTaskMessage) {
    if (wparam == kTimerFired) {
      loop->RunDueTasks();
    } else {
      loop->RunOneTask();
    }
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
