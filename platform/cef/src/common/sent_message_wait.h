// A wait on another thread's work that may need this thread meanwhile.
#pragma once

#include <windows.h>

namespace cefimpl {

// Waits for `handle` while handling the messages that other threads send to this thread's windows (an
// activation, a parent's notice), so that a thread that sends to this one while this one waits for it cannot
// hang both. Posted messages stay queued. True once the handle is signalled; false after `timeout_ms`
// (INFINITE waits without end).
bool WaitHandlingSentMessages(HANDLE handle, DWORD timeout_ms);

}  // namespace cefimpl
