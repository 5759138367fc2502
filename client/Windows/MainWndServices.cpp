// Services of the main window that the start-up and the show and hide paths call: centring, the tray icon,
// the client's own audio and the page-view switch.
#include "MainWnd.h"

#include <json/json.h>
#include <shellapi.h>

#include "AppLogger.h"
#include "MainWndAudio.h"
#include "MainWndMessages.h"

using namespace UiLib;

namespace {

constexpr UINT kTrayIconId = 0x1234;
constexpr int kProgramIconId = 103;
constexpr wchar_t kTrayTip[] = L"\u6E38\u620F\u9009\u5355";  // 游戏选单

}  // namespace

BOOL CMainWnd::CenterWindow(HWND window, HWND owner) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const bool isChild = (style & WS_CHILD) != 0;
  if (!owner) owner = isChild ? GetParent(window) : GetWindow(window, GW_OWNER);
  RECT windowRect{};
  GetWindowRect(window, &windowRect);
  RECT area{}, reference{};
  if (isChild) {
    HWND parent = GetParent(window);
    GetClientRect(parent, &area);
    GetClientRect(owner, &reference);
    MapWindowPoints(owner, parent, reinterpret_cast<POINT*>(&reference), 2);
  } else {
    if (owner && (!IsWindowVisible(owner) || IsIconic(owner))) owner = nullptr;
    HMONITOR monitor = MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return FALSE;
    area = info.rcWork;
    if (owner)
      GetWindowRect(owner, &reference);
    else
      reference = area;
  }
  const int width = windowRect.right - windowRect.left;
  const int height = windowRect.bottom - windowRect.top;
  int left = (reference.left + reference.right) / 2 - width / 2;
  int top = (reference.top + reference.bottom) / 2 - height / 2;
  if (left + width > area.right) left = area.right - width;
  if (left < area.left) left = area.left;
  if (top + height > area.bottom) top = area.bottom - height;
  if (top < area.top) top = area.top;
  return SetWindowPos(window, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainWnd::SetTrayIcon(bool remove) {
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = m_hWnd;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
  icon.uCallbackMessage = WM_TRAYICON_NOTIFY;
  icon.hIcon = LoadIconW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(kProgramIconId));
  wcscpy_s(icon.szTip, kTrayTip);
  Shell_NotifyIconW(remove ? NIM_DELETE : NIM_ADD, &icon);
}

void CMainWnd::SetAudioMute(bool mute) {
  if (!m_pAudioVolume) {
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator))))
      return;
    m_pAudioVolume = FindOwnAudioSession(enumerator);
    enumerator->Release();
  }
  if (m_pAudioVolume) ApplyMute(m_pAudioVolume, mute);
}

void CMainWnd::EnablePVTrace(bool on) {
  SetAudioMute(!on);
  if (!m_bPVTraceKnown) {
    m_bPVTraceState = !on;
    m_bPVTraceKnown = true;
  }
  if (on == m_bPVTraceState) return;
  m_bPVTraceState = on;
  Json::Value event;
  event["fn"] = "clientMsg_handle";
  event["task_id"] = "";
  event["pars"]["Info"] = "PVTrace";
  event["pars"]["data"]["switch"] = on ? "on" : "off";
  const std::string text = Json::StyledWriter().write(event);
  OnLogicTask("JsHandleCallback", text, "");
  CLIENT_LOG("PVTrace Switch:%s", text.c_str());
}
