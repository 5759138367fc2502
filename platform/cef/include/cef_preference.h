#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

// Registers custom preferences during OnRegisterCustomPreferences; valid for that call only.
class CefPreferenceRegistrar {
 public:
  virtual ~CefPreferenceRegistrar() = default;
  virtual bool AddPreference(const CefString& name, CefRefPtr<CefValue> default_value) = 0;
};
