#pragma once

#include "include/cef_base.h"

// Continues or cancels an asynchronous request. Lives on any thread; owned by references.
class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

// Implemented by the client: told when an asynchronous operation has finished.
class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};
