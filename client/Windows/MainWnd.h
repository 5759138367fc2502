// The client's main window: tray-resident, captionless, its whole face the menu page. Created hidden by
// wWinMain, shown only when the user or another component asks for it.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include <json/json.h>

#include "Control/WebControl.h"
#include "QV_DispatchModule.h"
#include "UIlib.h"

// The main window's own timers.
constexpr UINT_PTR TIMER_PIPE_CHECK = 12816;
constexpr UINT_PTR TIMER_NETBAR_INFO = 12817;
constexpr UINT_PTR TIMER_DPI_POLL = 12818;
// The dwData of a WM_COPYDATA that carries fc data, both directions.
constexpr ULONG_PTR COPYDATA_FC_DATA = 0x5BAAAAB5;

struct ISimpleAudioVolume;
class CCaptionWnd;
class COsrWnd;
class CTesselJSEventLogic;

// Lives on the main thread; made by wWinMain and never deleted by it: its final message deletes it. The
// dispatch module calls OnLogicTask, and the web control's navigation policy CheckPopupUrl, on threads of their
// own.
class CMainWnd : public UiLib::IWindowBase, public ILogicTaskListener, public UiLib::IUrlChecker {
 public:
  CMainWnd();
  ~CMainWnd() override;

  LPCTSTR GetWindowClassName() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Init() override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  UiLib::CDuiString GetSkinFolder() override;
  UiLib::CDuiString GetSkinFile() override;
  UiLib::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCTSTR GetResourceID() const override;
  // The dialog builder's callback: a web control for "WebControl" (any case), null for every other class.
  UiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
  void Notify(UiLib::TNotifyUI& msg) override;

  // The dispatch module's call of a page function with one text argument; an empty browser id text means the
  // main page's browser.
  void OnLogicTask(std::string function, std::string argument, std::string browserIdText) override;
  // The address a popup of the menu page may open in the system browser; empty: open nothing.
  std::string CheckPopupUrl(const std::string& url) override;

  // Launch argument and silent start from the raw command line, before the window exists.
  void ScanLaunchArgs(const std::wstring& commandLine);
  // The page bridge learns the window's handle when the window is made, before its web control makes the
  // browser, so a page that asks at once already has a main window to be answered through.
  void SetPageBridge(CTesselJSEventLogic* pageBridge) { m_pPageBridge = pageBridge; }
  // First placement for the screen size; false when nothing changed.
  bool CalWindowSize(int screenWidth, int screenHeight);
  // Re-sizing after a display or scale change.
  bool ResizeForScreen(int screenWidth, int screenHeight);
  RECT ScaleRectCentered(RECT rect) const;
  void SetVisibleFlag(bool show);
  void ShowMainWnd(bool unused, LPARAM unusedParam);
  void HideToTray(bool unused);
  BOOL ForceForeground(HWND window);
  void ReloadMainPage();
  // Places the caption strip over the window (show) or hides it; nothing while the window is meant to stay
  // hidden or the strip is gone.
  void PlaceCaptionStrip(bool show);

  // Page readiness and net-bar services: what the page's "Init", the show and hide paths, other programs' texts
  // and the notice window ask of the main window. Main thread only, except CheckPopupUrl above.
  // Hands the game parked before the page was ready to the page, once.
  void DoWantWeGameRun();
  // Sends the cafe's net-bar information to the page; an empty reply retries by TIMER_NETBAR_INFO, at most three
  // requests per reset. False when the requests of this reset are used up.
  bool NotifyNetBarInfo(bool reset);
  std::string QueryNetBarInfo(const std::string& channel, const std::string& command, const std::string& data);
  // Asks the dispatch module to run the settings tool when the cafe's settings want it.
  void OnWebReadyFirstOnce();
  // The page-view switch: mutes the client's audio while hidden and tells the page when the state changes.
  void EnablePVTrace(bool on);
  void SetAudioMute(bool mute);
  // A text of another program for the menu page, as a "client_run_js" event.
  void RunClientJs(const std::wstring& text);
  // Puts the notice text into the notice page and asks for the notice window when the notice wants it.
  void UpdateNetBarNotice();
  // Keeps the notice window at the top right corner of the screen.
  void ResizeNoticeWnd();
  void SetTrayIcon(bool remove);
  // Starts the display-scale poll from its first tick: one a second, 301 in all.
  void StartDpiPoll();
  // Centres window on its owner (or the work area) and keeps it inside the work area; nonzero when moved.
  static BOOL CenterWindow(HWND window, HWND owner);

 private:
  void OnWindowInit();
  void FindMainBrowser();
  void OnTrayMenuChoice(const wchar_t* choiceText);
  // A "JsHandleCallback" event to the main page.
  void SendPageEvent(const Json::Value& event);
  // The Windows messages of the window itself; true when the entry returns result.
  bool HandleSystemMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void EnforceSize(WINDOWPOS& position);
  void OpenDevToolsWhenMarked();
  void OnTimer(WPARAM timerId);
  bool OnTrayNotify(WPARAM iconId, LPARAM mouseMessage, LRESULT& result);
  void ReceiveCopyData(const COPYDATASTRUCT& copy);
  // Message work of the handler.
  void CloseCaptionStrip();
  void LoadErrorPage();
  void ShowNetBarNotice(bool show);
  void CreateMiniBarLink();
  void SendFcData(const std::string& parameters);
  void ShellRun(const std::string& parameters);
  // Init's introduction to the dispatch module, all with the one CheckData.
  void IntroduceToDispatch(CheckData& check);
  void SendLaunchArgRequests(CheckData& check);
  void ApplyMiniBarSettings();

  std::vector<BYTE> m_skinBuffer;  // the skin archive the UI library reads for the life of the process
  UiLib::CControlUI* m_pSysCloseBtn = nullptr;
  UiLib::CControlUI* m_pSysMaxBtn = nullptr;
  UiLib::CControlUI* m_pSysRestoreBtn = nullptr;
  UiLib::CControlUI* m_pSysMinBtn = nullptr;

  std::string m_strNetNoticeJson;
  COsrWnd* m_pNetNoticeWnd = nullptr;
  RECT m_rcNetNotice{};
  std::atomic<UiLib::CWebControl*> m_pWebControl{nullptr};  // set on the main thread, read by OnLogicTask
  CTesselJSEventLogic* m_pPageBridge = nullptr;
  CCaptionWnd* m_pCaptionWnd = nullptr;
  std::string m_strWantGame;
  int m_nWantShortcut = 0;
  bool m_bVisible = true;
  bool m_bSilentStart = false;
  bool m_bPVTraceState = false;
  bool m_bPVTraceKnown = false;
  std::wstring m_strLaunchArg;
  bool m_bPipeReady = false;
  int m_nScreenCx = -1;
  int m_nScreenCy = -1;
  RECT m_rcWindow{};
  ISimpleAudioVolume* m_pAudioVolume = nullptr;
  int m_bWebReady = 0;
  bool m_bPageInited = false;
  int m_nDpi = 100;
};
