/*
 * Helpers shared by the web-window hosts. The subclass keeps the previous window procedure in a
 * window property, so the installed procedure, the restore at WM_DESTROY and the pass-on all find
 * it without a field of their own. Scale changes go through CurrentDisplayPercent and
 * RescaledWindowRect. Page calls pass one BSTR argument through the browser table. Load matching
 * compares frame and page URLs after putting both into one form.
 */
#include "OsrHostWindow.h"

#include <oleauto.h>

#include <cwctype>
#include <vector>

#include "CodePage.h"
#include "QvCefSdkBinding.h"
#include "UrlCodec.h"
#include "WebMgr.h"

UINT RegisteredDpiChangedMessage() {
  // The message is registered once, on first use; a function-local static is initialised
  // thread-safely, so the UI and main threads may both ask for it.
  static const UINT message = RegisterWindowMessageW(L"WM_DPICHANGED");
  return message;
}

bool IsDpiChangedMessage(UINT message) { return message == WM_DPICHANGED || message == RegisteredDpiChangedMessage(); }

int CurrentDisplayPercent() {
  const QvCefSdkBinding& api = QvCefSdkApi();
  return api.get_dpi_from_monitor ? api.get_dpi_from_monitor() : 100;
}

float CurrentDisplayScale() { return CurrentDisplayPercent() / 100.0f; }

RECT WorkArea() {
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

RECT RescaledWindowRect(const RECT& current, int width, int height, int lowestBottom) {
  RECT rect;
  // The change in width is split between both sides: a window 300 wide at left 100 grown to 450
  // gets left 100 - 150/2 = 25 and right 475, so its centre stays at 250.
  rect.left = current.left - (width - (current.right - current.left)) / 2;
  // The left edge is clamped only at 0 and the right edge not at all; OsrWnd's OnScaleChanged adds
  // its own right-edge bound.
  if (rect.left < 0) rect.left = 0;
  rect.right = rect.left + width;
  rect.top = current.top < 0 ? 0 : current.top;
  rect.bottom = rect.top + height;
  // Height is kept by shifting the window up: top 900, height 200 and lowestBottom 1040 give
  // bottom 1040 and top 840.
  if (rect.bottom >= lowestBottom) {
    rect.bottom = lowestBottom;
    rect.top = lowestBottom - height;
  }
  return rect;
}

void SubclassHostWindow(HWND hostWnd, WNDPROC proc) {
  SetPropW(hostWnd, kOldOsrWndProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(hostWnd, GWLP_WNDPROC)));
  SetWindowLongPtrW(hostWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

WNDPROC PreviousHostWindowProc(HWND hostWnd) {
  return reinterpret_cast<WNDPROC>(GetPropW(hostWnd, kOldOsrWndProcProperty));
}

void RestoreHostWindowProc(HWND hostWnd) {
  // Only a window that still has the property gets a procedure back; the property is removed
  // either way.
  if (WNDPROC previous = PreviousHostWindowProc(hostWnd)) {
    SetWindowLongPtrW(hostWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  RemovePropW(hostWnd, kOldOsrWndProcProperty);
}

LRESULT CallPreviousHostWindowProc(HWND hostWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = PreviousHostWindowProc(hostWnd);
  return previous ? CallWindowProcW(previous, hostWnd, message, wParam, lParam)
                  : DefWindowProcW(hostWnd, message, wParam, lParam);
}

void RefuseUnwantedShow(UINT message, LPARAM lParam, bool mayShow) {
  // The lParam is read as a WINDOWPOS only for WM_WINDOWPOSCHANGING. Every other message, and any
  // change while a show is allowed, passes untouched.
  if (message != WM_WINDOWPOSCHANGING || mayShow) return;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
  if (!(pos->flags & SWP_SHOWWINDOW)) return;
  // Neither activated nor raised: an active hidden window would keep the keyboard, as no later hide passes it on.
  pos->flags = (pos->flags & ~SWP_SHOWWINDOW) | SWP_NOACTIVATE | SWP_NOZORDER;
}

void CallPageFunction(HWND hostWnd, int browserId, const std::string& function, const std::string& text) {
  std::vector<VARIANT> args(1);
  // VariantClear frees the BSTR once SendJsCommandToWnd has returned.
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(AnsiToWide(text).c_str());
  CWebMgr::Instance().SendJsCommandToWnd(hostWnd, browserId, function, args);
  VariantClear(&args[0]);
}

std::wstring UrlForMatching(const std::wstring& url) {
  std::wstring text;
  if (!Utf8ToWide(PercentDecode(WideToUtf8(url)), text)) text = url;  // escapes of no UTF-8 text stay as they were
  const size_t schemeEnd = text.find(L"://");
  // Without a scheme there is no host to lower-case, so the decoded text is compared as it is.
  if (schemeEnd == std::wstring::npos) return text;
  const size_t authorityEnd = text.find_first_of(L"/?#", schemeEnd + 3);
  const size_t end = authorityEnd == std::wstring::npos ? text.size() : authorityEnd;
  for (size_t i = 0; i < end; ++i) text[i] = static_cast<wchar_t>(std::towlower(text[i]));
  return text;
}

bool IsLoadOfPage(const std::wstring& frameUrl, const std::wstring& pageUrl) {
  // The match is on a substring, so a frame URL with an added query or fragment still counts. An
  // empty page URL is turned away first, as it would be found in every URL.
  return !pageUrl.empty() && UrlForMatching(frameUrl).find(UrlForMatching(pageUrl)) != std::wstring::npos;
}
