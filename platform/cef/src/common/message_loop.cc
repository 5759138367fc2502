#include "src/common/message_loop.h"

#include <algorithm>
#include <atomic>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/common/sent_message_wait.h"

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

// Relative, in 100 ns units.
FILETIME RelativeDueTime(int64_t wait_us) {
  ULARGE_INTEGER due;
  due.QuadPart = static_cast<ULONGLONG>(-std::max<int64_t>(1, wait_us * 10));
  return FILETIME{due.LowPart, due.HighPart};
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
  timer_ = CreateThreadpoolTimer(OnTimerFired, this, nullptr);
  retry_timer_ = CreateThreadpoolTimer(OnRetryWake, this, nullptr);
  CHECK(timer_ && retry_timer_) << "no pool timer for the task loop: " << GetLastError();
}

bool MessageLoop::PostTask(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (stopped_) return false;
  if (delay_ms > 0) {
    delayed_.emplace(std::make_pair(NowUs() + std::min(delay_ms, kMaxDelayMs) * 1000, delayed_posted_++), task);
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
  // The loop's thread may be sending to a window of this thread before it can end.
  return WaitHandlingSentMessages(thread_, timeout_ms);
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

void MessageLoop::RunDueTasks(uint64_t setting) {
  int64_t due_by;
  uint64_t posted_before;
  {
    std::lock_guard<std::mutex> lock(lock_);
    const int64_t now = NowUs();
    due_by = now;
    if (setting == setting_.load()) {
      wake_awaited_ = false;
      // By a precise clock a timer fires up to its granularity early: what it was set for is then due. A wake-up
      // of an earlier setting says nothing of the present one.
      if (armed_for_us_ - now <= TimerGranularityUs()) due_by = std::max(now, armed_for_us_);
    }
    // Tasks posted from here on wait for a later wake-up, so that a delayed task that posts itself again cannot
    // keep the tasks posted without delay before it, or the thread's messages, waiting.
    posted_before = delayed_posted_;
  }
  for (;;) {
    CefRefPtr<CefTask> task;
    {
      std::lock_guard<std::mutex> lock(lock_);
      auto first = delayed_.begin();
      if (first == delayed_.end() || first->first.first > due_by || first->first.second >= posted_before) {
        ArmTimer();
        return;
      }
      task = first->second;
      delayed_.erase(first);
    }
    task->Execute();
  }
}

void MessageLoop::ArmTimer() {
  const bool waiting = !delayed_.empty();
  if (waiting ? wake_awaited_ && delayed_.begin()->first.first == armed_for_us_ : !wake_awaited_) return;
  // No wake-up of the earlier setting may come under the new setting's number: stop it, and let a callback
  // already under way post under the old number before the number changes.
  SetThreadpoolTimer(timer_, nullptr, 0, 0);
  WaitForThreadpoolTimerCallbacks(timer_, TRUE);
  ++setting_;
  wake_awaited_ = waiting;
  if (!waiting) return;
  armed_for_us_ = delayed_.begin()->first.first;
  // A window timer would wait no less than USER_TIMER_MINIMUM.
  FILETIME due = RelativeDueTime(armed_for_us_ - NowUs());
  SetThreadpoolTimer(timer_, &due, 0, 0);
}

void CALLBACK MessageLoop::OnTimerFired(PTP_CALLBACK_INSTANCE, void* loop, PTP_TIMER) {
  auto* self = static_cast<MessageLoop*>(loop);
  self->Wake(self->setting_.load());
}

void CALLBACK MessageLoop::OnRetryWake(PTP_CALLBACK_INSTANCE, void* loop, PTP_TIMER) {
  auto* self = static_cast<MessageLoop*>(loop);
  if (self->stopped()) return;
  if (uint64_t setting = self->lost_wake_.exchange(0)) self->Wake(setting);
}

void MessageLoop::Wake(uint64_t setting) {
  if (PostMessageW(window_, kRunTaskMessage, kTimerFired, static_cast<LPARAM>(setting))) return;
  // The thread's queue is full. Only the latest setting's wake-up matters; a window timer would not be lost.
  uint64_t lost = lost_wake_.load();
  while (lost < setting && !lost_wake_.compare_exchange_weak(lost, setting)) {
  }
  FILETIME due = RelativeDueTime(1000);
  SetThreadpoolTimer(retry_timer_, &due, 0, 0);
}

LRESULT CALLBACK MessageLoop::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* loop = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (loop && message == kRunTaskMessage) {
    if (wparam == kTimerFired) {
      loop->RunDueTasks(static_cast<uint64_t>(lparam));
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
