// Thrown script values, read into CEF exceptions and log lines.
#pragma once

#include <string>

#include "duktape.h"
#include "include/cef_v8.h"

namespace cefimpl {

struct ScriptError {
  std::wstring message;   // "Uncaught TypeError: ..." as V8 words it
  std::wstring resource;  // script URL or extension name
  int line = 0;           // 1-based; 0 when unknown
  std::wstring source_line;
};

// Reads the thrown value at `index` without ever throwing; `source` (the code that ran, when known) gives the
// text of the failing line.
ScriptError ReadScriptError(duk_context* ctx, duk_idx_t index, const std::wstring& fallback_resource,
                            const std::wstring& source = std::wstring());

CefRefPtr<CefV8Exception> MakeException(const ScriptError& error);

// Writes "Uncaught ..., source: <resource> (<line>)" to the log.
void LogScriptError(const ScriptError& error);

// Pushes obj[key] for the object at `object` and the key on top of the stack (which it consumes), or the error
// that the lookup threw; true on success. Lookups run getters and proxy traps, so they are always protected.
bool ProtectedGet(duk_context* ctx, duk_idx_t object);

void PushEngineString(duk_context* ctx, const CefString& text);
CefString ReadEngineString(duk_context* ctx, duk_idx_t index);

}  // namespace cefimpl
