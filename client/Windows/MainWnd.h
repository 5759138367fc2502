// The client's main window: tray-resident, captionless, its whole face the menu page. Created hidden by
// wWinMain, shown only when the user or another component asks for it.
#pragma once

#include <windows.h>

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

  // Centres window on its owner (or the work area) and keeps it inside the work area; nonzero when moved.
  static BOOL CenterWindow(HWND window, HWND owner);
  void SetTrayIcon(bool remove);
  void SetAudioMute(bool mute);
  void EnablePVTrace(bool on);
  // The menu page's readiness: the game parked for it, the net-bar information (at most three requests per
  // reset), the settings tool once.
  void DoWantWeGameRun();
  bool NotifyNetBarInfo(bool reset);
  std::string QueryNetBarInfo(const std::string& channel, const std::string& command, const std::string& data);
  void OnWebReadyFirstOnce();
  // The cafe's notice in the notice window, and the window's place near the top right corner.
  void UpdateNetBarNotice();
  // A text of another program for the menu page, as a "client_run_js" event.
  void RunClientJs(const std::wstring& text);
  void ResizeNoticeWnd();

 private:
  void OnWindowInit();
  void FindMainBrowser();
  void OnTrayMenuChoice(const wchar_t* choiceText);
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
  UiLib::CWebControl* m_pWebControl = nullptr;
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
