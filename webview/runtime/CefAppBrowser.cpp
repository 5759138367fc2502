/*
 * Is the browser process's application. It relays command-line processing and context start-up to
 * the host's process events. Before CEF parses the command line, it adds three fixed switches and
 * then every switch stored in SwitchMap, in key order.
 */
#include "CefAppBrowser.h"

#include "client_handler.h"

using QvCefSdk::IJSCallbackHandler;
using QvCefSdk::IQvBrowserAppEvent;
using QvCefSdk::IQvBrowserEvent;

std::map<std::wstring, std::wstring>& SwitchMap() {
  // Function-local, so the map exists on first use, whichever caller comes first.
  static std::map<std::wstring, std::wstring> g_switchMap;
  return g_switchMap;
}

CCefAppBrowser::CCefAppBrowser(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler)
    : m_appEvent(appEvent), m_jsHandler(jsHandler) {}

void CCefAppBrowser::OnBeforeCommandLineProcessing(const CefString& processType,
                                                   CefRefPtr<CefCommandLine> commandLine) {
  // The host hears of the process type before any switch is added.
  if (m_appEvent) m_appEvent->OnBeforeCommandLineProcessing(processType.ToString().c_str());
  commandLine->AppendSwitch("--no-proxy-server");
  commandLine->AppendSwitch("--expose-gc");
  commandLine->AppendSwitch("--ignore-certificate-errors");
  for (const auto& entry : SwitchMap()) {
    // An empty key is skipped; an empty value appends the key as a bare switch.
    if (entry.first.empty()) continue;
    if (entry.second.empty()) {
      commandLine->AppendSwitch(entry.first);
    } else {
      commandLine->AppendSwitchWithValue(entry.first, entry.second);
    }
  }
}

void CCefAppBrowser::OnContextInitialized() {
  if (m_appEvent) m_appEvent->OnContextInitialized();
}

// Each call makes a new client handler.
CefRefPtr<CefClient> CCefAppBrowser::GetDefaultClient() { return new client::ClientHandler(nullptr, false, ""); }

// Null when the host gave no process events.
IQvBrowserEvent* CCefAppBrowser::GetPopupEventSink() { return m_appEvent ? m_appEvent->GetPopupEventSink() : nullptr; }
