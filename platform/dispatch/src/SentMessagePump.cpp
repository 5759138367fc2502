/*
 * Blocks until the handle is signalled, handling only messages sent to this thread's windows
 * meanwhile.
 */
#include "SentMessagePump.h"

namespace dispatch {

void WaitPumpingSentMessages(HANDLE handle) {
  while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace dispatch
