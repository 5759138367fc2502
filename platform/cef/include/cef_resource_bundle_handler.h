#pragma once

#include "include/cef_base.h"

// Implemented by the application to supply localised strings and resources; never called by the stand-in.
class CefResourceBundleHandler : public virtual CefBaseRefCounted {
 public:
  virtual bool GetLocalizedString(int string_id, CefString& string) = 0;
  virtual bool GetDataResource(int resource_id, void*& data, size_t& data_size) = 0;
};
