// Closures as tasks.
#pragma once

#include "include/base/cef_callback.h"
#include "include/cef_task.h"

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure);
// Closure forms of task posting; CefDeleteOnThread deletes directly when CefPostTask returns
// false.
bool CefPostTask(CefThreadId threadId, base::OnceClosure closure);
bool CefPostDelayedTask(CefThreadId threadId, base::OnceClosure closure, int64 delay_ms);
