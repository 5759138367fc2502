// The page environment: document.title, location, window.open, console, timers, errors and input handlers.
#include <gtest/gtest.h>

#include "v8_test_support.h"

namespace cefimpl {
namespace testing {
namespace {

using PageEnvironmentTest = ScriptEngineTest;

TEST_F(PageEnvironmentTest, WindowIsTheGlobalObject) {
  CefRefPtr<CefV8Context> context = NewDocument();
  EXPECT_TRUE(Eval(context, L"var top1 = 1; window === this && window.top1 === 1 && self === window")->GetBoolValue());
}

TEST_F(PageEnvironmentTest, DocumentTitleReadsTheDocumentsTitleAndReportsWrites) {
  // NewDocument takes the frame number, URL and title here; the title is two non-ASCII characters,
  // so the read checks the wide-string round trip beyond ASCII.
  CefRefPtr<CefV8Context> context = NewDocument(1, L"http://test/page.html", L"\x83dc\x5355");
  EXPECT_EQ(Eval(context, L"document.title")->GetStringValue().ToWString(), L"\x83dc\x5355");
  Eval(context, L"document.title = 'Next ' + 1");
  EXPECT_EQ(Eval(context, L"document.title")->GetStringValue().ToString(), "Next 1");
  // The write must change what a later read returns and must also reach host_.titles exactly once.
  ASSERT_EQ(host_.titles.size(), 1u);
  EXPECT_EQ(host_.titles[0], L"Next 1");
}

TEST_F(PageEnvironmentTest, EveryWayOfSettingTheLocationAsksForANavigation) {
  CefRefPtr<CefV8Context> context = NewDocument(1, L"http://test/dir/page.html");
  // location.href, document.URL and String(window.location) are all expected to read the
  // document's URL.
  EXPECT_EQ(
      Eval(context, L"location.href + ' ' + document.URL + ' ' + String(window.location)")->GetStringValue().ToString(),
      "http://test/dir/page.html http://test/dir/page.html http://test/dir/page.html");
  // Six ways of navigating in one script: each adds one entry to host_.navigations in the order
  // run, relative URLs passed as written, and reload passes the current URL.
  Eval(context,
       L"location.href = 'a.html'; window.location = 'b.html'; location.assign('c.html');"
       L" location.replace('http://other/'); document.location = 'd.html'; location.reload();");
  const std::vector<std::wstring> expected = {L"a.html",        L"b.html", L"c.html",
                                              L"http://other/", L"d.html", L"http://test/dir/page.html"};
  EXPECT_EQ(host_.navigations, expected);
  // Navigation is the browser's to decide: the document stays until it says otherwise.
  EXPECT_EQ(Eval(context, L"location.href")->GetStringValue().ToString(), "http://test/dir/page.html");
}

TEST_F(PageEnvironmentTest, WindowOpenAsksForAPopupAndCountsAsAGestureOnlyFromInput) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // From plain script window.open returns null; the call is still recorded with its url, target
  // and features.
  EXPECT_TRUE(Eval(context, L"window.open('pop.html', 'side', 'width=200')")->IsNull());
  Eval(context, L"document.onclick = function () { open('click.html'); };");
  PageMouseEvent click;
  click.kind = ipc::MouseEventKind::kUp;
  click.click_count = 1;
  // A mouse-up with click_count 1 is expected to fire the page's click handler, so its open call
  // becomes the second entry and the only one with user_gesture set.
  engine_->DispatchMouseEvent(FrameOf(1), click);
  ASSERT_EQ(host_.opens.size(), 2u);
  EXPECT_EQ(host_.opens[0].url, L"pop.html");
  EXPECT_EQ(host_.opens[0].target, L"side");
  EXPECT_EQ(host_.opens[0].features, L"width=200");
  EXPECT_FALSE(host_.opens[0].user_gesture);
  EXPECT_EQ(host_.opens[1].url, L"click.html");
  EXPECT_TRUE(host_.opens[1].user_gesture);
}

TEST_F(PageEnvironmentTest, ConsoleOutputCarriesItsLevelSourceAndLine) {
  CefRefPtr<CefV8Context> context = NewDocument(1, L"http://test/page.html");
  engine_->RunPageScripts(FrameOf(1), {{"http://test/page.html",
                                        "var n = 2;\nconsole.log('n is', n, {});\n"
                                        "console.error('bad');",
                                        5}});
  ASSERT_EQ(host_.console.size(), 2u);
  EXPECT_EQ(host_.console[0].level, LOGSEVERITY_INFO);
  // Arguments are joined with single spaces, and the object appears in its default string form.
  EXPECT_EQ(host_.console[0].message, L"n is 2 [object Object]");
  EXPECT_EQ(host_.console[0].source, L"http://test/page.html");
  EXPECT_EQ(host_.console[0].line, 6);
  EXPECT_EQ(host_.console[1].level, LOGSEVERITY_ERROR);
  EXPECT_EQ(host_.console[1].message, L"bad");
}

TEST_F(PageEnvironmentTest, AScriptErrorIsReportedAndTheNextScriptStillRuns) {
  NewDocument(1, L"http://test/page.html");
  // a.js throws on its second line; b.js reads ok, set before the throw, so second being 2 shows
  // the error undid neither that assignment nor the next script.
  engine_->RunPageScripts(FrameOf(1), {{"http://test/a.js", "var ok = 1;\nundefinedFunction();", 1},
                                       {"http://test/b.js", "var second = ok + 1;", 1}});
  ASSERT_EQ(host_.console.size(), 1u);
  EXPECT_EQ(host_.console[0].level, LOGSEVERITY_ERROR);
  // find returning 0 means the message only has to begin with "Uncaught ReferenceError"; the rest
  // may vary.
  EXPECT_EQ(host_.console[0].message.find(L"Uncaught ReferenceError"), 0u)
      << CefString(host_.console[0].message).ToString();
  EXPECT_EQ(host_.console[0].source, L"http://test/a.js");
  EXPECT_EQ(host_.console[0].line, 2);
  EXPECT_EQ(Eval(engine_->GetContext(FrameOf(1)), L"second")->GetIntValue(), 2);
}

TEST_F(PageEnvironmentTest, TimersRunInDueOrderRepeatAndCanBeCleared) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // Delays far apart: on a loaded machine the script itself may take tens of milliseconds to run.
  Eval(context,
       L"var log = [];"
       L"setTimeout(function (a, b) { log.push('late' + a + b); }, 600, 1, 2);"
       L"setTimeout(function () { log.push('soon'); }, 10);"
       L"setTimeout(\"log.push('text')\", 250);"
       L"var dropped = setTimeout(function () { log.push('dropped'); }, 15);"
       L"clearTimeout(dropped);"
       L"var ticks = 0;"
       L"var every = setInterval(function () { if (++ticks === 3) clearInterval(every); }, 5);");
  // Reads the log and the tick count as one string, so a single comparison covers both the timeout
  // order and the interval count.
  auto log = [&] { return Eval(context, L"log.join(',') + '|' + ticks")->GetStringValue().ToString(); };
  // Order follows the delays (10, 250, 600 ms), not the order the timers were set; 'dropped' was
  // cleared, the extra arguments 1 and 2 give 'late12', and the interval clears itself on its
  // third tick.
  EXPECT_TRUE(PumpUntil([&] { return log() == "soon,text,late12|3"; })) << log();
  // Once the expected state is reached, 100 ms more pumping must change nothing: no fourth tick
  // and no late 'dropped'.
  EXPECT_FALSE(PumpUntil([&] { return log() != "soon,text,late12|3"; }, 100)) << log();
}

TEST_F(PageEnvironmentTest, TimersOfANavigatedDocumentNeverRun) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context, L"setTimeout(function () { document.title = 'too late'; }, 10);");
  // After the frame's context is released, the pending 10 ms timeout must never set the title,
  // checked over 100 ms of pumping.
  engine_->ReleaseContext(FrameOf(1));
  EXPECT_FALSE(PumpUntil([&] { return !host_.titles.empty(); }, 100));
}

TEST_F(PageEnvironmentTest, AnErrorInATimerOrHandlerIsReported) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context,
       L"setTimeout(function () { throw new Error('in timer'); }, 0);"
       L"window.addEventListener('keydown', function () { throw new Error('in handler'); });");
  CefKeyEvent key{};
  key.type = KEYEVENT_RAWKEYDOWN;
  engine_->DispatchKeyEvent(FrameOf(1), key);
  // The handler's error is expected first: the key is dispatched before any pumping, and the
  // zero-delay timer runs only once the loop is pumped.
  ASSERT_TRUE(PumpUntil([&] { return host_.Messages().size() == 2; }));
  EXPECT_EQ(host_.Messages()[0], L"Uncaught Error: in handler");
  EXPECT_EQ(host_.Messages()[1], L"Uncaught Error: in timer");
}

TEST_F(PageEnvironmentTest, KeyHandlersSeeTheKeyAndConsumeItByPreventingTheDefault) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context,
       L"var seen = [];"
       L"document.onkeydown = function (e) { seen.push('doc:' + e.type + ':' + e.keyCode + ':' + e.ctrlKey); };"
       L"window.addEventListener('keydown', function (e) { if (e.keyCode === 116) e.preventDefault(); });"
       L"window.onkeypress = function (e) { seen.push('press:' + String.fromCharCode(e.charCode)); return false; };"
       L"document.addEventListener('keyup', function (e) { seen.push('up'); e.stopPropagation(); });"
       L"window.onkeyup = function () { seen.push('window up'); };");
  CefKeyEvent key{};
  key.type = KEYEVENT_RAWKEYDOWN;
  key.windows_key_code = 116;  // F5
  key.modifiers = EVENTFLAG_CONTROL_DOWN;
  // For Ctrl+F5 the document's onkeydown logs the key and the window listener calls preventDefault
  // for keyCode 116, so dispatch returns true, meaning the key was consumed.
  EXPECT_TRUE(engine_->DispatchKeyEvent(FrameOf(1), key));
  key.windows_key_code = 65;
  key.modifiers = 0;
  // Key 65 reaches the document handler, but nothing prevents its default, so it is not consumed.
  EXPECT_FALSE(engine_->DispatchKeyEvent(FrameOf(1), key));
  key.type = KEYEVENT_CHAR;
  key.character = L'a';
  // The character reaches the page as charCode, which String.fromCharCode turns back into 'a'.
  EXPECT_TRUE(engine_->DispatchKeyEvent(FrameOf(1), key)) << "an on-handler that returns false consumes the key";
  key.type = KEYEVENT_KEYUP;
  // The document's keyup listener stops propagation, so window.onkeyup never runs and 'window up'
  // stays out of the log; nothing prevents the default, so the result is false.
  EXPECT_FALSE(engine_->DispatchKeyEvent(FrameOf(1), key));
  EXPECT_EQ(Eval(context, L"seen.join()")->GetStringValue().ToString(),
            "doc:keydown:116:true,doc:keydown:65:false,press:a,up");
}

TEST_F(PageEnvironmentTest, MouseHandlersSeePositionButtonsAndTheLinkUnderThePointer) {
  CefRefPtr<CefV8Context> context = NewDocument();
  Eval(context,
       L"var seen = [];"
       L"['mousedown', 'mouseup', 'click', 'mousemove', 'wheel'].forEach(function (type) {"
       L"  document.addEventListener(type, function (e) {"
       L"    seen.push(e.type + '@' + e.clientX + ',' + e.clientY + ':' + e.button + ':' + e.deltaY +"
       L"              (e.target.href ? ':' + e.target.href : ''));"
       L"  });"
       L"});"
       L"document.onclick = function (e) { return !e.target.href; };");
  // Every event below is at (10, 20); in the log the right button shows as 2 and the left as 0.
  PageMouseEvent mouse;
  mouse.x = 10;
  mouse.y = 20;
  mouse.kind = ipc::MouseEventKind::kMove;
  EXPECT_FALSE(engine_->DispatchMouseEvent(FrameOf(1), mouse));
  mouse.kind = ipc::MouseEventKind::kDown;
  mouse.button = MBT_RIGHT;
  EXPECT_FALSE(engine_->DispatchMouseEvent(FrameOf(1), mouse));
  mouse.kind = ipc::MouseEventKind::kUp;
  // The right-button up logs a mouseup but no click.
  EXPECT_FALSE(engine_->DispatchMouseEvent(FrameOf(1), mouse)) << "no click for the right button";
  mouse.button = MBT_LEFT;
  mouse.link_url = "http://test/next.html";
  // A left-button up over a link gives mouseup and then click, both with the link as
  // e.target.href; onclick returns false when href is set, and dispatch then reports the event as
  // handled.
  EXPECT_TRUE(engine_->DispatchMouseEvent(FrameOf(1), mouse)) << "the page keeps the link from being followed";
  mouse.kind = ipc::MouseEventKind::kWheel;
  mouse.link_url = "";
  // A delta_y of -120 is expected to reach the page as deltaY 120, sign reversed; the link is
  // cleared, so no href is appended to the log entry.
  mouse.delta_y = -120;
  engine_->DispatchMouseEvent(FrameOf(1), mouse);
  EXPECT_EQ(Eval(context, L"seen.join(' ')")->GetStringValue().ToString(),
            "mousemove@10,20:0:0 mousedown@10,20:2:0 mouseup@10,20:2:0 mouseup@10,20:0:0:http://test/next.html "
            "click@10,20:0:0:http://test/next.html wheel@10,20:0:120");
}

TEST_F(PageEnvironmentTest, LoadHandlersRunAfterThePageScripts) {
  NewDocument();
  // The script registers both load handlers and then logs 'script'; the expected order shows both
  // run after the whole script, DOMContentLoaded before load.
  engine_->RunPageScripts(FrameOf(1),
                          {{"page.js",
                            "var order = [];"
                            "document.addEventListener('DOMContentLoaded', function () { order.push('dom'); });"
                            "window.onload = function () { order.push('load'); };"
                            "order.push('script');",
                            1}});
  EXPECT_EQ(Eval(engine_->GetContext(FrameOf(1)), L"order.join()")->GetStringValue().ToString(), "script,dom,load");
}

TEST_F(PageEnvironmentTest, APageFunctionIsFoundOnTheGlobalObjectAndCalledFromNativeCode) {
  CefRefPtr<CefV8Context> context = NewDocument();
  // The function is declared at top level, so it becomes a property of the global object that is
  // looked up below.
  engine_->ExecuteJavaScript(FrameOf(1), "function JsHandleCallback(json) { window.reply = JSON.parse(json).fn; }",
                             "inline.js", 1);
  // GetGlobal, GetValue and ExecuteFunction run inside the entered context, which is exited before
  // Eval is used again.
  ASSERT_TRUE(context->Enter());
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> fn = global->GetValue("JsHandleCallback");
  ASSERT_TRUE(fn->IsFunction());
  // The JSON argument is parsed by the page function, which stores its fn field in window.reply,
  // read back below.
  fn->ExecuteFunction(global, {CefV8Value::CreateString("{\"fn\":\"clientMsg_handle\"}")});
  // A name with no function behind it must give a value that is not a function, not a failed
  // lookup.
  EXPECT_FALSE(global->GetValue("NoSuchFunction")->IsFunction());
  context->Exit();
  EXPECT_EQ(Eval(context, L"reply")->GetStringValue().ToString(), "clientMsg_handle");
}

}  // namespace
}  // namespace testing
}  // namespace cefimpl
