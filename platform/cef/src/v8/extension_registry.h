// The extensions that CefRegisterExtension took, kept for the life of the renderer process.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "include/cef_v8.h"

namespace cefimpl {

struct V8Extension {
  CefString name;
  std::string code;               // engine text, with its `native function` declarations rewritten
  std::set<std::string> natives;  // the declared names (engine text): the only names its handler is called with
  CefRefPtr<CefV8Handler> handler;
};

// Renderer thread only. False for an empty or already registered name.
bool AddV8Extension(const CefString& name, const CefString& code, CefRefPtr<CefV8Handler> handler);
// In registration order; renderer thread only.
const std::vector<V8Extension>& V8Extensions();

void ClearV8ExtensionsForTesting();

}  // namespace cefimpl
