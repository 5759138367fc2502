// The renderer's script engine: the contexts of the frames' documents, their scripts and their input handlers.
#pragma once

#include <map>

#include "src/renderer/renderer_engine.h"
#include "src/v8/v8_context_impl.h"

namespace cefimpl {

// Lives on the renderer thread; owned by the renderer process (one at a time: it runs the script heap).
class ScriptEngine : public RendererEngine {
 public:
  explicit ScriptEngine(RendererHost& host);
  ~ScriptEngine() override;
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  CefRefPtr<CefV8Context> CreateContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        const CefString& title) override;
  void RunPageScripts(CefRefPtr<CefFrame> frame, const std::vector<PageScript>& scripts) override;
  void ExecuteJavaScript(CefRefPtr<CefFrame> frame, const CefString& code, const CefString& script_url,
                         int start_line) override;
  CefRefPtr<CefV8Context> GetContext(CefRefPtr<CefFrame> frame) override;
  void ReleaseContext(CefRefPtr<CefFrame> frame) override;
  bool DispatchKeyEvent(CefRefPtr<CefFrame> frame, const CefKeyEvent& event) override;
  bool DispatchMouseEvent(CefRefPtr<CefFrame> frame, const PageMouseEvent& event) override;

 private:
  V8ContextImpl* ContextOf(const CefRefPtr<CefFrame>& frame) const;
  // Runs `event` as input the user gave: window.open from its handlers is a user gesture.
  bool DispatchInput(V8ContextImpl* context, const PageEvent& event);

  RendererHost& host_;
  std::map<int64, CefRefPtr<V8ContextImpl>> contexts_;  // by frame identifier
};

}  // namespace cefimpl
