// The UI library control that carries the main window's menu page in a child web window of the web-view
// library, reports the page's loading to the main window and keeps the page on the menu's own hosts.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "IQvCef.h"
#include "NavigationPolicy.h"
#include "UIlib.h"

namespace UiLib {

// What the web control asks before a popup's address goes to the system browser; the main window implements
// it. Called on CEF's UI thread; the answer replaces the address, an empty one means "do not open".
class IUrlChecker {
 public:
  virtual std::string CheckPopupUrl(const std::string& url) = 0;

 protected:
  ~IUrlChecker() = default;
};

// Lives on the main thread inside the main window's control tree, which owns and deletes it; lives to the end
// of the process. OnAfterCreated, OnBeforePopup, OnBeforeBrowse and OnPreKeyEvent run on CEF's UI thread and read
// only fields the main thread wrote before the browser existed (the browser id is atomic).
class CWebControl : public CControlUI, public QvCefSdk::IQvBrowserEvent {
 public:
  explicit CWebControl(CPaintManagerUI* manager);
  ~CWebControl() override = default;

  LPVOID GetInterface(LPCTSTR name) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // The kit's focus changes nothing here: the page has the keyboard.
  void SetFocus() override {}
  void DoInit() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  // navigateType 1: a frame navigation, 2: a popup; result true: the library does nothing itself.
  virtual void OnNewBrowserLink(std::wstring originUrl, std::wstring url, std::wstring referrerUrl,
                                std::wstring frameUrl, std::wstring frameName, int navigateType, bool& result);
  // Starts the downloader program beside the executable with one Base64 argument; texts in the ANSI code page.
  virtual bool OnDownloadTask(const std::string& url, const std::string& name);

  void SetHomePage(const CDuiString& url);
  void SetDefaultPage(const wchar_t* url);
  void SetUrlChecker(IUrlChecker* checker) { m_pUrlChecker = checker; }
  // Where popups are opened; the real shell unless a test gives another.
  void SetSystemShell(ISystemShell* shell) { m_pShell = shell; }
  void PreLoad();
  void LoadUrl(const CDuiString& url);
  void Reload();
  void ShowDevTools();
  // -1 until the library reports the browser created.
  int GetBrowserId() const { return m_nBrowserId; }
  HWND GetChildWebWnd() const { return m_hChildWebWnd; }

  // IQvBrowserEvent
  // Records the browser as the main page's before the page can send its first request.
  void OnAfterCreated(HWND hwnd, int browserId) override;
  void OnBroserCreated(HWND hwnd, int browserId) override;
  void OnBrowserClosed(HWND hwnd, int browserId) override;
  void OnLoadingStateChange(HWND hwnd, int browserId, bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) override;
  void OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) override;
  void OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                   const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) override;
  bool OnPreKeyEvent(HWND hwnd, int browserId, HWND msgWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time,
                     POINT pt) override;
  bool OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                     const wchar_t* frameUrl, const wchar_t* frameName) override;
  bool OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                      const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                      bool isRedirect) override;

 private:
  void OpenPopup(std::wstring url);

  bool m_bFirstLoadStarted = false;
  CDuiString m_strHomePage;
  std::wstring m_wstrHomePage;
  HWND m_hPaintWnd = nullptr;
  HWND m_hChildWebWnd = nullptr;
  std::atomic<int> m_nBrowserId{-1};
  IUrlChecker* m_pUrlChecker = nullptr;
  ISystemShell* m_pShell = nullptr;
};

}  // namespace UiLib

// The folder of the running executable, with its trailing '\'.
std::wstring ProgramFolder();
// The "qvdebug" marker file in that folder: only with it may F12 or a page open developer tools.
bool DebugMarkerExists();
// The downloader's command line: the quoted program path, then the Base64 of
// "-url=<url> -path=C:\ -name=<name>" (ANSI texts).
std::string DownloadCommandLine(const std::string& programFolder, const std::string& url, const std::string& name);
// The "location" event that tells the menu page where a cancelled navigation wanted to go.
std::string LocationEventText(const std::wstring& url);
