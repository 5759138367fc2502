/*
 * Translates the renderer's frame lifecycle and input into calls on per-frame script contexts,
 * which are kept in contexts_ by frame identifier. CreateContext replaces any context the frame
 * already has. RunPageScripts runs a document's scripts and then fires DOMContentLoaded and load.
 * ReleaseContext and the destructor invalidate contexts. Key and mouse input become PageEvent
 * records dispatched into the page, and a dispatch returns true when a handler prevented the
 * default; presses, releases and clicks go through DispatchInput, which marks them as a user
 * gesture on the shared script heap while they run.
 */
#include "src/v8/script_engine.h"

#include "include/base/cef_logging.h"

namespace cefimpl {
namespace {

// Copies each of these five modifier bits into its own flag; other bits are ignored.
void SetModifiers(uint32_t modifiers, PageEvent* event) {
  event->shift = (modifiers & EVENTFLAG_SHIFT_DOWN) != 0;
  event->ctrl = (modifiers & EVENTFLAG_CONTROL_DOWN) != 0;
  event->alt = (modifiers & EVENTFLAG_ALT_DOWN) != 0;
  event->meta = (modifiers & EVENTFLAG_COMMAND_DOWN) != 0;
  event->repeat = (modifiers & EVENTFLAG_IS_REPEAT) != 0;
}

// Char events become keypress with both keyCode and charCode set to the character; every other
// type, raw key downs included, becomes keydown unless it is a key up, and carries the Windows key
// code.
PageEvent KeyPageEvent(const CefKeyEvent& key) {
  PageEvent event;
  if (key.type == KEYEVENT_CHAR) {
    event.type = "keypress";
    event.key_code = event.char_code = key.character;
  } else {
    event.type = key.type == KEYEVENT_KEYUP ? "keyup" : "keydown";
    event.key_code = key.windows_key_code;
  }
  SetModifiers(key.modifiers, &event);
  return event;
}

// `type` is stored as given, so callers pass a DOM mouse event name; the click count becomes
// detail.
PageEvent MousePageEvent(const PageMouseEvent& mouse, const char* type) {
  PageEvent event;
  event.type = type;
  event.x = mouse.x;
  event.y = mouse.y;
  event.button = mouse.button;  // MBT_LEFT, MBT_MIDDLE, MBT_RIGHT are the DOM's 0, 1, 2
  event.detail = mouse.click_count;
  // The browser's wheel delta is positive away from the user; the DOM's deltaY is positive towards the end.
  event.delta_x = -mouse.delta_x;
  // Example: a delta_y of 120 from the browser becomes deltaY -120.
  event.delta_y = -mouse.delta_y;
  event.link_url = mouse.link_url;
  SetModifiers(mouse.modifiers, &event);
  return event;
}

}  // namespace

// Start fails while a heap already runs, so the CHECK allows only one engine at a time.
ScriptEngine::ScriptEngine(RendererHost& host) : host_(host) { CHECK(ScriptHeap::Start()); }

ScriptEngine::~ScriptEngine() {
  // Contexts are invalidated before the heap stops; Stop then invalidates any context still
  // registered with the heap.
  for (auto& entry : contexts_) entry.second->Invalidate();
  contexts_.clear();
  ScriptHeap::Stop();
}

CefRefPtr<CefV8Context> ScriptEngine::CreateContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                                    const CefString& title) {
  if (!frame) return nullptr;
  ReleaseContext(frame);  // a document that was not released first goes now
  CefRefPtr<V8ContextImpl> context = V8ContextImpl::Create(&host_, browser, frame, title);
  // Create returns null without a heap on this thread, and then the frame is left with no context.
  if (context) contexts_[frame->GetIdentifier()] = context;
  return context;
}

void ScriptEngine::RunPageScripts(CefRefPtr<CefFrame> frame, const std::vector<PageScript>& scripts) {
  CefRefPtr<V8ContextImpl> context = ContextOf(frame);
  if (!context) return;
  // Scripts run in order; RunPageScript reports a failing script and the loop goes on to the next.
  for (const PageScript& script : scripts) context->RunPageScript(script.code, script.url, script.start_line);
  PageEvent loaded;
  loaded.type = "DOMContentLoaded";
  context->DispatchPageEvent(loaded);
  // The event object is reused, so load carries the same fields, with only type and window_only
  // changed.
  loaded.type = "load";
  loaded.window_only = true;
  context->DispatchPageEvent(loaded);
}

void ScriptEngine::ExecuteJavaScript(CefRefPtr<CefFrame> frame, const CefString& code, const CefString& script_url,
                                     int start_line) {
  // Does nothing when the frame has no context; script errors are reported, not returned.
  if (V8ContextImpl* context = ContextOf(frame)) context->RunPageScript(code, script_url, start_line);
}

CefRefPtr<CefV8Context> ScriptEngine::GetContext(CefRefPtr<CefFrame> frame) { return ContextOf(frame); }

void ScriptEngine::ReleaseContext(CefRefPtr<CefFrame> frame) {
  if (!frame) return;
  const auto it = contexts_.find(frame->GetIdentifier());
  if (it == contexts_.end()) return;
  const CefRefPtr<V8ContextImpl> context = it->second;
  contexts_.erase(it);
  // The entry is erased first, and the local reference keeps the context alive through Invalidate.
  context->Invalidate();
}

bool ScriptEngine::DispatchKeyEvent(CefRefPtr<CefFrame> frame, const CefKeyEvent& event) {
  V8ContextImpl* context = ContextOf(frame);
  // False both when the frame has no context and when no handler prevented the default.
  return context && DispatchInput(context, KeyPageEvent(event));
}

bool ScriptEngine::DispatchMouseEvent(CefRefPtr<CefFrame> frame, const PageMouseEvent& event) {
  // Holding a reference keeps the context object alive across both dispatches of a release, even
  // if the table drops it meanwhile.
  CefRefPtr<V8ContextImpl> context = ContextOf(frame);
  if (!context) return false;
  switch (event.kind) {
    case ipc::MouseEventKind::kDown:
      return DispatchInput(context.get(), MousePageEvent(event, "mousedown"));
    case ipc::MouseEventKind::kUp: {
      // A left press and release make a click; its default action (following a link) is what a page prevents.
      const bool up_prevented = DispatchInput(context.get(), MousePageEvent(event, "mouseup"));
      // Example: a right-button release sends only mouseup; a left one sends mouseup and then
      // click, and both run because up_prevented is computed first.
      const bool click_prevented =
          event.button == MBT_LEFT && DispatchInput(context.get(), MousePageEvent(event, "click"));
      return up_prevented || click_prevented;
    }
    case ipc::MouseEventKind::kMove:
      // Move, wheel and leave skip DispatchInput, so window.open from their handlers is not a user
      // gesture.
      return context->DispatchPageEvent(MousePageEvent(event, "mousemove"));
    case ipc::MouseEventKind::kWheel:
      return context->DispatchPageEvent(MousePageEvent(event, "wheel"));
    case ipc::MouseEventKind::kLeave:
      return context->DispatchPageEvent(MousePageEvent(event, "mouseleave"));
  }
  // Reached only for a kind outside the enumerators handled above.
  return false;
}

// Returns a raw pointer; the table's reference keeps the context alive while its entry stays.
V8ContextImpl* ScriptEngine::ContextOf(const CefRefPtr<CefFrame>& frame) const {
  if (!frame) return nullptr;
  const auto it = contexts_.find(frame->GetIdentifier());
  return it == contexts_.end() ? nullptr : it->second.get();
}

bool ScriptEngine::DispatchInput(V8ContextImpl* context, const PageEvent& event) {
  ScriptHeap* heap = ScriptHeap::Get();
  // The counter nests, so a dispatch started inside another one stays a gesture until the outer
  // one ends.
  heap->BeginUserGesture();
  const bool prevented = context->DispatchPageEvent(event);
  heap->EndUserGesture();
  return prevented;
}

}  // namespace cefimpl
