/*
 * Builds each context's browser-like globals (window, document, location, console, timers, events)
 * by running an embedded strict script. The script receives the global object and a host object of
 * C functions. The host object carries the context serial under a hidden key; each host function
 * looks the context up by it and does nothing, or returns a default, once the context is gone. The
 * script returns dispatchEvent and fireTimer, which InstallPageEnvironment keeps as heap
 * references for native code. Timer callbacks stay in the script, keyed by the ids AddTimer hands
 * out.
 */
#include "src/v8/page_environment.h"

#include "src/v8/duk_stack_guard.h"
#include "src/v8/engine_log.h"
#include "src/v8/script_error.h"

namespace cefimpl {
namespace {

// Everything that needs no native help is script. It runs strict, once per context, with the global object and
// the native host object; it returns the two entry points that native code calls.
const char kEnvironment[] = R"JS(
function (global, host) {
  'use strict';
  function constant(object, name, value) {
    Object.defineProperty(object, name, { value: value, writable: false, enumerable: true, configurable: false });
  }
  function method(object, name, fn) {
    Object.defineProperty(object, name, { value: fn, writable: true, enumerable: false, configurable: true });
  }
  function text(value) { return value === undefined ? '' : String(value); }
  function navigate(url) { host.navigate(String(url)); }

  var location = {};
  Object.defineProperty(location, 'href', { get: function () { return host.url(); }, set: navigate, enumerable: true });
  method(location, 'assign', navigate);
  method(location, 'replace', navigate);
  method(location, 'reload', function () { host.navigate(host.url()); });
  method(location, 'toString', function () { return host.url(); });

  var document = {};
  Object.defineProperty(document, 'title', {
    get: function () { return host.title(); },
    set: function (value) { host.setTitle(String(value)); },
    enumerable: true
  });
  Object.defineProperty(document, 'URL', { get: function () { return host.url(); }, enumerable: true });
  Object.defineProperty(document, 'location', { get: function () { return location; }, set: navigate, enumerable: true });

  constant(global, 'window', global);
  constant(global, 'self', global);
  constant(global, 'document', document);
  Object.defineProperty(global, 'location', { get: function () { return location; }, set: navigate, enumerable: true });

  var console = {};
  ['log', 'info', 'debug', 'warn', 'error'].forEach(function (level) {
    method(console, level, function () {
      host.console(level, Array.prototype.map.call(arguments, function (a) { return String(a); }).join(' '));
    });
  });
  global.console = console;

  global.open = function (url, target, features) {
    host.open(text(url), text(target), text(features));
    return null;
  };

  var timers = {};
  function schedule(args, repeat) {
    var code = args[0];
    var run = typeof code === 'function' ? code : function () { (0, eval)(String(code)); };
    var id = host.addTimer(Number(args[1]) || 0, repeat);
    timers[id] = { run: run, args: Array.prototype.slice.call(args, 2), repeat: repeat };
    return id;
  }
  function cancel(id) { delete timers[id]; }
  global.setTimeout = function () { return schedule(arguments, false); };
  global.setInterval = function () { return schedule(arguments, true); };
  global.clearTimeout = cancel;
  global.clearInterval = cancel;

  function fireTimer(id) {
    var timer = timers[id];
    if (!timer) return false;
    if (!timer.repeat) delete timers[id];
    try {
      timer.run.apply(global, timer.args);
    } catch (e) {
      host.reportError(e);
    }
    return timers[id] === timer;
  }

  // Handlers of one event target: its on<type> property first, then its listeners in the order they came.
  function eventTarget(target) {
    var listeners = {};
    method(target, 'addEventListener', function (type, fn) {
      if (typeof fn !== 'function') return;
      var list = listeners[type] || (listeners[type] = []);
      if (list.indexOf(fn) < 0) list.push(fn);
    });
    method(target, 'removeEventListener', function (type, fn) {
      var list = listeners[type];
      var at = list ? list.indexOf(fn) : -1;
      if (at >= 0) list.splice(at, 1);
    });
    return function deliver(event) {
      var handlers = [];
      var property = target['on' + event.type.toLowerCase()];
      if (typeof property === 'function') handlers.push(property);
      handlers = handlers.concat(listeners[event.type] || []);
      event.currentTarget = target;
      handlers.forEach(function (handler) {
        try {
          if (handler.call(target, event) === false && handler === property) event.preventDefault();
        } catch (e) {
          host.reportError(e);
        }
      });
    };
  }
  var toDocument = eventTarget(document);
  var toWindow = eventTarget(global);

  function dispatchEvent(init) {
    var stopped = false;
    var event = {};
    Object.keys(init).forEach(function (key) { if (key !== 'windowOnly' && key !== 'linkUrl') event[key] = init[key]; });
    event.target = init.linkUrl ? { tagName: 'A', nodeName: 'A', href: init.linkUrl } : init.windowOnly ? global : document;
    event.defaultPrevented = false;
    event.preventDefault = function () { event.defaultPrevented = true; };
    event.stopPropagation = function () { stopped = true; };
    if (!init.windowOnly) toDocument(event);
    if (!stopped) toWindow(event);
    return event.defaultPrevented;
  }

  return { dispatchEvent: dispatchEvent, fireTimer: fireTimer };
}
)JS";

// Same key text as in native_calls.cc, but here it sits on the host object, not on functions.
const char kContextKey[] = DUK_HIDDEN_SYMBOL("context");

// The context whose host object the running native was called on; null once that context is invalid, so the
// script of a document that is gone changes nothing.
V8ContextImpl* HostContext(duk_context* ctx) {
  // The script always calls these as host.x(...), so `this` is the host object carrying the
  // serial.
  duk_push_this(ctx);
  duk_get_prop_string(ctx, -1, kContextKey);
  const int serial = duk_get_int(ctx, -1);
  duk_pop_2(ctx);
  ScriptHeap* heap = ScriptHeap::Get();
  return heap ? heap->FindContext(serial) : nullptr;
}

duk_ret_t HostUrl(duk_context* ctx) {
  V8ContextImpl* context = HostContext(ctx);
  // A gone context reads as about:blank.
  PushEngineString(ctx, context ? context->DocumentUrl() : CefString("about:blank"));
  return 1;
}

duk_ret_t HostTitle(duk_context* ctx) {
  V8ContextImpl* context = HostContext(ctx);
  PushEngineString(ctx, context ? context->DocumentTitle() : CefString());
  return 1;
}

duk_ret_t HostSetTitle(duk_context* ctx) {
  // The script passes String(value), so the argument is already text.
  if (V8ContextImpl* context = HostContext(ctx)) context->SetDocumentTitle(ReadEngineString(ctx, 0));
  return 0;
}

duk_ret_t HostNavigate(duk_context* ctx) {
  if (V8ContextImpl* context = HostContext(ctx)) context->Navigate(ReadEngineString(ctx, 0));
  return 0;
}

duk_ret_t HostOpen(duk_context* ctx) {
  if (V8ContextImpl* context = HostContext(ctx))
    context->OpenWindow(ReadEngineString(ctx, 0), ReadEngineString(ctx, 1), ReadEngineString(ctx, 2));
  return 0;
}

// Anything else (log, info, debug) logs as INFO.
cef_log_severity_t ConsoleSeverity(const std::wstring& level) {
  if (level == L"error") return LOGSEVERITY_ERROR;
  if (level == L"warn") return LOGSEVERITY_WARNING;
  return LOGSEVERITY_INFO;
}

duk_ret_t HostConsole(duk_context* ctx) {
  V8ContextImpl* context = HostContext(ctx);
  if (!context) return 0;
  // The line of the page code that called console.*: two calls up (console.* itself, then its caller).
  int line = 0;
  // Entry -1 is this native call, -2 the console method and -3 its caller. A missing entry pushes
  // undefined, leaving the line at 0.
  duk_inspect_callstack_entry(ctx, -3);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "lineNumber");
    line = duk_get_int(ctx, -1);
    duk_pop(ctx);
  }
  // Pops the pushed entry, or the undefined, in either case.
  duk_pop(ctx);
  context->Report(ConsoleSeverity(ReadEngineString(ctx, 0).ToWString()), ReadEngineString(ctx, 1).ToWString(),
                  context->DocumentUrl().ToWString(), line);
  return 0;
}

duk_ret_t HostReportError(duk_context* ctx) {
  if (V8ContextImpl* context = HostContext(ctx))
    context->ReportError(ReadScriptError(ctx, 0, context->DocumentUrl().ToWString()));
  return 0;
}

duk_ret_t HostAddTimer(duk_context* ctx) {
  V8ContextImpl* context = HostContext(ctx);
  const double delay = duk_get_number(ctx, 0);
  // Past a signed 32-bit count of milliseconds (about 24.8 days) browsers run the timer at once.
  const int64 ms = delay >= 0 && delay <= 2147483647.0 ? static_cast<int64>(delay) : 0;
  // The id becomes the key under which schedule() stores the timer; it is 0 when the context is
  // gone.
  duk_push_int(ctx, context ? context->AddTimer(ms, duk_get_boolean(ctx, 1) != 0) : 0);
  return 1;
}

// Fixed argument counts make missing arguments undefined; the all-null entry ends the list.
const duk_function_list_entry kHostFunctions[] = {
    {"url", HostUrl, 0},
    {"title", HostTitle, 0},
    {"setTitle", HostSetTitle, 1},
    {"navigate", HostNavigate, 1},
    {"open", HostOpen, 3},
    {"console", HostConsole, 2},
    {"reportError", HostReportError, 1},
    {"addTimer", HostAddTimer, 2},
    {nullptr, nullptr, 0},
};

}  // namespace

void InstallPageEnvironment(V8ContextImpl& context, HeapRef* dispatch_event, HeapRef* fire_timer) {
  duk_context* thread = context.thread();
  // Resets the stack on return, dropping everything pushed here, including the environment's
  // result object.
  DukStackGuard guard(thread);
  duk_push_string(thread, kEnvironment);
  duk_push_string(thread, "page-environment");
  // The text compiles as one function expression. A failure is an engine fault, not a page error,
  // so the process ends.
  if (duk_pcompile(thread, DUK_COMPILE_FUNCTION) != 0) EngineFatal(duk_safe_to_string(thread, -1));
  duk_push_global_object(thread);
  duk_push_object(thread);
  duk_put_function_list(thread, -1, kHostFunctions);
  // The serial goes on the host object under the hidden key that HostContext reads.
  duk_push_int(thread, context.serial());
  duk_put_prop_string(thread, -2, kContextKey);
  // Calls the environment with (global, host); on success its returned object is on top.
  if (duk_pcall(thread, 2) != 0) EngineFatal(duk_safe_to_string(thread, -1));
  duk_get_prop_string(thread, -1, "dispatchEvent");
  *dispatch_event = HeapRef(thread, -1);
  // The result object is now at -2, beneath dispatchEvent, which is still on the stack.
  duk_get_prop_string(thread, -2, "fireTimer");
  *fire_timer = HeapRef(thread, -1);
}

}  // namespace cefimpl
