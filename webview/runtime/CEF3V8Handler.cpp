/*
 * Runs the native half of the page's script-object functions in the renderer. Execute asks the
 * application what kind of call a function name is. Synchronous calls go to the application, which
 * answers them in place through retval. Asynchronous ones become a process message to the browser
 * process. Their page callback is kept by the application under a fresh id, which rides in the
 * message so the reply can find it.
 */
#include "CEF3V8Handler.h"

#include "JsValueConv.h"
#include "QvLog.h"

bool CCEF3V8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                             CefRefPtr<CefV8Value>& retval, CefString& exception) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  // Without a browser, Execute returns false, as it does for a name of no known kind.
  if (!browser) return false;
  int browserId = browser->GetIdentifier();
  switch (m_application->GetCallKind(object, name)) {
    case kCallSync:
      return m_application->CallJsSend(browserId, browser, name, object, arguments, retval);
    case kCallAsync:
      return PostToBrowser(context, browser, name, arguments);
    default:
      return false;
  }
}

bool CCEF3V8Handler::PostToBrowser(CefRefPtr<CefV8Context> context, CefRefPtr<CefBrowser> browser,
                                   const CefString& name, const CefV8ValueList& arguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // When there are arguments, entry 0 carries the id the renderer reads back from a reply. It is a
  // stored callback's id, or -1 when the first argument is no function.
  if (!arguments.empty()) {
    if (arguments[0]->IsFunction()) {
      int id = m_application->NextCallbackId();
      m_application->StoreCallback(id, context, arguments[0]);
      list->SetInt(0, id);
    } else {
      list->SetInt(0, -1);
    }
  }
  V8ValuesToListEntries(list, 1, arguments);
  SendToBrowserProcess(browser, context->GetFrame(), message);
  return true;
}

void SendToBrowserProcess(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> caller,
                          CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) frame = browser->GetFocusedFrame();
  if (frame) {
    frame->SendProcessMessage(PID_BROWSER, message);
    return;
  }
  // The caller frame may be null, and its URL is then logged as empty.
  QVLOG("%s not sent: browser[%d] has no main or focused frame, frame url:%s",
        WideToAnsiOrEmpty(message->GetName().ToWString()).c_str(), browser->GetIdentifier(),
        caller ? WideToAnsiOrEmpty(caller->GetURL().ToWString()).c_str() : "");
}
