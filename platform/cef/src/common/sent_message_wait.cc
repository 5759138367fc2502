/*
 * Recomputes the time left on each pass from one fixed deadline, so time spent handling sent
 * messages counts against the timeout.
 */
#include "src/common/sent_message_wait.h"

#include <cstdint>

namespace cefimpl {

bool WaitHandlingSentMessages(HANDLE handle, DWORD timeout_ms) {
  const uint64_t deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    DWORD left = INFINITE;
    if (timeout_ms != INFINITE) {
      const uint64_t now = GetTickCount64();
      if (now >= deadline) return false;
      left = static_cast<DWORD>(deadline - now);
    }
    DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, 0);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    // PeekMessageW dispatches the pending sent messages, while PM_NOREMOVE leaves posted ones
    // queued.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace cefimpl
