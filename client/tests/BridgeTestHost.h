// What the page bridge's end-to-end tests share: the process's host objects and a window of the UI library that
// carries the web control as the main window does.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "Control/WebControl.h"
#include "IQvCef.h"
#include "ProcessHandler.h"
#include "TesselJSEventLogic.h"
#include "UIlib.h"

// The client's own process handler: its page objects in every renderer, its switches in every process.
CTesselCEFProcessHandler& TestApp();
CTesselJSEventLogic& Bridge();

// The hosts a main frame may stay on, as the client's setting; a test removes it again when it ends.
bool SetTrustedNavigationHosts(const wchar_t* hosts);
void RemoveTrustedNavigationHosts();

// Records what the web control asks the shell to open; called on CEF's UI thread.
class RecordingShell : public ISystemShell {
 public:
  INT_PTR Open(const std::wstring& url) override;
  void OpenWith(const std::wstring& program, const std::wstring& parameters) override;
  std::vector<std::wstring> Calls();

 private:
  std::mutex m_lock;
  std::vector<std::wstring> m_calls;
};

// Asks the dispatch module, as the main window does; called on CEF's UI thread.
class DispatchUrlChecker : public UiLib::IUrlChecker {
 public:
  std::string CheckPopupUrl(const std::string& url) override;
};

// A visible window of the UI library whose skin holds one "WebControl" over its client area; the control is
// made with the given home page, this window's checker and shell. It records the web control's and the page's
// messages to it. Lives on the test thread.
class WebHostWindow : public UiLib::IWindowBase {
 public:
  explicit WebHostWindow(const std::wstring& homePage);
  LPCTSTR GetWindowClassName() const override { return L"vorn_bridge_test_host"; }
  UiLib::CDuiString GetSkinFolder() override;
  UiLib::CDuiString GetSkinFile() override;
  UiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  UiLib::CWebControl* web = nullptr;
  std::vector<WPARAM> loadStates;  // WM_HOMEPAGE_LOADSTATE
  int setLoaded = 0;               // WM_FC_SETLOADED
  RecordingShell shell;
  DispatchUrlChecker checker;

 private:
  std::wstring m_homePage;
};
