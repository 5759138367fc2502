// Thread hops to the library's main thread: tasks carried by window messages to the hidden pump window.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "include/cef_task.h"
#include "include/base/cef_callback.h"

namespace QvCefSdk {

// The pump-ready event: set once the pump window exists (or failed), never reset.
void SignalPumpReady();
void WaitForPumpReady();

// Written once by the pump window's init hook, before the pump-ready event is set.
void RecordPumpWindow(HWND wnd, DWORD threadId);
HWND PumpWindow();
DWORD PumpThreadId();
// True on the library's main thread; false for every thread while no pump window exists.
bool IsOnPumpThread();

// Runs the task later on the main thread; a task that cannot be posted yet waits in the pending queue.
void PostTaskToPump(CefRefPtr<CefTask> task);
// Runs the task on the main thread and waits: 1 when it ran, 0 when there is no pump window.
int64_t SendTaskToPump(CefRefPtr<CefTask> task);
void PostClosureToPump(base::OnceClosure closure);
int64_t SendClosureToPump(base::OnceClosure closure);
// PostMessage to the pump window; before the window exists (or when the post fails) the message waits in the
// pending queue like a task, so it is never lost.
void PostPumpMessage(UINT message, WPARAM wParam, LPARAM lParam);

// The pump window's side: a posted task message (runs it, drops its reference, posts the oldest pending task)
// and a sent one.
void RunPostedTask(WPARAM wParam);
void RunSentTask(WPARAM wParam);

}  // namespace QvCefSdk
