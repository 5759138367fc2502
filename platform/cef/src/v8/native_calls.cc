/*
 * Bridges script calls into CefV8Handler objects. A function made here carries hidden properties
 * (context serial, an attach id from ScriptHeap, a name) that the trampoline reads back on each
 * call. The extension dispatcher instead receives the extension index and declared name as
 * arguments. Both paths end in InvokeHandler, which wraps stack values, runs the handler inside
 * the context and turns its result or exception into a return or a throw. Finalizers on marked
 * objects release their handler and user-data ids.
 */
#include "src/v8/native_calls.h"

#include "src/v8/extension_registry.h"
#include "src/v8/script_error.h"
#include "src/v8/v8_context_impl.h"
#include "src/v8/v8_value_impl.h"

namespace cefimpl {
namespace {

// Hidden-symbol keys, which script cannot reach by ordinary property access.
const char kContextKey[] = DUK_HIDDEN_SYMBOL("context");
const char kHandlerKey[] = DUK_HIDDEN_SYMBOL("handler");
const char kNameKey[] = DUK_HIDDEN_SYMBOL("name");
const char kUserCreatedKey[] = DUK_HIDDEN_SYMBOL("userCreated");
const char kUserDataKey[] = DUK_HIDDEN_SYMBOL("userData");

// kUndefined returns nothing, kValue returns the value on top and kThrow throws the value on top.
enum class Outcome { kUndefined, kValue, kThrow };

// Reads a number kept on the running function.
int CurrentFunctionInt(duk_context* ctx, const char* key) {
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, key);
  // A missing or non-number property reads as 0.
  const int value = duk_get_int(ctx, -1);
  duk_pop_2(ctx);
  return value;
}

V8ContextImpl* ContextOfCurrentFunction(duk_context* ctx) {
  ScriptHeap* heap = ScriptHeap::Get();
  // A stale serial finds no context, so a call into a context that is gone yields undefined.
  return heap ? heap->FindContext(CurrentFunctionInt(ctx, kContextKey)) : nullptr;
}

// Calls `handler` with the receiver at `receiver` and `count` arguments from `first`. Leaves the result, or the
// error to throw, on top. Every C++ object is gone when it returns, so the caller may throw.
Outcome InvokeHandler(duk_context* ctx, V8ContextImpl* context, CefV8Handler* handler, const CefString& name,
                      duk_idx_t receiver, duk_idx_t first, duk_idx_t count) {
  ScopedContext scope(context, false);
  const int serial = context->serial();
  // A plain call's receiver is the global object, whatever the strictness of the calling code.
  if (duk_is_null_or_undefined(ctx, receiver)) {
    duk_push_global_object(ctx);
    duk_replace(ctx, receiver);
  }
  CefRefPtr<CefV8Value> object = V8ValueImpl::FromStack(ctx, receiver, serial);
  CefV8ValueList arguments;
  for (duk_idx_t i = 0; i < count; ++i) arguments.push_back(V8ValueImpl::FromStack(ctx, first + i, serial));
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  const bool handled = handler->Execute(name, object, arguments, retval, exception);
  ScriptHeap* heap = ScriptHeap::Get();
  const bool rethrow = heap && heap->TakePendingRethrow(ctx);
  // An exception string from the handler wins over a pending rethrow. With neither, a false return
  // or a null retval gives undefined.
  if (!exception.empty()) {
    PushEngineString(ctx, exception);
    // No C file and line: the error belongs to the calling script.
    duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", duk_get_string(ctx, -1));
    return Outcome::kThrow;
  }
  if (rethrow) return Outcome::kThrow;
  if (!handled || !retval) return Outcome::kUndefined;
  V8ValueImpl::Push(ctx, retval);
  return Outcome::kValue;
}

duk_ret_t Finish(duk_context* ctx, Outcome outcome) {
  // duk_throw does not return; the return value only satisfies the signature.
  if (outcome == Outcome::kThrow) return duk_throw(ctx);
  return outcome == Outcome::kValue ? 1 : 0;
}

// [extension index, name, receiver, arguments object]
Outcome CallExtension(duk_context* ctx) {
  V8ContextImpl* context = ContextOfCurrentFunction(ctx);
  // A non-number index reads as 0, so it is the declared-name check below that turns away calls
  // the extension never declared.
  const int index = duk_get_int(ctx, 0);
  const std::vector<V8Extension>& extensions = V8Extensions();
  if (!context || index < 0 || index >= static_cast<int>(extensions.size())) return Outcome::kUndefined;
  // A page may call the dispatcher itself, but a handler only ever hears the names its extension declared.
  duk_size_t name_length = 0;
  const char* name = duk_get_lstring(ctx, 1, &name_length);
  CefRefPtr<CefV8Handler> handler = extensions[index].handler;
  if (!handler || !name || !extensions[index].natives.count(std::string(name, name_length))) return Outcome::kUndefined;
  // The argument count comes from the arguments object's length; a non-object means zero
  // arguments.
  const duk_idx_t count = duk_is_object(ctx, 3) ? static_cast<duk_idx_t>(duk_get_length(ctx, 3)) : 0;
  // Room for the copied arguments plus a margin for values pushed while wrapping and returning; it
  // throws if the stack cannot grow that far.
  duk_require_stack(ctx, count + 8);
  for (duk_idx_t i = 0; i < count; ++i) duk_get_prop_index(ctx, 3, static_cast<duk_uarridx_t>(i));
  // Example: foo(1,2) from extension 0 leaves [0,"foo",this,arguments,1,2], so the receiver is at
  // 2, the first argument at 4 and the count is 2.
  return InvokeHandler(ctx, context, handler.get(), ReadEngineString(ctx, 1), 2, 4, count);
}

duk_ret_t ExtensionDispatcher(duk_context* ctx) { return Finish(ctx, CallExtension(ctx)); }

// The native object whose attach id is stored under `key`. Null when there is no heap, the value
// is not an object, or it holds no numeric id.
CefRefPtr<CefBaseRefCounted> AttachedAt(duk_context* ctx, duk_idx_t index, const char* key) {
  const ScriptHeap* heap = ScriptHeap::Get();
  if (!heap || !duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, key);
  const bool present = duk_is_number(ctx, -1);
  const int id = duk_get_int(ctx, -1);
  duk_pop(ctx);
  return present ? heap->Attached(id) : nullptr;
}

// [arguments...]
Outcome CallFunctionHandler(duk_context* ctx) {
  V8ContextImpl* context = ContextOfCurrentFunction(ctx);
  if (!context) return Outcome::kUndefined;
  duk_push_current_function(ctx);
  // Read while the current function is still at -1, before the pops.
  CefRefPtr<CefV8Handler> handler = HandlerOfFunction(ctx, -1);
  duk_get_prop_string(ctx, -1, kNameKey);
  const CefString name = ReadEngineString(ctx, -1);
  duk_pop_2(ctx);
  if (!handler) return Outcome::kUndefined;
  // With varargs the stack holds exactly the call's arguments, so its top is the count. Inserting
  // `this` at 0 moves the arguments to 1..count.
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_this(ctx);
  duk_insert(ctx, 0);
  return InvokeHandler(ctx, context, handler.get(), name, 0, 1, count);
}

duk_ret_t FunctionTrampoline(duk_context* ctx) { return Finish(ctx, CallFunctionHandler(ctx)); }

// Runs when a native-made object is collected (or the heap goes): lets go of what it carried.
duk_ret_t DetachOnFinalize(duk_context* ctx) {
  ScriptHeap* heap = ScriptHeap::Get();
  for (const char* key : {kHandlerKey, kUserDataKey}) {
    duk_get_prop_string(ctx, 0, key);
    // Object at index 0. With no heap the ids are left as they are.
    if (heap && duk_is_number(ctx, -1)) heap->Detach(duk_get_int(ctx, -1));
    duk_pop(ctx);
  }
  return 0;
}

void PutHiddenInt(duk_context* ctx, duk_idx_t index, const char* key, int value) {
  // Normalised first, because the push below would shift a negative index so that -1 named the
  // pushed int.
  index = duk_normalize_index(ctx, index);
  duk_push_int(ctx, value);
  duk_put_prop_string(ctx, index, key);
}

}  // namespace

void InstallNativeDispatcher(duk_context* thread, int serial) {
  duk_push_global_object(thread);
  duk_push_string(thread, kNativeDispatcher);
  // With four fixed arguments Duktape pads missing ones with undefined and drops extras, so
  // indices 0..3 always exist.
  duk_push_c_function(thread, ExtensionDispatcher, 4);
  PutHiddenInt(thread, -1, kContextKey, serial);
  duk_def_prop(thread, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WEC);
  duk_pop(thread);
}

void PushNativeFunction(duk_context* ctx, int serial, const CefString& name, CefRefPtr<CefV8Handler> handler) {
  duk_push_c_function(ctx, FunctionTrampoline, DUK_VARARGS);
  PutHiddenInt(ctx, -1, kContextKey, serial);
  // The function keeps only the attach id; the finalizer set by MarkUserCreated below releases it.
  PutHiddenInt(ctx, -1, kHandlerKey, ScriptHeap::Get()->Attach(handler.get()));
  PushEngineString(ctx, name);
  duk_put_prop_string(ctx, -2, kNameKey);
  duk_push_string(ctx, "name");
  PushEngineString(ctx, name);
  // DUK_DEFPROP_FORCE lets the own "name" be defined even where an existing one is not
  // configurable.
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  MarkUserCreated(ctx, -1);
}

CefRefPtr<CefV8Handler> HandlerOfFunction(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_c_function(ctx, index)) return nullptr;
  CefRefPtr<CefBaseRefCounted> attached = AttachedAt(ctx, index, kHandlerKey);
  return attached ? dynamic_cast<CefV8Handler*>(attached.get()) : nullptr;
}

void MarkUserCreated(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  duk_push_true(ctx);
  duk_put_prop_string(ctx, index, kUserCreatedKey);
  // Two arguments: Duktape passes the object and a heap-destruction flag.
  duk_push_c_function(ctx, DetachOnFinalize, 2);
  duk_set_finalizer(ctx, index);
}

bool IsUserCreated(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return false;
  duk_get_prop_string(ctx, index, kUserCreatedKey);
  // A missing marker reads as false.
  const bool marked = duk_get_boolean(ctx, -1) != 0;
  duk_pop(ctx);
  return marked;
}

bool SetUserData(duk_context* ctx, duk_idx_t index, CefRefPtr<CefBaseRefCounted> data) {
  ScriptHeap* heap = ScriptHeap::Get();
  if (!heap || !IsUserCreated(ctx, index)) return false;
  index = duk_normalize_index(ctx, index);
  duk_get_prop_string(ctx, index, kUserDataKey);
  // Previous user data is detached before being replaced, so its id does not linger.
  if (duk_is_number(ctx, -1)) heap->Detach(duk_get_int(ctx, -1));
  duk_pop(ctx);
  // Null data removes the key instead of storing an id.
  if (data)
    PutHiddenInt(ctx, index, kUserDataKey, heap->Attach(data));
  else
    duk_del_prop_string(ctx, index, kUserDataKey);
  return true;
}

CefRefPtr<CefBaseRefCounted> GetUserData(duk_context* ctx, duk_idx_t index) {
  return AttachedAt(ctx, index, kUserDataKey);
}

}  // namespace cefimpl
