// The main window's own Windows messages: its size for the screen and scale, closing and minimising to the
// tray, keys, timers, the tray callback and texts from other programs.
#include "MainWndSystem.h"

#include <io.h>

#include <string>

#include "AppLogger.h"
#include "CheckDataSigner.h"
#include "CodePage.h"
#include "MainWnd.h"
#include "MainWndMessages.h"
#include "OsrHostWindow.h"
#include "PageText.h"
#include "QvCefSdkBinding.h"

using namespace UiLib;

namespace {

// Equal to the id SetTrayIcon registers; callbacks for other ids are passed on untouched.
constexpr UINT kTrayIconId = 0x1234;
// TIMER_DPI_POLL runs for about five minutes after start-up.
constexpr int kDpiPolls = 300;

// Registered during static initialisation and matched before the switch below.
const UINT g_wmGameTraceProcInfo = RegisterWindowMessageW(L"GameTraceProcInfomation");
int g_dpiPollCount = 0;

// Truncates like ScaledBy in MainWndLayout.cpp: Scaled(710, 125) is 887.
int Scaled(int value, int dpi) { return static_cast<int>(dpi * value / 100.0); }

// 100 percent when the binding does not provide the monitor query.
int CurrentDpi() {
  const QvCefSdkBinding& api = QvCefSdkApi();
  return api.get_dpi_from_monitor ? api.get_dpi_from_monitor() : 100;
}

}  // namespace

// Same thresholds and sizes as the layout table: a 1920-wide screen at 100 percent passes 1680 and
// gets 1482x902.
SIZE EnforcedWindowSize(int screenWidth, int dpi) {
  SIZE base;
  if (screenWidth >= Scaled(1680, dpi))
    base = {1482, 902};
  else if (screenWidth >= Scaled(1280, dpi))
    base = {1266, 760};
  else
    base = {1024, 710};
  return {Scaled(base.cx, dpi), Scaled(base.cy, dpi)};
}

// Returns true only when the message is consumed and result is set. False lets the caller's
// handling go on, also after work done here.
bool CMainWnd::HandleSystemMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Folds the registered scale-change message into WM_DPICHANGED, so both take one path.
  if (uMsg == RegisteredDpiChangedMessage()) uMsg = WM_DPICHANGED;
  // Only reports a game quit with an empty game name, then lets the message go on.
  if (uMsg == g_wmGameTraceProcInfo) {
    CheckData check;
    FillCheckData(check);
    const std::string command = "opt=GameQuitNotify&game=";
    SendMsg("GameInfo", command, check, "");
    CLIENT_LOG("%s", command.c_str());
    return false;
  }
  switch (uMsg) {
    case WM_WINDOWPOSCHANGING:
      if (lParam) EnforceSize(*reinterpret_cast<WINDOWPOS*>(lParam));
      return false;
    // Resize, centre, notice and reload run in that order. With the window as its own owner,
    // CenterWindow keeps a visible window's centre and only pulls it into the work area; a hidden
    // or minimised one is centred on the work area.
    case WM_DISPLAYCHANGE:
      CLIENT_LOG("MainWnd Recv WM_DISPLAYCHANGE msg");
      ResizeForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      CenterWindow(m_hWnd, m_hWnd);
      ResizeNoticeWnd();
      if (m_pWebControl) m_pWebControl->Reload();
      return false;
    case WM_DPICHANGED:
      // ScaleRectCentered and EnforceSize read m_nDpi, so it is refreshed before the resize.
      m_nDpi = CurrentDpi();
      CLIENT_LOG("dpi val:%d", m_nDpi);
      CLIENT_LOG("MainWnd Recv WM_DPICHANGED msg");
      ResizeForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      CenterWindow(m_hWnd, m_hWnd);
      return false;
    case WM_SYSCOMMAND:
      // Closing from the system menu hides to the tray instead of destroying the window.
      if (wParam == SC_CLOSE) {
        HideToTray(false);
        result = 1;
        return true;
      }
      if (wParam == SC_KEYMENU) {
        result = 1;
        return true;
      }
      if (wParam == SC_MINIMIZE) EnablePVTrace(false);
      if (wParam == SC_RESTORE) EnablePVTrace(true);
      return false;
    // Consumed, and only hides the window, without the tray mark or the trace switch.
    case WM_CLOSE:
      SetVisibleFlag(false);
      result = 1;
      return true;
    // Wheel messages are swallowed here.
    case WM_MOUSEWHEEL:
      result = 0;
      return true;
    case WM_KEYDOWN:
      if (wParam == VK_F12) {
        OpenDevToolsWhenMarked();
      } else if (wParam == VK_F4) {
        CheckData check;
        FillCheckData(check);
        SendMsg("GameInfo", "fafa", check, "");
      }
      return false;
    case WM_TIMER:
      OnTimer(wParam);
      return false;
    case WM_TRAYICON_NOTIFY:
      return OnTrayNotify(wParam, lParam, result);
    case WM_COPYDATA:
      if (lParam) ReceiveCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return false;
    default:
      return false;
  }
}

void CMainWnd::EnforceSize(WINDOWPOS& position) {
  CLIENT_LOG("MainWnd Recv WM_WINDOWPOSCHANGING flags:%d,cx:%d,cy:%d", static_cast<int>(position.flags), position.cx,
             position.cy);
  // Moves without a size, and zero sizes, keep what they asked for.
  if ((position.flags & SWP_NOSIZE) || position.cx == 0 || position.cy == 0) return;
  const SIZE size = EnforcedWindowSize(GetSystemMetrics(SM_CXSCREEN), m_nDpi);
  bool changed = position.cx != size.cx || position.cy != size.cy;
  position.cx = size.cx;
  position.cy = size.cy;
  RECT current{};
  GetWindowRect(m_hWnd, &current);
  // Already at the enforced size: SWP_NOSIZE keeps the move but drops the resize.
  if (current.right - current.left == size.cx && current.bottom - current.top == size.cy) {
    changed = false;
    position.flags |= SWP_NOSIZE;
  }
  if (changed && m_pWebControl) CLIENT_LOG("MainWnd Recv WM_WINDOWPOSCHANGING change");
}

void CMainWnd::OpenDevToolsWhenMarked() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring marker(path);
  // The marker is a file named qvdebug beside the program; _waccess with mode 0 only checks that
  // it exists.
  marker = marker.substr(0, marker.rfind(L'\\') + 1) + L"qvdebug";
  if (_waccess(marker.c_str(), 0) == 0 && m_pWebControl) m_pWebControl->ShowDevTools();
}

void CMainWnd::OnTimer(WPARAM timerId) {
  if (timerId == TIMER_PIPE_CHECK) {
    // Each tick posts WM_PIPE_NOT_EXIST until the pipe is ready; the timer is not stopped here.
    if (m_bPipeReady) return;
    CLIENT_LOG("PIPE NOT READY,timeout,try again");
    ::PostMessageW(m_hWnd, WM_PIPE_NOT_EXIST, 0, 0);
  } else if (timerId == TIMER_NETBAR_INFO) {
    NotifyNetBarInfo(false);
  } else if (timerId == TIMER_DPI_POLL) {
    // The tick that passes 300 kills the timer but still polls once more.
    if (++g_dpiPollCount > kDpiPolls) KillTimer(m_hWnd, TIMER_DPI_POLL);
    const int dpi = CurrentDpi();
    CLIENT_LOG("now dpi:%d ,count:%d", dpi, g_dpiPollCount);
    if (dpi == m_nDpi) return;
    m_nDpi = dpi;
    // The broadcast also reaches this window, where the registered message becomes WM_DPICHANGED
    // and the size is refreshed.
    CLIENT_LOG("dpi changed,HWND_BROADCAST");
    ::PostMessageW(HWND_BROADCAST, RegisteredDpiChangedMessage(), 0, 0);
    if (QvCefSdkApi().notify_screeninfo_changed) QvCefSdkApi().notify_screeninfo_changed();
  }
}

// A left click or double-click shows the window, and a right click opens the tray menu at the
// cursor with this window as notifier. Only a failed menu creation consumes the message.
bool CMainWnd::OnTrayNotify(WPARAM iconId, LPARAM mouseMessage, LRESULT& result) {
  if (iconId != kTrayIconId) return false;
  if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK) {
    ShowMainWnd(false, 0);
  } else if (mouseMessage == WM_RBUTTONDOWN) {
    CMenuWnd* menu = CMenuWnd::CreateDuiMenu(m_hWnd);
    if (!menu) {
      result = 0;
      return true;
    }
    menu->ShowShadow(false);
    menu->SetNotifier(this);
    POINT cursor{};
    GetCursorPos(&cursor);
    menu->Init(nullptr, L"Client\\TrayMenu.xml", nullptr, cursor);
  }
  return false;
}

void CMainWnd::ReceiveCopyData(const COPYDATASTRUCT& copy) {
  if (copy.dwData == COPYDATA_FC_DATA && copy.cbData != 0) {
    CLIENT_LOG("fc data receive.");
    const char* bytes = static_cast<const char*>(copy.lpData);
    std::string text = bytes ? std::string(bytes, copy.cbData) : std::string();
    // Cut at the first NUL within the byte count, so a sender's terminator is dropped.
    text.resize(strnlen(text.c_str(), text.size()));
    CLIENT_LOG("%s", text.c_str());
    OnLogicTask("JsHandleCallback", text, "");
    return;
  }
  CLIENT_LOG("TesselClien:WM_COPYDATA From TesselBrowser.");
  const wchar_t* wide = static_cast<const wchar_t*>(copy.lpData);
  // Taken as UTF-16: the byte count is halved, and an odd last byte is dropped.
  std::wstring text = wide ? std::wstring(wide, copy.cbData / sizeof(wchar_t)) : std::wstring();
  text.resize(wcsnlen(text.c_str(), text.size()));
  CLIENT_LOG("TesselClien:WM_COPYDATA From TesselBrowser %s", WideToAnsiStr(text).c_str());
  // SyncCookie is ignored; any other text goes to the page as client_run_js.
  if (text != L"SyncCookie") RunClientJs(text);
}

void CMainWnd::RunClientJs(const std::wstring& text) {
  Json::Value event;
  event["fn"] = "client_run_js";
  event["pars"] = AnsiJson(WideToThreadAcp(text));
  SendPageEvent(event);
}
