// Waiting on a thread that may own windows, without blocking the messages other threads send to them.
#pragma once

#include <windows.h>

namespace dispatch {

// Returns when `handle` is signalled; messages sent to the calling thread's windows meanwhile are handled.
void WaitPumpingSentMessages(HANDLE handle);

}  // namespace dispatch
