/*
 * Runs the assistant bar: one off-screen rendered browser window per process, docked at the top or
 * bottom of the work area. Static calls on the main thread set the address, edge, skin data and
 * permission in the shared g_bar record. Show then makes the bar once through create_osr_web, and
 * the library's callbacks fill in its window and browser id, report its loads and finally delete
 * it. OsrWindowProc, subclassed on the host window, refuses unwanted shows, docks the bar while it
 * moves and rescales it. Skin data returns to the main window as posted WM_EXECUTEJS_CALLBACK
 * messages.
 */
#include "MiniOsr.h"

#include <atomic>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AppLogger.h"
#include "CheckDataSigner.h"
#include "ClientRegions.h"
#include "ClientRegistryKeys.h"
#include "ClientSettings.h"
#include "CodePage.h"
#include "MainWndMessages.h"
#include "OsrHostWindow.h"
#include "PageText.h"
#include "PcNameWnd.h"
#include "QV_DispatchModule.h"
#include "QvCefSdkBinding.h"
#include "Registry.h"
#include "SystemInfo.h"
#include "UsageReport.h"
#include "UserInfo.h"
#include "WebMgr.h"

namespace {

// Page size before scaling; the constructor switches both to 1004x112 when IsSupportBq holds,
// until ResetSettings.
constexpr int32_t kBaseWidth = 832;
constexpr int32_t kBaseHeight = 110;

// The bar's settings, one set per process. Written on the main thread, except the scale, which the host
// window's procedure also writes on CEF's UI thread at scale changes.
struct BarSettings {
  // When false, Show returns at once.
  bool enabled = true;
  // Passed by Show as the wish to show, and required for HideAndTell's hide notice.
  bool mayShow = true;
  // Edge used by DockedRect, set by SetInitPos.
  bool dockTop = true;
  std::atomic<float> scale{1.0f};
  int32_t baseWidth = kBaseWidth;
  int32_t baseHeight = kBaseHeight;
  std::atomic<HWND> mainWnd{nullptr};   // read also by the subclass procedure
  std::atomic<CMiniOsr*> bar{nullptr};  // likewise
};
BarSettings g_bar;

// The last fc data wrapped as an FcDataSet_call_back event, kept so later page loads can get it
// again.
std::string g_miniSkinData;
std::string g_miniPageVersion;
std::string g_miniPageEname;
// The bar page's address (ANSI code page); after a failed load on the cafe's server, the public bar page.
std::string g_miniUrl;

// Class of a window that ShowNotify hides while the bar shows and shows while it hides.
constexpr char kTopBarClass[] = ".Lumbrel:E3B96EF9-9C35-45BA-A3E6-7652D7BE5520";

const char* SideName(bool top) { return top ? "top" : "bottom"; }
const char* SupportText() { return IsSupportBq() ? "bramli" : ""; }

std::wstring CafeSetting(const wchar_t* name) {
  std::wstring value;
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, value, true);
  return value;
}

// Measures with a copy of the arguments, then writes; a format error gives an empty text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(length > 0 ? length + 1 : 1, '\0');
  if (length > 0) vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return text.data();
}

// The high bit set, a negative SHORT, means the button is down now.
bool IsLeftButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0; }

// For example, 832 at scale 1.5 gives 1248; any fraction is cut off.
int ScaledBase(int32_t base) { return static_cast<int>(base * g_bar.scale.load()); }

void ShowPcNameStrip(bool show) { CPcNameWnd::Instance().Show(show); }

// Whether the bar page lies where no local fall-back helps: any https page, or the public menu site.
bool IsPublicOrSecurePage(const std::string& url) {
  const std::string publicOrigin = "http://" + WideToAnsiOrEmpty(PublicMenuHost());
  return _strnicmp(url.c_str(), "https://", 8) == 0 ||
         _strnicmp(url.c_str(), publicOrigin.c_str(), publicOrigin.size()) == 0;
}

}  // namespace

// m_shownSince starts here, so a hide reported for a bar that never showed counts from its
// creation.
CMiniOsr::CMiniOsr() : m_shownSince(GetTickCount64()) {
  if (IsSupportBq()) {
    g_bar.baseWidth = 1004;
    g_bar.baseHeight = 112;
  }
}

void CMiniOsr::SetMainWnd(HWND mainWnd) { g_bar.mainWnd = mainWnd; }
void CMiniOsr::SetEnable(bool enable) { g_bar.enabled = enable; }
void CMiniOsr::AllowShow() { g_bar.mayShow = true; }
CMiniOsr* CMiniOsr::Bar() { return g_bar.bar; }

// The current bar in g_bar.bar is kept; only settings and texts are reset.
void CMiniOsr::ResetSettings() {
  g_bar.enabled = true;
  g_bar.mayShow = true;
  g_bar.dockTop = true;
  g_bar.scale = 1.0f;
  g_bar.baseWidth = kBaseWidth;
  g_bar.baseHeight = kBaseHeight;
  g_bar.mainWnd = nullptr;
  g_miniSkinData.clear();
  g_miniPageVersion.clear();
  g_miniPageEname.clear();
  g_miniUrl.clear();
}

// An existing bar moves only if its current edge differs from the one asked for.
void CMiniOsr::SetInitPos(bool top) {
  g_bar.dockTop = top;
  CLIENT_LOG("SetInitPos :%s", SideName(top));
  CMiniOsr* bar = g_bar.bar;
  if (bar && bar->m_hostWnd) MoveToDockedEdge(bar->m_hostWnd);
}

void CMiniOsr::SetServerAddr(const std::string& pageUrl) {
  // The bar address without size; Create later appends w, h and support once more.
  g_miniUrl = pageUrl + "?m=index&a=mini&draggable=1&support=" + SupportText();
  const std::wstring netbarId = CafeSetting(L"NetbarId");
  const std::wstring oemId = CafeSetting(L"OEMID");
  if (!netbarId.empty()) g_miniUrl += "&gid=" + WideToThreadAcp(netbarId);
  if (!oemId.empty()) g_miniUrl += "&oemid=" + WideToThreadAcp(oemId);
  CLIENT_LOG("CMiniOsr::SetServerAddr:%s", g_miniUrl.c_str());
}

void CMiniOsr::Show(bool show) {
  CLIENT_LOG("CMiniWnd::Show,bEnable:%d,bCanShow:%d,url:%s,pos:%s", g_bar.enabled ? 1 : 0, g_bar.mayShow ? 1 : 0,
             g_miniUrl.c_str(), SideName(g_bar.dockTop));
  // Without a bar address nothing is made, so SetServerAddr must come first.
  if (!g_bar.enabled || g_miniUrl.empty()) return;
  if (!g_bar.bar) {
    // Made once, on the first allowed call; the scale is read here, and later changes come through
    // OnScaleChanged.
    g_bar.bar = new CMiniOsr();
    g_bar.scale = CurrentDisplayScale();
    g_bar.bar.load()->Create(DockedRect());
    CLIENT_LOG("CMiniWnd::Show Create MiniWnd");
  }
  CMiniOsr* bar = g_bar.bar;
  // mayShow is the wish, so a bar not allowed to show is hidden even when show is true.
  if (show)
    bar->ShowWindow(g_bar.mayShow);
  else
    bar->HideAndTell(0);
}

void CMiniOsr::Hide(int32_t reason) {
  if (g_bar.enabled) {
    CLIENT_LOG("CMiniWnd::Hide,Enable Mini Window");
  } else {
    CLIENT_LOG("CMiniWnd::Hide,Disable Mini Window");
  }
  if (CMiniOsr* bar = g_bar.bar) bar->HideAndTell(reason);
}

void CMiniOsr::SetSkinData(const std::string& data) {
  if (!data.empty()) {
    Json::Value event;
    event["fn"] = "FcDataSet_call_back";
    event["pars"]["data"] = AnsiJson(data);
    g_miniSkinData = WritePageText(event);
  }
  CLIENT_LOG("SetSkinData:%s", data.c_str());
  CMiniOsr* bar = g_bar.bar;
  // Nothing is posted before a bar exists, or when the text equals the last one posted.
  if (!bar || g_miniSkinData.empty() || g_miniSkinData == bar->m_lastSentSkinData) return;
  const int browserId = bar->GetBrowserId();
  CLIENT_LOG("SetSkinData browserid:%d", browserId);
  // The browser exists before its page does: fc data sent before the first load start would reach no page.
  if (bar->m_firstLoadStarted) bar->PostSkinData(browserId);
}

void CMiniOsr::ResendSkinData(int browserId) {
  CMiniOsr* bar = g_bar.bar;
  // Sent or not before: the send at the load start may have come before the page's own scripts had run.
  if (bar && browserId == bar->GetBrowserId() && !g_miniSkinData.empty()) bar->PostSkinData(browserId);
}

void CMiniOsr::PostSkinData(int browserId) {
  if (!IsWindow(g_bar.mainWnd)) return;
  // The main window owns the new[] copy once the post succeeds.
  char* copy = new char[g_miniSkinData.size() + 1];
  memcpy(copy, g_miniSkinData.c_str(), g_miniSkinData.size() + 1);
  // Counted as sent only once posted, so a text whose post failed goes again when it comes again.
  if (PostMessageW(g_bar.mainWnd, WM_EXECUTEJS_CALLBACK, reinterpret_cast<WPARAM>(copy), browserId))
    m_lastSentSkinData = g_miniSkinData;
  else
    delete[] copy;
}

void CMiniOsr::SetPageVersion(const char* version, const char* ename) {
  // A null argument keeps the earlier value.
  if (version) g_miniPageVersion = version;
  if (ename) g_miniPageEname = ename;
}

void CMiniOsr::ShowDevToolsOfMini() {
  if (g_bar.bar) g_bar.bar.load()->ShowDevTools();
}

void CMiniOsr::Create(const RECT& rect) {
  const std::string url =
      Format("%s&w=%d&h=%d&support=%s", g_miniUrl.c_str(), g_bar.baseWidth, g_bar.baseHeight, SupportText());
  CLIENT_LOG("CMiniOsr::Create pos[l:%d t:%d r:%d b:%d] url:%s", static_cast<int>(rect.left),
             static_cast<int>(rect.top), static_cast<int>(rect.right), static_cast<int>(rect.bottom), url.c_str());
  // Without create_osr_web no browser is made and no callback arrives.
  if (!QvCefSdkApi().create_osr_web) return;
  QvCefSdkApi().create_osr_web(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                               AnsiToWide(url).c_str(), this);
}

void CMiniOsr::ShowWindow(bool show) {
  m_wantShow = show;
  CLIENT_LOG("CMiniWnd::ShowWindow,m_bWantShow:%d", show ? 1 : 0);
  // Shows only when wanted and the last own load returned 200; otherwise the bar is hidden and the
  // PC-name strip shown. The page hears of a show only when the host window was hidden before.
  if (show && m_loadedOk) {
    ShowPcNameStrip(false);
    if (!IsWindowVisible(m_hostWnd)) ShowNotify(true, 0);
    ::ShowWindow(m_hostWnd, SW_SHOWNORMAL);
  } else {
    ::ShowWindow(m_hostWnd, SW_HIDE);
    ShowPcNameStrip(true);
  }
}

void CMiniOsr::HideAndTell(int32_t reason) {
  const bool wasVisible = IsVisible();
  ShowWindow(false);
  // The hide notice goes only for a bar that was visible, and only while showing is allowed.
  if (wasVisible && g_bar.mayShow) ShowNotify(false, reason);
}

bool CMiniOsr::IsVisible() const { return IsWindow(m_hostWnd) && IsWindowVisible(m_hostWnd); }

void CMiniOsr::PosNotify(bool top) {
  // -1 is the browser id before OnAfterCreated and after OnBrowserClosed.
  if (m_browserId == -1) {
    CLIENT_LOG("WndShow ShowNotify:Browser Not Created");
    return;
  }
  Json::Value data;
  data["position"] = SideName(top);
  const std::string text = WritePageText(ClientMsgText("WndRePosition", "", data));
  CallJs("JsHandleCallback", text);
  CLIENT_LOG("WndShow ShowNotify:%s", text.c_str());
}

void CMiniOsr::ShowNotify(bool visible, int32_t reason) {
  if (m_browserId == -1) {
    CLIENT_LOG("WndShow ShowNotify:Browser Not Created");
  } else {
    Json::Value data;
    data["visible"] = visible ? "1" : "0";
    data["action_type"] = reason;
    const std::string text = WritePageText(ClientMsgText("WndShow", "", data));
    CallJs("JsHandleCallback", text);
    CLIENT_LOG("WndShow ShowNotify:%s", text.c_str());
  }
  HWND topBar = FindWindowA(kTopBarClass, nullptr);
  CLIENT_LOG("Lumbrel hWnd:%" PRId64, static_cast<int64_t>(reinterpret_cast<intptr_t>(topBar)));
  if (topBar && IsWindow(topBar)) ::ShowWindow(topBar, visible ? SW_HIDE : SW_SHOW);
  const uint64_t now = GetTickCount64();
  // A hide reports the time since the last show: shown at 5000 ms and hidden at 65000 ms gives
  // 60000.
  if (visible) m_shownSince = now;
  // Asked once and cached; after an empty reply it is asked again at the next notice.
  if (m_clientVersion.empty()) m_clientVersion = SendSysInfo("SysInfo", "opt=getclientversion", "");
  MiniMenuPageView view;
  std::string token;
  ReadUserInfo(view.uid, token);
  view.clientVersion = m_clientVersion;
  view.pageVersion = g_miniPageVersion;
  view.pageEditionName = g_miniPageEname;
  view.shown = visible;
  view.msSinceShown = static_cast<int64_t>(now - m_shownSince);
  view.hideReason = reason;
  const std::string line = ReportMiniMenuPageView(view);
  CLIENT_LOG("tessel_mini_menu_pv:%s", line.c_str());
}

void CMiniOsr::ShowDevTools() {
  if (!IsWindow(m_hostWnd) || !QvCefSdkApi().sync_op_browser) return;
  QvCefSdkApi().sync_op_browser(m_hostWnd, m_browserId, QvCefSdk::eBrowserOp_open_devtool, 0);
}

void CMiniOsr::CallJs(const std::string& function, const std::string& text) {
  CallPageFunction(m_hostWnd, m_browserId, function, text);
}

std::string CMiniOsr::SendSysInfo(const std::string& channel, const std::string& command, const std::string& data) {
  CheckData check;
  FillCheckData(check);
  return SendMsg(channel, command, check, data);
}

void CMiniOsr::OnAfterCreated(HWND hwnd, int browserId) {
  // The library makes the window visible: hidden here on its own thread, before the main thread can see it, a bar
  // that never showed is never taken for shown, and no frame of its page reaches the screen.
  ::ShowWindow(hwnd, SW_HIDE);
  m_hostWnd = hwnd;
  m_browserId = browserId;
  // From here on the library's own show of the new window is refused until the page wants it.
  if (hwnd) SubclassHostWindow(hwnd, OsrWindowProc);
  // Registered with the browser manager until OnBrowserClosed removes it.
  CWebMgr::Instance().AddBrowser(browserId, hwnd);
}

// Hidden again at this later callback too.
void CMiniOsr::OnBroserCreated(HWND hwnd, int browserId) { ::ShowWindow(hwnd, SW_HIDE); }

// Deletes this object last; the global pointer is cleared only while it still names this bar, and
// no member is touched after the delete.
void CMiniOsr::OnBrowserClosed(HWND hwnd, int browserId) {
  CWebMgr::Instance().RemoveBrowser(browserId);
  m_hostWnd = nullptr;
  m_browserId = -1;
  if (g_bar.bar == this) g_bar.bar = nullptr;
  delete this;
}

void CMiniOsr::OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) {
  // Only the bar's first load start sends the stored fc data; later sends come through
  // ResendSkinData.
  if (m_firstLoadStarted) return;
  m_firstLoadStarted = true;
  SetSkinData(std::string());
}

// Only logs, and only for the bar's own address; any fall-back happens in OnLoadEnd.
void CMiniOsr::OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                           const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) {
  const std::wstring failed = failedUrl ? failedUrl : L"";
  if (!IsLoadOfPage(failed, AnsiToWide(g_miniUrl))) return;
  CLIENT_LOG("CMiniOsr::OnLoadError[%s],url:%s", WideToAnsiStr(errorText ? errorText : L"").c_str(),
             WideToAnsiStr(failed).c_str());
}

void CMiniOsr::OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) {
  const std::string target = WideToAnsiStr(UrlForMatching(frameUrl ? frameUrl : L""));
  CLIENT_LOG("CMiniOsr::OnLoadEnd m_bWantShow:%d,http_code:%d, home:%s,target_url:%s", m_wantShow.load() ? 1 : 0,
             httpStatusCode, g_miniUrl.c_str(), target.c_str());
  const bool ownPage = IsLoadOfPage(frameUrl ? frameUrl : L"", AnsiToWide(g_miniUrl));
  if (ownPage) {
    // The library puts a new window at its creation rectangle only after OnBroserCreated: an edge set while the
    // bar was being made is taken at the first load end.
    if (!m_firstLoadEnded) MoveToDockedEdge(hwnd);
    m_firstLoadEnded = true;
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    // Top when the window's top is exactly 0, as DockedRect and DockWhileMoving place it there.
    PosNotify(rect.top == 0);
    // Any status but 200 keeps the bar from showing, other 2xx and 3xx codes included.
    m_loadedOk = httpStatusCode == 200;
    // ShowWindow also shows the PC-name strip whenever the bar stays hidden, a failed load included.
    if (m_wantShow) {
      CLIENT_LOG("CMiniOsr::OnLoadEnd ShowWindow true");
      ShowWindow(true);
    } else {
      CLIENT_LOG("CMiniOsr::OnLoadEnd ShowWindow false");
      ShowWindow(false);
    }
  }
  CLIENT_LOG("CMiniOsr::OnLoadEnd http_code:%d, home:%s,target_url:%s", httpStatusCode, g_miniUrl.c_str(),
             target.c_str());
  // Status 0 counts as failed, with 4xx and 5xx. The fall-back rewrites g_miniUrl to an https
  // address, so a later failure does not fall back again.
  const bool failed = httpStatusCode >= 400 || httpStatusCode == 0;
  if (ownPage && failed && !IsPublicOrSecurePage(g_miniUrl)) FallBackToErrorPage(hwnd, browserId);
}

void CMiniOsr::FallBackToErrorPage(HWND hwnd, int browserId) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring path = program;
  // Keeps the folder with its trailing backslash.
  path.erase(path.find_last_of(L'\\') + 1);
  const std::string netbarId = WideToAnsiOrEmpty(CafeSetting(L"NetbarId"));
  const std::string oemId = WideToAnsiOrEmpty(CafeSetting(L"OEMID"));
  const std::string version = GetProductVersion();
  path += L"mini_error.html" + AnsiToWide(Format("?gid=%s&oemid=%s&ver=%s&draggable=1&support=%s", netbarId.c_str(),
                                                 oemId.c_str(), version.c_str(), SupportText()));
  CLIENT_LOG_AS("CMiniOsr::OnLoadEnd", "%s", WideToAnsiStr(path).c_str());
  // From here, loads of the public bar page count as the bar's own in OnLoadEnd and OnLoadError.
  g_miniUrl = WideToAnsiStr(L"https://" + PublicMenuHost()) +
              Format("/tessel_v5/index.html?m=index&a=mini&draggable=1&gid=%s&oemid=%s&ver=%s", netbarId.c_str(),
                     oemId.c_str(), version.c_str());
  if (QvCefSdkApi().sync_op_browser)
    QvCefSdkApi().sync_op_browser(hwnd, browserId, QvCefSdk::eBrowserOp_navigate,
                                  reinterpret_cast<LPARAM>(path.c_str()));
}

bool CMiniOsr::IsCaptionPoint(HWND hwnd, POINT clientPoint) { return IsBarCaptionPoint(clientPoint, g_bar.scale); }

// Runs on CEF's UI thread from the host window's procedure, hence the atomic scale.
void CMiniOsr::OnScaleChanged(HWND hwnd) {
  const RECT area = WorkArea();
  g_bar.scale = CurrentDisplayScale();
  RECT current = {};
  GetWindowRect(hwnd, &current);
  // By the work area's height from the screen's origin, as the bar is placed when it is made.
  const RECT rect =
      RescaledWindowRect(current, ScaledBase(g_bar.baseWidth), ScaledBase(g_bar.baseHeight), area.bottom - area.top);
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

// Centred across the work area's width from x 0, at top 0 or the work area's height minus the
// bar's. A 1920x1040 area at scale 1.0 with 832x110 gives left 544 and top 0 or 930.
RECT CMiniOsr::DockedRect() {
  const RECT area = WorkArea();
  const int width = ScaledBase(g_bar.baseWidth);
  const int height = ScaledBase(g_bar.baseHeight);
  RECT rect;
  rect.left = ((area.right - area.left) - width) / 2;
  rect.right = rect.left + width;
  rect.top = g_bar.dockTop ? 0 : (area.bottom - area.top) - height;
  rect.bottom = rect.top + height;
  return rect;
}

void CMiniOsr::MoveToDockedEdge(HWND hwnd) {
  RECT current = {};
  GetWindowRect(hwnd, &current);
  // Already on the asked edge, judged by a top of 0: no move.
  if ((current.top == 0) == g_bar.dockTop) return;
  const RECT rect = DockedRect();
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void CMiniOsr::OnDisplayChanged(HWND hwnd) {
  RECT current = {};
  GetWindowRect(hwnd, &current);
  const RECT area = WorkArea();
  // Recentres horizontally, never left of 0, and keeps the size; a bar below the top goes to the
  // bottom, otherwise to top 0.
  int x = ((area.right - area.left) - (current.right - current.left)) / 2;
  if (x <= 0) x = 0;
  const int y = current.top > 0 ? (area.bottom - area.top) - (current.bottom - current.top) : 0;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CMiniOsr::DockWhileMoving(HWND hwnd, UINT message, LPARAM lParam) {
  // WM_MOVE packs signed 16-bit coordinates; this keeps negative positions negative.
  const auto signedWord = [](WORD word) { return static_cast<LONG>(static_cast<int16_t>(word)); };
  POINT reference;
  // While the left button is held, the cursor decides the edge; otherwise the proposed or new
  // top-left corner does.
  if (IsLeftButtonDown()) {
    GetCursorPos(&reference);
  } else if (message == WM_MOVING) {
    const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
    reference = {proposed->left, proposed->top};
  } else {
    reference = {signedWord(LOWORD(lParam)), signedWord(HIWORD(lParam))};
  }
  const int width = ScaledBase(g_bar.baseWidth);
  const int height = ScaledBase(g_bar.baseHeight);
  RECT moved;
  // For WM_MOVING the proposed rectangle is changed in place; WM_MOVE builds one from the new
  // position at the scaled bar size.
  RECT& target = message == WM_MOVING ? *reinterpret_cast<RECT*>(lParam) : moved;
  if (message == WM_MOVE) {
    target.left = signedWord(LOWORD(lParam));
    target.top = signedWord(HIWORD(lParam));
    target.right = target.left + width;
    target.bottom = target.top + height;
  }
  const RECT area = WorkArea();
  const int half = (area.bottom - area.top) / 2;
  // The upper half docks at top 0 and the lower half at the work area's bottom: in a 1040-high
  // area a cursor at y 600 sets the top to 930.
  const bool top = reference.y < half;
  if (top) {
    target.top = 0;
    target.bottom = height;
  } else {
    target.bottom = area.bottom;
    target.top = area.bottom - height;
  }
  // The page hears the chosen edge on every move message.
  if (g_bar.bar) g_bar.bar.load()->PosNotify(top);
  // Clamped to the work area's right edge, then to left and top edges of 0.
  if (target.right > area.right) {
    target.right = area.right;
    target.left = target.right - width;
  }
  if (target.bottom > area.bottom) {
    target.bottom = area.bottom;
    target.top = target.bottom - height;
  }
  if (target.left < 0) {
    target.left = 0;
    target.right = width;
  }
  if (target.top < 0) {
    target.top = 0;
    target.bottom = height;
  }
  const UINT flags = IsWindowVisible(hwnd) ? SWP_SHOWWINDOW | SWP_NOACTIVATE : SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
}

LRESULT CALLBACK CMiniOsr::OsrWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a stored previous procedure, only default handling is left.
  if (!PreviousHostWindowProc(hwnd)) return DefWindowProcW(hwnd, message, wParam, lParam);
  CMiniOsr* bar = g_bar.bar;
  // The host window may show only while the bar wants it and its last own load returned 200.
  RefuseUnwantedShow(message, lParam, bar && bar->m_wantShow && bar->m_loadedOk);
  switch (message) {
    case WM_FC_SETLOADED: {
      CLIENT_LOG("CMiniOsr WM_FC_SETLOADED");
      RECT current = {};
      GetWindowRect(hwnd, &current);
      const RECT area = WorkArea();
      if (bar) {
        // Top when the window's top lies in the upper half of the work area.
        bar->PosNotify(current.top < (area.bottom - area.top) / 2);
        // The page's functions exist now; its fc data lives on the main thread.
        PostMessageW(g_bar.mainWnd, WM_MINIWIN_PAGE_INIT, 0, bar->GetBrowserId());
      }
      break;
    }
    case WM_SHOWWINDOW:
      // The PC-name strip shows unless the bar is being shown after a good load; without a bar it
      // follows the show flag in reverse.
      ShowPcNameStrip(bar ? !(wParam && bar->IsLoadOk()) : wParam == 0);
      break;
    case WM_DISPLAYCHANGE:
      OnDisplayChanged(hwnd);
      break;
    case WM_DESTROY: {
      WNDPROC previous = PreviousHostWindowProc(hwnd);
      // Restored before the final call, so no later message reaches this procedure.
      RestoreHostWindowProc(hwnd);
      return CallWindowProcW(previous, hwnd, message, wParam, lParam);
    }
    case WM_MOVING:
    case WM_MOVE:
      DockWhileMoving(hwnd, message, lParam);
      // Both move messages stop here; the previous procedure never sees them.
      return 1;
    default:
      // Any scale-change message resizes the bar about its current place.
      if (IsDpiChangedMessage(message)) OnScaleChanged(hwnd);
      break;
  }
  return CallPreviousHostWindowProc(hwnd, message, wParam, lParam);
}
