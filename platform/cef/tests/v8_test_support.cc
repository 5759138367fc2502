/*
 * Implements the script-engine fixture. Each test starts with an empty extension registry and a
 * fresh RendererEngine that reports to the fake host, then creates documents in the frames of
 * browser 1 as it needs them. TearDown releases the engine, destroys the browser and clears the
 * registry again. Eval wraps a context's Eval and turns any exception into a test failure that
 * carries its message. PumpUntil dispatches the thread's Windows messages until a condition holds
 * or the time runs out.
 */
#include "v8_test_support.h"

#include <windows.h>

#include "src/common/message_loop.h"
#include "src/v8/extension_registry.h"

namespace cefimpl {
namespace testing {

std::vector<std::wstring> FakeRendererHost::Messages(cef_log_severity_t level) const {
  std::vector<std::wstring> messages;
  // Severity values rise with seriousness. With the default LOGSEVERITY_ERROR, warnings and info
  // messages are left out and errors are kept in the order they arrived.
  for (const auto& entry : console)
    if (entry.level >= level) messages.push_back(entry.message);
  return messages;
}

void ScriptEngineTest::SetUpTestSuite() {
  // Only the first suite in the process installs the renderer loop on the test thread; later
  // suites find it and reuse it.
  if (!GetNamedLoop(TID_RENDERER)) SetNamedLoop(TID_RENDERER, new MessageLoop());
}

void ScriptEngineTest::SetUp() {
  ClearV8ExtensionsForTesting();
  engine_ = CreateRendererEngine(host_);
}

void ScriptEngineTest::TearDown() {
  // The engine is released first, while the browser that its contexts refer to still exists; the
  // browser is destroyed after it.
  engine_.reset();
  browser_->Destroy();
  ClearV8ExtensionsForTesting();
}

CefRefPtr<CefFrame> ScriptEngineTest::FrameOf(int64 frame_id) { return browser_->FindFrame(frame_id).get(); }

CefRefPtr<CefV8Context> ScriptEngineTest::NewDocument(int64 frame_id, const std::wstring& url,
                                                      const std::wstring& title) {
  // Frame 1 is the main frame, every other one its child.
  const bool is_main = frame_id == 1;
  // The main frame gets parent id -1. Any other id is made a child of frame 1, so NewDocument(2)
  // gives a sub-frame of the main page.
  CefRefPtr<RendererFrame> frame = browser_->EnsureFrame(frame_id, is_main ? -1 : 1, is_main);
  frame->SetDocument(url, L"");
  return engine_->CreateContext(browser_.get(), frame.get(), title);
}

CefRefPtr<CefV8Value> ScriptEngineTest::Eval(CefRefPtr<CefV8Context> context, const std::wstring& code) {
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  const bool ok = context->Eval(code, "test.js", 1, result, exception);
  EXPECT_TRUE(ok) << CefString(code).ToString() << ": "
                  << (exception ? exception->GetMessage().ToString() : std::string("no exception"));
  return result;
}

bool ScriptEngineTest::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  // Deadline: for example, a 5000 ms timeout with a tick count of 1000 gives 6000. The loop
  // returns false only once the tick count is past the deadline and `done` is still false.
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    // Sleeps for up to 5 ms, or until input arrives, so the loop does not spin. The queue is then
    // drained, which runs any work that was posted as window messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace testing
}  // namespace cefimpl
