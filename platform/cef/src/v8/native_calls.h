// Script calls into native handlers (declared natives of extensions, functions made by CreateFunction) and the
// native objects attached to script objects.
#pragma once

#include "duktape.h"
#include "include/cef_v8.h"

namespace cefimpl {

// Global function through which the rewritten `native function` declarations reach their handlers.
constexpr char kNativeDispatcher[] = "__cefNativeCall";

// Defines the dispatcher on a context's global object (not writable, not enumerable, not deletable); its calls
// run in the context with `serial`.
void InstallNativeDispatcher(duk_context* thread, int serial);

// Pushes a script function named `name` whose calls run `handler` in the context with `serial`.
void PushNativeFunction(duk_context* ctx, int serial, const CefString& name, CefRefPtr<CefV8Handler> handler);
// The handler behind a function made by PushNativeFunction, else null.
CefRefPtr<CefV8Handler> HandlerOfFunction(duk_context* ctx, duk_idx_t index);

// Objects made by native code (CreateObject, CreateFunction) can carry user data.
void MarkUserCreated(duk_context* ctx, duk_idx_t index);
bool IsUserCreated(duk_context* ctx, duk_idx_t index);
bool SetUserData(duk_context* ctx, duk_idx_t index, CefRefPtr<CefBaseRefCounted> data);
CefRefPtr<CefBaseRefCounted> GetUserData(duk_context* ctx, duk_idx_t index);

}  // namespace cefimpl
