// The static entry points of cef_v8.h.
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/cef_v8.h"
#include "src/v8/duk_stack_guard.h"
#include "src/v8/extension_registry.h"
#include "src/v8/native_calls.h"
#include "src/v8/v8_context_impl.h"
#include "src/v8/v8_value_impl.h"

using cefimpl::DukStackGuard;
using cefimpl::ScriptHeap;
using cefimpl::V8ContextImpl;
using cefimpl::V8ValueImpl;

namespace {

// The current context's engine thread, for making objects there; null without a valid current context.
V8ContextImpl* ObjectContext() {
  ScriptHeap* heap = ScriptHeap::Get();
  // The current context is the top scope, whether it was entered or is running a native call.
  V8ContextImpl* context = heap ? heap->CurrentContext() : nullptr;
  return context && context->IsValid() ? context : nullptr;
}

// Takes the object that `push` leaves on the current context's stack.
template <typename PushFn>
CefRefPtr<CefV8Value> MakeObject(PushFn push) {
  V8ContextImpl* context = ObjectContext();
  if (!context) return nullptr;
  // Objects are made on the context's own thread, so they are built against that context's
  // environment.
  duk_context* thread = context->thread();
  DukStackGuard guard(thread);
  push(thread, context->serial());
  // FromStack takes the pushed value and tags it with the context's serial.
  return V8ValueImpl::FromStack(thread, -1, context->serial());
}

}  // namespace

bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  // Refused off the renderer thread; otherwise AddV8Extension decides.
  return CefCurrentlyOn(TID_RENDERER) && cefimpl::AddV8Extension(extension_name, javascript_code, handler);
}

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  ScriptHeap* heap = ScriptHeap::Get();
  return heap ? heap->CurrentContext() : nullptr;
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  ScriptHeap* heap = ScriptHeap::Get();
  return heap ? heap->EnteredContext() : nullptr;
}

bool CefV8Context::InContext() {
  ScriptHeap* heap = ScriptHeap::Get();
  return heap && heap->InContext();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  // The primitive creators need only a running heap on this thread, not a current context, and
  // return null without one.
  return ScriptHeap::Get() ? V8ValueImpl::MakeUndefined() : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return ScriptHeap::Get() ? V8ValueImpl::MakeNull() : nullptr; }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  return ScriptHeap::Get() ? V8ValueImpl::MakeBool(value) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  return ScriptHeap::Get() ? V8ValueImpl::MakeNumber(value, cefimpl::NumberKind::kInt) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  return ScriptHeap::Get() ? V8ValueImpl::MakeNumber(value, cefimpl::NumberKind::kUInt) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  return ScriptHeap::Get() ? V8ValueImpl::MakeNumber(value, cefimpl::NumberKind::kDouble) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  return ScriptHeap::Get() ? V8ValueImpl::MakeString(value) : nullptr;
}

// An accessor only serves properties set with access-control settings, which this layer does not offer, so it is
// never asked; interceptors are not offered.
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                               CefRefPtr<CefV8Interceptor> interceptor) {
  // An interceptor gives null; an accessor is accepted and ignored.
  if (interceptor) {
    NOTIMPLEMENTED() << ": objects with an interceptor";
    return nullptr;
  }
  return MakeObject([](duk_context* thread, int) {
    duk_push_object(thread);
    cefimpl::MarkUserCreated(thread, -1);
  });
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  // A negative length gives null. Example: 5 makes an empty array whose length reads 5.
  if (length < 0) return nullptr;
  return MakeObject([length](duk_context* thread, int) {
    duk_push_array(thread);
    duk_push_uint(thread, static_cast<duk_uint_t>(length));
    duk_put_prop_string(thread, -2, "length");
  });
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler) {
  // A null handler gives null; otherwise the function is bound to the current context's serial.
  if (!handler) return nullptr;
  // The lambda runs inside MakeObject, before name and handler go out of scope, so capturing them
  // by reference holds.
  return MakeObject([&name, &handler](duk_context* thread, int serial) {
    cefimpl::PushNativeFunction(thread, serial, name, handler);
  });
}
