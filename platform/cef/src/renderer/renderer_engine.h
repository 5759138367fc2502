// The seam between the renderer process (process model, channel, renderer-side browsers and frames) and the
// script engine that runs the pages (Duktape behind CefV8*, CefRegisterExtension, the page environment).
// Everything here runs on the renderer thread.
#pragma once

#include <memory>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "src/ipc/messages.h"

namespace cefimpl {

using PageScript = ipc::PageScript;

// A mouse event for page handlers, in the frame's view coordinates.
struct PageMouseEvent {
  ipc::MouseEventKind kind = ipc::MouseEventKind::kMove;
  int x = 0;
  int y = 0;
  cef_mouse_button_type_t button = MBT_LEFT;
  uint32_t modifiers = 0;
  int click_count = 0;
  int delta_x = 0;
  int delta_y = 0;
  CefString link_url;  // href of the link under the pointer, empty when none
};

// Implemented by the renderer process: what a page's environment reports to the browser process.
// Lives on the renderer thread; owned by the renderer process, which outlives the engine.
class RendererHost {
 public:
  virtual ~RendererHost() = default;
  // document.title = title
  virtual void SetTitle(CefRefPtr<CefFrame> frame, const CefString& title) = 0;
  // location.href = url (also assign/replace); the browser process decides (OnBeforeBrowse) and loads it.
  virtual void Navigate(CefRefPtr<CefFrame> frame, const CefString& url) = 0;
  // window.open(url, target, features); the browser process asks OnBeforePopup.
  virtual void OpenWindow(CefRefPtr<CefFrame> frame, const CefString& url, const CefString& target,
                          const CefString& features, bool user_gesture) = 0;
  // console.* and script errors (LOGSEVERITY_ERROR); also written to the renderer's log.
  virtual void ConsoleMessage(CefRefPtr<CefFrame> frame, cef_log_severity_t level, const CefString& message,
                              const CefString& source, int line) = 0;
};

// Implemented by the script engine. Lives on the renderer thread; owned by the renderer process.
// Timers (setTimeout/setInterval) use CefPostDelayedTask(TID_RENDERER, ...).
class RendererEngine {
 public:
  virtual ~RendererEngine() = default;
  // The frame has a new document (titled `title`, from its <title>): make its context and evaluate every
  // registered extension in it, in registration order. The process then calls OnContextCreated and
  // RunPageScripts.
  virtual CefRefPtr<CefV8Context> CreateContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                                const CefString& title) = 0;
  // Runs the document's scripts in order; an error is reported (console) and the next script still runs.
  virtual void RunPageScripts(CefRefPtr<CefFrame> frame, const std::vector<PageScript>& scripts) = 0;
  virtual void ExecuteJavaScript(CefRefPtr<CefFrame> frame, const CefString& code, const CefString& script_url,
                                 int start_line) = 0;
  // The context of the frame's current document, or null.
  virtual CefRefPtr<CefV8Context> GetContext(CefRefPtr<CefFrame> frame) = 0;
  // The frame's document goes; called after OnContextReleased. The context becomes invalid.
  virtual void ReleaseContext(CefRefPtr<CefFrame> frame) = 0;
  // Runs the page's key handlers (keydown/keyup/keypress on document and window); true when a handler
  // consumed the key (preventDefault, or returned false).
  virtual bool DispatchKeyEvent(CefRefPtr<CefFrame> frame, const CefKeyEvent& event) = 0;
  // Runs the page's mouse handlers (mousedown/mouseup/click/mousemove/wheel); true when the default action
  // was prevented.
  virtual bool DispatchMouseEvent(CefRefPtr<CefFrame> frame, const PageMouseEvent& event) = 0;
};

// Made once per renderer process, after OnWebKitInitialized. Defined in renderer_engine_factory.cc.
std::unique_ptr<RendererEngine> CreateRendererEngine(RendererHost& host);

}  // namespace cefimpl
