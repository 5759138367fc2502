// The CEF application of every renderer process: the library's and the host's script objects, and the renderer
// end of the script-call protocol.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "CEF3JSEventHandler.h"
#include "IQvCef.h"
#include "include/cef_app.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_v8.h"

// Call kinds of a native script function.
enum { kCallNone = 0, kCallAsync = 1, kCallSync = 2 };

// Lives on the renderer thread; owned by the process's application reference (g_app) and by each V8 handler.
class CCefAppRender : public CefApp, public CefRenderProcessHandler {
 public:
  CCefAppRender(QvCefSdk::IQvBrowserAppEvent* appEvents, QvCefSdk::IJSCallbackHandler* jsHandler);

  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnWebKitInitialized() override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  int GetCallKind(CefRefPtr<CefV8Value> receiver, const CefString& functionName) const;
  // One counter for the whole renderer, so that script objects never share a pending id.
  int NextCallbackId() { return m_nextCallbackId++; }
  void StoreCallback(int id, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);
  bool CallJsSend(int browserId, CefRefPtr<CefBrowser> browser, const CefString& functionName,
                  CefRefPtr<CefV8Value> receiver, const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  bool CallBeforeJsCallback(int browserId, const CefString& messageName, const CefString& functionName,
                            CefV8ValueList& arguments);
  bool CallAfterJsCallback(int browserId, const CefString& messageName, const CefString& functionName,
                           CefRefPtr<CefV8Value> result);
  void SetSyncExtension(const std::wstring& name, const std::wstring& code);
  void SetAsyncExtension(const std::wstring& name, const std::wstring& code);

 private:
  void RunReply(CefRefPtr<CefBrowser> browser, const CefString& name, int id, CefRefPtr<CefListValue> list);
  void RunPageCall(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& name,
                   CefRefPtr<CefListValue> list);
  // Runs a page function with the message's arguments, between the host's before and after calls.
  void InvokePageFunction(int browserId, const CefString& messageName, CefRefPtr<CefV8Value> function,
                          CefRefPtr<CefV8Value> receiver, CefRefPtr<CefListValue> list);

  QvCefSdk::IQvBrowserAppEvent* m_appEvents;
  std::wstring m_syncCode;
  std::wstring m_syncName;
  std::wstring m_asyncCode;
  std::wstring m_asyncName;
  std::map<int, std::pair<CefRefPtr<CefV8Context>, CefRefPtr<CefV8Value>>> m_callbacks;
  std::shared_ptr<CCEF3JSEventHandler> m_scriptHandler;
  int m_nextCallbackId = 0;

  IMPLEMENT_REFCOUNTING(CCefAppRender);
};

// The context when it could be entered, else empty; LeaveContextScope exits a non-empty one.
CefRefPtr<CefV8Context> EnterContextScope(CefRefPtr<CefV8Context> context);
void LeaveContextScope(CefRefPtr<CefV8Context> scope);
