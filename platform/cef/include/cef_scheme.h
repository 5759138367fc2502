#pragma once

#include "include/cef_base.h"

// Registers custom schemes during OnRegisterCustomSchemes; the stand-in records nothing.
class CefSchemeRegistrar {
 public:
  virtual ~CefSchemeRegistrar() = default;
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};
