/*
 * Keeps one process-wide, lock-guarded map from browser id to its hosting window and that window's
 * top-level ancestor, plus an optional main-browser mark. Add, remove and query calls hold the
 * lock only for the map access. The JS-call paths first find a window, either given by the caller
 * or looked up by id under the lock. They then build a call record and pass it to the library's
 * browser operation after the lock is released.
 */
#include "WebMgr.h"

#include "AppLogger.h"
#include "CodePage.h"
#include "QvCefSdkBinding.h"

namespace {

// Climbs through parents while the window has WS_CHILD. The first window without it is returned,
// or null when a parent lookup fails.
HWND TopLevelOf(HWND wnd) {
  HWND top = wnd;
  while (top && (GetWindowLongPtrW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  return top;
}

}  // namespace

CWebMgr& CWebMgr::Instance() {
  // A function-local static: made once, fully, even when two threads ask first at the same time.
  static CWebMgr instance;
  return instance;
}

void CWebMgr::AddBrowser(int browserId, HWND browserWnd) {
  CAutoCritSec guard(m_lock);
  m_browsers[browserId] = Entry{browserWnd, TopLevelOf(browserWnd)};
}

void CWebMgr::RemoveBrowser(int browserId) {
  CAutoCritSec guard(m_lock);
  m_browsers.erase(browserId);
  // Clearing the mark keeps a later browser that reuses this id from counting as main until
  // SetMainBrowser is called again.
  if (m_hasMainBrowser && m_mainBrowserId == browserId) m_hasMainBrowser = false;
}

bool CWebMgr::HasBrowser(int browserId) {
  CAutoCritSec guard(m_lock);
  return m_browsers.count(browserId) != 0;
}

HWND CWebMgr::GetTopWnd(int browserId) {
  CAutoCritSec guard(m_lock);
  auto found = m_browsers.find(browserId);
  return found == m_browsers.end() ? nullptr : found->second.topWnd;
}

void CWebMgr::SetMainBrowser(int browserId) {
  CAutoCritSec guard(m_lock);
  m_mainBrowserId = browserId;
  m_hasMainBrowser = true;
}

bool CWebMgr::IsMainBrowser(int browserId) {
  CAutoCritSec guard(m_lock);
  // A mark set before its browser is added reads false until AddBrowser registers that id.
  return m_hasMainBrowser && m_mainBrowserId == browserId && m_browsers.count(browserId) != 0;
}

void CWebMgr::SendJsCommand(HWND browserWnd, int browserId, const std::string& function, const std::string& argument) {
  if (!IsWindow(browserWnd)) return;
  std::vector<VARIANT> args(1);
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  // The text goes from the thread's ANSI code page to UTF-16 into a BSTR that the VARIANT owns.
  // VariantClear below frees it once the call returns.
  args[0].bstrVal = SysAllocString(ThreadAcpToWide(argument).c_str());
  SendJsCommandToWnd(browserWnd, browserId, function, args);
  VariantClear(&args[0]);
}

void CWebMgr::SendJsCommand2(int browserId, const std::string& function, std::vector<VARIANT>& args) {
  HWND browserWnd = nullptr;
  {
    CAutoCritSec guard(m_lock);
    auto found = m_browsers.find(browserId);
    if (found == m_browsers.end()) {
      CLIENT_LOG("SendJsCommand2 failed,browserid:%d not find", browserId);
      return;
    }
    // Only the window handle is copied out, so the browser operation runs without the lock held.
    // SendJsCommandToWnd checks the handle again with IsWindow.
    browserWnd = found->second.browserWnd;
  }
  SendJsCommandToWnd(browserWnd, browserId, function, args);
}

void CWebMgr::SendJsCommandToWnd(HWND browserWnd, int browserId, const std::string& function,
                                 std::vector<VARIANT>& args) {
  if (!IsWindow(browserWnd)) return;
  const QvCefSdkBinding& api = QvCefSdkApi();
  if (!api.sync_op_browser) return;
  std::wstring wideFunction = AnsiToWide(function);
  // An empty argument list is sent as a null pointer with count 0.
  QvCefSdk::JsCallArgs call{wideFunction.c_str(), nullptr, 0};
  if (!args.empty()) {
    call.args = args.data();
    call.count = static_cast<int32_t>(args.size());
  }
  // The record and wideFunction live in this stack frame, so the operation must be done with them
  // before it returns. Their address travels as the LPARAM.
  api.sync_op_browser(browserWnd, browserId, QvCefSdk::eBrowserOp_call_js, reinterpret_cast<LPARAM>(&call));
}
