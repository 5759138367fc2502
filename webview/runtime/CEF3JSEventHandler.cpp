/*
 * Converts between CEF values and VARIANTs around each call into the host's IJSCallbackHandler,
 * which is captured in four lambdas at construction. Each Invoke method builds VARIANTs, calls its
 * lambda, then clears every VARIANT it made, so the host may rely on arguments only for the
 * duration of the call. The host's return values are discarded, and each Invoke returning bool
 * returns true.
 */
#include "CEF3JSEventHandler.h"

#include <oleauto.h>

#include <vector>

#include "JsValueConv.h"

using QvCefSdk::IJSCallbackHandler;

namespace {

// Releases the strings and interface references held by the converted arguments.
void ClearAll(std::vector<VARIANT>& values) {
  for (VARIANT& value : values) VariantClear(&value);
}

}  // namespace

// The handler pointer is captured as is, so the handler must outlive this object.
CCEF3JSEventHandler::CCEF3JSEventHandler(IJSCallbackHandler* handler)
    : m_post([handler](int id, const char* name, const VARIANT* args, int count) {
        return handler->DoJsPost(id, name, args, count);
      }),
      m_send([handler](int id, const char* name, const VARIANT* args, int count, VARIANT* result) {
        return handler->DoJsSend(id, name, args, count, result);
      }),
      m_beforeCallback([handler](int id, const char* message, const char* function, VARIANT*& extra, int& count) {
        return handler->OnBeforeJsCallback(id, message, function, extra, count);
      }),
      m_afterCallback([handler](int id, const char* message, const char* function, VARIANT* result) {
        handler->OnAfterJsCallback(id, message, function, result);
      }) {}

bool CCEF3JSEventHandler::InvokeJsSend(int browserId, const std::string& functionName, CefRefPtr<CefBrowser> browser,
                                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  std::vector<VARIANT> args = V8ValuesToVariants(arguments);
  VARIANT result;
  VariantInit(&result);
  // An empty argument list is passed as a null pointer with a count of 0.
  m_send(browserId, functionName.c_str(), args.empty() ? nullptr : args.data(), static_cast<int>(args.size()), &result);
  // The result is converted into retval before it is cleared, since clearing frees what the host
  // stored.
  VariantToV8Value(&result, retval);
  ClearAll(args);
  VariantClear(&result);
  return true;
}

bool CCEF3JSEventHandler::InvokeJsPost(int browserId, const std::string& messageName, CefRefPtr<CefListValue> list) {
  // The list's first value is the callback id, so the host sees it as args[0].
  std::vector<VARIANT> args = ListValueToVariants(list);
  m_post(browserId, messageName.c_str(), args.empty() ? nullptr : args.data(), static_cast<int>(args.size()));
  ClearAll(args);
  return true;
}

bool CCEF3JSEventHandler::InvokeBeforeJsCallback(int browserId, const std::string& messageName,
                                                 const std::string& functionName, CefV8ValueList& arguments) {
  // Starts as null and 0, meaning no extra values. What the host returns here is not cleared
  // afterwards, so it stays the host's to manage.
  VARIANT* extra = nullptr;
  int extraCount = 0;
  m_beforeCallback(browserId, messageName.c_str(), functionName.c_str(), extra, extraCount);
  VariantsToV8Values(extra, extraCount, arguments);
  return true;
}

void CCEF3JSEventHandler::InvokeAfterJsCallback(int browserId, const std::string& messageName,
                                                const std::string& functionName, CefRefPtr<CefV8Value> result) {
  VARIANT converted;
  VariantInit(&converted);
  // The converted result is cleared right after the host's call, so the host must copy anything it
  // keeps.
  V8ValueToVariant(result, &converted);
  m_afterCallback(browserId, messageName.c_str(), functionName.c_str(), &converted);
  VariantClear(&converted);
}
