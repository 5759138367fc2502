// A pool timer that wakes the one thread waiting on it: the system's timers at work through none of the task loop's
// code, as a reference for how late the loop's delayed tasks are, measured beside them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace cef_test {

// Lives on the thread that waits on it, which owns it.
class BareTimer {
 public:
  BareTimer();
  ~BareTimer();
  BareTimer(const BareTimer&) = delete;
  BareTimer& operator=(const BareTimer&) = delete;

  // Waits until the timer, set for `delay_ms` from now, has fired; false, with the timer stopped, when it has not
  // fired `bound_ms` after it was set, or when the system gave no timer.
  bool Wait(int64_t delay_ms, DWORD bound_ms);

 private:
  static void CALLBACK Fired(PTP_CALLBACK_INSTANCE, void* fired, PTP_TIMER);

  HANDLE fired_;
  PTP_TIMER timer_;
};

}  // namespace cef_test
