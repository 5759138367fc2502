// CefV8Context over the engine: one global environment per frame document, with the page environment and the
// registered extensions installed.
#pragma once

#include <string>

#include "duktape.h"
#include "include/cef_v8.h"
#include "src/renderer/renderer_engine.h"
#include "src/v8/script_error.h"
#include "src/v8/script_heap.h"

namespace cefimpl {

// Input (or a life-cycle event) for page handlers: first the document's, then the window's.
struct PageEvent {
  std::string type;          // DOM type: "keydown", "keyup", "keypress", "mousedown", "mouseup", "click", ...
  bool window_only = false;  // "load": no document phase
  int key_code = 0;          // keyCode and which
  int char_code = 0;
  double x = 0, y = 0;  // clientX, clientY
  int button = 0;
  int detail = 0;  // click count
  double delta_x = 0, delta_y = 0;
  bool ctrl = false, shift = false, alt = false, meta = false, repeat = false;
  CefString link_url;  // the link under the pointer: the event's target is then that link
};

// Lives on the renderer thread; shared by the script engine (for its frame) and by native code that keeps it.
class V8ContextImpl : public CefV8Context {
 public:
  // A new context with the page environment and every registered extension run in it; null without a running
  // script heap. `host`, `browser` and `frame` may be null (a context without a document, as in tests).
  static CefRefPtr<V8ContextImpl> Create(RendererHost* host, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         const CefString& title);

  // The frame navigated away or went: the context and every object value it made turn invalid, its timers
  // stop, and it lets go of its browser and frame. The engine's state goes once no script of it runs any more.
  void Invalidate();

  // Runs one page script; an error is reported and ends only that script.
  bool RunPageScript(const CefString& code, const CefString& url, int start_line);
  // Runs the page's handlers for `event`; true when one of them prevented the default action.
  bool DispatchPageEvent(const PageEvent& event);

  // What the page environment does for its script.
  CefString DocumentUrl();
  CefString DocumentTitle() const { return title_; }
  void SetDocumentTitle(const CefString& title);
  void Navigate(const CefString& url);
  void OpenWindow(const CefString& url, const CefString& target, const CefString& features);
  void Report(cef_log_severity_t level, const std::wstring& message, const std::wstring& source, int line);
  void ReportError(const ScriptError& error) { Report(LOGSEVERITY_ERROR, error.message, error.resource, error.line); }
  // A new timer of the environment: it fires after `delay` ms, and again every `delay` ms while `repeat` and
  // not cleared. Gives its id (1, 2, ...).
  int AddTimer(int64 delay, bool repeat);
  // The posted task of a timer arrived.
  void FireTimer(int id, int64 delay, bool repeat);

  int serial() const { return serial_; }
  // The context's engine thread; null once it is invalid.
  duk_context* thread() const { return valid_ ? thread_ : nullptr; }
  // Called when the last scope of this context has left the stack.
  void OnLeftStack();

  CefRefPtr<CefTaskRunner> GetTaskRunner() override;
  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return valid_ ? browser_ : nullptr; }
  CefRefPtr<CefFrame> GetFrame() override { return valid_ ? frame_ : nullptr; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  bool Eval(const CefString& code, const CefString& script_url, int start_line, CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

 private:
  V8ContextImpl(RendererHost* host, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& title);
  ~V8ContextImpl() override;

  void Install();
  // Compiles and runs engine text; leaves the completion value (or undefined) on the thread's stack on success,
  // the thrown value on failure.
  bool Run(const std::string& code, const CefString& url, bool completion_value);
  void PostTimer(int id, int64 delay, bool repeat);
  void FreeEngineState();

  RendererHost* host_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefString title_;
  bool valid_ = true;
  int serial_ = 0;
  duk_context* thread_ = nullptr;
  HeapRef thread_ref_;
  HeapRef dispatch_event_;  // the environment's event dispatcher: init object -> default prevented
  HeapRef fire_timer_;      // the environment's timer runner: id -> still scheduled
  int next_timer_id_ = 1;

  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

}  // namespace cefimpl
