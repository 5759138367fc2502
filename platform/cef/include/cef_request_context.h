#pragma once

#include "include/cef_base.h"

// A browser's request context. The stand-in has only the global one; a context passed in is ignored.
class CefRequestContext : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefRequestContext> GetGlobalContext();
  virtual bool IsGlobal() = 0;
};
