// The main window's creation: skin, web control, the start-up sequence of Init, notifications, the caption
// strip's place and the dispatch module's page calls.
#include "MainWnd.h"

#include <shellapi.h>

#include <cstdio>

#include "AppLogger.h"
#include "BackgroundFetch.h"
#include "CaptionWnd.h"
#include "CheckDataSigner.h"
#include "ClientRegistryKeys.h"
#include "ClientSettings.h"
#include "CodePage.h"
#include "LaunchArgCipher.h"
#include "MainWndLayout.h"
#include "MainWndMessages.h"
#include "MiniOsr.h"
#include "PcNameWnd.h"
#include "Registry.h"
#include "SharedKeys.h"
#include "SystemInfo.h"
#include "TesselJSEventLogic.h"
#include "WebMgr.h"

using namespace UiLib;

namespace {

constexpr int kProgramIconId = 103;
constexpr wchar_t kWindowTitle[] = L"\u6E38\u620F\u9009\u5355";  // 游戏选单

// The window has no face without its skin: the user is told and the creation fails, so that the window goes,
// its final message ends the loop and wWinMain ends the process.
LRESULT RefuseCreation(HWND window) {
  MessageBoxW(window, L"\u521D\u59CB\u5316\u754C\u9762\u8D44\u6E90\u5931\u8D25\uFF01", L"\u5F02\u5E38\u4FE1\u606F",
              MB_ICONERROR);
  return -1;
}

// A worker that reports to the main window by messages; its handle is not kept.
void StartWorker(LPTHREAD_START_ROUTINE procedure, HWND mainWnd) {
  if (HANDLE thread = CreateThread(nullptr, 0, procedure, mainWnd, 0, nullptr)) CloseHandle(thread);
}

}  // namespace

// The handle reaches the page bridge before the dialog is built, because building it makes the web
// control through CreateControl. The skin archive is loaded before the build and Init runs after
// the controls are attached. A skin that cannot be loaded or built returns -1, and that fails the
// creation.
LRESULT CMainWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // SWP_FRAMECHANGED forces the frame to be recalculated for the window's current style, at the
  // client rectangle's size.
  SetWindowPos(m_hWnd, nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE);
  m_PaintManager.Init(m_hWnd);
  if (m_pPageBridge) m_pPageBridge->SetMainWnd(m_hWnd);
  m_PaintManager.SetOwner(this);
  m_PaintManager.AddPreMessageFilter(this);
  CPaintManagerUI::SetResourcePath(GetSkinFolder());

  CDuiString archiveName;
  // The resource id is an integer resource, so its pointer value is printed as the number. The
  // "RESID:n" name keys the archive, so a later creation with the same archive skips the loading.
  archiveName.Format(L"RESID:%d", static_cast<int>(reinterpret_cast<ULONG_PTR>(GetResourceID())));
  if (CPaintManagerUI::GetResourceZip() != archiveName) {
    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    HRSRC resource = FindResourceW(module, GetResourceID(), L"ZIPRES");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    // A missing resource, a failed load or lock, or an empty resource each end the creation here.
    if (!bytes || size == 0) {
      CLIENT_LOG("TesselClien:skin archive %s missing or empty", WideToAnsiStr(archiveName.GetData()).c_str());
      return RefuseCreation(m_hWnd);
    }
    // The bytes are copied before FreeResource, and the library is given this buffer's pointer, so
    // m_skinBuffer must not be reassigned while the library still reads it.
    m_skinBuffer.assign(bytes, bytes + size);
    FreeResource(loaded);
    CPaintManagerUI::SetResourceZip(archiveName, m_skinBuffer.data(), static_cast<unsigned>(m_skinBuffer.size()));
  }
  ChooseLanuage();

  CDialogBuilder builder;
  // For each class it does not know, the builder calls back CreateControl.
  CControlUI* root = builder.Create(GetSkinFile().GetData(), nullptr, this, &m_PaintManager);
  if (!root) {
    CLIENT_LOG("TesselClien:skin %s cannot be built", WideToAnsiStr(GetSkinFile().GetData()).c_str());
    return RefuseCreation(m_hWnd);
  }
  root->SetName(L"Root");
  m_PaintManager.AttachDialog(root);
  m_PaintManager.AddNotifier(this);
  m_pSysCloseBtn = m_PaintManager.FindControl(L"SysCloseBtn");
  m_pSysMaxBtn = m_PaintManager.FindControl(L"SysMaxBtn");
  m_pSysRestoreBtn = m_PaintManager.FindControl(L"SysRestoreBtn");
  m_pSysMinBtn = m_PaintManager.FindControl(L"SysMinBtn");
  Init();
  if (m_PaintManager.IsWndGlass()) StartGlassEffect();
  return 0;
}

// The class name is compared without regard to case. The home page is built from cafe settings
// read fresh on each call, and an empty server address still sets a page and only logs the gap.
CControlUI* CMainWnd::CreateControl(LPCTSTR pstrClass) {
  if (_wcsicmp(pstrClass, L"WebControl") != 0) return nullptr;
  auto* control = new CWebControl(&m_PaintManager);
  control->SetUrlChecker(this);
  const std::wstring serverIp = CafeSetting(L"ServerIpAddress");
  const std::wstring homePage = HomePageUrl(serverIp, CafeSetting(L"NetbarId"), CafeSetting(L"OEMID"), IsSupportBq(),
                                            CafeSetting(L"ProductVersion"));
  control->SetDefaultPage(homePage.c_str());
  if (serverIp.empty()) CLIENT_LOG("Register Didn't Get Server IP Address");
  CLIENT_LOG("TesselClien:SetHomePage:%s", WideToAnsiStr(homePage).c_str());
  // On a silent start the page is preloaded while the window stays hidden.
  if (m_bSilentStart) control->PreLoad();
  return control;
}

void CMainWnd::Init() {
  CPcNameWnd::Instance().Show(true);
  StartWorker(_getNoticeBardata, m_hWnd);
  SetTrayIcon(false);
  CMiniOsr::SetEnable(true);
  CMiniOsr::AllowShow();
  CMiniOsr::SetMainWnd(m_hWnd);
  CMiniOsr::Show(true);

  SetWindowTextW(m_hWnd, kWindowTitle);
  SetClassLongPtrW(
      m_hWnd, GCLP_HICON,
      reinterpret_cast<LONG_PTR>(LoadIconW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(kProgramIconId))));
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
  CalWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // The strip's callback reloads the main page.
  auto* strip = new CCaptionWnd(this, [this] { ReloadMainPage(); });
  // A strip whose window could not be made is gone already: its final message deleted it.
  if (strip->Create(m_hWnd, L"CAPTION",
                    WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU,
                    WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT))
    m_pCaptionWnd = strip;

  SetUIThreadWnd(m_hWnd);
  // One CheckData is filled here and shared by every dispatch request that Init makes.
  CheckData check;
  FillCheckData(check);
  IntroduceToDispatch(check);
  SendLaunchArgRequests(check);
  SetAudioMute(false);
  ApplyMiniBarSettings();
  StartDpiPoll();
}

void CMainWnd::IntroduceToDispatch(CheckData& check) {
  CLIENT_LOG_AS("CMainWnd::Init", "TesselClien:SetMainWnd Handle To GameInfoChannel");
  char handleText[32];
  // Only the low 32 bits of the handle are printed in hex, e.g. handle 0x1A2B gives "0x1a2b".
  snprintf(handleText, sizeof(handleText), "0x%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_hWnd)));
  SendMsg("GameInfo", "SetWnd", check, handleText);
  SendMsg("UserInfo", "SetWnd", check, handleText);
  const std::string serverPage = WideToFileApiAnsiStr(ServerPageUrl(CafeSetting(L"ServerIpAddress")));
  SendMsg("GameInfo", "SetHomePage", check, serverPage);
  CMiniOsr::SetServerAddr(serverPage);
  CLIENT_LOG_AS("CMainWnd::Init", "TesselClien:SetHomePage To GameUpdateWnd");
}

void CMainWnd::SendLaunchArgRequests(CheckData& check) {
  const std::string launchArgument = DesDecryptBase64(WideToFileApiAnsiStr(m_strLaunchArg), ReadLaunchArgKey());
  // When the window is not to be shown, the decrypted launch argument goes straight to the game
  // channel without the menu page.
  if (!m_bVisible) {
    CLIENT_LOG_AS("CMainWnd::Init", "TesselClien:ssgamerun straight to GameInfoChannel without Menu");
    PostMsg("GameInfo", launchArgument, check, "");
  }
  char initSize[96];
  // Reports the window size less 2 each way, e.g. a 1282 by 802 window gives
  // width=1280&height=800.
  snprintf(initSize, sizeof(initSize), "opt=SetInitSize&width=%d&height=%d",
           static_cast<int>(m_rcWindow.right - m_rcWindow.left - 2),
           static_cast<int>(m_rcWindow.bottom - m_rcWindow.top - 2));
  SendMsg("SysInfo", initSize, check, "");
  const std::wstring shortcut = ShortcutCommand(launchArgument);
  if (!shortcut.empty()) SendMsg("SysInfo", WideToFileApiAnsiStr(shortcut), check, "");
}

void CMainWnd::ApplyMiniBarSettings() {
  DWORD deskIcon = 0, showOnStart = 0, position = 0;
  // All three values must be read; any failure falls through to the worker that fetches the
  // settings instead. wParam is 1 for a nonzero desk icon and lParam is 1 unless the position is
  // 2.
  if (RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ShowMiniMenuDeskIcon", deskIcon, true) &&
      RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ShowMiniMenuOnStart", showOnStart, true) &&
      RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ShowPosition", position, true)) {
    ::PostMessageW(m_hWnd, WM_XMINICFG_SET, deskIcon != 0 ? 1 : 0, position != 2 ? 1 : 0);
    if (showOnStart != 0) ::PostMessageW(m_hWnd, WM_MINIWIN_SHOW, 1, 0);
    return;
  }
  CLIENT_LOG_AS("CMainWnd::Init", "Read MIni Config from reg failed,will try to read from clouds");
  StartWorker(_getMiniXCfg, m_hWnd);
}

void CMainWnd::Notify(TNotifyUI& msg) {
  // The window-init notification is handled before the base class. A menu close carries the chosen
  // item's text in wParam only when it is non-null.
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) OnWindowInit();
  IWindowBase::Notify(msg);
  if (msg.sType == DUI_MSGTYPE_MENUCLOSE && msg.wParam) OnTrayMenuChoice(reinterpret_cast<const wchar_t*>(msg.wParam));
}

void CMainWnd::OnWindowInit() { FindMainBrowser(); }

void CMainWnd::FindMainBrowser() {
  // The pointer is stored in the atomic, so OnLogicTask on the dispatch thread reads either null
  // or the found control; it stays null when no control has that name.
  m_pWebControl = static_cast<CWebControl*>(m_PaintManager.FindControl(L"MainBrowser"));
}

void CMainWnd::OnTrayMenuChoice(const wchar_t* choiceText) {
  // _wtoi gives 0 for text that is not a number, so such a choice shows the main window. A
  // negative choice is ignored, 1 shows the mini window, 2 opens the cloud-drive site and any
  // larger number the product site, e.g. "3".
  const int choice = _wtoi(choiceText);
  if (choice < 0) return;
  if (choice == 0) {
    ::PostMessageW(m_hWnd, WM_SHOWMAINWINDOW, 0, 0);
    return;
  }
  if (choice == 1) {
    ::PostMessageW(m_hWnd, WM_MINIWIN_SHOW, 1, 0);
    return;
  }
  const std::wstring site = choice == 2 ? CloudDriveSiteUrl() : ProductSiteUrl();
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", site.c_str(), nullptr, nullptr, SW_SHOW);
  // ShellExecuteW's result is logged with the last error; a value above 32 means success.
  CLIENT_LOG_AS("CMainWnd::Notify", "TesselClien:ShellExecuteW,ret:%d errcode:%d",
                static_cast<int>(reinterpret_cast<INT_PTR>(result)), static_cast<int>(GetLastError()));
}

// The module is unregistered before the quit and the delete, so no OnLogicTask can reach a deleted
// object. delete this comes last, since nothing touches members after it.
void CMainWnd::OnFinalMessage(HWND hWnd) {
  IWindowBase::OnFinalMessage(hWnd);
  // The dispatch module calls OnLogicTask on a thread of its own: none may come once the object is gone.
  UnRegisterModule();
  PostQuitMessage(0);
  delete this;
}

void CMainWnd::PlaceCaptionStrip(bool show) {
  if (!m_pCaptionWnd || !m_bVisible || m_bSilentStart) return;
  HWND strip = m_pCaptionWnd->GetHWND();
  if (!show) {
    ::SetWindowPos(strip, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    return;
  }
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  ::SetWindowPos(strip, nullptr, window.left, window.top, window.right - window.left, 29,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

// An explicit id text is parsed by atoi, so text that is not a number gives 0. Otherwise the main
// browser's id is used when it is known and not -1, and 1 otherwise. For example, empty text with
// main id 5 gives 5, and empty text before FindMainBrowser gives 1.
void CMainWnd::OnLogicTask(std::string function, std::string argument, std::string browserIdText) {
  std::vector<VARIANT> args(1);
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(AnsiToWide(argument).c_str());
  int browserId = 1;
  if (!browserIdText.empty()) {
    browserId = atoi(browserIdText.c_str());
  } else if (const CWebControl* control = m_pWebControl) {
    const int mainBrowserId = control->GetBrowserId();
    if (mainBrowserId != -1) browserId = mainBrowserId;
  }
  CWebMgr::Instance().SendJsCommand2(browserId, function, args);
  // Frees the BSTR once SendJsCommand2 has returned.
  VariantClear(&args[0]);
}

// Runs on the web control's thread with a fresh CheckData on each call, and returns the reply to
// CheckLogInfoList as it is.
std::string CMainWnd::CheckPopupUrl(const std::string& url) {
  CheckData check;
  FillCheckData(check);
  return SendMsg("CpmInfo", "CheckLogInfoList", check, url);
}
