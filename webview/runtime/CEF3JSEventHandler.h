// The host's IJSCallbackHandler as four bound callables, with the value conversions around each call.
#pragma once

#include <functional>
#include <string>

#include "IQvCef.h"
#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

// Shared by its owner (the renderer application, or one browser-process client handler); used on the owner's
// thread only (the renderer thread or CEF's UI thread).
class CCEF3JSEventHandler {
 public:
  explicit CCEF3JSEventHandler(QvCefSdk::IJSCallbackHandler* handler);

  // Renderer: a synchronous script call; what the host stores in its result becomes retval.
  bool InvokeJsSend(int browserId, const std::string& functionName, CefRefPtr<CefBrowser> browser,
                    const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // Browser process: an asynchronous script call with its whole argument list (the callback id first).
  bool InvokeJsPost(int browserId, const std::string& messageName, CefRefPtr<CefListValue> list);
  // Renderer: the host may append values to the arguments of a page callback.
  bool InvokeBeforeJsCallback(int browserId, const std::string& messageName, const std::string& functionName,
                              CefV8ValueList& arguments);
  void InvokeAfterJsCallback(int browserId, const std::string& messageName, const std::string& functionName,
                             CefRefPtr<CefV8Value> result);

 private:
  std::function<bool(int, const char*, const VARIANT*, int)> m_post;
  std::function<bool(int, const char*, const VARIANT*, int, VARIANT*)> m_send;
  std::function<bool(int, const char*, const char*, VARIANT*&, int&)> m_beforeCallback;
  std::function<void(int, const char*, const char*, VARIANT*)> m_afterCallback;
};
