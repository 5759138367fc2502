/*
 * Host objects shared by the page bridge tests. The process handler and the bridge are
 * function-local statics, each made on first use. Other parts are registry helpers for the
 * trusted-hosts value under the client key, a shell that only records the requests it gets, a URL
 * checker that asks the dispatch module, and a UI-library window whose skin is an inline XML text
 * with one WebControl. CreateControl wires that control to the window's own checker and shell.
 * HandleMessage counts two messages and passes every message on to the base class.
 */
#include "BridgeTestHost.h"

#include "CheckDataSigner.h"
#include "ClientRegistryKeys.h"
#include "QV_DispatchModule.h"
#include "QvCefSdkBinding.h"
#include "Registry.h"
#include "Windows/MainWndMessages.h"

namespace {

const wchar_t kTrustedHostsValue[] = L"TrustedNavigationHosts";

}  // namespace

CTesselCEFProcessHandler& TestApp() {
  static CTesselCEFProcessHandler handler;
  return handler;
}

CTesselJSEventLogic& Bridge() {
  static CTesselJSEventLogic bridge;
  return bridge;
}

bool SetTrustedNavigationHosts(const wchar_t* hosts) {
  return RegWriteString(HKEY_LOCAL_MACHINE, kClientKey, kTrustedHostsValue, hosts, true, false);
}

void RemoveTrustedNavigationHosts() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kClientKey, kTrustedHostsValue); }

INT_PTR RecordingShell::Open(const std::wstring& url) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(L"open " + url);
  // A fixed return value: the request is only recorded, nothing is opened.
  return 42;
}

void RecordingShell::OpenWith(const std::wstring& program, const std::wstring& parameters) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(L"with " + program + L" " + parameters);
}

// Returns a copy taken under the lock, so the test thread can read while CEF's UI thread appends.
std::vector<std::wstring> RecordingShell::Calls() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

std::string DispatchUrlChecker::CheckPopupUrl(const std::string& url) {
  CheckData check;
  FillCheckData(check);
  // Fills the check data, then sends it with the url as "CheckLogInfoList" to "CpmInfo"; the reply
  // text is the verdict.
  return SendMsg("CpmInfo", "CheckLogInfoList", check, url);
}

WebHostWindow::WebHostWindow(const std::wstring& homePage) : IWindowBase(nullptr), m_homePage(homePage) {}

// The folder is the instance path; the skin itself comes as text from GetSkinFile.
UiLib::CDuiString WebHostWindow::GetSkinFolder() { return UiLib::CPaintManagerUI::GetInstancePath(); }

UiLib::CDuiString WebHostWindow::GetSkinFile() {
  return L"<Window size=\"800,600\"><VerticalLayout><WebControl name=\"MainBrowser\" initimage=\"x.png\" "
         L"windowless=\"true\"/></VerticalLayout></Window>";
}

UiLib::CControlUI* WebHostWindow::CreateControl(LPCTSTR pstrClass) {
  // Only the "WebControl" class is made here; every other class name returns null.
  if (wcscmp(pstrClass, L"WebControl") != 0) return nullptr;
  web = new UiLib::CWebControl(&m_PaintManager);
  web->SetDefaultPage(m_homePage.c_str());
  web->SetUrlChecker(&checker);
  web->SetSystemShell(&shell);
  return web;
}

LRESULT WebHostWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_HOMEPAGE_LOADSTATE) loadStates.push_back(wParam);
  if (uMsg == WM_FC_SETLOADED) ++setLoaded;
  // Every message also reaches the base class, so recording changes nothing about how the window
  // handles it.
  return IWindowBase::HandleMessage(uMsg, wParam, lParam);
}
