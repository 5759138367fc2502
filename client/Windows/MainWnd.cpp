// The main window's window procedure: the private messages of the client's threads, views and outside
// components, and its own Windows messages (size for the screen and scale, closing and minimising to the tray,
// keys, timers, the tray callback, texts from other programs). Every message then goes on to the UI library
// unless its entry returns. All its lines name CMainWnd::HandleMessage, also those its helpers write, so that
// a day file reads by message.
#include "MainWnd.h"

#include <audiopolicy.h>
#include <shellapi.h>
#include <shlwapi.h>
// The shell's macro of that name would hide the client's own URL routine.
#undef UrlUnescape

#include <io.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "AppLogger.h"
#include "CaptionWnd.h"
#include "CheckDataSigner.h"
#include "ClientRegistryKeys.h"
#include "ClientRegions.h"
#include "CodePage.h"
#include "DesktopLink.h"
#include "MainWndLayout.h"
#include "MainWndMessages.h"
#include "MiniOsr.h"
#include "OsrHostWindow.h"
#include "OsrWnd.h"
#include "PageText.h"
#include "QvCefSdkBinding.h"
#include "Registry.h"
#include "SystemInfo.h"
#include "TextSplit.h"
#include "UrlCodec.h"

#define HANDLE_MESSAGE_LOG(fmt, ...) CLIENT_LOG_AS("CMainWnd::HandleMessage", fmt, ##__VA_ARGS__)

using namespace UiLib;

namespace {

// Re-checks of a missing pipe; touched on the main thread only.
int g_pipeCheckCount = 0;
// Tick of the last re-check that was armed, 0 before the first. Together with g_pipeCheckCount it
// sets how far apart re-checks are.
ULONGLONG g_pipeCheckTick = 0;

// Fills a fresh check record for each message and returns SendMsg's result. PostToDispatch below
// does the same with PostMsg and returns nothing.
std::string SendToDispatch(const std::string& channel, const std::string& command, const std::string& data) {
  CheckData check;
  FillCheckData(check);
  return SendMsg(channel, command, check, data);
}

void PostToDispatch(const std::string& channel, const std::string& command, const std::string& data) {
  CheckData check;
  FillCheckData(check);
  PostMsg(channel, command, check, data);
}

// Takes a record posted with the message: the main window owns it from here.
template <typename Record>
std::unique_ptr<Record> Take(WPARAM wParam) {
  // The sender must have allocated the record with new of exactly this type. The unique_ptr
  // deletes it when the case ends, even if a later step throws.
  return std::unique_ptr<Record>(reinterpret_cast<Record*>(wParam));
}

// Turns a null C string into empty text so it can be logged or joined.
std::string Text(const char* text) { return text ? text : ""; }

constexpr UINT kFcDataSendTimeoutMs = 3000;

// The full path of a program that a page may start: a relative path inside the program folder, without ".."
// components, naming an existing file; empty for anything else.
std::wstring ProgramInFolder(const std::wstring& relative) {
  // Refuses absolute and rooted paths and any path with a colon, such as "C:x.exe" or
  // "\tools\a.exe".
  if (relative.empty() || !PathIsRelativeW(relative.c_str()) || relative[0] == L'\\' || relative[0] == L'/' ||
      relative.find(L':') != std::wstring::npos)
    return std::wstring();
  // Walks each component between separators. Letting begin reach size covers an empty last
  // component. "..\a.exe" and "b/../c.exe" are refused, while a name such as "a..b" passes.
  for (size_t begin = 0; begin <= relative.size();) {
    size_t end = relative.find_first_of(L"\\/", begin);
    if (end == std::wstring::npos) end = relative.size();
    if (relative.compare(begin, end - begin, L"..") == 0) return std::wstring();
    begin = end + 1;
  }
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  // PathAppendW fails when the joined path would not fit in MAX_PATH, and that refuses the program
  // too.
  if (!PathAppendW(path, relative.c_str())) return std::wstring();
  const DWORD attributes = GetFileAttributesW(path);
  // Only an existing file passes; a folder with that name is refused.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::wstring();
  return path;
}

std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  return path;
}

// The record's member shares its name with a COM macro.
#pragma push_macro("interface")
#undef interface
// The member is read inside a function so the access compiles while the macro is undefined.
std::string InterfaceOf(const dispatch::QueryInterfaceReply& reply) { return reply.interface; }
#pragma pop_macro("interface")

// Builds for example "opt=GameError&name=x&param=y&type=1" for a nonzero flag. Values are joined
// as they are, without escaping.
std::string GameCommand(const char* opt, const dispatch::GameEvent& game, const char* flagName, LPARAM flag) {
  return std::string(opt) + "&name=" + game.name + "&param=" + game.param + "&" + flagName + "=" +
         (flag != 0 ? "1" : "0");
}

constexpr UINT kTrayIconId = 0x1234;
// TIMER_DPI_POLL runs for about five minutes after start-up.
constexpr int kDpiPolls = 300;

// Registered once at static start-up. Any program that registers the same string gets the same id,
// which HandleSystemMessage compares against.
const UINT g_wmGameTraceProcInfo = RegisterWindowMessageW(L"GameTraceProcInfomation");
// Reset by StartDpiPoll, raised by each TIMER_DPI_POLL tick and compared with kDpiPolls.
int g_dpiPollCount = 0;

}  // namespace

CMainWnd::CMainWnd() : IWindowBase(nullptr) {
  // The display percent is read here so EnforceSize has a value before the first
  // WM_WINDOWPOSCHANGING.
  m_nDpi = CurrentDisplayPercent();
  CLIENT_LOG("dpi val:%d", m_nDpi);
}

CMainWnd::~CMainWnd() {
  if (m_pAudioVolume) {
    BOOL muted = FALSE;
    // The endpoint is unmuted only if it is muted at destruction. The held interface is then
    // released either way.
    if (SUCCEEDED(m_pAudioVolume->GetMute(&muted)) && muted) m_pAudioVolume->SetMute(FALSE, nullptr);
    m_pAudioVolume->Release();
    m_pAudioVolume = nullptr;
  }
}

LRESULT CMainWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // System messages are handled first. One that returns true, with its result set, never reaches
  // the switch or the UI library.
  if (HandleSystemMessage(uMsg, wParam, lParam, result)) return result;
  switch (uMsg) {
    case WM_HOMEPAGE_LOADSTATE:
      // wParam 1 removes the caption strip; any other value tries to load the local error page.
      if (wParam == 1)
        CloseCaptionStrip();
      else
        LoadErrorPage();
      break;
    case WM_FC_CLOSE:
      HideToTray(false);
      break;
    case WM_JS_ASYN_COMMAND:
      if (wParam) {
        const std::unique_ptr<JsAsynCommand> command = Take<JsAsynCommand>(wParam);
        HANDLE_MESSAGE_LOG("TesselClien:JS Asyn Commond Channel:%s || Arg:%s", command->channel.c_str(),
                           command->command.c_str());
        // Posted without waiting for a reply. The command record is freed when this case ends.
        PostToDispatch(command->channel, command->command, command->browserIdText);
      }
      break;
    case WM_SSGAMERUN_REQUEST:
      if (wParam) {
        // Both texts were allocated with new[] and are freed here. A null lParam posts to an empty
        // channel name.
        const std::unique_ptr<char[]> command(reinterpret_cast<char*>(wParam));
        const std::unique_ptr<char[]> channel(reinterpret_cast<char*>(lParam));
        HANDLE_MESSAGE_LOG("TesselClien:ssGameRun Http Request Channel:%s || Arg:%s", command.get(),
                           Text(channel.get()).c_str());
        PostToDispatch(Text(channel.get()), command.get(), "");
      }
      break;
    case WM_SHOWMAINWINDOW:
      HANDLE_MESSAGE_LOG("Show Main Wnd|");
      // A page that has never reported itself loaded is reloaded before the window shows again.
      if (CWebControl* control = m_pWebControl; !m_bPageInited && control) {
        HANDLE_MESSAGE_LOG("Reload website");
        control->Reload();
      }
      ShowMainWnd(false, lParam);
      // wParam 1 also asks the dispatch module to navigate, and wParam 2 forces the window to the
      // front. lParam goes to ShowMainWnd in either case.
      if (wParam == 1) PostToDispatch("SysInfo", "opt=Navigate2", "");
      if (wParam == 2) ForceForeground(m_hWnd);
      break;
    case WM_FC_INVOKE:
      // This case only frees the rectangle that the sender allocated with new.
      delete reinterpret_cast<RECT*>(lParam);
      break;
    case WM_FORCE_RESTART: {
      // Starts another copy of the client with the restart argument. This process does not end
      // here.
      const std::wstring program = ExecutableFolder() + L"\\VornMenu.exe";
      ShellExecuteW(nullptr, L"open", program.c_str(), L"ForceReStart", nullptr, SW_SHOW);
      break;
    }
    case WM_UPDATE_GAME:
      if (wParam) {
        const std::unique_ptr<dispatch::GameEvent> game = Take<dispatch::GameEvent>(wParam);
        SendToDispatch("GameInfo",
                       "opt=UpdateGame&name=" + game->name + "&param=" + game->param + "&from=" + game->from +
                           "&showid=" + game->showid + "&guid=" + game->guid + "&task_id=" + game->task_id,
                       "");
      }
      break;
    case WM_UPDATE_GAME_ERROR:
      if (wParam) {
        const std::unique_ptr<dispatch::GameEvent> game = Take<dispatch::GameEvent>(wParam);
        SendToDispatch("GameInfo", "opt=UpdateGameError&info=" + game->name, "");
      }
      break;
    case WM_FC_SETLOADED: {
      HANDLE_MESSAGE_LOG("website init finish\n");
      // first is read before the flag is set, so OnWebReadyFirstOnce runs only on the first load
      // report. DoWantWeGameRun and NotifyNetBarInfo run on every report.
      const bool first = !m_bPageInited;
      m_bPageInited = true;
      m_bWebReady = 1;
      DoWantWeGameRun();
      NotifyNetBarInfo(true);
      if (first) OnWebReadyFirstOnce();
      break;
    }
    case WM_RUN_BKGAME:
      if (wParam) {
        const std::unique_ptr<dispatch::GameEvent> game = Take<dispatch::GameEvent>(wParam);
        const std::string command = GameCommand("opt=RunBkGame", *game, "error", lParam);
        SendToDispatch("GameInfo", command, "");
        HANDLE_MESSAGE_LOG("%s", command.c_str());
      }
      break;
    case WM_EXECUTEJS_CALLBACK: {
      HANDLE_MESSAGE_LOG("WM_EXECUTEJS_CALLBACK");
      const std::unique_ptr<char[]> skinData(reinterpret_cast<char*>(wParam));
      // The id is read as a signed 32-bit value, so a -1 sent in lParam still compares equal on
      // 64-bit builds. A -1 id or a null text drops the callback, but the text is still freed.
      const int browserId = static_cast<int>(static_cast<int32_t>(lParam));
      if (skinData && browserId != -1) OnLogicTask("JsHandleCallback", skinData.get(), std::to_string(browserId));
      break;
    }
    case WM_GAME_ERROR:
      if (wParam) {
        const std::unique_ptr<dispatch::GameEvent> game = Take<dispatch::GameEvent>(wParam);
        const std::string command = GameCommand("opt=GameError", *game, "type", lParam);
        SendToDispatch("GameInfo", command, "");
        HANDLE_MESSAGE_LOG("%s", command.c_str());
      }
      break;
    case WM_FC_SET_PAGE_VERSION: {
      // These texts come from malloc, so free releases them after SetPageVersion returns.
      const std::unique_ptr<char, decltype(&free)> version(reinterpret_cast<char*>(wParam), free);
      const std::unique_ptr<char, decltype(&free)> ename(reinterpret_cast<char*>(lParam), free);
      CMiniOsr::SetPageVersion(version.get(), ename.get());
      break;
    }
    case WM_MINIWIN_PAGE_INIT:
      CMiniOsr::ResendSkinData(static_cast<int>(static_cast<int32_t>(lParam)));
      break;
    case WM_MINIWIN_SHOW:
      CMiniOsr::Show(true);
      // This message and WM_MINIWIN_HIDE return 1 at once and are not passed to the UI library.
      return 1;
    case WM_MINIWIN_HIDE:
      CMiniOsr::Hide(1);
      return 1;
    case WM_XMINICFG_SET: {
      DWORD superWorkstation = 0;
      RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"SuperWorkstation", superWorkstation, true);
      HANDLE_MESSAGE_LOG("WM_XMINICFG_SET w:%lld l:%lld dwSuperWorkstation:%d", static_cast<long long>(wParam),
                         static_cast<long long>(lParam), static_cast<int>(superWorkstation));
      // The mini-bar link is made only when wParam is nonzero and the SuperWorkstation value read
      // is 0.
      if (static_cast<int32_t>(wParam) != 0 && superWorkstation == 0) CreateMiniBarLink();
      CMiniOsr::SetInitPos(static_cast<int32_t>(lParam) != 0);
      CMiniOsr::Show(false);
      break;
    }
    case WM_GET_BROWSER_ID: {
      CWebControl* control = m_pWebControl;
      return control ? static_cast<LRESULT>(control->GetBrowserId()) : 1;
    }
    case WM_QUERY_INTERFACE_CALLBACK:
      if (wParam) {
        const std::unique_ptr<dispatch::QueryInterfaceReply> reply = Take<dispatch::QueryInterfaceReply>(wParam);
        Json::Value text;
        text["fn"] = "query_interface_callback";
        // The answer goes to the browser named in the reply, not to the main page.
        text["task_id"] = AnsiJson(reply->task_id);
        text["interface"] = AnsiJson(InterfaceOf(*reply));
        text["pars"]["is_support"] = reply->isSupport ? 1 : 0;
        OnLogicTask("JsHandleCallback", WritePageText(text), std::to_string(reply->browserId));
      }
      break;
    case WM_PIPE_READY:
      m_bPipeReady = true;
      HANDLE_MESSAGE_LOG("WM_PIPE_READY");
      // Once the pipe reports ready, the re-check timer stops.
      KillTimer(m_hWnd, TIMER_PIPE_CHECK);
      break;
    case WM_PIPE_NOT_EXIST: {
      HANDLE_MESSAGE_LOG("WM_PIPE_NOT_EXIST");
      const ULONGLONG now = GetTickCount64();
      // Once the pipe is ready, or after three armed checks, no more checks are armed.
      if (m_bPipeReady || g_pipeCheckCount >= 3) {
        KillTimer(m_hWnd, TIMER_PIPE_CHECK);
        break;
      }
      // A report that comes before the last wait has passed is ignored. After check 1 armed its
      // 2-second timer, a report within 2000 ms is dropped. A tick that is not above the stored
      // one is dropped too.
      if (g_pipeCheckTick != 0 &&
          (now <= g_pipeCheckTick || now - g_pipeCheckTick < static_cast<ULONGLONG>(g_pipeCheckCount + 1) * 1000))
        break;
      g_pipeCheckTick = now;
      ++g_pipeCheckCount;
      HANDLE_MESSAGE_LOG("PIPE NOT READY,try check ");
      ::SetTimer(m_hWnd, TIMER_PIPE_CHECK, static_cast<UINT>(g_pipeCheckCount + 1) * 1000, nullptr);
      break;
    }
    case WM_CHECK_BROWSER_READY: {
      // The game text is only borrowed: it is copied into m_strWantGame and not freed here.
      const char* game = reinterpret_cast<const char*>(wParam);
      const int shortcut = static_cast<int>(static_cast<int32_t>(lParam));
      HANDLE_MESSAGE_LOG("Recv msg WM_CHECK_BROWSER_READY,isready:%d,game:%s,shortcut:%d", m_bWebReady ? 1 : 0,
                         game ? game : "null", shortcut != 0 ? 1 : 0);
      if (!m_bWebReady && game) {
        m_strWantGame = game;
        m_nWantShortcut = shortcut;
      }
      // While the page is not ready, the request is stored for DoWantWeGameRun to use at
      // WM_FC_SETLOADED. The result tells the sender whether the page was ready.
      return m_bWebReady ? 1 : 0;
    }
    case WM_XMINIWIN_CLIENT_REGINS:
      // wParam is the sender's region array, lent only for this call, and lParam is its count.
      SetClientRegions(reinterpret_cast<const ClientRegion*>(wParam), static_cast<int32_t>(lParam));
      return 1;
    case WM_SHOW_NETBAR_NOTICE:
      HANDLE_MESSAGE_LOG("WM_SHOW_NETBAR_NOTICE");
      ShowNetBarNotice(static_cast<int32_t>(wParam) != 0);
      return 1;
    case WM_OSRWEB_LOADEND:
      HANDLE_MESSAGE_LOG("WM_OSRWEB_LOADEND w:%d l:%d", static_cast<int>(wParam), static_cast<int>(lParam));
      // Only the load end of the notice window applies; lParam carries the host window that
      // finished loading.
      if (m_pNetNoticeWnd && m_pNetNoticeWnd->GetHostWnd() == reinterpret_cast<HWND>(lParam)) {
        RECT caption{0, 0, -1, 20}, padding{0, 0, 0, 0};
        m_pNetNoticeWnd->SetCaptionRects(&caption, &padding);
        UpdateNetBarNotice();
        ResizeNoticeWnd();
      }
      break;
    case WM_NETBAR_NOTICE_DATAREADY:
      HANDLE_MESSAGE_LOG("WM_NETBAR_NOTICE_DATAREADY");
      // The string is copied, not taken, so the sender keeps ownership of it.
      if (wParam) m_strNetNoticeJson = *reinterpret_cast<const std::string*>(wParam);
      UpdateNetBarNotice();
      return 1;
    case WM_FC_DATA_SEND:
      // The string records of this case and the next are owned here and freed once the call
      // returns.
      if (wParam) SendFcData(*Take<std::string>(wParam));
      break;
    case WM_FC_SHELLRUN:
      if (wParam) ShellRun(*Take<std::string>(wParam));
      break;
    case WM_FC_DATA_SET:
      if (wParam) {
        const std::string parameters = *Take<std::string>(wParam);
        std::map<std::string, std::string> values;
        ParseQueryString(parameters, values);
        HANDLE_MESSAGE_LOG("fc data set information:%s", parameters.c_str());
        // Only a "data" key reaches the mini window's skin data. Checking with count first keeps
        // an empty entry from being inserted.
        if (values.count("data")) CMiniOsr::SetSkinData(values["data"]);
      }
      break;
    case WM_FC_WINSTAT: {
      Json::Value text;
      text["fn"] = "clientMsg_handle";
      text["pars"]["Info"] = "WinStat";
      text["pars"]["data"]["visible"] = IsWindowVisible(m_hWnd) ? 1 : 0;
      text["pars"]["data"]["minimized"] = IsIconic(m_hWnd) ? 1 : 0;
      OnLogicTask("JsHandleCallback", WritePageText(text), "");
      break;
    }
    case WM_FC_OPEN_DEVTOOL:
      // Developer tools open only when the debug marker exists. wParam 0, 1 and 2 choose the main
      // page, the mini window and the notice window.
      if (!DebugMarkerExists()) {
        HANDLE_MESSAGE_LOG("developer tools refused, no qvdebug marker");
        break;
      }
      if (CWebControl* control = m_pWebControl; wParam == 0 && control)
        control->ShowDevTools();
      else if (wParam == 1)
        CMiniOsr::ShowDevToolsOfMini();
      else if (wParam == 2 && m_pNetNoticeWnd)
        m_pNetNoticeWnd->ShowDevTools();
      break;
    default:
      break;
  }
  return IWindowBase::HandleMessage(uMsg, wParam, lParam);
}

void CMainWnd::CloseCaptionStrip() {
  PlaceCaptionStrip(false);
  // The strip deletes itself at its final message, so only the pointer is dropped here. The
  // IsWindow check skips a strip that is already gone.
  if (m_pCaptionWnd && IsWindow(m_pCaptionWnd->GetHWND())) m_pCaptionWnd->Close(1);
  m_pCaptionWnd = nullptr;
}

void CMainWnd::LoadErrorPage() {
  CWebControl* control = m_pWebControl;
  if (!control) {
    HANDLE_MESSAGE_LOG("HomePage Load Error Occured But Browser Not Exist!");
    return;
  }
  const std::wstring path = ProgramFolder() + L"error.html";
  // Without a local error.html, the failed page is left as it is.
  if (_waccess(path.c_str(), 0) != 0) {
    HANDLE_MESSAGE_LOG("HomePage Load Error Occured But no Error Deal Page Exist!");
    return;
  }
  HANDLE_MESSAGE_LOG("HomePage Load Error Occured!");
  // With NetbarId 12, OEMID 3 and version 1.0, and IsSupportBq false, this gives
  // ...error.html?gid=12&oemid=3&ver=1.0&support= with an empty support value.
  const std::wstring url = path + L"?gid=" + CafeSetting(L"NetbarId") + L"&oemid=" + CafeSetting(L"OEMID") + L"&ver=" +
                           CafeSetting(L"ProductVersion") + L"&support=" + (IsSupportBq() ? L"bramli" : L"");
  HANDLE_MESSAGE_LOG("%s", WideToAnsiStr(url).c_str());
  control->LoadUrl(url.c_str());
}

void CMainWnd::ShowNetBarNotice(bool show) {
  // The window is made once. While it exists, later calls do nothing, whatever show says.
  if (m_pNetNoticeWnd) return;
  wchar_t path[2048] = {};
  GetModuleFileNameW(nullptr, path, 2048);
  PathRemoveFileSpecW(path);
  PathAppendW(path, L"notoce-ui-new");
  PathAppendW(path, L"client_web.html");
  if (!PathFileExistsW(path)) {
    HANDLE_MESSAGE_LOG("NetBar Notice Client file[%s] not exist", WideToAnsiStr(path).c_str());
    return;
  }
  m_pNetNoticeWnd = new COsrWnd;
  // A 330 by 300 window, 30 pixels from the right edge and 10 from the top. On a 1920-wide screen
  // it spans x 1560 to 1890.
  const int left = GetSystemMetrics(SM_CXSCREEN) - 330 - 30;
  m_rcNetNotice = {left, 10, left + 330, 10 + 300};
  m_pNetNoticeWnd->Create(L"\u7F51\u5427\u516C\u544A", std::wstring(L"file:///") + path, m_rcNetNotice, m_hWnd);
  m_pNetNoticeWnd->ShowWindow(show);
  // The host goes to the bottom of the z-order without being activated, so the notice stays behind
  // other windows.
  if (HWND host = m_pNetNoticeWnd->GetHostWnd())
    SetWindowPos(host, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMainWnd::CreateMiniBarLink() {
  wchar_t program[2048] = {};
  GetModuleFileNameW(nullptr, program, 2048);
  wchar_t icon[2048] = {};
  wcscpy_s(icon, program);
  PathRemoveFileSpecW(icon);
  PathAppendW(icon, L"mini.ico");
  // The link starts this same program with the mini arguments and uses mini.ico from beside it.
  create_link_file(program, L"--mini --no_show_main", L"\u6E38\u620F\u52A9\u624B.lnk", icon);
}

void CMainWnd::SendFcData(const std::string& parameters) {
  HANDLE_MESSAGE_LOG("fc send data information");
  HANDLE_MESSAGE_LOG("%s", parameters.c_str());
  std::map<std::string, std::string> values;
  ParseQueryString(parameters, values);
  // The target is found by the class name given under "target". If no window matches, nothing is
  // sent.
  HWND target = FindWindowA(values["target"].c_str(), nullptr);
  if (!target) return;
  HANDLE_MESSAGE_LOG("fc send data find manager window");
  const std::string& data = values["data"];
  COPYDATASTRUCT copy{};
  copy.dwData = COPYDATA_FC_DATA;
  // cbData counts the terminating null, so the receiver gets a C string: 6 bytes for "hello".
  copy.cbData = static_cast<DWORD>(data.size() + 1);
  copy.lpData = const_cast<char*>(data.c_str());
  // A hung target never freezes the client.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&copy),
                      SMTO_ABORTIFHUNG, kFcDataSendTimeoutMs, &result);
}

void CMainWnd::ShellRun(const std::string& parameters) {
  HANDLE_MESSAGE_LOG("fc shell run:%s", parameters.c_str());
  std::map<std::string, std::string> values;
  ParseQueryString(parameters, values);
  // Both values are URL-unescaped and read as UTF-8 before the program check.
  const std::wstring exe = Utf8ToWideStr(UrlUnescape(values["exe"]));
  const std::wstring param = Utf8ToWideStr(UrlUnescape(values["param"]));
  // Only a program inside the program folder may be started.
  const std::wstring program = ProgramInFolder(exe);
  if (program.empty()) {
    HANDLE_MESSAGE_LOG("fc shell run refused, not a program in the program folder:%s", WideToAnsiStr(exe).c_str());
    return;
  }
  ShellExecuteW(nullptr, nullptr, program.c_str(), param.c_str(), nullptr, SW_SHOW);
}

bool CMainWnd::HandleSystemMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The registered DPI message is folded into WM_DPICHANGED so both take the same branch below.
  if (uMsg == RegisteredDpiChangedMessage()) uMsg = WM_DPICHANGED;
  if (uMsg == g_wmGameTraceProcInfo) {
    CheckData check;
    FillCheckData(check);
    const std::string command = "opt=GameQuitNotify&game=";
    SendMsg("GameInfo", command, check, "");
    HANDLE_MESSAGE_LOG("%s", command.c_str());
    // Returns false so the message still reaches the switch and then the UI library.
    return false;
  }
  switch (uMsg) {
    case WM_WINDOWPOSCHANGING:
      // Returns false so the UI library still sees the adjusted WINDOWPOS.
      if (lParam) EnforceSize(*reinterpret_cast<WINDOWPOS*>(lParam));
      return false;
    case WM_DISPLAYCHANGE:
      HANDLE_MESSAGE_LOG("MainWnd Recv WM_DISPLAYCHANGE msg");
      ResizeForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      CenterWindow(m_hWnd, m_hWnd);
      ResizeNoticeWnd();
      // After a display change, the page reloads to lay itself out for the new size.
      if (CWebControl* control = m_pWebControl) control->Reload();
      return false;
    case WM_DPICHANGED:
      m_nDpi = CurrentDisplayPercent();
      HANDLE_MESSAGE_LOG("dpi val:%d", m_nDpi);
      HANDLE_MESSAGE_LOG("MainWnd Recv WM_DPICHANGED msg");
      ResizeForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      CenterWindow(m_hWnd, m_hWnd);
      return false;
    case WM_SYSCOMMAND:
      // Close from the system menu hides the window to the tray instead of destroying it.
      // SC_KEYMENU, the Alt-key menu, is swallowed. Both stop the message here.
      if (wParam == SC_CLOSE) {
        HideToTray(false);
        result = 1;
        return true;
      }
      if (wParam == SC_KEYMENU) {
        result = 1;
        return true;
      }
      // Minimise and restore switch EnablePVTrace, and the command still goes on to the UI
      // library.
      if (wParam == SC_MINIMIZE) EnablePVTrace(false);
      if (wParam == SC_RESTORE) EnablePVTrace(true);
      return false;
    case WM_CLOSE:
      // WM_CLOSE never reaches the default handler, so the window is never destroyed here; it is
      // only marked hidden.
      SetVisibleFlag(false);
      result = 1;
      return true;
    case WM_MOUSEWHEEL:
      // Wheel input is consumed with result 0 and never reaches the UI library.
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
      // Only a non-null COPYDATASTRUCT is read. The message goes on afterwards either way.
      if (lParam) ReceiveCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return false;
    default:
      return false;
  }
}

void CMainWnd::EnforceSize(WINDOWPOS& position) {
  HANDLE_MESSAGE_LOG("MainWnd Recv WM_WINDOWPOSCHANGING flags:%d,cx:%d,cy:%d", static_cast<int>(position.flags),
                     position.cx, position.cy);
  // Moves without a size, and requests with a zero width or height, pass unchanged.
  if ((position.flags & SWP_NOSIZE) || position.cx == 0 || position.cy == 0) return;
  const SIZE size = EnforcedWindowSize(GetSystemMetrics(SM_CXSCREEN), m_nDpi);
  bool changed = position.cx != size.cx || position.cy != size.cy;
  position.cx = size.cx;
  position.cy = size.cy;
  RECT current{};
  GetWindowRect(m_hWnd, &current);
  // When the window already has the enforced size, SWP_NOSIZE skips a needless resize.
  if (current.right - current.left == size.cx && current.bottom - current.top == size.cy) {
    changed = false;
    position.flags |= SWP_NOSIZE;
  }
  if (changed && m_pWebControl) HANDLE_MESSAGE_LOG("MainWnd Recv WM_WINDOWPOSCHANGING change");
}

void CMainWnd::OpenDevToolsWhenMarked() {
  if (CWebControl* control = m_pWebControl; DebugMarkerExists() && control) control->ShowDevTools();
}

void CMainWnd::StartDpiPoll() {
  // Restarting resets the count. SetTimer with the same id replaces a poll that is already
  // running.
  g_dpiPollCount = 0;
  ::SetTimer(m_hWnd, TIMER_DPI_POLL, 1000, nullptr);
}

void CMainWnd::OnTimer(WPARAM timerId) {
  if (timerId == TIMER_PIPE_CHECK) {
    // A tick that arrives after the pipe became ready is ignored.
    if (m_bPipeReady) return;
    // Each timeout goes back into the WM_PIPE_NOT_EXIST path, which decides whether to arm another
    // check.
    HANDLE_MESSAGE_LOG("PIPE NOT READY,timeout,try again");
    ::PostMessageW(m_hWnd, WM_PIPE_NOT_EXIST, 0, 0);
  } else if (timerId == TIMER_NETBAR_INFO) {
    NotifyNetBarInfo(false);
  } else if (timerId == TIMER_DPI_POLL) {
    // The timer is killed on poll 301, but that poll still compares the percent, so 301 checks run
    // in all, about five minutes at one second each.
    if (++g_dpiPollCount > kDpiPolls) KillTimer(m_hWnd, TIMER_DPI_POLL);
    const int dpi = CurrentDisplayPercent();
    HANDLE_MESSAGE_LOG("now dpi:%d ,count:%d", dpi, g_dpiPollCount);
    if (dpi == m_nDpi) return;
    // A change is stored and then broadcast under the registered message, which
    // HandleSystemMessage folds into WM_DPICHANGED. The browser library is told too, if it offers
    // that call.
    m_nDpi = dpi;
    HANDLE_MESSAGE_LOG("dpi changed,HWND_BROADCAST");
    ::PostMessageW(HWND_BROADCAST, RegisteredDpiChangedMessage(), 0, 0);
    if (QvCefSdkApi().notify_screeninfo_changed) QvCefSdkApi().notify_screeninfo_changed();
  }
}

bool CMainWnd::OnTrayNotify(WPARAM iconId, LPARAM mouseMessage, LRESULT& result) {
  // Only this window's tray icon id is handled; other ids pass on.
  if (iconId != kTrayIconId) return false;
  if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK) {
    ShowMainWnd(false, 0);
  } else if (mouseMessage == WM_RBUTTONDOWN) {
    CMenuWnd* menu = CMenuWnd::CreateDuiMenu(m_hWnd);
    if (!menu) {
      // If the menu cannot be made, the message stops here with result 0.
      result = 0;
      return true;
    }
    menu->ShowShadow(false);
    menu->SetNotifier(this);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu opens at the cursor and reports its items to this window, set as its notifier.
    menu->Init(nullptr, L"Client\\TrayMenu.xml", nullptr, cursor);
  }
  return false;
}

void CMainWnd::ReceiveCopyData(const COPYDATASTRUCT& copy) {
  if (copy.dwData == COPYDATA_FC_DATA && copy.cbData != 0) {
    HANDLE_MESSAGE_LOG("fc data receive.");
    const char* bytes = static_cast<const char*>(copy.lpData);
    // All cbData bytes are copied, then cut at the first null, so a sender that counts the
    // terminator leaves no trailing null. Text without a null keeps every byte.
    std::string text = bytes ? std::string(bytes, copy.cbData) : std::string();
    text.resize(strnlen(text.c_str(), text.size()));
    HANDLE_MESSAGE_LOG("%s", text.c_str());
    OnLogicTask("JsHandleCallback", text, "");
    return;
  }
  HANDLE_MESSAGE_LOG("TesselClien:WM_COPYDATA From TesselBrowser.");
  const wchar_t* wide = static_cast<const wchar_t*>(copy.lpData);
  // Any other WM_COPYDATA is read as UTF-16: cbData / 2 characters, with an odd last byte dropped,
  // then cut at the first null.
  std::wstring text = wide ? std::wstring(wide, copy.cbData / sizeof(wchar_t)) : std::wstring();
  text.resize(wcsnlen(text.c_str(), text.size()));
  HANDLE_MESSAGE_LOG("TesselClien:WM_COPYDATA From TesselBrowser %s", WideToAnsiStr(text).c_str());
  // The text "SyncCookie" is never sent to the page.
  if (text != L"SyncCookie") RunClientJs(text);
}

void CMainWnd::RunClientJs(const std::wstring& text) {
  Json::Value event;
  event["fn"] = "client_run_js";
  // The text is converted from UTF-16 to the thread's ANSI code page before it becomes the event's
  // pars value.
  event["pars"] = AnsiJson(WideToThreadAcp(text));
  SendPageEvent(event);
}
