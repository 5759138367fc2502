/*
 * Hosts a child browser window inside a UI control and answers the browser library's callbacks.
 * DoInit creates the window and SetPos keeps it sized with the control. Home-page load state
 * reaches the paint window by posted messages, and F12 is blocked unless a debug marker exists.
 * Popups go to the system browser after an optional URL check, while frame navigations go through
 * DecideNavigation with trust rules read fresh each time. Downloads are handed to a separate
 * downloader program as one Base64-encoded argument.
 */
#include "Control/WebControl.h"

#include <io.h>

#include "AppLogger.h"
#include "Base64.h"
#include "ClientRegistryKeys.h"
#include "ClientSettings.h"
#include "CodePage.h"
#include "PageText.h"
#include "QvCefSdkBinding.h"
#include "Registry.h"
#include "WebMgr.h"
#include "Windows/MainWndMessages.h"

namespace {

// Height of the top band given to set_caption_rect, from y 0 with a right edge of -1.
constexpr int kCaptionBandHeight = 18;
// The two navigation kinds passed to OnNewBrowserLink: frame navigations are judged, while popups
// are always taken out of the client.
constexpr int kNavigateFrame = 1;
constexpr int kNavigatePopup = 2;

std::string Ansi(const std::wstring& text) { return WideToAnsiOrEmpty(text); }
std::string Ansi(const wchar_t* text) { return text ? WideToAnsiOrEmpty(text) : std::string(); }

bool IsConnectionError(int errorCode) { return errorCode == -101 || errorCode == -102 || errorCode == -118; }

// The home page's origin is the public menu site: such a page never falls back through a load end.
bool IsOnPublicMenuSite(const std::wstring& homePage) {
  const std::wstring host = PublicMenuHost();
  for (const wchar_t* scheme : {L"https://", L"http://"}) {
    std::wstring origin = scheme + host;
    if (homePage.size() >= origin.size() && _wcsnicmp(homePage.c_str(), origin.c_str(), origin.size()) == 0)
      return true;
  }
  return false;
}

TrustRules CurrentTrustRules() {
  // The rules are built for each navigation, so registry changes count from the next navigation
  // on.
  TrustRules rules;
  rules.hosts = TrustedNavigationHosts();
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ServerIpAddress", rules.menuServer, true);
  rules.programFolder = ProgramFolder();
  return rules;
}

}  // namespace

// Mode 0 of _waccess tests only for existence, so a file or folder named qvdebug in the program
// folder enables debugging.
bool DebugMarkerExists() { return _waccess((ProgramFolder() + L"qvdebug").c_str(), 0) == 0; }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Keeps the trailing backslash, so "C:\App\client.exe" gives "C:\App\"; with no backslash, rfind
  // gives npos, npos + 1 is 0, and the result is empty.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::string DownloadCommandLine(const std::string& programFolder, const std::string& url, const std::string& name) {
  std::string argument = "-url=" + url + " -path=" + "C:\\" + " -name=" + name;
  CLIENT_LOG_AS("UiLib::CWebControl::OnDownloadTask", "DownloadTask For Downloader,cmd:%s", argument.c_str());
  // Base64 output holds no blanks, so the whole text reaches the downloader as one argument.
  std::string encoded = Base64Encode(reinterpret_cast<const unsigned char*>(argument.data()), argument.size());
  CLIENT_LOG_AS("UiLib::CWebControl::OnDownloadTask", "%s", encoded.c_str());
  // The program path is quoted: the program folder may hold blanks.
  return "\"" + programFolder + "TesselDownloaderShell.exe\" " + encoded;
}

std::string LocationEventText(const std::wstring& url) {
  Json::Value data;
  data["url"] = AnsiJson(WideToFileApiAnsiStr(url));
  data["param"] = "";
  // The page receives a "location" client message whose data holds the URL and an empty param.
  return WritePageText(ClientMsgText("location", "", data));
}

namespace UiLib {

CWebControl::CWebControl(CPaintManagerUI* manager) {
  m_pManager = manager;
  // A null manager leaves no paint window, and every load-state post below is then skipped.
  m_hPaintWnd = manager ? manager->GetPaintWindow() : nullptr;
}

LPVOID CWebControl::GetInterface(LPCTSTR name) {
  if (wcscmp(name, L"WebControl") == 0) return this;
  return CControlUI::GetInterface(name);
}

void CWebControl::SetAttribute(LPCTSTR name, LPCTSTR value) {
  // These two attributes are consumed here and never reach the base control.
  if (wcscmp(name, L"windowless") == 0 || wcscmp(name, L"initimage") == 0) return;
  if (wcscmp(name, L"homepage") == 0) {
    SetHomePage(value);
    return;
  }
  CControlUI::SetAttribute(name, value);
}

void CWebControl::SetHomePage(const CDuiString& url) {
  m_strHomePage = url;
  // The wide copy is what the browser library gets and what load results are searched for.
  m_wstrHomePage = url.GetData();
  CLIENT_LOG("CWebControl::SetHomePage url:%s", Ansi(m_wstrHomePage).c_str());
}

void CWebControl::SetDefaultPage(const wchar_t* url) {
  m_strHomePage = url;
  m_wstrHomePage = url;
  CLIENT_LOG("CWebControl::SetDefaultPage url:%s", Ansi(m_wstrHomePage).c_str());
}

void CWebControl::PreLoad() { CLIENT_LOG("PreLoad WebControl"); }

void CWebControl::DoInit() {
  CControlUI::DoInit();
  RECT rc = GetPos();
  CLIENT_LOG("CWebControl::DoInit url:%s", Ansi(m_wstrHomePage).c_str());
  // The child window takes the control's current rectangle in the paint window; SetPos keeps it in
  // step afterwards.
  if (QvCefSdkApi().create_child_web)
    QvCefSdkApi().create_child_web(&m_hChildWebWnd, m_hPaintWnd, rc.left, rc.top, rc.right - rc.left,
                                   rc.bottom - rc.top, m_wstrHomePage.c_str(), this);
  CLIENT_LOG("CWebControl::create_child_web HWND:%lld", reinterpret_cast<long long>(m_hChildWebWnd));
}

void CWebControl::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (IsWindow(m_hChildWebWnd))
    SetWindowPos(m_hChildWebWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWebControl::DoEvent(TEventUI& event) {
  // Timer events stop here and never reach the base control.
  if (event.Type == UIEVENT_TIMER) return;
  CControlUI::DoEvent(event);
}

void CWebControl::LoadUrl(const CDuiString& url) {
  if (QvCefSdkApi().sync_op_browser)
    QvCefSdkApi().sync_op_browser(m_hChildWebWnd, m_nBrowserId, QvCefSdk::eBrowserOp_navigate,
                                  reinterpret_cast<LPARAM>(url.GetData()));
}

void CWebControl::Reload() {
  if (IsWindow(m_hChildWebWnd) && QvCefSdkApi().sync_op_browser)
    QvCefSdkApi().sync_op_browser(m_hChildWebWnd, m_nBrowserId, QvCefSdk::eBrowserOp_refresh, 0);
}

void CWebControl::ShowDevTools() {
  if (IsWindow(m_hChildWebWnd) && QvCefSdkApi().sync_op_browser)
    QvCefSdkApi().sync_op_browser(m_hChildWebWnd, m_nBrowserId, QvCefSdk::eBrowserOp_open_devtool, 0);
}

bool CWebControl::OnDownloadTask(const std::string& url, const std::string& name) {
  std::wstring commandLine = AnsiToWide(DownloadCommandLine(Ansi(ProgramFolder()), url, name));
  // These attributes make the process handle inheritable, but the FALSE argument below means no
  // handles are inherited by the downloader.
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, TRUE};
  STARTUPINFOW startup = {sizeof(startup)};
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, commandLine.data(), &attributes, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &process))
    return false;
  // Both handles are closed at once; the download runs on its own and is never waited for.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void CWebControl::OnAfterCreated(HWND hwnd, int browserId) {
  // The new browser is recorded and marked as main; OnBrowserClosed removes it by the same id.
  CWebMgr::Instance().AddBrowser(browserId, hwnd);
  CWebMgr::Instance().SetMainBrowser(browserId);
}

void CWebControl::OnBroserCreated(HWND hwnd, int browserId) {
  // This id is what every sync_op_browser call and the location command use.
  m_nBrowserId = browserId;
  if (QvCefSdkApi().set_caption_rect) QvCefSdkApi().set_caption_rect(hwnd, 0, 0, -1, kCaptionBandHeight);
  CLIENT_LOG("CWebControl::OnBroserCreated hWnd:%lld,browserId:%d", reinterpret_cast<long long>(hwnd), browserId);
}

void CWebControl::OnBrowserClosed(HWND hwnd, int browserId) { CWebMgr::Instance().RemoveBrowser(browserId); }

void CWebControl::OnLoadingStateChange(HWND, int, bool, bool, bool) {
  // The back and forward controls it would enable are not attached in this client.
}

void CWebControl::OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) {
  CLIENT_LOG("CWebControl::OnLoadStart hWnd:%lld,browserId:%d,url:%s", reinterpret_cast<long long>(hwnd), browserId,
             Ansi(frameUrl).c_str());
  // Only the first load start shows the window and reports it; later starts are only logged.
  if (m_bFirstLoadStarted) return;
  CLIENT_LOG("BrowserStartLoad");
  ShowWindow(m_hChildWebWnd, SW_SHOW);
  m_bFirstLoadStarted = true;
  // wParam 1 reports a start; OnLoadError and OnLoadEnd post 0 for a failure.
  if (m_hPaintWnd) PostMessageW(m_hPaintWnd, WM_HOMEPAGE_LOADSTATE, 1, 0);
}

void CWebControl::OnLoadError(HWND, int, const wchar_t*, const wchar_t*, const wchar_t* failedUrl, int errorCode,
                              const wchar_t* errorText) {
  if (!m_hPaintWnd) return;
  CLIENT_LOG("CWebControl::OnLoadError url[%s],errcode[%d],info[%s]", Ansi(failedUrl).c_str(), errorCode,
             Ansi(errorText).c_str());
  std::wstring failed = failedUrl ? failedUrl : L"";
  if (failed.find(m_wstrHomePage) != std::wstring::npos && IsConnectionError(errorCode))
    PostMessageW(m_hPaintWnd, WM_HOMEPAGE_LOADSTATE, 0, 0);
}

void CWebControl::OnLoadEnd(HWND, int, const wchar_t* frameUrl, int httpStatusCode) {
  std::wstring target = frameUrl ? frameUrl : L"";
  CLIENT_LOG("CWebControl::OnLoadEnd http_code:%d, home:%s,target_url:%s", httpStatusCode, Ansi(m_wstrHomePage).c_str(),
             Ansi(target).c_str());
  if (target.find(m_wstrHomePage) == std::wstring::npos) return;
  // Status 0, or 400 and above, goes on as a failure; for example, 200 returns here, while 404 and
  // 0 continue.
  if (httpStatusCode != 0 && httpStatusCode < 400) return;
  if (IsOnPublicMenuSite(m_wstrHomePage)) return;
  // A null window would make the post a message of this thread.
  if (m_hPaintWnd) PostMessageW(m_hPaintWnd, WM_HOMEPAGE_LOADSTATE, 0, 0);
}

bool CWebControl::OnPreKeyEvent(HWND, int, HWND, UINT message, WPARAM wParam, LPARAM, DWORD, POINT) {
  bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  // The library opens the developer tools on F12; only a debug seat lets it.
  return keyMessage && wParam == VK_F12 && !DebugMarkerExists();
}

bool CWebControl::OnBeforePopup(HWND, int, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                                const wchar_t* frameUrl, const wchar_t* frameName) {
  bool result = false;
  // Null pointers become empty texts before the shared handler, which takes its own copies.
  OnNewBrowserLink(mainFrameUrl ? mainFrameUrl : L"", targetUrl ? targetUrl : L"", L"", frameUrl ? frameUrl : L"",
                   frameName ? frameName : L"", kNavigatePopup, result);
  CLIENT_LOG("CWebControl::OnBeforePopup url[%s],bdeal[%d]", Ansi(targetUrl).c_str(), result ? 1 : 0);
  return result;
}

bool CWebControl::OnBeforeBrowse(HWND, int, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                                 const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName, bool) {
  bool result = false;
  OnNewBrowserLink(mainFrameUrl ? mainFrameUrl : L"", requestUrl ? requestUrl : L"", referrerUrl ? referrerUrl : L"",
                   frameUrl ? frameUrl : L"", frameName ? frameName : L"", kNavigateFrame, result);
  CLIENT_LOG("CWebControl::OnBeforeBrowse url[%s],bdeal[%d]", Ansi(requestUrl).c_str(), result ? 1 : 0);
  return result;
}

void CWebControl::OnNewBrowserLink(std::wstring originUrl, std::wstring url, std::wstring referrerUrl,
                                   std::wstring frameUrl, std::wstring frameName, int navigateType, bool& result) {
  CLIENT_LOG("CWebControl::OnNewBrowserLink OrginURL[%s],URL[%s],NavigateType[%d]", Ansi(originUrl).c_str(),
             Ansi(url).c_str(), navigateType);
  if (navigateType == kNavigatePopup) {
    // A popup never opens inside the client, whatever becomes of it.
    OpenPopup(url);
    result = true;
    return;
  }
  Navigation navigation{originUrl, url, referrerUrl, frameName};
  // The verdict depends on the navigation, on whether the child window still exists and on the
  // rules read now.
  switch (DecideNavigation(navigation, IsWindow(m_hChildWebWnd) != FALSE, CurrentTrustRules())) {
    case NavigationVerdict::kAllow:
      // kAllow is the only verdict that leaves the result false.
      result = false;
      return;
    case NavigationVerdict::kCancelAndLocation:
      CLIENT_LOG("CWebControl::OnNewBrowserLink SendJSCommand location");
      // The page is told of the URL through JsHandleCallback instead of the browser navigating to
      // it.
      CWebMgr::Instance().SendJsCommand(m_hChildWebWnd, m_nBrowserId, "JsHandleCallback", LocationEventText(url));
      break;
    case NavigationVerdict::kCancel:
      break;
  }
  result = true;
}

void CWebControl::OpenPopup(std::wstring url) {
  // When a checker is set, its answer replaces the URL, passing through the thread code page; an
  // empty answer drops the popup.
  if (m_pUrlChecker) url = ThreadAcpToWide(m_pUrlChecker->CheckPopupUrl(WideToThreadAcp(url)));
  if (url.empty()) return;
  // Without an injected shell a default SystemShell is used; a failed open is only logged.
  if (!OpenInSystemBrowser(url, m_pShell ? *m_pShell : SystemShell()))
    CLIENT_LOG("CWebControl::OnNewBrowserLink popup dropped,url[%s]", Ansi(url).c_str());
}

}  // namespace UiLib
