// The engine-side text helpers: string conversion, number classification, native declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "src/v8/engine_string.h"
#include "src/v8/native_declarations.h"
#include "src/v8/number_kind.h"

namespace cefimpl {
namespace {

// Each case must come back unchanged from the engine form, including the empty string, unpaired
// surrogate halves and an embedded NUL. The last case passes its length of 10 explicitly, because
// a wide literal read up to its terminator would stop at the NUL.
TEST(EngineString, RoundTripsEveryKindOfUtf16Text) {
  const std::wstring cases[] = {
      L"",
      L"plain ascii",
      L"\x00e9t\x00e9 \x4e2d\x6587",       // 2- and 3-byte sequences
      L"\xd83d\xde00 grin",                // a surrogate pair (U+1F600)
      L"lone \xd800 high and \xdc00 low",  // unpaired halves survive too
      std::wstring(L"nul\0inside", 10),
  };
  for (const auto& text : cases) {
    const std::string engine = Utf16ToEngine(text);
    // The size is passed along with the pointer, which is what lets the NUL case survive the trip
    // back.
    EXPECT_EQ(EngineToUtf16(engine.data(), engine.size()), text);
  }
}

TEST(EngineString, SurrogatePairsAreEncodedHalfByHalf) {
  // The engine sees a non-BMP character as two code units, as ECMAScript requires.
  EXPECT_EQ(Utf16ToEngine(L"\xd83d\xde00"), "\xed\xa0\xbd\xed\xb8\x80");
}

// A four-byte sequence decodes to a surrogate pair. An invalid byte becomes one U+FFFD with its
// neighbours kept, and each byte of a truncated sequence becomes its own U+FFFD.
TEST(EngineString, ReadsFourByteSequencesAndRejectsBrokenBytes) {
  EXPECT_EQ(EngineToUtf16("\xf0\x9f\x98\x80", 4), L"\xd83d\xde00");
  EXPECT_EQ(EngineToUtf16("a\xff"
                          "b",
                          3),
            L"a\xfffd"
            L"b");
  EXPECT_EQ(EngineToUtf16("\xe4\xb8", 2), L"\xfffd\xfffd");  // cut sequence
}

// Values that fit int32 are kInt, those that fit only uint32 are kUInt, and everything else is
// kDouble. -0.0 is kDouble although it compares equal to 0, so a plain range comparison alone
// would misclassify it. NaN and infinity fall through to kDouble.
TEST(NumberKind, FollowsTheInt32ThenUint32Rule) {
  struct Case {
    double value;
    NumberKind kind;
  } const cases[] = {
      {0, NumberKind::kInt},
      {-0.0, NumberKind::kDouble},
      {7, NumberKind::kInt},
      {-2147483648.0, NumberKind::kInt},
      {2147483647.0, NumberKind::kInt},
      {2147483648.0, NumberKind::kUInt},
      {3000000000.0, NumberKind::kUInt},
      {4294967295.0, NumberKind::kUInt},
      {4294967296.0, NumberKind::kDouble},
      {-2147483649.0, NumberKind::kDouble},
      {2.5, NumberKind::kDouble},
      {std::numeric_limits<double>::quiet_NaN(), NumberKind::kDouble},
      {std::numeric_limits<double>::infinity(), NumberKind::kDouble},
  };
  // The value is streamed into the failure message so that a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(ClassifyNumber(c.value), c.kind) << c.value;
}

// Fixes the id to 3 and the forwarding function to N so that expected strings can spell out the
// generated call. The collected names are discarded.
std::string Rewrite(const std::string& code) {
  std::set<std::string> names;
  return RewriteNativeDeclarations(code, 3, "N", &names);
}

TEST(NativeDeclarations, BecomeForwardingFunctions) {
  EXPECT_EQ(Rewrite("native function Foo();"), "function Foo(){return N(3,\"Foo\",this,arguments);}");
  // Whitespace inside the declaration, including a tab and the space before the parenthesis, is
  // accepted. The replacement takes the declaration's place in the surrounding code.
  EXPECT_EQ(Rewrite("x = function(a){ native  function\tBar ( ) ; return Bar(a); };"),
            "x = function(a){ function Bar(){return N(3,\"Bar\",this,arguments);} return Bar(a); };");
}

TEST(NativeDeclarations, ReportTheDeclaredNames) {
  std::set<std::string> names;
  RewriteNativeDeclarations("native function A(); var s = 'native function B();'; native function C();", 0, "N",
                            &names);
  // Only real declarations are reported: B sits inside a string literal, so it is neither
  // rewritten nor named.
  EXPECT_EQ(names, (std::set<std::string>{"A", "C"}));
}

TEST(NativeDeclarations, KeepLineBreaksSoErrorLinesStillMatch) {
  // The declaration spanned three newlines, and all three are emitted after the replacement, so
  // bad stays on the fourth line in both input and output.
  EXPECT_EQ(Rewrite("native function\nFoo(\n);\nbad"), "function Foo(){return N(3,\"Foo\",this,arguments);}\n\n\nbad");
}

TEST(NativeDeclarations, LeaveEverythingElseAlone) {
  const std::string untouched[] = {
      "var s = \"native function Foo();\";",
      "var s = 'it\\'s native function Foo();';",
      "// native function Foo();\nvar a;",
      "/* native function Foo(); */",
      "var r = /native function Foo();/;",
      "var r = /['\"]/; native function",  // a quote inside a regular expression opens no string
      "nativefunction Foo();",
      "mynative function Foo();",
      "native function Foo(a);",
      "native function Foo()",
      "var native = 1; native++;",
  };
  // Strings, comments, regular expressions, glued or prefixed words, declarations with parameters
  // or without the semicolon, and native used as a variable all pass through byte for byte.
  for (const auto& code : untouched) EXPECT_EQ(Rewrite(code), code);
  // A quote inside a regex literal must not open a string, or the declaration after it would be
  // skipped. A division slash must not open a regex, for the same reason.
  EXPECT_EQ(Rewrite("var r = /'/; native function F();"),
            "var r = /'/; function F(){return N(3,\"F\",this,arguments);}");
  EXPECT_EQ(Rewrite("a = b / c; native function F();"), "a = b / c; function F(){return N(3,\"F\",this,arguments);}");
}

}  // namespace
}  // namespace cefimpl
