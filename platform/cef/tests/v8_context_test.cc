// Contexts: one per frame document, current and entered contexts, evaluation, invalidation.
#include <gtest/gtest.h>

#include "v8_test_support.h"

namespace cefimpl {
namespace testing {
namespace {

using V8ContextTest = ScriptEngineTest;

// NewDocument places frame 1 (main) and frame 2 (its child) in browser 1. Each has its own global
// object and its own built-in prototypes, and GetContext for frame 1 returns that frame's context.
TEST_F(V8ContextTest, EachFrameDocumentHasItsOwnGlobalEnvironment) {
  CefRefPtr<CefV8Context> main = NewDocument(1, L"http://test/main.html");
  CefRefPtr<CefV8Context> sub = NewDocument(2, L"http://test/sub.html");
  // Changes both a global variable and Array.prototype, so the check in `sub` covers the global
  // scope and the built-ins.
  Eval(main, L"var where = 'main'; Array.prototype.extra = 1;");
  EXPECT_TRUE(Eval(sub, L"typeof where === 'undefined' && [].extra === undefined")->GetBoolValue());
  EXPECT_FALSE(main->IsSame(sub));
  EXPECT_TRUE(main->IsSame(engine_->GetContext(FrameOf(1))));
  EXPECT_EQ(sub->GetFrame()->GetIdentifier(), 2);
  EXPECT_EQ(sub->GetBrowser()->GetIdentifier(), 1);
  EXPECT_EQ(Eval(sub, L"location.href")->GetStringValue().ToString(), "http://test/sub.html");
}

// Enter pushes a context onto a stack; the top is both current and entered. Exit must pop the
// innermost entry. A mismatched Exit, or an Exit on an empty stack, returns false and leaves the
// stack unchanged.
TEST_F(V8ContextTest, EnterAndExitMakeTheCurrentAndEnteredContext) {
  CefRefPtr<CefV8Context> a = NewDocument(1);
  CefRefPtr<CefV8Context> b = NewDocument(2);
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  ASSERT_TRUE(a->Enter());
  ASSERT_TRUE(b->Enter());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(b));
  EXPECT_TRUE(CefV8Context::GetEnteredContext()->IsSame(b));
  EXPECT_FALSE(a->Exit()) << "exits pair with enters, innermost first";
  EXPECT_TRUE(b->Exit());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(a));
  EXPECT_TRUE(a->Exit());
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(a->Exit());
}

TEST_F(V8ContextTest, ANativeCallRunsInTheCallersContextWhileTheEnteredOneStays) {
  CefRefPtr<CefV8Context> seen_current, seen_entered;
  // Extensions run as each context is created, so this registration must come before NewDocument.
  // The handler returns false, so the call gives undefined.
  ASSERT_TRUE(CefRegisterExtension("Probe", L"native function probe();",
                                   new LambdaHandler([&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                                                         CefRefPtr<CefV8Value>&, CefString&) {
                                     seen_current = CefV8Context::GetCurrentContext();
                                     seen_entered = CefV8Context::GetEnteredContext();
                                     return false;
                                   })));
  CefRefPtr<CefV8Context> a = NewDocument(1);
  CefRefPtr<CefV8Context> b = NewDocument(2);
  // `probe` belongs to b: each context received the extension and has its own copy.
  CefRefPtr<CefV8Value> probe_of_b = b->GetGlobal()->GetValue("probe");
  ASSERT_TRUE(a->Enter());
  // Calls b's function while a is the entered context. The current context follows the function,
  // while the entered one stays as the outermost Enter left it.
  probe_of_b->ExecuteFunction(nullptr, {});
  a->Exit();
  EXPECT_TRUE(seen_current->IsSame(b));
  EXPECT_TRUE(seen_entered->IsSame(a));
}

// Eval returns the completion value of the last statement. When it fails, it returns false with a
// null result and an exception object instead.
TEST_F(V8ContextTest, EvalGivesTheCompletionValueOrTheExceptionWithItsLine) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  ASSERT_TRUE(context->Eval("var x = 20; x + 1", "a.js", 1, result, exception));
  EXPECT_EQ(result->GetIntValue(), 21);
  EXPECT_FALSE(exception);
  EXPECT_EQ(Eval(context, L"x")->GetIntValue(), 20) << "declarations become globals";

  EXPECT_FALSE(context->Eval("1;\nnull.y;", "b.js", 7, result, exception));
  EXPECT_FALSE(result);
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->GetMessage().ToWString().find(L"Uncaught TypeError"), 0u);
  EXPECT_EQ(exception->GetLineNumber(), 8);
  EXPECT_EQ(exception->GetSourceLine().ToString(), "null.y;");
  EXPECT_EQ(exception->GetScriptResourceName().ToString(), "b.js");

  ASSERT_FALSE(context->Eval("var ok;\nvar = broken;", "c.js", 1, result, exception));
  EXPECT_EQ(exception->GetMessage().ToWString().find(L"Uncaught SyntaxError"), 0u);
  EXPECT_EQ(exception->GetLineNumber(), 2);
  EXPECT_TRUE(host_.console.empty()) << "an exception handed to native code is not reported";
}

// A second NewDocument on frame 1 replaces the document. The old context and every object made in
// it stop working, and the engine's context for the frame becomes the new one.
TEST_F(V8ContextTest, NavigationInvalidatesTheContextAndEveryObjectItMade) {
  CefRefPtr<CefV8Context> old = NewDocument(1);
  CefRefPtr<CefV8Value> object = Eval(old, L"({kept: 1})");
  CefRefPtr<CefV8Value> text = Eval(old, L"'copied'");
  CefRefPtr<CefV8Context> fresh = NewDocument(1, L"http://test/next.html");
  EXPECT_FALSE(old->IsValid());
  EXPECT_FALSE(old->GetBrowser());
  EXPECT_FALSE(old->GetGlobal());
  EXPECT_FALSE(old->Enter());
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  // An invalid context refuses to evaluate and returns false.
  EXPECT_FALSE(old->Eval("1", "", 1, result, exception));
  EXPECT_FALSE(object->IsValid());
  EXPECT_FALSE(object->GetValue("kept"));
  EXPECT_TRUE(text->IsValid()) << "simple values are copies";
  EXPECT_TRUE(fresh->IsValid());
  EXPECT_TRUE(fresh->IsSame(engine_->GetContext(FrameOf(1))));
}

// Releasing the context from native code while its script is running does not cut the script
// short: `after` becomes 1 + 1 = 2. The context becomes invalid only once Eval returns.
TEST_F(V8ContextTest, AContextInvalidatedWhileItsScriptRunsStaysUsableUntilTheScriptEnds) {
  CefRefPtr<CefV8Context> context = NewDocument();
  CefRefPtr<CefV8Handler> leave = new LambdaHandler(
      [&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&, CefString&) {
        engine_->ReleaseContext(FrameOf(1));
        return false;
      });
  CefRefPtr<CefV8Value> fn;
  // CreateFunction needs a current context, so the context is entered just around that call.
  ASSERT_TRUE(context->Enter());
  fn = CefV8Value::CreateFunction("leave", leave);
  context->Exit();
  context->GetGlobal()->SetValue("leaveNow", fn, V8_PROPERTY_ATTRIBUTE_NONE);
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_TRUE(context->Eval("var before = 1; leaveNow(); var after = before + 1; after", "", 1, result, exception));
  EXPECT_EQ(result->GetIntValue(), 2);
  EXPECT_FALSE(context->IsValid());
}

}  // namespace
}  // namespace testing
}  // namespace cefimpl
