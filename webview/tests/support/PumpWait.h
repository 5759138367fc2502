// Waiting in tests on a thread whose messages must keep flowing (the library's main thread pumps there).
#pragma once

#include <windows.h>

#include <functional>

// Dispatches the calling thread's messages until done() holds or timeoutMs passed; answers done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start >= timeoutMs) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Sleeps on a thread without messages of its own until done() holds or timeoutMs passed; answers done().
inline bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) Sleep(5);
  return done();
}

// Keeps the calling thread's messages flowing for a while.
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Handles only the messages that other threads send to the calling thread until done() holds or timeoutMs
// passed; posted messages wait, as they do while the thread is busy at its own work. Answers done().
inline bool HandleOnlySentMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return done();
}
