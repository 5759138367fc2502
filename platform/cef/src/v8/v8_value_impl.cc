/*
 * Implements CefV8Value over Duktape. FromStack copies undefined, null, booleans, numbers and
 * strings into the value itself, and keeps anything else as a HeapRef tagged with its context's
 * serial; Push does the reverse. Each object operation builds an ObjectOnStack, which pushes the
 * held object under a DukStackGuard, then pushes the key (and value) and runs a small operation
 * through Protected, where duk_safe_call turns a throw into this value's exception. Calls run on
 * the context's thread with duk_pcall_method, and their result is read back under that context's
 * serial, so it turns invalid with the context.
 */
#include "src/v8/v8_value_impl.h"

#include <cmath>
#include <cstring>

#include "src/v8/duk_stack_guard.h"
#include "src/v8/native_calls.h"
#include "src/v8/script_error.h"
#include "src/v8/v8_context_impl.h"

namespace cefimpl {
namespace {

// Every CefV8Value handed to this file is taken as a V8ValueImpl; a null ref gives null.
V8ValueImpl* Impl(const CefRefPtr<CefV8Value>& value) { return static_cast<V8ValueImpl*>(value.get()); }

// Protected operations on [object, key(, value)] at the top of the stack; each leaves one result.
duk_ret_t GetOperation(duk_context* ctx, void*) {
  // Pops the key and pushes the property's value; that value is the one result.
  duk_get_prop(ctx, -2);
  return 1;
}

duk_ret_t PutOperation(duk_context* ctx, void*) {
  // Pops key and value; the write's outcome is pushed as the result, and a throw is caught by
  // Protected.
  duk_push_boolean(ctx, duk_put_prop(ctx, -3));
  return 1;
}

duk_ret_t DefineOperation(duk_context* ctx, void* flags) {
  // With DUK_DEFPROP_HAVE_VALUE this pops key and value, and a refused definition throws, so true
  // is pushed only when the definition took effect.
  duk_def_prop(ctx, -3, *static_cast<duk_uint_t*>(flags));
  duk_push_true(ctx);
  return 1;
}

duk_ret_t KeysOperation(duk_context* ctx, void*) {
  duk_push_array(ctx);
  // Without DUK_ENUM_INCLUDE_NONENUMERABLE only enumerable own keys are listed, and inherited ones
  // are skipped.
  duk_enum(ctx, -2, DUK_ENUM_OWN_PROPERTIES_ONLY);
  duk_uarridx_t count = 0;
  while (duk_next(ctx, -1, 0)) duk_put_prop_index(ctx, -3, count++);
  // Pops the enumerator so that the filled array is the top value and the one result.
  duk_pop(ctx);
  return 1;
}

// Object.prototype.toString of the heap's own global, which no page can reach or change. (A protected call sees
// the caller's whole stack: its argument is the top value, not index 0.)
duk_ret_t ClassOperation(duk_context* ctx, void*) {
  const duk_idx_t object = duk_get_top_index(ctx);
  duk_push_global_object(ctx);
  // The global, Object and prototype stay on the stack under toString; only the top value, the
  // call's result, is kept as the safe call's result.
  duk_get_prop_string(ctx, -1, "Object");
  duk_get_prop_string(ctx, -1, "prototype");
  duk_get_prop_string(ctx, -1, "toString");
  duk_dup(ctx, object);
  duk_call_method(ctx, 0);
  return 1;
}

// DUK_DEFPROP_HAVE_WEC sets all three attributes at once, so each one left out here ends up
// cleared. For example, READONLY | DONTENUM gives a non-writable, non-enumerable but configurable
// property.
duk_uint_t DefineFlags(CefV8Value::PropertyAttribute attribute) {
  duk_uint_t flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WEC;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY)) flags |= DUK_DEFPROP_WRITABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) flags |= DUK_DEFPROP_ENUMERABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)) flags |= DUK_DEFPROP_CONFIGURABLE;
  return flags;
}

// The current context for a call or a new object; null (no call, no object) without a valid one.
V8ContextImpl* UsableCurrentContext() {
  ScriptHeap* heap = ScriptHeap::Get();
  V8ContextImpl* context = heap ? heap->CurrentContext() : nullptr;
  return context && context->IsValid() ? context : nullptr;
}

}  // namespace

duk_ret_t V8ValueImpl::HasOperation(duk_context* ctx, void*) {
  // Pops the key. Like the `in` operator, inherited properties count.
  duk_push_boolean(ctx, duk_has_prop(ctx, -2));
  return 1;
}

duk_ret_t V8ValueImpl::DeleteOperation(duk_context* ctx, void*) {
  duk_push_boolean(ctx, duk_del_prop(ctx, -2));
  return 1;
}

// Index keys of arrays and other property names go the same way. Only a kHeld value keeps a link
// into the heap; the other kinds are detached copies.
CefRefPtr<V8ValueImpl> V8ValueImpl::FromStack(duk_context* ctx, duk_idx_t index, int context_serial) {
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return MakeUndefined();
    case DUK_TYPE_NULL:
      return MakeNull();
    case DUK_TYPE_BOOLEAN:
      return MakeBool(duk_get_boolean(ctx, index) != 0);
    case DUK_TYPE_NUMBER: {
      const double number = duk_get_number(ctx, index);
      // The kind is kept so that GetIntValue and GetUIntValue know which 32-bit reading the number
      // allows.
      return MakeNumber(number, ClassifyNumber(number));
    }
    case DUK_TYPE_STRING:
      return MakeString(ReadEngineString(ctx, index));
    default:
      break;
  }
  CefRefPtr<V8ValueImpl> value = new V8ValueImpl(Kind::kHeld);
  value->held_ = HeapRef(ctx, index);
  value->context_serial_ = context_serial;
  value->is_function_ = duk_is_function(ctx, index) != 0;
  // Functions count as objects, so IsObject holds for them too.
  value->is_object_ = duk_is_object(ctx, index) || value->is_function_;
  value->is_array_ = duk_is_array(ctx, index) != 0;
  return value;
}

void V8ValueImpl::Push(duk_context* ctx, const CefRefPtr<CefV8Value>& value) {
  V8ValueImpl* impl = Impl(value);
  if (!impl) {
    duk_push_undefined(ctx);
    return;
  }
  switch (impl->kind_) {
    case Kind::kUndefined:
      duk_push_undefined(ctx);
      break;
    case Kind::kNull:
      duk_push_null(ctx);
      break;
    case Kind::kBool:
      duk_push_boolean(ctx, impl->bool_);
      break;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      duk_push_number(ctx, impl->number_);
      break;
    case Kind::kString:
      PushEngineString(ctx, impl->string_);
      break;
    case Kind::kHeld:
      // A value whose context went, or whose heap went, is pushed as undefined instead of its
      // stale reference.
      if (impl->IsValid())
        impl->held_.Push(ctx);
      else
        duk_push_undefined(ctx);
      break;
  }
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeUndefined() { return new V8ValueImpl(Kind::kUndefined); }

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeNull() { return new V8ValueImpl(Kind::kNull); }

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeBool(bool value) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(Kind::kBool);
  made->bool_ = value;
  return made;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeNumber(double value, NumberKind kind) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(kind == NumberKind::kInt    ? Kind::kInt
                                                : kind == NumberKind::kUInt ? Kind::kUInt
                                                                            : Kind::kDouble);
  made->number_ = value;
  return made;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeString(const CefString& value) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(Kind::kString);
  made->string_ = value;
  return made;
}

// Without a heap, even copied values report invalid.
bool V8ValueImpl::IsValid() {
  ScriptHeap* heap = ScriptHeap::Get();
  if (!heap) return false;
  if (kind_ != Kind::kHeld) return true;
  // A serial of 0 ties the value only to the heap; any other serial needs that context to still be
  // registered.
  return held_.alive() && (context_serial_ == 0 || heap->FindContext(context_serial_));
}

bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  V8ValueImpl* other = Impl(that);
  // Kinds must match exactly: MakeNumber(1, kInt) and MakeNumber(1, kDouble) are not the same,
  // even though their numbers are equal.
  if (!other || other->kind_ != kind_ || !IsValid() || !other->IsValid()) return false;
  switch (kind_) {
    case Kind::kUndefined:
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other->bool_;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      // Two NaNs count as the same value here, and +0 and -0 compare equal through ==.
      return number_ == other->number_ || (std::isnan(number_) && std::isnan(other->number_));
    case Kind::kString:
      return string_ == other->string_;
    case Kind::kHeld:
      break;
  }
  duk_context* ctx = ScriptHeap::Get()->duk();
  DukStackGuard guard(ctx);
  held_.Push(ctx);
  other->held_.Push(ctx);
  // Strict equality on held values is identity, so two distinct objects with equal contents
  // differ.
  return duk_strict_equals(ctx, -1, -2) != 0;
}

int32 V8ValueImpl::GetIntValue() {
  // UINT numbers read as the same 32 bits.
  if (kind_ == Kind::kInt) return static_cast<int32>(number_);
  // For example, a kUInt of 4294967295 reads as -1. A kDouble, even a whole one, reads as 0.
  if (kind_ == Kind::kUInt) return static_cast<int32>(static_cast<uint32>(number_));
  return 0;
}

uint32 V8ValueImpl::GetUIntValue() {
  // A kInt of -1 reads as 4294967295.
  if (kind_ == Kind::kInt) return static_cast<uint32>(static_cast<int32>(number_));
  if (kind_ == Kind::kUInt) return static_cast<uint32>(number_);
  return 0;
}

bool V8ValueImpl::ClearException() {
  exception_ = nullptr;
  return true;
}

bool V8ValueImpl::SetRethrowExceptions(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

bool V8ValueImpl::IsUserCreated() {
  // A non-object or an invalid value leaves ctx null, which gives false without touching the heap.
  ObjectOnStack object(*this);
  return object.ctx() && cefimpl::IsUserCreated(object.ctx(), -1);
}

bool V8ValueImpl::SetUserData(CefRefPtr<CefBaseRefCounted> user_data) {
  ObjectOnStack object(*this);
  return object.ctx() && cefimpl::SetUserData(object.ctx(), -1, user_data);
}

CefRefPtr<CefBaseRefCounted> V8ValueImpl::GetUserData() {
  ObjectOnStack object(*this);
  return object.ctx() ? cefimpl::GetUserData(object.ctx(), -1) : nullptr;
}

bool V8ValueImpl::HasClass(const char* name) {
  ObjectOnStack object(*this);
  duk_context* ctx = object.ctx();
  // nargs 1 hands the pushed object to ClassOperation. A Date yields "[object Date]", so only an
  // exact match of the whole tag counts.
  return ctx && duk_safe_call(ctx, ClassOperation, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_string(ctx, -1) &&
         std::strcmp(duk_get_string(ctx, -1), name) == 0;
}

V8ValueImpl::ObjectOnStack::ObjectOnStack(V8ValueImpl& value) {
  // IsObject implies kHeld, so held_ is set whenever the push happens. The guard is emplaced
  // before the push so that the push is undone with it.
  if (!value.IsObject() || !value.IsValid()) return;
  ctx_ = ScriptHeap::Get()->duk();
  guard_.emplace(ctx_);
  value.held_.Push(ctx_);
}

// Negative indexes never get here, because valid() refuses them first.
void V8ValueImpl::PropertyKey::Push(duk_context* ctx) const {
  if (name_)
    PushEngineString(ctx, *name_);
  else
    duk_push_uint(ctx, static_cast<duk_uint_t>(index_));
}

bool V8ValueImpl::Protected(duk_context* ctx, duk_safe_call_function operation, void* data, duk_idx_t nargs) {
  // Cleared first, so after any operation the exception reflects only that operation.
  exception_ = nullptr;
  if (duk_safe_call(ctx, operation, data, nargs, 1) == DUK_EXEC_SUCCESS) return true;
  exception_ = MakeException(ReadScriptError(ctx, -1, std::wstring()));
  return false;
}

bool V8ValueImpl::TestProperty(const PropertyKey& key, duk_safe_call_function operation) {
  ObjectOnStack object(*this);
  if (!object.ctx() || !key.valid()) return false;
  key.Push(object.ctx());
  // The object and the key are consumed; the operation's boolean is the answer, and a throw gives
  // false.
  return Protected(object.ctx(), operation, nullptr, 2) && duk_get_boolean(object.ctx(), -1);
}

CefRefPtr<CefV8Value> V8ValueImpl::ReadProperty(const PropertyKey& key) {
  ObjectOnStack object(*this);
  if (!object.ctx() || !key.valid()) return nullptr;
  key.Push(object.ctx());
  if (!Protected(object.ctx(), GetOperation, nullptr, 2)) return nullptr;
  // The property's value belongs to the same context as the object it was read from.
  return FromStack(object.ctx(), -1, context_serial_);
}

bool V8ValueImpl::WriteProperty(const PropertyKey& key, const CefRefPtr<CefV8Value>& value,
                                PropertyAttribute attribute) {
  ObjectOnStack object(*this);
  // A null value is refused rather than written as undefined.
  if (!object.ctx() || !key.valid() || !value) return false;
  key.Push(object.ctx());
  Push(object.ctx(), value);
  // With no attributes an ordinary put is done, which can reach setters and inherited properties.
  // Any attribute instead defines an own property with the flags from DefineFlags.
  if (attribute == V8_PROPERTY_ATTRIBUTE_NONE)
    return Protected(object.ctx(), PutOperation, nullptr, 3) && duk_get_boolean(object.ctx(), -1);
  duk_uint_t flags = DefineFlags(attribute);
  return Protected(object.ctx(), DefineOperation, &flags, 3);
}

// Keys are appended, so whatever the vector held before stays in front of them.
bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  ObjectOnStack object(*this);
  duk_context* ctx = object.ctx();
  if (!ctx || !Protected(ctx, KeysOperation, nullptr, 1)) return false;
  const duk_size_t count = duk_get_length(ctx, -1);
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    // Array indexes arrive as strings, for example "0".
    keys.push_back(ReadEngineString(ctx, -1));
    duk_pop(ctx);
  }
  return true;
}

int V8ValueImpl::GetArrayLength() {
  ObjectOnStack object(*this);
  // Non-arrays give 0 even when they have a length property.
  return object.ctx() && is_array_ ? static_cast<int>(duk_get_length(object.ctx(), -1)) : 0;
}

CefString V8ValueImpl::GetFunctionName() {
  ObjectOnStack object(*this);
  duk_context* ctx = object.ctx();
  if (!ctx || !is_function_) return CefString();
  duk_push_string(ctx, "name");
  // A missing or non-string name gives an empty string.
  return ProtectedGet(ctx, -2) && duk_is_string(ctx, -1) ? ReadEngineString(ctx, -1) : CefString();
}

CefRefPtr<CefV8Handler> V8ValueImpl::GetFunctionHandler() {
  ObjectOnStack object(*this);
  return object.ctx() && is_function_ ? HandlerOfFunction(object.ctx(), -1) : nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) {
  // Runs against the heap's current context; without a valid one there is no call and the result
  // is null.
  V8ContextImpl* context = UsableCurrentContext();
  if (!context) return nullptr;
  return Call(context, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  auto* impl = static_cast<V8ContextImpl*>(context.get());
  if (!impl || !impl->IsValid() || !ScriptHeap::Get()) return nullptr;
  // Unlike ExecuteFunction, the call runs in the given context, whatever context is current.
  ScopedContext scope(impl, true);
  return Call(impl, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::Call(V8ContextImpl* context, CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) {
  exception_ = nullptr;
  if (!IsFunction() || !IsValid()) return nullptr;
  duk_context* thread = context->thread();
  DukStackGuard guard(thread);
  // Room for the function, the this value and every argument, plus spare slots.
  duk_require_stack(thread, static_cast<duk_idx_t>(arguments.size()) + 4);
  held_.Push(thread);
  // A null object makes the global object the receiver.
  if (object)
    Push(thread, object);
  else
    duk_push_global_object(thread);
  for (const auto& argument : arguments) Push(thread, argument);
  if (duk_pcall_method(thread, static_cast<duk_idx_t>(arguments.size())) != 0) {
    // The document's URL is passed as the resource to fall back on when the error names none.
    const ScriptError error = ReadScriptError(thread, -1, context->DocumentUrl().ToWString());
    exception_ = MakeException(error);
    ScriptHeap* heap = ScriptHeap::Get();
    // Rethrown, the calling script sees (and reports) the exception; otherwise it is reported here.
    if (rethrow_ && heap->InNativeCall())
      heap->SetPendingRethrow(thread, -1);
    else
      context->ReportError(error);
    return nullptr;
  }
  // The result is tagged with the calling context, so it turns invalid with that context.
  return FromStack(thread, -1, context->serial());
}

}  // namespace cefimpl
