// Tasks and the named threads of CEF: TID_UI and TID_IO in the browser process, TID_RENDERER in a renderer.
// Tasks posted to one thread run in FIFO order, interleaved with that thread's window messages.
#pragma once

#include "include/cef_base.h"

typedef cef_thread_id_t CefThreadId;

// Lives on any thread; owned by references (the poster's and the queue's).
class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Lives on any thread; owned by references. Posts to one named thread.
class CefTaskRunner : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefTaskRunner> GetForCurrentThread();
  static CefRefPtr<CefTaskRunner> GetForThread(CefThreadId threadId);

  virtual bool IsSame(CefRefPtr<CefTaskRunner> that) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(CefThreadId threadId) = 0;
  virtual bool PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) = 0;
};

bool CefCurrentlyOn(CefThreadId threadId);
// False when the thread does not exist (not started yet, or shut down).
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms);
