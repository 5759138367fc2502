// The global cookie store; cookies persist in the "Cookies" file of the cache folder.
#pragma once

#include "include/cef_base.h"
#include "include/cef_callback.h"

// Lives on any thread; owned by references.
class CefCookieManager : public virtual CefBaseRefCounted {
 public:
  // Works before any browser exists; `callback` (may be null) runs on the UI thread once the store is ready.
  static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);

  // Writes the store to disk; `callback` (may be null) runs on the UI thread afterwards.
  virtual bool FlushStore(CefRefPtr<CefCompletionCallback> callback) = 0;
};
