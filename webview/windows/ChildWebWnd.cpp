/*
 * Implements the child web window. The init hook records the handle, registers it with PostedOps,
 * makes a client handler and asks CEF's UI thread for a browser sized to the client area. The
 * first browser reported is kept, fitted and given the caption subclass. When it closes, the host
 * is told, the handler is detached and the object's deletion is posted to the pump window.
 * Messages pass FilterOpMessage first, then DPI and focus changes reach the browser, then the
 * window kit.
 */
#include "ChildWebWnd.h"

#include "BrowserOps.h"
#include "CaptionDrag.h"
#include "LibMessages.h"
#include "PostedOps.h"
#include "PumpTasks.h"
#include "StringConv.h"
#include "WindowFactory.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

const UINT kMoveFlags = SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER;

// The rest of this file's CEF work runs on CEF's UI thread; each posts itself there from elsewhere.
void CreateChildBrowser(CefRefPtr<client::ClientHandler> client, HWND parent, std::wstring url) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&CreateChildBrowser, client, parent, url));
    return;
  }
  RECT rect = {};
  GetClientRect(parent, &rect);
  CefWindowInfo windowInfo;
  // The browser starts at the parent's full client size; later resizes come through
  // FitBrowserToWindow.
  windowInfo.SetAsChild(parent, CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  windowInfo.ex_style = 0;
  CefBrowserHost::CreateBrowser(windowInfo, client, url, CefBrowserSettings(), nullptr, nullptr);
}

void RefreshScreenInfo(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RefreshScreenInfo, browser));
    return;
  }
  if (!browser) return;
  // Run after a DPI or screen-info message so the browser re-reads the screen and then its size.
  browser->GetHost()->NotifyScreenInfoChanged();
  browser->GetHost()->WasResized();
}

void FitBrowserToWindow(CefRefPtr<CefBrowser> browser, HWND window) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&FitBrowserToWindow, browser, window));
    return;
  }
  if (!browser) return;
  RECT rect = {};
  GetClientRect(window, &rect);
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  if (host)
    SetWindowPos(host->GetWindowHandle(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 kMoveFlags);
}

}  // namespace

CChildWebWnd::CChildWebWnd(const std::wstring& url, QvCefSdk::IQvBrowserEvent* sink)
    : CHostEventForwarder(sink), m_url(url) {}

CChildWebWnd::~CChildWebWnd() {
  // A window that outlives its object no longer reaches the library: what is queued for it never runs.
  if (HWND hwnd = GetHWND()) PostedOps::instance().closeWindow(hwnd);
  m_browser = nullptr;
  // The posted browser creation holds the handler, and a browser made before a window that went during its
  // creation still calls it.
  if (m_clientHandler) m_clientHandler->DetachDelegate();
  m_clientHandler = nullptr;
  m_url.clear();
}

LPCTSTR CChildWebWnd::GetWindowClassName() const { return L"qv_cef_sdk_child_web_wnd"; }

DuiLib::CDuiString CChildWebWnd::GetSkinFolder() { return L"Skin"; }

DuiLib::CDuiString CChildWebWnd::GetSkinFile() { return L"ChildWebWnd.xml"; }

DuiLib::UILIB_RESOURCETYPE CChildWebWnd::GetResourceType() const { return DuiLib::UILIB_ZIPRESOURCE; }

LPCTSTR CChildWebWnd::GetResourceID() const { return MAKEINTRESOURCEW(101); }

void CChildWebWnd::InitWindow() {
  m_hwnd = GetHWND();
  // Opened here and closed in the destructor, so PostedOps tracks this window for exactly the
  // object's lifetime.
  PostedOps::instance().openWindow(m_hwnd);
  m_clientHandler = new client::ClientHandler(this, false, WideToUtf8OrEmpty(m_url));
  m_clientHandler->SetHostWindow(m_hwnd);
  // Reposts itself to CEF's UI thread when needed, so the browser arrives later through the
  // handler's callbacks.
  CreateChildBrowser(m_clientHandler, m_hwnd, m_url);
}

LRESULT CChildWebWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  LRESULT result = FilterOpMessage(m_browser, GetHWND(), uMsg, wParam, lParam, handled);
  if (handled) return result;
  if (uMsg == WM_DPICHANGED || uMsg == QvCefSdk::g_msgScreenInfoChanged)
    RefreshScreenInfo(m_browser);
  else if (uMsg == WM_SETFOCUS && m_browser)
    m_browser->GetHost()->SetFocus(true);
  return DuiLib::WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CChildWebWnd::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  DuiLib::WindowImplBase::OnSize(uMsg, wParam, lParam, bHandled);
  // Reset to FALSE so the base call does not mark the message as consumed.
  bHandled = FALSE;
  if (m_browser) FitBrowserToWindow(m_browser, GetHWND());
  return 0;
}

LRESULT CChildWebWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
  return (wParam == VK_RETURN || wParam == VK_ESCAPE) ? 1 : 0;
}

void CChildWebWnd::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) {
  TellHostAfterCreated(m_hwnd, browser);
}

void CChildWebWnd::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  // Only the first browser is kept and fitted. Later ones still reach the host, but the subclass
  // is applied to the kept browser's window.
  if (!m_browser) {
    m_browser = browser;
    FitBrowserToWindow(m_browser, m_hwnd);
  }
  TellHostCreated(browser);
  SubclassChildRenderWidget(m_hwnd, m_browser, this);
}

void CChildWebWnd::OnBrowserClosing(CefRefPtr<CefBrowser> browser) {
  // Events of any browser other than the kept one are ignored.
  if (!m_browser || !m_browser->IsSame(browser)) return;
  // Passing false lets the page run its unload handlers before the browser closes.
  m_browser->GetHost()->CloseBrowser(false);
  TellHostClosing(browser);
}

void CChildWebWnd::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  if (!m_browser || !m_browser->IsSame(browser)) return;
  // The reference and the handler's delegate go before the host hears of the close. The object is
  // deleted later by the pump window, not here, because this method is still running on it.
  m_browser = nullptr;
  m_clientHandler->DetachDelegate();
  TellHostClosed(browser);
  QvCefSdk::PostPumpMessage(QvCefSdk::UM_DELETE_WINDOW_OBJECT,
                            reinterpret_cast<WPARAM>(static_cast<DuiLib::WindowImplBase*>(this)), 0);
}

bool CChildWebWnd::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
  // Each navigation with a sink retries the caption subclass on this browser. A window that
  // already carries the subclass is left alone.
  if (m_sink) SubclassChildRenderWidget(m_hwnd, browser, this);
  return CHostEventForwarder::OnBeforeBrowse(browser, frame, request, userGesture, isRedirect);
}

HWND QvCefSdk::CreateChildWebWnd(HWND parent, const RECT& rect, const std::wstring& url, IQvBrowserEvent* sink,
                                 DWORD style) {
  auto* window = new CChildWebWnd(url, sink);
  // WS_EX_NOACTIVATE keeps a click on the child from taking activation away from the host.
  HWND hwnd = window->Create(parent, L"", style, WS_EX_NOACTIVATE, rect);
  if (!hwnd) {
    // Destroyed during its creation, perhaps after the init hook ran: the object lets go of its handler as it goes.
    delete window;
    return nullptr;
  }
  // The rectangle is applied again after creation, with SWP_FRAMECHANGED, so the frame is
  // recomputed at the requested size.
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  return hwnd;
}
