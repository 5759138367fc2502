/*
 * Is the renderer process's application. When WebKit starts, it registers the library's QVWebApp
 * script object and up to two host-supplied ones. For each native function it decides whether the
 * call is synchronous or asynchronous, and it keeps pending page callbacks by id. Messages from
 * the browser process come back through OnProcessMessageReceived, whose first entry selects
 * between running a stored callback (id 0 or more) and calling a global page function (-1). Every
 * host call goes through one script handler, which exists only when the host gave a JavaScript
 * callback handler.
 */
#include "CefAppRender.h"

#include "CEF3V8Handler.h"
#include "JsValueConv.h"
#include "StringConv.h"

using QvCefSdk::IJSCallbackHandler;
using QvCefSdk::IQvBrowserAppEvent;

namespace {

// The library's own script object. PostCPPTask hands the callback over first, a dummy when the page gave none.
const char kQVWebAppCode[] =
    "function _dummyCallback() {}\n"
    "var QVWebApp;\n"
    "if (!QVWebApp) QVWebApp = {};\n"
    "(function() {\n"
    "  QVWebApp.SendCPPTask = function(szReq, szJson) {\n"
    "    native function SendCPPTask();\n"
    "    return SendCPPTask(szReq, szJson);\n"
    "  };\n"
    "  QVWebApp.PostCPPTask = function(szReq, szJson, callback) {\n"
    "    native function PostCPPTask();\n"
    "    if (!callback) callback = _dummyCallback;\n"
    "    return PostCPPTask(callback, szReq, szJson);\n"
    "  };\n"
    "})();\n";

// Host calls take names as narrow strings, converted here from CEF's wide ones.
std::string Ansi(const CefString& text) { return WideToAnsiOrEmpty(text.ToWString()); }

// True when receiver[objectName] has a property named like the function.
bool ObjectHasFunction(CefRefPtr<CefV8Value> receiver, const std::wstring& objectName, const CefString& function) {
  // An unset extension name never matches, so without host extensions only the two fixed names
  // have a kind.
  if (objectName.empty() || !receiver->HasValue(objectName)) return false;
  CefRefPtr<CefV8Value> object = receiver->GetValue(objectName);
  return object && object->IsObject() && object->HasValue(function);
}

}  // namespace

CefRefPtr<CefV8Context> EnterContextScope(CefRefPtr<CefV8Context> context) {
  // Enter can fail. Returning null then lets callers skip both the work and the matching Exit.
  return (context && context->Enter()) ? context : nullptr;
}

void LeaveContextScope(CefRefPtr<CefV8Context> scope) {
  if (scope) scope->Exit();
}

CCefAppRender::CCefAppRender(IQvBrowserAppEvent* appEvents, IJSCallbackHandler* jsHandler)
    : m_appEvents(appEvents), m_scriptHandler(jsHandler ? std::make_shared<CCEF3JSEventHandler>(jsHandler) : nullptr) {}

void CCefAppRender::OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) {
  if (m_appEvents) m_appEvents->OnBeforeCommandLineProcessing(processType.ToString().c_str());
}

void CCefAppRender::OnWebKitInitialized() {
  if (m_appEvents) m_appEvents->OnWebKitInitialized();
  // QVWebApp is always registered. The host's objects follow only when both name and code were
  // set, so SetSyncExtension and SetAsyncExtension must run before this does. Each extension gets
  // its own V8 handler holding a reference to this application.
  CefRegisterExtension("QVWebApp", kQVWebAppCode, new CCEF3V8Handler(this));
  if (!m_syncName.empty() && !m_syncCode.empty()) {
    CefRegisterExtension(m_syncName, m_syncCode, new CCEF3V8Handler(this));
  }
  if (!m_asyncName.empty() && !m_asyncCode.empty()) {
    CefRegisterExtension(m_asyncName, m_asyncCode, new CCEF3V8Handler(this));
  }
}

int CCefAppRender::GetCallKind(CefRefPtr<CefV8Value> receiver, const CefString& functionName) const {
  // The two fixed names win regardless of receiver. Otherwise the receiver must hold an object
  // under the sync or async extension name with a property of the function's name. Sync is checked
  // first, so a function found under both counts as synchronous.
  if (functionName == "PostCPPTask") return kCallAsync;
  if (functionName == "SendCPPTask") return kCallSync;
  if (!receiver) return kCallNone;
  if (ObjectHasFunction(receiver, m_syncName, functionName)) return kCallSync;
  if (ObjectHasFunction(receiver, m_asyncName, functionName)) return kCallAsync;
  return kCallNone;
}

void CCefAppRender::StoreCallback(int id, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function) {
  // A duplicate id replaces the earlier entry. The context is kept so the callback later runs in
  // the page it came from.
  m_callbacks[id] = std::make_pair(context, function);
}

bool CCefAppRender::CallJsSend(int browserId, CefRefPtr<CefBrowser> browser, const CefString& functionName,
                               CefRefPtr<CefV8Value> receiver, const CefV8ValueList& arguments,
                               CefRefPtr<CefV8Value>& retval) {
  if (!m_scriptHandler) return false;
  return m_scriptHandler->InvokeJsSend(browserId, Ansi(functionName), browser, arguments, retval);
}

bool CCefAppRender::CallBeforeJsCallback(int browserId, const CefString& messageName, const CefString& functionName,
                                         CefV8ValueList& arguments) {
  if (!m_scriptHandler) return false;
  return m_scriptHandler->InvokeBeforeJsCallback(browserId, Ansi(messageName), Ansi(functionName), arguments);
}

bool CCefAppRender::CallAfterJsCallback(int browserId, const CefString& messageName, const CefString& functionName,
                                        CefRefPtr<CefV8Value> result) {
  if (!m_scriptHandler) return false;
  // The host's result is not passed back; true only means the call was made.
  m_scriptHandler->InvokeAfterJsCallback(browserId, Ansi(messageName), Ansi(functionName), result);
  return true;
}

void CCefAppRender::SetSyncExtension(const std::wstring& name, const std::wstring& code) {
  m_syncName = name;
  m_syncCode = code;
}

void CCefAppRender::SetAsyncExtension(const std::wstring& name, const std::wstring& code) {
  m_asyncName = name;
  m_asyncCode = code;
}

bool CCefAppRender::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // Every message counts as handled, even one without an int first entry, which is dropped.
  if (!list || list->GetSize() == 0 || list->GetType(0) != VTYPE_INT) return true;
  int id = list->GetInt(0);
  // Non-negative ids are replies to a stored callback, and -1 calls a page global named like the
  // message. Any other negative id is ignored.
  if (id >= 0) {
    RunReply(browser, message->GetName(), id, list);
  } else if (id == -1) {
    RunPageCall(browser, frame, message->GetName(), list);
  }
  return true;
}

void CCefAppRender::RunReply(CefRefPtr<CefBrowser> browser, const CefString& name, int id,
                             CefRefPtr<CefListValue> list) {
  auto found = m_callbacks.find(id);
  // An unknown id, or an entry missing its context or function, is ignored and left in place.
  if (found == m_callbacks.end() || !found->second.first || !found->second.second) return;
  CefRefPtr<CefV8Context> context = found->second.first;
  CefRefPtr<CefV8Value> function = found->second.second;
  CefRefPtr<CefV8Context> scope = EnterContextScope(context);
  if (scope && context->GetBrowser()) {
    // The host calls get the id of the browser the reply arrived on.
    InvokePageFunction(browser->GetIdentifier(), name, function, nullptr, list);
  }
  LeaveContextScope(scope);
  // Erased after the attempt, whether or not the callback ran, so a later reply with the same id
  // finds nothing.
  m_callbacks.erase(id);
}

void CCefAppRender::RunPageCall(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& name,
                                CefRefPtr<CefListValue> list) {
  // Prefers the main frame, then the frame the message arrived on, then the focused one.
  CefRefPtr<CefFrame> target = browser->GetMainFrame();
  if (!target) target = frame;
  if (!target) target = browser->GetFocusedFrame();
  if (!target) return;
  CefRefPtr<CefV8Context> context = target->GetV8Context();
  CefRefPtr<CefV8Context> scope = EnterContextScope(context);
  if (!scope) return;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  // The function is called with the global object as this; a missing or non-function global is
  // skipped silently.
  CefRefPtr<CefV8Value> function = global->GetValue(name);
  if (function && function->IsFunction()) {
    InvokePageFunction(browser->GetIdentifier(), name, function, global, list);
  }
  LeaveContextScope(scope);
}

void CCefAppRender::InvokePageFunction(int browserId, const CefString& messageName, CefRefPtr<CefV8Value> function,
                                       CefRefPtr<CefV8Value> receiver, CefRefPtr<CefListValue> list) {
  CefV8ValueList arguments;
  // Entry 0 is the id, so page arguments start at entry 1.
  for (size_t i = 1; i < list->GetSize(); ++i) arguments.push_back(ListEntryToV8Value(list, i));
  CefString functionName = function->IsFunction() ? function->GetFunctionName() : CefString();
  // arguments goes by reference, so the host side can change it before the function runs.
  CallBeforeJsCallback(browserId, messageName, functionName, arguments);
  CefRefPtr<CefV8Value> result = function->ExecuteFunction(receiver, arguments);
  CallAfterJsCallback(browserId, messageName, functionName, result);
}
