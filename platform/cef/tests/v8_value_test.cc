// Script values: the number rule, strings, arrays, objects and functions, between script and native code.
#include <gtest/gtest.h>

#include <cmath>

#include "src/v8/script_heap.h"
#include "v8_test_support.h"

namespace cefimpl {
namespace testing {
namespace {

using V8ValueTest = ScriptEngineTest;

TEST_F(V8ValueTest, ScriptNumbersFollowTheInt32ThenUint32Rule) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // Each row gives a script literal and the expected results. A number counts as Int and UInt when
  // it is whole and fits in int32 or uint32. Getters read the same 32 bits, for example 3000000000
  // - 2^32 = -1294967296. Numbers outside both ranges read 0, and so do fractions, -0 and NaN.
  struct Case {
    const wchar_t* code;
    bool is_int;  // IsInt and IsUInt alike
    bool is_double;
    int32 int_value;
    uint32 uint_value;
  } const cases[] = {
      {L"7", true, true, 7, 7},
      {L"-1", true, true, -1, 0xFFFFFFFFu},
      {L"2147483647", true, true, 2147483647, 2147483647u},
      {L"3000000000", true, true, -1294967296, 3000000000u},  // UINT: reads back as the same 32 bits
      {L"4294967295", true, true, -1, 4294967295u},
      {L"4294967296", false, true, 0, 0},
      {L"2.5", false, true, 0, 0},
      {L"-0", false, true, 0, 0},
      {L"NaN", false, true, 0, 0},
      {L"'7'", false, false, 0, 0},
  };
  // Every number, whole or not, is also IsDouble; only the string '7' is none of the three.
  for (const auto& c : cases) {
    CefRefPtr<CefV8Value> value = Eval(context, c.code);
    ASSERT_TRUE(value) << CefString(c.code).ToString();
    EXPECT_EQ(value->IsInt(), c.is_int) << CefString(c.code).ToString();
    EXPECT_EQ(value->IsUInt(), c.is_int) << CefString(c.code).ToString();
    EXPECT_EQ(value->IsDouble(), c.is_double) << CefString(c.code).ToString();
    EXPECT_EQ(value->GetIntValue(), c.int_value) << CefString(c.code).ToString();
    EXPECT_EQ(value->GetUIntValue(), c.uint_value) << CefString(c.code).ToString();
  }
  // Although GetIntValue wraps, the double keeps the exact value.
  EXPECT_DOUBLE_EQ(Eval(context, L"3000000000")->GetDoubleValue(), 3000000000.0);
  // -0 keeps its sign bit as a double, although it is not counted as an int.
  EXPECT_TRUE(std::signbit(Eval(context, L"-0")->GetDoubleValue()));
}

// Values created in native code keep their kind in script: CreateUInt(0xFFFFFFFF) reads as
// 4294967295, not -1.
TEST_F(V8ValueTest, NativeNumbersReachScriptUnchanged) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  ASSERT_TRUE(global->SetValue("u", CefV8Value::CreateUInt(0xFFFFFFFFu), V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(global->SetValue("i", CefV8Value::CreateInt(-5), V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(global->SetValue("d", CefV8Value::CreateDouble(0.25), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(Eval(context, L"String([u, i, d])")->GetStringValue().ToString(), "4294967295,-5,0.25");
  // A created double stays a double even when its value is whole.
  CefRefPtr<CefV8Value> whole = CefV8Value::CreateDouble(5);
  // Unlike the script literal 7, which is both Int and Double, a created double is not Int.
  EXPECT_FALSE(whole->IsInt());
  EXPECT_TRUE(whole->IsDouble());
  EXPECT_TRUE(CefV8Value::CreateUInt(5)->IsInt());
}

TEST_F(V8ValueTest, StringsCrossWithoutLossIncludingNonBmpCharacters) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // With 16-bit wchar_t this is 9 UTF-16 units. The pair sits at indexes 3 and 4, and the lone
  // surrogate at index 8.
  const std::wstring text = L"\x4e2d\x6587 \xd83d\xde00 \x00e9 \xd800";  // CJK, a pair, Latin-1, a lone half
  ASSERT_TRUE(context->GetGlobal()->SetValue("s", CefV8Value::CreateString(text), V8_PROPERTY_ATTRIBUTE_NONE));
  // The length counts UTF-16 units, not characters, so the pair counts as 2 and the total is 9.
  EXPECT_EQ(Eval(context, L"s.length")->GetIntValue(), static_cast<int>(text.size()));
  EXPECT_EQ(Eval(context, L"s.charCodeAt(3).toString(16) + s.charCodeAt(4).toString(16)")->GetStringValue().ToString(),
            "d83dde00");
  // The lone surrogate survives the round trip unchanged.
  EXPECT_EQ(Eval(context, L"s")->GetStringValue().ToWString(), text);
  EXPECT_EQ(Eval(context, L"'\\ud83d\\ude00' + String.fromCharCode(0x4e2d)")->GetStringValue().ToWString(),
            L"\xd83d\xde00\x4e2d");
}

TEST_F(V8ValueTest, NestedArraysReadAndWriteByIndex) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> array = Eval(context, L"[1, [2, [3, 'x']], []]");
  ASSERT_TRUE(array->IsArray());
  ASSERT_EQ(array->GetArrayLength(), 3);
  CefRefPtr<CefV8Value> inner = array->GetValue(1);
  ASSERT_TRUE(inner->IsArray());
  EXPECT_EQ(inner->GetValue(0)->GetIntValue(), 2);
  EXPECT_EQ(inner->GetValue(1)->GetValue(1)->GetStringValue().ToString(), "x");
  EXPECT_EQ(array->GetValue(2)->GetArrayLength(), 0);
  // An index past the end gives an undefined value, not null.
  EXPECT_TRUE(array->GetValue(7)->IsUndefined());

  // Arrays can be created only with a current context, so the context is entered around their
  // creation.
  ASSERT_TRUE(context->Enter());
  CefRefPtr<CefV8Value> made = CefV8Value::CreateArray(2);
  CefRefPtr<CefV8Value> nested = CefV8Value::CreateArray(0);
  // Writing index 0 of a zero-length array grows it.
  EXPECT_TRUE(nested->SetValue(0, CefV8Value::CreateBool(true)));
  EXPECT_TRUE(made->SetValue(0, CefV8Value::CreateInt(9)));
  EXPECT_TRUE(made->SetValue(1, nested));
  // A negative index is refused.
  EXPECT_FALSE(made->SetValue(-1, nested));
  EXPECT_TRUE(context->Exit());
  ASSERT_TRUE(context->GetGlobal()->SetValue("made", made, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(Eval(context, L"JSON.stringify(made)")->GetStringValue().ToString(), "[9,[true]]");
}

TEST_F(V8ValueTest, ObjectsAndArraysNeedACurrentContext) {
  EXPECT_FALSE(CefV8Value::CreateArray(1));
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr, nullptr));
  EXPECT_TRUE(CefV8Value::CreateString("no context needed"));
}

TEST_F(V8ValueTest, ObjectPropertiesByKeyWithAttributes) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> object = Eval(context, L"({a: 1, b: 'two'})");
  EXPECT_TRUE(object->IsObject());
  EXPECT_FALSE(object->IsArray());
  EXPECT_TRUE(object->HasValue("a"));
  // HasValue follows the prototype chain.
  EXPECT_TRUE(object->HasValue("toString"));  // inherited
  EXPECT_FALSE(object->HasValue("c"));
  EXPECT_EQ(object->GetValue("b")->GetStringValue().ToString(), "two");
  EXPECT_TRUE(object->GetValue("c")->IsUndefined());

  // The property is read-only and hidden from enumeration.
  EXPECT_TRUE(object->SetValue(
      "fixed", CefV8Value::CreateInt(1),
      static_cast<CefV8Value::PropertyAttribute>(V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM)));
  ASSERT_TRUE(context->GetGlobal()->SetValue("o", object, V8_PROPERTY_ATTRIBUTE_NONE));
  // The script's write to the read-only property is ignored without an error, so Eval succeeds and
  // the value stays 1.
  EXPECT_EQ(Eval(context, L"o.fixed = 5; o.fixed")->GetIntValue(), 1);
  std::vector<CefString> keys;
  // GetKeys lists only own enumerable keys in insertion order, so the DONTENUM `fixed` is left out
  // and the result is a, b.
  ASSERT_TRUE(object->GetKeys(keys));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].ToString(), "a");
  EXPECT_EQ(keys[1].ToString(), "b");
  EXPECT_TRUE(object->DeleteValue("a"));
  EXPECT_FALSE(object->HasValue("a"));
  // From native code, the same write to a read-only property returns false instead of being
  // ignored.
  EXPECT_FALSE(object->SetValue("fixed", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->HasException());  // the failed write of a read-only property threw
}

TEST_F(V8ValueTest, AGetterThatThrowsBecomesTheValuesException) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> object = Eval(context, L"({get bad() { throw new Error('no'); }})");
  // A throwing getter gives a null result. Its exception is kept on the object, prefixed "Uncaught
  // Error: ", until ClearException.
  EXPECT_FALSE(object->GetValue("bad"));
  ASSERT_TRUE(object->HasException());
  EXPECT_EQ(object->GetException()->GetMessage().ToString(), "Uncaught Error: no");
  EXPECT_TRUE(object->ClearException());
  EXPECT_FALSE(object->HasException());
}

TEST_F(V8ValueTest, SimpleValuesTestAndRead) {
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_TRUE(Eval(context, L"undefined")->IsUndefined());
  EXPECT_TRUE(Eval(context, L"null")->IsNull());
  EXPECT_TRUE(Eval(context, L"true")->GetBoolValue());
  EXPECT_FALSE(Eval(context, L"1")->IsBool());
  EXPECT_TRUE(Eval(context, L"new Date(0)")->IsDate());
  EXPECT_FALSE(Eval(context, L"({})")->IsDate());
  EXPECT_TRUE(Eval(context, L"new ArrayBuffer(4)")->IsArrayBuffer());
  // IsSame compares null and strings by value, does not treat 1 and true as the same, and compares
  // objects by identity. Two handles on `shared` match; a different object does not.
  EXPECT_TRUE(CefV8Value::CreateNull()->IsSame(CefV8Value::CreateNull()));
  EXPECT_TRUE(CefV8Value::CreateString("a")->IsSame(CefV8Value::CreateString("a")));
  EXPECT_FALSE(CefV8Value::CreateInt(1)->IsSame(CefV8Value::CreateBool(true)));
  Eval(context, L"var shared = {}");
  EXPECT_TRUE(Eval(context, L"shared")->IsSame(context->GetGlobal()->GetValue("shared")));
  EXPECT_FALSE(Eval(context, L"shared")->IsSame(Eval(context, L"({})")));
}

TEST_F(V8ValueTest, FunctionsRunWithTheGlobalAsDefaultReceiverAndReportTheirNames) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context, L"var tag = 'global'; function named(a, b) { return this.tag + ':' + (a + b); }");
  CefRefPtr<CefV8Value> fn = context->GetGlobal()->GetValue("named");
  ASSERT_TRUE(fn->IsFunction());
  EXPECT_EQ(fn->GetFunctionName().ToString(), "named");
  // An anonymous function and a non-function both report an empty name.
  EXPECT_TRUE(Eval(context, L"(function () {})")->GetFunctionName().empty());
  EXPECT_TRUE(Eval(context, L"({})")->GetFunctionName().empty());

  CefV8ValueList args = {CefV8Value::CreateInt(2), CefV8Value::CreateInt(3)};
  // With no context entered, ExecuteFunction returns null. ExecuteFunctionWithContext enters the
  // context itself for the call.
  EXPECT_FALSE(fn->ExecuteFunction(nullptr, args)) << "needs a current context";
  CefRefPtr<CefV8Value> result = fn->ExecuteFunctionWithContext(context, nullptr, args);
  ASSERT_TRUE(result);
  // With a null receiver, `this` is the global, so this.tag + ':' + (2 + 3) gives "global:5".
  EXPECT_EQ(result->GetStringValue().ToString(), "global:5");
  CefRefPtr<CefV8Value> receiver = Eval(context, L"({tag: 'mine'})");
  ASSERT_TRUE(context->Enter());
  // An explicit receiver replaces the global: "mine:5".
  EXPECT_EQ(fn->ExecuteFunction(receiver, args)->GetStringValue().ToString(), "mine:5");
  context->Exit();
}

TEST_F(V8ValueTest, AThrowingFunctionGivesNullAndKeepsTheException) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> fn = Eval(context, L"(function () {\n  null.x;\n})");
  EXPECT_FALSE(fn->ExecuteFunctionWithContext(context, nullptr, {}));
  ASSERT_TRUE(fn->HasException());
  EXPECT_EQ(fn->GetException()->GetLineNumber(), 2);
  // Reported as a script error as well.
  ASSERT_EQ(host_.Messages().size(), 1u);
  EXPECT_EQ(host_.Messages()[0].find(L"Uncaught TypeError"), 0u);
}

TEST_F(V8ValueTest, NativeMadeFunctionsCallTheirHandlerAndCarryUserData) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Handler> handler =
      new LambdaHandler([](const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& args,
                           CefRefPtr<CefV8Value>& retval, CefString& exception) {
        // The call `({marker: 1, f: nativeFn}).f(1, 2)` gives name "nativeFn", 2 arguments and a
        // receiver with a marker, so the result is "nativeFn/2/receiver".
        retval = CefV8Value::CreateString(name.ToString() + "/" + std::to_string(args.size()) + "/" +
                                          (object->HasValue("marker") ? "receiver" : "other"));
        return true;
      });
  ASSERT_TRUE(context->Enter());
  // Both the function and the object need a current context, so they are created between Enter and
  // Exit.
  CefRefPtr<CefV8Value> fn = CefV8Value::CreateFunction("nativeFn", handler);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  context->Exit();
  ASSERT_TRUE(fn->IsFunction());
  EXPECT_EQ(fn->GetFunctionName().ToString(), "nativeFn");
  EXPECT_EQ(fn->GetFunctionHandler().get(), handler.get());
  // Functions defined in script have no native handler.
  EXPECT_FALSE(Eval(context, L"(function () {})")->GetFunctionHandler());

  CefRefPtr<CefV8Value> global = context->GetGlobal();
  global->SetValue("nativeFn", fn, V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ(Eval(context, L"({marker: 1, f: nativeFn}).f(1, 2)")->GetStringValue().ToString(), "nativeFn/2/receiver");

  // Only objects made by CreateObject count as user-created, and only they accept user data; a
  // script's object refuses SetUserData.
  EXPECT_TRUE(object->IsUserCreated());
  EXPECT_FALSE(Eval(context, L"({})")->IsUserCreated());
  EXPECT_FALSE(Eval(context, L"({})")->SetUserData(handler));
  ASSERT_TRUE(object->SetUserData(handler));
  global->SetValue("carrier", object, V8_PROPERTY_ATTRIBUTE_NONE);
  // Another handle on the same object finds the same data.
  EXPECT_EQ(global->GetValue("carrier")->GetUserData().get(), static_cast<CefBaseRefCounted*>(handler.get()));
}

TEST_F(V8ValueTest, ValueOperationsLeaveTheHeapStackAsTheyFoundIt) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> object = Eval(context, L"({a: [1], f: function () { return 1; }, get bad() { throw 1; }})");
  // The Duktape heap's value stack. Its top is compared before and after the operations below.
  duk_context* heap = ScriptHeap::Get()->duk();
  const duk_idx_t before = duk_get_top(heap);
  std::vector<CefString> keys;
  object->HasValue("a");
  object->GetValue("a")->GetArrayLength();
  // This includes a getter that throws: a failed read also leaves the stack top where it was.
  object->GetValue("bad");
  object->SetValue("b", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
  object->GetKeys(keys);
  object->GetValue("f")->GetFunctionName();
  object->IsDate();
  object->IsUserCreated();
  object->DeleteValue("b");
  EXPECT_EQ(duk_get_top(heap), before);
}

}  // namespace
}  // namespace testing
}  // namespace cefimpl
