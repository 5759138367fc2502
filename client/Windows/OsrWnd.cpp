/*
 * Hosts one page in a windowless web window. Create records the logical rectangle and the page URL
 * and asks the library for the browser; the library's callbacks do the rest. OnAfterCreated enters
 * the browser in the browser table. OnBroserCreated records, subclasses and hides the host window.
 * Each load end of the window's own page settles whether it shows and is posted to the owner. The
 * window shows only while both m_wantShow and m_loadedOk hold: the subclass procedure, which finds
 * this object through a window property, refuses any other show and refits the window on scale
 * changes.
 */
#include "OsrWnd.h"

#include "AppLogger.h"
#include "CodePage.h"
#include "MainWndMessages.h"
#include "OsrHostWindow.h"
#include "QvCefSdkBinding.h"
#include "UrlCodec.h"
#include "WebMgr.h"

namespace {

constexpr wchar_t kSelfProperty[] = L"OSR_WND_SELF";
constexpr wchar_t kFileScheme[] = L"file:///";

bool StartsWithFileScheme(const std::wstring& url) { return _wcsnicmp(url.c_str(), kFileScheme, 8) == 0; }

// Every byte of the UTF-8 form from 0x80 up as %XX; the library is given ASCII only.
std::wstring EncodeNonAscii(const std::wstring& url) {
  std::string encoded;
  for (const char c : WideToUtf8(url)) {
    const auto byte = static_cast<unsigned char>(c);
    // ASCII bytes, '%' among them, pass unchanged, while a two-byte character such as é (0xC3
    // 0xA9) becomes two escapes.
    encoded += byte < 0x80 ? std::string(1, c) : UrlEncodeChar(byte, std::string());
  }
  return Utf8ToWideStr(encoded);
}

// Log lines are in the ANSI code page, as every line of the day file.
std::string AnsiOf(const wchar_t* text) { return WideToAnsiStr(text ? text : L""); }

}  // namespace

void COsrWnd::Create(const std::wstring& title, const std::wstring& url, const RECT& rect, HWND owner) {
  // m_width and m_height stay logical, so each later scale change multiplies them afresh by the
  // new m_scale.
  m_scale = CurrentDisplayScale();
  m_left = rect.left;
  m_top = rect.top;
  m_width = rect.right - rect.left;
  m_height = rect.bottom - rect.top;
  // Only the size is scaled, not the position: 400x300 at 150 percent gives a 600x450 window at
  // the same left and top.
  const RECT window = {m_left, m_top, static_cast<LONG>(m_left + m_width * m_scale),
                       static_cast<LONG>(m_top + m_height * m_scale)};
  m_url = url;
  // Only file URLs get their backslashes turned into slashes; other URLs keep them as given.
  if (StartsWithFileScheme(m_url)) {
    for (wchar_t& c : m_url)
      if (c == L'\\') c = L'/';
  }
  // m_url keeps the readable form for matching and logging, and only the encoded form goes to the
  // library.
  m_encodedUrl = EncodeNonAscii(m_url);
  m_title = title;
  m_owner = owner;
  CLIENT_LOG("COsrWnd::Create pos[l:%d t:%d r:%d b:%d] url:%s,enurl:%s", static_cast<int>(window.left),
             static_cast<int>(window.top), static_cast<int>(window.right), static_cast<int>(window.bottom),
             WideToAnsiStr(m_url).c_str(), WideToAnsiStr(m_encodedUrl).c_str());
  // Without create_osr_web no browser is made and no callback follows; the fields are set anyway.
  if (!QvCefSdkApi().create_osr_web) return;
  QvCefSdkApi().create_osr_web(window.left, window.top, window.right - window.left, window.bottom - window.top,
                               m_encodedUrl.c_str(), this);
}

void COsrWnd::ShowWindow(bool wanted) {
  // The wish is recorded even when the window stays hidden, so that OnLoadEnd can act on it once
  // the page has loaded.
  m_wantShow = wanted;
  CLIENT_LOG("CMiniWnd::ShowWindow,m_bWantShow:%d", wanted ? 1 : 0);
  ::ShowWindow(m_hostWnd, wanted && m_loadedOk ? SW_SHOWNORMAL : SW_HIDE);
}

void COsrWnd::SetCaptionRects(RECT* caption, RECT* padding) {
  // Both calls need a live host window; before the browser exists, or after it has closed, they do
  // nothing.
  if (!IsWindow(m_hostWnd) || !QvCefSdkApi().sync_op_browser) return;
  QvCefSdkApi().sync_op_browser(m_hostWnd, m_browserId, QvCefSdk::eBrowserOp_set_caption_rect,
                                reinterpret_cast<LPARAM>(caption));
  QvCefSdkApi().sync_op_browser(m_hostWnd, m_browserId, QvCefSdk::eBrowserOp_set_caption_rect_padding,
                                reinterpret_cast<LPARAM>(padding));
}

void COsrWnd::ShowDevTools() {
  if (!IsWindow(m_hostWnd) || !QvCefSdkApi().sync_op_browser) return;
  QvCefSdkApi().sync_op_browser(m_hostWnd, m_browserId, QvCefSdk::eBrowserOp_open_devtool, 0);
}

void COsrWnd::CallJs(const std::string& function, const std::string& text) {
  CallPageFunction(m_hostWnd, m_browserId, function, text);
}

void COsrWnd::OnAfterCreated(HWND hwnd, int browserId) { CWebMgr::Instance().AddBrowser(browserId, hwnd); }

void COsrWnd::OnBroserCreated(HWND hwnd, int browserId) {
  m_hostWnd = hwnd;
  // Subclassed first: from then on the library's own show of a new window is refused until the page wants it.
  if (hwnd) {
    // The property is set before the subclass, so the very first message the new procedure gets
    // already finds this object.
    SetPropW(hwnd, kSelfProperty, this);
    SubclassHostWindow(hwnd, COsrWndProc);
  }
  ::ShowWindow(hwnd, SW_HIDE);
  m_browserId = browserId;
}

void COsrWnd::OnBrowserClosed(HWND hwnd, int browserId) {
  // With m_hostWnd null, SetCaptionRects and ShowDevTools fail their IsWindow test from here on.
  CWebMgr::Instance().RemoveBrowser(browserId);
  m_hostWnd = nullptr;
  m_browserId = 0;
}

void COsrWnd::OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) {
  // A null frame URL becomes empty text, in which IsOwnPage finds no page URL.
  const std::wstring target = frameUrl ? frameUrl : L"";
  CLIENT_LOG("COsrWnd::OnLoadEnd m_bWantShow:%d,http_code:%d, home:%s,target_url:%s", m_wantShow.load() ? 1 : 0,
             httpStatusCode, WideToAnsiStr(m_url).c_str(), WideToAnsiStr(UrlForMatching(target)).c_str());
  // Loads of other frames or pages change nothing and are not reported to the owner.
  if (!IsOwnPage(frameUrl)) return;
  // Any status but 200, such as 404, keeps the window hidden even when it is wanted, until a later
  // load of the page ends with 200.
  m_loadedOk = httpStatusCode == 200;
  // ShowWindow applies the recorded wish again, now that m_loadedOk is known.
  if (m_wantShow) {
    CLIENT_LOG("COsrWnd::OnLoadEnd ShowWindow true");
    ShowWindow(true);
  } else {
    CLIENT_LOG("COsrWnd::OnLoadEnd ShowWindow false");
    ShowWindow(false);
  }
  // The owner hears of every load end of the own page, successful or not: wParam carries the
  // browser id, lParam the host window.
  PostMessageW(m_owner, WM_OSRWEB_LOADEND, static_cast<WPARAM>(static_cast<intptr_t>(browserId)),
               reinterpret_cast<LPARAM>(hwnd));
}

void COsrWnd::OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                          const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) {
  // Failures of other URLs are dropped. For the own page only a log line is written, and
  // m_loadedOk stays as the last load end set it.
  if (!IsOwnPage(failedUrl)) return;
  CLIENT_LOG("COsrWnd::OnLoadError[%s],url:%s", AnsiOf(errorText).c_str(), AnsiOf(failedUrl).c_str());
}

void COsrWnd::OnOsrWindowCreated(HWND hostWnd) { SetWindowTextW(hostWnd, m_title.c_str()); }

bool COsrWnd::IsOwnPage(const wchar_t* url) const { return IsLoadOfPage(url ? url : L"", m_url); }

void COsrWnd::OnScaleChanged(HWND hwnd) {
  const RECT area = WorkArea();
  m_scale = CurrentDisplayScale();
  RECT current = {};
  // The window's actual rectangle is used, so a window that has been moved is refitted where it
  // stands.
  GetWindowRect(hwnd, &current);
  const int width = static_cast<int>(m_width * m_scale);
  // Kept inside the work area itself, which need not start at the screen's origin.
  RECT rect = RescaledWindowRect(current, width, static_cast<int>(m_height * m_scale), area.bottom);
  // The notice sits near the right screen edge: grown about its centre it would pass it.
  if (rect.right >= area.right) {
    // With the work area's right at 1920 and a width of 450, a rectangle reaching 1950 gets right
    // 1920 and left 1470.
    rect.right = area.right;
    rect.left = area.right - width;
  }
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

LRESULT CALLBACK COsrWnd::COsrWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<COsrWnd*>(GetPropW(hwnd, kSelfProperty));
  // Without its object or a saved procedure, the message goes to DefWindowProcW, as there is
  // nothing else to pass it to.
  if (!self || !PreviousHostWindowProc(hwnd)) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // The previous procedure is read before RestoreHostWindowProc clears the property, because
    // WM_DESTROY must still reach it.
    WNDPROC previous = PreviousHostWindowProc(hwnd);
    RestoreHostWindowProc(hwnd);
    RemovePropW(hwnd, kSelfProperty);
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
  }
  // This is the same condition that ShowWindow uses, so the procedure lets through no show that
  // ShowWindow would not make.
  RefuseUnwantedShow(message, lParam, self->m_wantShow && self->m_loadedOk);
  // The refit runs before the previous procedure sees the message.
  if (IsDpiChangedMessage(message)) self->OnScaleChanged(hwnd);
  return CallPreviousHostWindowProc(hwnd, message, wParam, lParam);
}
