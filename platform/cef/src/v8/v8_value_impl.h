// CefV8Value over the engine: simple values are copied out, everything else is held in the heap.
#pragma once

#include <optional>

#include "duktape.h"
#include "include/cef_v8.h"
#include "src/v8/duk_stack_guard.h"
#include "src/v8/number_kind.h"
#include "src/v8/script_heap.h"

namespace cefimpl {

// Lives on the renderer thread; shared by the native code that holds it.
class V8ValueImpl : public CefV8Value {
 public:
  // Reads the engine value at `index`: a simple value is copied, anything else is held and belongs to the
  // context with `context_serial` (it turns invalid with that context; 0: with the heap).
  static CefRefPtr<V8ValueImpl> FromStack(duk_context* ctx, duk_idx_t index, int context_serial);
  // Pushes `value` onto `ctx`'s stack: undefined for null, or for an object whose context has gone.
  static void Push(duk_context* ctx, const CefRefPtr<CefV8Value>& value);

  static CefRefPtr<V8ValueImpl> MakeUndefined();
  static CefRefPtr<V8ValueImpl> MakeNull();
  static CefRefPtr<V8ValueImpl> MakeBool(bool value);
  static CefRefPtr<V8ValueImpl> MakeNumber(double value, NumberKind kind);
  static CefRefPtr<V8ValueImpl> MakeString(const CefString& value);

  bool IsValid() override;
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsUInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsDouble() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt || kind_ == Kind::kDouble; }
  bool IsDate() override { return HasClass("[object Date]"); }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override { return kind_ == Kind::kHeld && is_object_; }
  bool IsArray() override { return kind_ == Kind::kHeld && is_array_; }
  bool IsArrayBuffer() override { return HasClass("[object ArrayBuffer]"); }
  bool IsFunction() override { return kind_ == Kind::kHeld && is_function_; }
  bool IsPromise() override { return HasClass("[object Promise]"); }
  bool IsSame(CefRefPtr<CefV8Value> that) override;

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  int32 GetIntValue() override;
  uint32 GetUIntValue() override;
  double GetDoubleValue() override { return IsDouble() ? number_ : 0; }
  CefString GetStringValue() override { return kind_ == Kind::kString ? string_ : CefString(); }

  bool IsUserCreated() override;
  bool HasException() override { return exception_ != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override;
  bool WillRethrowExceptions() override { return rethrow_; }
  bool SetRethrowExceptions(bool rethrow) override;

  bool HasValue(const CefString& key) override { return TestProperty(key, HasOperation); }
  bool HasValue(int index) override { return TestProperty(index, HasOperation); }
  bool DeleteValue(const CefString& key) override { return TestProperty(key, DeleteOperation); }
  bool DeleteValue(int index) override { return TestProperty(index, DeleteOperation); }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override { return ReadProperty(key); }
  CefRefPtr<CefV8Value> GetValue(int index) override { return ReadProperty(index); }
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute attribute) override {
    return WriteProperty(key, value, attribute);
  }
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override {
    return WriteProperty(index, value, V8_PROPERTY_ATTRIBUTE_NONE);
  }
  bool GetKeys(std::vector<CefString>& keys) override;
  bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) override;
  CefRefPtr<CefBaseRefCounted> GetUserData() override;
  int GetArrayLength() override;

  CefString GetFunctionName() override;
  CefRefPtr<CefV8Handler> GetFunctionHandler() override;
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

 private:
  enum class Kind { kUndefined, kNull, kBool, kInt, kUInt, kDouble, kString, kHeld };

  // This object on the heap's stack for one operation (popped again after it); no stack when this is no valid
  // object. Lives on the C++ stack.
  class ObjectOnStack {
   public:
    explicit ObjectOnStack(V8ValueImpl& value);
    duk_context* ctx() const { return ctx_; }

   private:
    duk_context* ctx_ = nullptr;
    std::optional<DukStackGuard> guard_;
  };

  // The key of a property operation: a name, or an array index (negative ones are refused).
  class PropertyKey {
   public:
    PropertyKey(const CefString& name) : name_(&name) {}
    PropertyKey(int index) : index_(index) {}
    bool valid() const { return name_ || index_ >= 0; }
    void Push(duk_context* ctx) const;

   private:
    const CefString* name_ = nullptr;
    int index_ = -1;
  };

  // Protected operations on [object, key(, value)], each leaving one result.
  static duk_ret_t HasOperation(duk_context* ctx, void*);
  static duk_ret_t DeleteOperation(duk_context* ctx, void*);

  explicit V8ValueImpl(Kind kind) : kind_(kind) {}

  // Runs `operation` on the top `nargs` values under protection, leaving one result; a throw becomes this
  // value's exception and gives false.
  bool Protected(duk_context* ctx, duk_safe_call_function operation, void* data, duk_idx_t nargs);
  bool TestProperty(const PropertyKey& key, duk_safe_call_function operation);
  CefRefPtr<CefV8Value> ReadProperty(const PropertyKey& key);
  bool WriteProperty(const PropertyKey& key, const CefRefPtr<CefV8Value>& value, PropertyAttribute attribute);
  // Whether Object.prototype.toString names this object `name`.
  bool HasClass(const char* name);
  CefRefPtr<CefV8Value> Call(V8ContextImpl* context, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments);

  const Kind kind_;
  bool bool_ = false;
  double number_ = 0;
  CefString string_;
  HeapRef held_;
  int context_serial_ = 0;
  bool is_object_ = false;
  bool is_array_ = false;
  bool is_function_ = false;
  bool rethrow_ = false;
  CefRefPtr<CefV8Exception> exception_;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace cefimpl
