// A frame of a browser's page: the main frame or a sub-frame made by an <iframe>.
#pragma once

#include "include/cef_base.h"
#include "include/cef_process_message.h"

class CefBrowser;
class CefRequest;
class CefV8Context;

// Browser process: lives on any thread (its methods may be called anywhere); owned by references.
// Renderer process: lives on the renderer thread.
class CefFrame : public virtual CefBaseRefCounted {
 public:
  // False once the frame has gone (navigated away with its parent, or its browser closed).
  virtual bool IsValid() = 0;
  virtual void LoadRequest(CefRefPtr<CefRequest> request) = 0;
  virtual void LoadURL(const CefString& url) = 0;
  // Runs script in the frame's context (in the renderer), like a <script> block.
  virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  // The name of the frame (the <iframe name=...>); empty for a main frame without a name.
  virtual CefString GetName() = 0;
  virtual int64 GetIdentifier() = 0;
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  // The URL of the document in the frame, canonical (scheme and host lower case, "/" as an empty path).
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Renderer process only: the frame's script context; null in the browser process.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
  // Sends a copy of `message` to the other process: PID_RENDERER from the browser, PID_BROWSER from a renderer.
  virtual void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) = 0;
};
