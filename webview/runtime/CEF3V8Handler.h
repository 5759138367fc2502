// The native handler behind the functions of every registered script extension.
#pragma once

#include "CefAppRender.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

// Sends a page's asynchronous call to the browser process through the browser's main frame, else its focused
// frame. With neither the call is dropped, and a line names it with the address of the frame that made it.
void SendToBrowserProcess(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> caller,
                          CefRefPtr<CefProcessMessage> message);

// Lives on the renderer thread; one per registered extension, owned by CEF's extension registry.
class CCEF3V8Handler : public CefV8Handler {
 public:
  explicit CCEF3V8Handler(CefRefPtr<CCefAppRender> application) : m_application(application) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;

 private:
  bool PostToBrowser(CefRefPtr<CefV8Context> context, CefRefPtr<CefBrowser> browser, const CefString& name,
                     const CefV8ValueList& arguments);

  CefRefPtr<CCefAppRender> m_application;

  IMPLEMENT_REFCOUNTING(CCEF3V8Handler);
};
