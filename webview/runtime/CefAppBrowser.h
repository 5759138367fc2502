// The CEF application of the browser process.
#pragma once

#include <map>
#include <string>

#include "IQvCef.h"
#include "include/cef_app.h"
#include "include/cef_browser_process_handler.h"

// Made once by __init in the browser process; owned by g_app (and CEF); called on the thread of __init and on
// CEF's UI thread.
class CCefAppBrowser : public CefApp, public CefBrowserProcessHandler {
 public:
  CCefAppBrowser(QvCefSdk::IQvBrowserAppEvent* appEvent, QvCefSdk::IJSCallbackHandler* jsHandler);

  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override;
  CefRefPtr<CefClient> GetDefaultClient() override;

  QvCefSdk::IQvBrowserEvent* GetPopupEventSink();
  QvCefSdk::IJSCallbackHandler* GetJsCallbackHandler() const { return m_jsHandler; }

 private:
  QvCefSdk::IQvBrowserAppEvent* m_appEvent;
  QvCefSdk::IJSCallbackHandler* m_jsHandler;

  IMPLEMENT_REFCOUNTING(CCefAppBrowser);
};

// The switches given by append_cmdline, by key in code-unit order; written and read on the thread of __init.
std::map<std::wstring, std::wstring>& SwitchMap();
