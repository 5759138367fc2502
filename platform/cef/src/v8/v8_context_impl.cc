/*
 * One document's script context: its own Duktape thread with a fresh global environment,
 * registered with the script heap by serial. Install sets up the native dispatcher, the page
 * environment and the registered extensions. After that, page scripts, Eval, page events and
 * timers each run inside a ScopedContext that marks this context as entered. The page environment
 * hands back two script functions, the event dispatcher and the timer runner, which
 * DispatchPageEvent and FireTimer call. Invalidate detaches the context from its host and frame,
 * and frees its engine handles at once or, while it is on the scope stack, once PopScope reports
 * it gone.
 */
#include "src/v8/v8_context_impl.h"

#include <algorithm>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/v8/duk_stack_guard.h"
#include "src/v8/engine_log.h"
#include "src/v8/engine_string.h"
#include "src/v8/extension_registry.h"
#include "src/v8/native_calls.h"
#include "src/v8/page_environment.h"
#include "src/v8/v8_value_impl.h"

namespace cefimpl {
namespace {

// The engine has no line offset: blank lines in front make its line numbers match the caller's numbering.
std::wstring StartingAtLine(const CefString& code, int start_line) {
  return std::wstring(start_line > 1 ? start_line - 1 : 0, L'\n') + code.ToWString();
}

// Timer tasks look the context up by serial: an invalidated context or one from an earlier heap is
// not found, and the task does nothing.
void FireContextTimer(int serial, int id, int64 delay, bool repeat) {
  ScriptHeap* heap = ScriptHeap::Get();
  V8ContextImpl* context = heap ? heap->FindContext(serial) : nullptr;
  if (context) context->FireTimer(id, delay, repeat);
}

}  // namespace

CefRefPtr<V8ContextImpl> V8ContextImpl::Create(RendererHost* host, CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame, const CefString& title) {
  // Null without a heap on this thread, because the constructor relies on one.
  if (!ScriptHeap::Get()) return nullptr;
  CefRefPtr<V8ContextImpl> context = new V8ContextImpl(host, browser, frame, title);
  context->Install();
  return context;
}

V8ContextImpl::V8ContextImpl(RendererHost* host, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             const CefString& title)
    : host_(host), browser_(browser), frame_(frame), title_(title) {
  ScriptHeap* heap = ScriptHeap::Get();
  duk_context* main = heap->duk();
  // A new Duktape thread with its own global environment, so contexts do not share globals.
  duk_push_thread_new_globalenv(main);
  thread_ = duk_get_context(main, -1);
  // thread_ is only a borrowed pointer; this handle keeps the thread from being collected after
  // the pop.
  thread_ref_ = HeapRef(main, -1);
  duk_pop(main);
  // Registered here and removed by Invalidate or the destructor.
  serial_ = heap->AddContext(this);
}

V8ContextImpl::~V8ContextImpl() {
  if (ScriptHeap* heap = ScriptHeap::Get()) heap->RemoveContext(serial_);
}

void V8ContextImpl::Install() {
  // Entered while installing, so the environment and extension code run with this as the current
  // context.
  ScopedContext scope(this, true);
  InstallNativeDispatcher(thread_, serial_);
  InstallPageEnvironment(*this, &dispatch_event_, &fire_timer_);
  // A copy: an extension's handler may register further extensions; those wait for the next context.
  const std::vector<V8Extension> extensions = V8Extensions();
  for (const V8Extension& extension : extensions) {
    // An extension may invalidate the context; the remaining ones are then skipped.
    if (!valid_) return;
    DukStackGuard guard(thread_);
    // A failing extension is reported under its name and does not stop the later ones.
    if (!Run(extension.code, extension.name, false))
      ReportError(ReadScriptError(thread_, -1, extension.name.ToWString()));
  }
}

bool V8ContextImpl::Run(const std::string& code, const CefString& url, bool completion_value) {
  // Stack: code and then file name; duk_pcompile consumes both and leaves the function or the
  // error.
  duk_push_lstring(thread_, code.data(), code.size());
  PushEngineString(thread_, url);
  // With DUK_COMPILE_EVAL the call yields the code's completion value, which Eval returns.
  if (duk_pcompile(thread_, completion_value ? DUK_COMPILE_EVAL : 0) != 0) return false;
  duk_push_global_object(thread_);
  // The global object is `this`. On failure the error is left on top, where callers read it.
  return duk_pcall_method(thread_, 0) == 0;
}

bool V8ContextImpl::RunPageScript(const CefString& code, const CefString& url, int start_line) {
  if (!valid_ || !ScriptHeap::Get()) return false;
  ScopedContext scope(this, true);
  DukStackGuard guard(thread_);
  const std::wstring source = StartingAtLine(code, start_line);
  // Only a failure needs the top value, which is then the error.
  if (Run(Utf16ToEngine(source), url, false)) return true;
  ReportError(ReadScriptError(thread_, -1, url.ToWString(), source));
  return false;
}

bool V8ContextImpl::Eval(const CefString& code, const CefString& script_url, int start_line,
                         CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  if (!valid_ || !ScriptHeap::Get()) return false;
  ScopedContext scope(this, true);
  DukStackGuard guard(thread_);
  const std::wstring source = StartingAtLine(code, start_line);
  if (Run(Utf16ToEngine(source), script_url, true)) {
    // The completion value is wrapped and tied to this context by serial.
    retval = V8ValueImpl::FromStack(thread_, -1, serial_);
    return true;
  }
  // Nothing is reported here: the error goes back to the caller as the exception.
  exception = MakeException(ReadScriptError(thread_, -1, script_url.ToWString(), source));
  return false;
}

bool V8ContextImpl::DispatchPageEvent(const PageEvent& event) {
  if (!valid_ || !ScriptHeap::Get()) return false;
  ScopedContext scope(this, true);
  DukStackGuard guard(thread_);
  // Pushes the dispatcher and then its one argument, an init object built from the event's fields.
  dispatch_event_.Push(thread_);
  duk_push_object(thread_);
  const auto put_number = [this](const char* key, double value) {
    duk_push_number(thread_, value);
    duk_put_prop_string(thread_, -2, key);
  };
  const auto put_flag = [this](const char* key, bool value) {
    duk_push_boolean(thread_, value);
    duk_put_prop_string(thread_, -2, key);
  };
  duk_push_lstring(thread_, event.type.data(), event.type.size());
  duk_put_prop_string(thread_, -2, "type");
  put_flag("windowOnly", event.window_only);
  put_number("keyCode", event.key_code);
  // which mirrors keyCode.
  put_number("which", event.key_code);
  put_number("charCode", event.char_code);
  put_number("clientX", event.x);
  put_number("clientY", event.y);
  put_number("button", event.button);
  put_number("detail", event.detail);
  put_number("deltaX", event.delta_x);
  put_number("deltaY", event.delta_y);
  put_flag("ctrlKey", event.ctrl);
  put_flag("shiftKey", event.shift);
  put_flag("altKey", event.alt);
  put_flag("metaKey", event.meta);
  put_flag("repeat", event.repeat);
  // linkUrl is set only when the event carries a link.
  if (!event.link_url.empty()) {
    PushEngineString(thread_, event.link_url);
    duk_put_prop_string(thread_, -2, "linkUrl");
  }
  // A dispatcher that throws is logged, and the event counts as not prevented.
  if (duk_pcall(thread_, 1) != 0) {
    ReportError(ReadScriptError(thread_, -1, DocumentUrl().ToWString()));
    return false;
  }
  // A truthy result from the dispatcher means the default was prevented.
  return duk_to_boolean(thread_, -1) != 0;
}

// After Invalidate frame_ is null, so this reads about:blank.
CefString V8ContextImpl::DocumentUrl() { return frame_ ? frame_->GetURL() : CefString("about:blank"); }

void V8ContextImpl::SetDocumentTitle(const CefString& title) {
  if (!valid_) return;
  title_ = title;
  // The title is kept even when there is no host to tell.
  if (host_) host_->SetTitle(frame_, title);
}

void V8ContextImpl::Navigate(const CefString& url) {
  if (valid_ && host_) host_->Navigate(frame_, url);
}

void V8ContextImpl::OpenWindow(const CefString& url, const CefString& target, const CefString& features) {
  const ScriptHeap* heap = ScriptHeap::Get();
  // The gesture flag is read when the call is made, so it is true only while an input dispatch
  // runs.
  if (valid_ && host_) host_->OpenWindow(frame_, url, target, features, heap && heap->InUserGesture());
}

void V8ContextImpl::Report(cef_log_severity_t level, const std::wstring& message, const std::wstring& source,
                           int line) {
  if (host_) {
    host_->ConsoleMessage(frame_, level, message, source, line);
    return;
  }
  // Without a document the renderer's log is the only witness.
  const ScriptMessageLevel severity = level >= LOGSEVERITY_ERROR     ? ScriptMessageLevel::kError
                                      : level == LOGSEVERITY_WARNING ? ScriptMessageLevel::kWarning
                                                                     : ScriptMessageLevel::kInfo;
  ReportScriptMessage(severity, message + L", source: " + source + L" (" + std::to_wstring(line) + L")");
}

int V8ContextImpl::AddTimer(int64 delay, bool repeat) {
  // Ids count up per context and are not reused.
  const int id = next_timer_id_++;
  // Negative delays run as 0.
  PostTimer(id, std::max<int64>(delay, 0), repeat);
  return id;
}

void V8ContextImpl::PostTimer(int id, int64 delay, bool repeat) {
  // The task carries the serial instead of this pointer, so it holds no reference to the context.
  if (!CefPostDelayedTask(TID_RENDERER, base::BindOnce(&FireContextTimer, serial_, id, delay, repeat), delay))
    LOG(ERROR) << "script timer " << id << " cannot be scheduled: no renderer thread";
}

void V8ContextImpl::FireTimer(int id, int64 delay, bool repeat) {
  // Runs once per posted task. A repeat is reposted after the run, and valid_ is checked again
  // then, because the handler may have invalidated the context.
  if (!valid_) return;
  bool again = false;
  {
    ScopedContext scope(this, true);
    DukStackGuard guard(thread_);
    fire_timer_.Push(thread_);
    duk_push_int(thread_, id);
    // The timer runner returns truthy to ask for another run; an error or a falsy result ends the
    // timer.
    again = duk_pcall(thread_, 1) == 0 && duk_to_boolean(thread_, -1);
  }
  // A zero interval still waits a millisecond, so that it cannot starve the renderer's other work.
  if (again && repeat && valid_) PostTimer(id, std::max<int64>(delay, 1), repeat);
}

void V8ContextImpl::Invalidate() {
  if (!valid_) return;
  CefRefPtr<V8ContextImpl> keep(this);  // the engine's table may hold the last reference
  valid_ = false;
  host_ = nullptr;
  browser_ = nullptr;
  frame_ = nullptr;
  ScriptHeap* heap = ScriptHeap::Get();
  // Without a heap on this thread there is nothing to unregister or free.
  if (!heap) return;
  heap->RemoveContext(serial_);
  // While script of this context is still running, the handles stay until PopScope calls
  // OnLeftStack.
  if (!heap->IsOnStack(this)) FreeEngineState();
}

void V8ContextImpl::OnLeftStack() {
  if (!valid_) FreeEngineState();
}

// Dropping thread_ref_ lets the engine collect the thread and its globals; valid_ is already false
// by then, so the methods that check it no longer use thread_.
void V8ContextImpl::FreeEngineState() {
  dispatch_event_.Reset();
  fire_timer_.Reset();
  thread_ref_.Reset();
}

// Every context runs on the renderer thread and shares its runner.
CefRefPtr<CefTaskRunner> V8ContextImpl::GetTaskRunner() { return CefTaskRunner::GetForThread(TID_RENDERER); }

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  if (!valid_ || !ScriptHeap::Get()) return nullptr;
  DukStackGuard guard(thread_);
  duk_push_global_object(thread_);
  // The global object of this context's own environment.
  return V8ValueImpl::FromStack(thread_, -1, serial_);
}

bool V8ContextImpl::Enter() {
  ScriptHeap* heap = ScriptHeap::Get();
  if (!valid_ || !heap) return false;
  // Must be matched by Exit on the same thread; until then this is the entered and current
  // context.
  heap->PushScope(this, true);
  return true;
}

bool V8ContextImpl::Exit() {
  ScriptHeap* heap = ScriptHeap::Get();
  // False off the renderer thread, and when the top scope is not this context's own Enter.
  return heap && heap->PopEntered(this);
}

}  // namespace cefimpl
