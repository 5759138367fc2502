// Extensions: registration, evaluation in every new context, and native functions called from page script.
#include <gtest/gtest.h>

#include <thread>

#include "src/v8/v8_context_impl.h"
#include "v8_test_support.h"

namespace cefimpl {
namespace testing {
namespace {

// The library's built-in script object, in the shape that the web-view runtime registers it.
const wchar_t kBridge[] =
    L"function _dummyCallback() {}\n"
    L"var Bridge;\n"
    L"if (!Bridge) Bridge = {};\n"
    L"(function () {\n"
    L"  Bridge.Send = function (req, json) {\n"
    L"    native function Send();\n"
    L"    return Send(req, json);\n"
    L"  };\n"
    L"  Bridge.Post = function (req, json, callback) {\n"
    L"    native function Post();\n"
    L"    return Post(callback || _dummyCallback, req, json);\n"
    L"  };\n"
    L"})();\n";

// Records every call; answers Send synchronously and keeps Post's callback for later.
class BridgeHandler : public CefV8Handler {
 public:
  // Receives calls to Send and Post, the two native functions declared by kBridge. The name,
  // receiver and current context of each call are recorded before any answer is given.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    names.push_back(name);
    receivers.push_back(object);
    context = CefV8Context::GetCurrentContext();
    if (name == "Send") {
      // Setting `exception` and returning true makes the engine throw an Error in the calling
      // script, with this text as its message.
      if (arguments.size() == 2 && arguments[0]->GetStringValue() == "fail") {
        exception = "refused: " + arguments[1]->GetStringValue().ToString();
        return true;
      }
      // Returning false leaves retval unset, and the script gets undefined.
      if (arguments.size() == 2 && arguments[0]->GetStringValue() == "nothing") return false;
      // For example, Send('Init', '{}') gives "answer to Init {}".
      retval = CefV8Value::CreateString("answer to " + arguments[0]->GetStringValue().ToString() + " " +
                                        arguments[1]->GetStringValue().ToString());
      return true;
    }
    // Any name other than Send is handled as Post. kBridge passes the callback, or _dummyCallback,
    // as Post's first argument, and it is stored so a test can call it later. An empty argument
    // list stores null.
    callback = arguments.empty() ? nullptr : arguments[0];
    return true;  // no retval: the script gets undefined
  }

  std::vector<CefString> names;
  std::vector<CefRefPtr<CefV8Value>> receivers;
  // The current context at the most recent call. It is kept so a stored callback can be run there
  // later.
  CefRefPtr<CefV8Context> context;
  CefRefPtr<CefV8Value> callback;
  IMPLEMENT_REFCOUNTING(BridgeHandler);
};

class V8ExtensionTest : public ScriptEngineTest {
 protected:
  // Each test starts from a cleared registry, so Bridge is registered again here. It is registered
  // before any NewDocument, because extensions run only when a context is created.
  void SetUp() override {
    ScriptEngineTest::SetUp();
    handler_ = new BridgeHandler();
    ASSERT_TRUE(CefRegisterExtension("Bridge", kBridge, handler_));
  }
  CefRefPtr<BridgeHandler> handler_;
};

TEST_F(V8ExtensionTest, ASynchronousNativeCallReturnsItsValueToTheScript) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // The call goes from script through Bridge.Send to the native Send, and the handler's string
  // comes back as the value of the call.
  EXPECT_EQ(Eval(context, L"Bridge.Send('Init', '{}')")->GetStringValue().ToString(), "answer to Init {}");
  ASSERT_EQ(handler_->names.size(), 1u);
  EXPECT_EQ(handler_->names[0].ToString(), "Send");
  // A plain call's receiver is the page's global object, and the call runs in the page's context.
  EXPECT_TRUE(handler_->receivers[0]->IsSame(context->GetGlobal()));
  EXPECT_TRUE(handler_->receivers[0]->HasValue("Bridge"));
  EXPECT_TRUE(handler_->context->IsSame(context));
  // The context seen by the handler still knows its browser.
  EXPECT_TRUE(handler_->context->GetBrowser());
}

TEST_F(V8ExtensionTest, FalseOrNoResultGivesUndefinedAndAnExceptionIsThrownAsAnError) {
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_TRUE(Eval(context, L"Bridge.Send('nothing', '')")->IsUndefined());
  // Post returns true without setting retval, so the script also gets undefined here.
  EXPECT_TRUE(Eval(context, L"Bridge.Post('a', 'b')")->IsUndefined());
  // The exception text becomes a real Error object. `instanceof Error` holds and `message` is the
  // text, so the result is "true refused: why".
  EXPECT_EQ(Eval(context,
                 L"try { Bridge.Send('fail', 'why'); 'no throw' } catch (e) {"
                 L" (e instanceof Error) + ' ' + e.message }")
                ->GetStringValue()
                .ToString(),
            "true refused: why");
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  // Uncaught, the same throw fails Eval. The message gets the "Uncaught Error: " prefix.
  EXPECT_FALSE(context->Eval("\nBridge.Send('fail', 'x')", "page.js", 10, result, exception));
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->GetMessage().ToString(), "Uncaught Error: refused: x");
  // The throw happens inside Bridge.Send's body, which belongs to the extension script registered
  // as "Bridge". That is why page.js is not named.
  EXPECT_EQ(exception->GetScriptResourceName().ToString(), "Bridge");  // script, not the native code, is blamed
}

TEST_F(V8ExtensionTest, AStoredCallbackRunsLaterInItsContext) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // The callback records whether `this` is the window, and then its argument.
  Eval(context, L"var got = []; Bridge.Post('req', 'json', function done(x) { got.push(this === window, x); });");
  ASSERT_TRUE(handler_->callback && handler_->callback->IsFunction());
  EXPECT_EQ(handler_->callback->GetFunctionName().ToString(), "done");
  // The context is moved to a local before the handler's field is cleared, so the later steps use
  // only this stored copy.
  CefRefPtr<CefV8Context> stored = handler_->context;
  handler_->context = nullptr;
  // Later, outside any script: enter the stored context and run the callback with no receiver.
  ASSERT_TRUE(stored->Enter());
  // With a null receiver, `this` is the window, so got gets true and then 42. The call returns a
  // non-null value, the function's undefined.
  EXPECT_TRUE(handler_->callback->ExecuteFunction(nullptr, {CefV8Value::CreateInt(42)}));
  EXPECT_TRUE(stored->Exit());
  EXPECT_EQ(Eval(context, L"JSON.stringify(got)")->GetStringValue().ToString(), "[true,42]");
  // Without a callback the extension substitutes its own dummy.
  Eval(context, L"Bridge.Post('req', 'json')");
  EXPECT_EQ(handler_->callback->GetFunctionName().ToString(), "_dummyCallback");
}

// Second runs at context creation. By then Bridge exists ("object"), but the page's `later` does
// not yet exist ("undefined"), so `second` is "object/undefined".
TEST_F(V8ExtensionTest, ExtensionsRunInRegistrationOrderInEveryNewContextBeforePageScript) {
  ASSERT_TRUE(CefRegisterExtension("Second", L"var second = typeof Bridge + '/' + typeof later;", nullptr));
  CefRefPtr<CefV8Context> first = NewDocument(1);
  // RunPageScripts runs page.js after all extensions, so `seen` copies the string that Second had
  // already made.
  engine_->RunPageScripts(FrameOf(1), {{"page.js", "var later = 1; var seen = second;", 1}});
  EXPECT_EQ(Eval(first, L"seen")->GetStringValue().ToString(), "object/undefined");
  // A sub-frame, and a new document in the same frame, both get every extension again.
  CefRefPtr<CefV8Context> sub = NewDocument(2, L"http://test/sub.html");
  // The sub-frame ran both extensions again: "object/undefined" followed by "function" for
  // Bridge.Send.
  EXPECT_EQ(Eval(sub, L"second + typeof Bridge.Send")->GetStringValue().ToString(), "object/undefinedfunction");
  CefRefPtr<CefV8Context> again = NewDocument(1, L"http://test/next.html");
  EXPECT_FALSE(first->IsValid());
  // The new document has new globals: the old page's `later` is gone, while Bridge is made again.
  EXPECT_EQ(Eval(again, L"typeof later + typeof Bridge")->GetStringValue().ToString(), "undefinedobject");
}

// __cefNativeCall reaches a handler only for a name that its extension declared. 'Undeclared'
// returns undefined and records nothing, while 'Send' with 'a' and 'b' gives "answer to a b".
TEST_F(V8ExtensionTest, AHandlerHearsOnlyTheNamesItsExtensionDeclared) {
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_TRUE(Eval(context, L"__cefNativeCall(0, 'Undeclared', window, ['x', 'y'])")->IsUndefined());
  EXPECT_TRUE(handler_->names.empty());
  EXPECT_EQ(Eval(context, L"__cefNativeCall(0, 'Send', window, ['a', 'b'])")->GetStringValue().ToString(),
            "answer to a b");
}

TEST_F(V8ExtensionTest, RegistrationNeedsTheRendererThreadAndAFreshName) {
  // Fails three ways: a name already taken by SetUp's Bridge, an empty name, and a call from a
  // thread other than the renderer thread.
  EXPECT_FALSE(CefRegisterExtension("Bridge", L"var x;", nullptr));
  EXPECT_FALSE(CefRegisterExtension("", L"var x;", nullptr));
  bool elsewhere = true;
  std::thread([&] { elsewhere = CefRegisterExtension("Other", L"var x;", nullptr); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST_F(V8ExtensionTest, ABrokenExtensionIsReportedAndTheOthersStillRun) {
  ASSERT_TRUE(CefRegisterExtension("Broken", L"var a = ;", nullptr));
  ASSERT_TRUE(CefRegisterExtension("Fine", L"var fine = true;", nullptr));
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_TRUE(Eval(context, L"fine && typeof Bridge === 'object'")->GetBoolValue());
  ASSERT_EQ(host_.console.size(), 1u);
  EXPECT_EQ(host_.console[0].level, LOGSEVERITY_ERROR);
  EXPECT_EQ(host_.console[0].message.find(L"Uncaught SyntaxError"), 0u);
  EXPECT_EQ(host_.console[0].source, L"Broken");
  EXPECT_EQ(host_.console[0].line, 1);
}

// After ReleaseContext, the stored context has no browser, frame or global and cannot be entered.
// The callback made in it is invalid, so running it with that context returns null.
TEST_F(V8ExtensionTest, ACallbackOfANavigatedContextHasNoBrowserAndDoesNotRun) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context, L"Bridge.Post('req', 'json', function () { window.ran = true; })");
  CefRefPtr<CefV8Context> stored = handler_->context;
  engine_->ReleaseContext(FrameOf(1));
  EXPECT_FALSE(stored->IsValid());
  EXPECT_FALSE(stored->GetBrowser());
  EXPECT_FALSE(stored->GetFrame());
  EXPECT_FALSE(stored->GetGlobal());
  EXPECT_FALSE(stored->Enter());
  EXPECT_FALSE(handler_->callback->IsValid());
  EXPECT_FALSE(handler_->callback->ExecuteFunctionWithContext(stored, nullptr, {}));
}

TEST_F(V8ExtensionTest, RethrownExceptionsReachTheCallingScript) {
  CefRefPtr<CefV8Handler> calls_back =
      new LambdaHandler([](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
                           CefRefPtr<CefV8Value>& retval, CefString&) {
        // Setting rethrow on the callback lets its exception pass out of the native call into the
        // calling script's try block, keeping the RangeError's name and message.
        args[0]->SetRethrowExceptions(true);
        retval = args[0]->ExecuteFunction(nullptr, {});
        return true;
      });
  ASSERT_TRUE(CefRegisterExtension("CallsBack", L"native function callBack();", calls_back));
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_EQ(Eval(context,
                 L"try { callBack(function () { throw new RangeError('inner'); }); 'lost' }"
                 L" catch (e) { e.name + ':' + e.message }")
                ->GetStringValue()
                .ToString(),
            "RangeError:inner");
  // Messages() uses its default ERROR level here.
  EXPECT_TRUE(host_.Messages().empty()) << "a rethrown exception is the script's to report";
}

}  // namespace
}  // namespace testing
}  // namespace cefimpl
