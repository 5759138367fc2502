#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

// Implemented by the client of a windowless browser; called on the UI thread while accessibility is enabled
// (CefBrowserHost::SetAccessibilityState).
class CefAccessibilityHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) = 0;
  virtual void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) = 0;
};
