// Services of the main window that the page's "Init", the start-up and the show and hide paths call: the pending
// game, the cafe's net-bar information, the settings tool, the page-view switch with the client's own audio,
// the cafe's notice, the tray icon and the placing of windows.
#include "MainWnd.h"

#include <json/json.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>

#include "AppLogger.h"
#include "CheckDataSigner.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "JsonText.h"
#include "MainWndAudio.h"
#include "MainWndMessages.h"
#include "OsrWnd.h"
#include "PageText.h"
#include "Registry.h"
#include "UrlCodec.h"

using namespace UiLib;

namespace {

// Must equal kTrayIconId in MainWndSystem.cpp, since OnTrayNotify ignores callbacks for any other
// icon id.
constexpr UINT kTrayIconId = 0x1234;
constexpr int kProgramIconId = 103;
constexpr wchar_t kTrayTip[] = L"\u6E38\u620F\u9009\u5355";  // 游戏选单
// Retry period of the net-bar query after an empty reply; with kNetBarRequestsPerReset, at most
// three queries follow each reset.
constexpr UINT kNetBarRetryMs = 10000;
constexpr int32_t kNetBarRequestsPerReset = 3;
// The notice window is kept 30 pixels from the screen's right edge and 10 from its top.
constexpr int kNoticeRightMargin = 30;
constexpr int kNoticeTop = 10;
// Asks the dispatch module to run the settings tool ("game=游戏运行公共组件&...").
constexpr wchar_t kSettingsToolCommand[] =
    L"game=\u6E38\u620F\u8FD0\u884C\u516C\u5171\u7EC4\u4EF6&opt=ssgamerun&param=VornMenu\\Tarvolt\\Tarvolt.exe";

// Requests for the net-bar information since the page's last "Init".
int32_t g_netBarInfoTries = 0;

// Builds {"fn":"clientMsg_handle","pars":{"Info":info,"data":data}}, the shape every client event
// to the page takes here.
Json::Value ClientEvent(const char* info, const Json::Value& data) {
  Json::Value event;
  event["fn"] = "clientMsg_handle";
  event["pars"]["Info"] = info;
  event["pars"]["data"] = data;
  return event;
}

// Only an integer 1 counts: a string "1" or a real 1.0 gives false.
bool IsIntegerOne(const Json::Value& value) {
  return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.asLargestInt() == 1;
}

}  // namespace

// Every page event goes through OnLogicTask as a JsHandleCallback with an empty third argument.
void CMainWnd::SendPageEvent(const Json::Value& event) { OnLogicTask("JsHandleCallback", WritePageText(event), ""); }

// Does nothing until the page is ready and a game is pending. A shortcut becomes a navigate event
// with ref 1 and any other game a we_game_run call, both asking to show the main window.
void CMainWnd::DoWantWeGameRun() {
  CLIENT_LOG("DoWantWeGameRun :%s,shortcut:%d", m_strWantGame.c_str(), m_nWantShortcut != 0 ? 1 : 0);
  if (!m_bWebReady || m_strWantGame.empty()) return;
  Json::Value event;
  if (m_nWantShortcut != 0) {
    Json::Value data;
    data["addr"] = AnsiJson(m_strWantGame);
    data["param"] = "";
    data["ref"] = 1;
    event = ClientEvent("navigate", data);
    event["pars"]["show_main"] = true;
  } else {
    event["fn"] = "we_game_run";
    event["pars"]["app_name"] = AnsiJson(m_strWantGame);
    event["pars"]["show_main"] = true;
  }
  // Cleared before the send, so each pending game goes to the page once.
  m_strWantGame.clear();
  SendPageEvent(event);
}

bool CMainWnd::NotifyNetBarInfo(bool reset) {
  // The count lives across calls, and only reset restarts it. With three empty replies after a
  // reset, tries 1 and 2 arm the 10-second timer, whose ticks call back with reset false, and try
  // 3 kills it. A fourth call returns false without querying.
  if (reset) g_netBarInfoTries = 0;
  if (g_netBarInfoTries >= kNetBarRequestsPerReset) return false;
  ++g_netBarInfoTries;
  CLIENT_LOG("NotifyNetBarInfo called");
  const std::string reply = QueryNetBarInfo("SysInfo", "opt=getnetbarinfo", "");
  if (reply.empty()) {
    CLIENT_LOG("NotifyNetBarInfo empty");
    // The retries of this reset used up: the timer stops instead of ticking for nothing.
    if (g_netBarInfoTries < kNetBarRequestsPerReset)
      ::SetTimer(m_hWnd, TIMER_NETBAR_INFO, kNetBarRetryMs, nullptr);
    else
      ::KillTimer(m_hWnd, TIMER_NETBAR_INFO);
    return true;
  }
  ::KillTimer(m_hWnd, TIMER_NETBAR_INFO);
  Json::Value info;
  // The dispatch module answers in the ANSI code page.
  if (ParseJsonText(WideToUtf8(AnsiToWide(reply)), info)) {
    SendPageEvent(ClientEvent("netbarInfo", info));
    CLIENT_LOG("NotifyNetBarInfo ok");
  } else {
    CLIENT_LOG("NotifyNetBarInfo json parse failed");
  }
  return true;
}

// Fresh check data for every request; the result is SendMsg's reply text.
std::string CMainWnd::QueryNetBarInfo(const std::string& channel, const std::string& command, const std::string& data) {
  CheckData check;
  FillCheckData(check);
  return SendMsg(channel, command, check, data);
}

// Without a readable ShowGameSet value nothing happens. A nonzero value posts the settings-tool
// command to the dispatch module's GameInfo channel.
void CMainWnd::OnWebReadyFirstOnce() {
  CLIENT_LOG("OnWebReadyFirstOnce");
  CheckData check;
  FillCheckData(check);
  DWORD showGameSet = 0;
  if (!RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ShowGameSet", showGameSet, true)) return;
  CLIENT_LOG("ShowGameSet :%d", static_cast<int>(showGameSet));
  if (showGameSet != 0) PostMsg("GameInfo", WideToAnsiStr(kSettingsToolCommand), check, "");
}

void CMainWnd::UpdateNetBarNotice() {
  if (m_strNetNoticeJson.empty()) {
    CLIENT_LOG("UpdateNetBarNotice data empty");
    return;
  }
  CLIENT_LOG("UpdateNetBarNotice data:%s", m_strNetNoticeJson.c_str());
  Json::Value notice;
  if (!ParseJsonText(m_strNetNoticeJson, notice, true)) {
    CLIENT_LOG("UpdateNetBarNotice parse json failed");
    return;
  }
  // Content must be a JSON string, and the notice window must exist with a host window, before
  // anything is sent.
  if (!notice["content"].isString()) {
    CLIENT_LOG("UpdateNetBarNotice content not exist or content not string");
  } else if (m_pNetNoticeWnd && m_pNetNoticeWnd->GetHostWnd()) {
    const std::string content = notice["content"].asString();
    const Json::Value& title = notice["title"];
    // The notice page shows the title as the ANSI code page carries it.
    notice["title"] = AnsiJson(Utf8ToAnsiStr(title.isConvertibleTo(Json::stringValue) ? title.asString() : ""));
    // The body leaves the form data and goes separately, URL-encoded, through SetEditorContent.
    notice["content"] = "";
    const std::string formData = WritePageText(notice);
    CLIENT_LOG("UpdateNetBarNotice SetFormData:%s", formData.c_str());
    m_pNetNoticeWnd->CallJs("SetFormData", formData);
    const std::string encoded = UrlEncode(content, "%20");
    CLIENT_LOG("UpdateNetBarNotice SetEditorContent:%s", encoded.c_str());
    m_pNetNoticeWnd->CallJs("SetEditorContent", encoded);
  } else {
    CLIENT_LOG("UpdateNetBarNotice m_pNetNoticeWnd[%lld] not ready",
               static_cast<long long>(reinterpret_cast<intptr_t>(m_pNetNoticeWnd)));
  }
  // Checked after every branch past the parse, so the show is posted even when the content was
  // invalid or the notice window not ready.
  if (IsIntegerOne(notice["do_status"])) ::PostMessageW(m_hWnd, WM_SHOW_NETBAR_NOTICE, 1, 0);
}

void CMainWnd::ResizeNoticeWnd() {
  HWND notice = m_pNetNoticeWnd ? m_pNetNoticeWnd->GetHostWnd() : nullptr;
  if (!notice) return;
  RECT rect{};
  GetWindowRect(notice, &rect);
  // Right-aligned on the primary screen, keeping its size: a 400-pixel notice on a 1920-wide
  // screen gets left 1490.
  const int left = GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left) - kNoticeRightMargin;
  CLIENT_LOG("ResizeNoticeWnd left:%d", left);
  SetWindowPos(notice, nullptr, left, kNoticeTop, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

BOOL CMainWnd::CenterWindow(HWND window, HWND owner) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const bool isChild = (style & WS_CHILD) != 0;
  // Without an owner, a child centres on its parent and a top-level window on its owner window, if
  // it has one.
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
    // A hidden or minimised owner is dropped, so the window centres on the work area of its own
    // nearest monitor.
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
  // Right and bottom are clamped before left and top, so a window larger than the area lines up
  // with the area's left and top: 1200 wide in a 1000-wide area from 0 gets left 0.
  if (left + width > area.right) left = area.right - width;
  if (left < area.left) left = area.left;
  if (top + height > area.bottom) top = area.bottom - height;
  if (top < area.top) top = area.top;
  return SetWindowPos(window, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The same data serves add and delete; the shell finds the icon to delete by window and id.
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
  // Found lazily and cached; while no session is found, each call searches again and changes
  // nothing.
  if (!m_pAudioVolume) m_pAudioVolume = FindOwnAudioSession();
  if (m_pAudioVolume) ApplyMute(m_pAudioVolume, mute);
}

void CMainWnd::EnablePVTrace(bool on) {
  // Muting follows every call, even when the trace state does not change: off mutes, on unmutes.
  SetAudioMute(!on);
  // The first call stores the opposite state, so it always sends its event; later calls send only
  // on a change.
  if (!m_bPVTraceKnown) {
    m_bPVTraceState = !on;
    m_bPVTraceKnown = true;
  }
  if (on == m_bPVTraceState) return;
  m_bPVTraceState = on;
  Json::Value data;
  data["switch"] = on ? "on" : "off";
  Json::Value event = ClientEvent("PVTrace", data);
  event["task_id"] = "";
  const std::string text = WritePageText(event);
  OnLogicTask("JsHandleCallback", text, "");
  CLIENT_LOG("PVTrace Switch:%s", text.c_str());
}
