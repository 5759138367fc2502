// In-process fixtures for the script engine: the test thread is the renderer thread, with a fake renderer
// host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "src/renderer/renderer_engine.h"
#include "src/renderer/renderer_objects.h"

namespace cefimpl {
namespace testing {

// What the page environment reported. Lives on the test thread; owned by the fixture.
class FakeRendererHost : public RendererHost {
 public:
  struct Console {
    cef_log_severity_t level;
    std::wstring message;
    std::wstring source;
    int line;
  };
  struct Open {
    std::wstring url, target, features;
    bool user_gesture;
  };

  void SetTitle(CefRefPtr<CefFrame> frame, const CefString& title) override { titles.push_back(title); }
  void Navigate(CefRefPtr<CefFrame> frame, const CefString& url) override { navigations.push_back(url); }
  void OpenWindow(CefRefPtr<CefFrame> frame, const CefString& url, const CefString& target, const CefString& features,
                  bool user_gesture) override {
    opens.push_back({url, target, features, user_gesture});
  }
  void ConsoleMessage(CefRefPtr<CefFrame> frame, cef_log_severity_t level, const CefString& message,
                      const CefString& source, int line) override {
    console.push_back({level, message, source, line});
  }

  // The messages of `level` or above, in order.
  std::vector<std::wstring> Messages(cef_log_severity_t level = LOGSEVERITY_ERROR) const;

  std::vector<std::wstring> titles;
  std::vector<std::wstring> navigations;
  std::vector<Open> opens;
  std::vector<Console> console;
};

// Calls `fn` from Execute, for handlers written inline in a test. Lives on the test thread.
class LambdaHandler : public CefV8Handler {
 public:
  using Fn = std::function<bool(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& args,
                                CefRefPtr<CefV8Value>& retval, CefString& exception)>;
  explicit LambdaHandler(Fn fn) : fn_(std::move(fn)) {}
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    return fn_(name, object, arguments, retval, exception);
  }

 private:
  Fn fn_;
  IMPLEMENT_REFCOUNTING(LambdaHandler);
};

// Makes the test thread the renderer thread (once per process) and gives every test a fresh engine with no
// extensions, and a renderer-side browser (id 1) whose frames have no renderer process behind them.
class ScriptEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new document in the frame (browser 1, frame `frame_id`), with its context; null frame for a context
  // without a document.
  CefRefPtr<CefV8Context> NewDocument(int64 frame_id = 1, const std::wstring& url = L"http://test/page.html",
                                      const std::wstring& title = L"Page");
  CefRefPtr<CefFrame> FrameOf(int64 frame_id);

  // Evaluates `code` in `context` and fails the test on an exception.
  CefRefPtr<CefV8Value> Eval(CefRefPtr<CefV8Context> context, const std::wstring& code);
  // Runs the renderer thread's tasks until `done` holds or `timeout_ms` passes; false on time-out.
  static bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000);

  FakeRendererHost host_;
  std::unique_ptr<RendererEngine> engine_;
  CefRefPtr<RendererBrowser> browser_ = new RendererBrowser(nullptr, 1, false);
};

}  // namespace testing
}  // namespace cefimpl
