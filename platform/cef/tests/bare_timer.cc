/*
 * Backs each wait with an auto-reset event and a thread-pool timer whose callback sets it. Wait
 * arms the timer and blocks on the event; the destructor disarms the timer and waits out any
 * callback before it closes both handles, so Fired never sets a closed event.
 */
#include "tests/bare_timer.h"

namespace cef_test {

BareTimer::BareTimer()
    : fired_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      timer_(fired_ ? CreateThreadpoolTimer(Fired, fired_, nullptr) : nullptr) {}

BareTimer::~BareTimer() {
  if (timer_) {
    SetThreadpoolTimer(timer_, nullptr, 0, 0);
    WaitForThreadpoolTimerCallbacks(timer_, TRUE);
    CloseThreadpoolTimer(timer_);
  }
  if (fired_) CloseHandle(fired_);
}

bool BareTimer::Wait(int64_t delay_ms, DWORD bound_ms) {
  if (!timer_) return false;
  ULARGE_INTEGER relative;
  // A negative due time is relative to now. For example, a delay of 5 ms becomes -50000
  // hundred-nanosecond units.
  relative.QuadPart = static_cast<ULONGLONG>(-delay_ms * 10000);  // in 100 ns units
  FILETIME due{relative.LowPart, relative.HighPart};
  SetThreadpoolTimer(timer_, &due, 0, 0);
  if (WaitForSingleObject(fired_, bound_ms) == WAIT_OBJECT_0) return true;
  // So that a late firing does not end the next wait at once.
  SetThreadpoolTimer(timer_, nullptr, 0, 0);
  // Waits out a callback already running, which may still set the event, before the reset clears
  // it.
  WaitForThreadpoolTimerCallbacks(timer_, TRUE);
  ResetEvent(fired_);
  return false;
}

void CALLBACK BareTimer::Fired(PTP_CALLBACK_INSTANCE, void* fired, PTP_TIMER) { SetEvent(fired); }

}  // namespace cef_test
