/*
 * Builds and ends a windowless browser. CreateOsrWebWnd allocates the object, and Create makes a
 * BrowserWindowOsrWin at 30 frames per second and starts its browser on CEF's UI thread. The
 * browser window then calls back here. Creation records the browser and the layered host window
 * and sizes that window to the stored rectangle. The closed callback for the held browser tells
 * the host and deletes the object.
 */
#include "OsrWebWnd.h"

#include "BrowserOps.h"
#include "DpiHelper.h"
#include "LibMessages.h"
#include "StringConv.h"
#include "WindowFactory.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

// CEF's UI thread (posts itself there from elsewhere).
void StartOsrBrowser(std::shared_ptr<client::BrowserWindowOsrWin> browserWindow, HWND parent, RECT rect) {
  // Posting copies the shared pointer, which keeps the browser window alive until the task runs.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&StartOsrBrowser, browserWindow, parent, rect));
    return;
  }
  // Example: rect {10, 20, 110, 220} becomes CefRect(10, 20, 100, 200).
  browserWindow->CreateBrowser(parent, CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                               CefBrowserSettings(), nullptr, nullptr);
}

}  // namespace

COsrWebWnd::COsrWebWnd(HWND parentWnd, const RECT& rect, const std::wstring& url, QvCefSdk::IQvBrowserEvent* sink)
    : CHostEventForwarder(sink), m_url(url), m_rect(rect), m_parentWnd(parentWnd) {}

COsrWebWnd::~COsrWebWnd() {
  m_sink = nullptr;
  m_url.clear();
  m_browserWindow.reset();
  m_browser = nullptr;
}

void COsrWebWnd::Create() {
  OsrRenderSettings settings;
  settings.external_begin_frames = false;
  settings.begin_frame_rate = 30;
  m_browserWindow = std::make_shared<client::BrowserWindowOsrWin>(this, m_sink, WideToUtf8OrEmpty(m_url), settings);
  StartOsrBrowser(m_browserWindow, m_parentWnd, m_rect);
}

void COsrWebWnd::OnOsrWindowCreated(HWND hostWnd) {
  if (m_sink) m_sink->OnOsrWindowCreated(hostWnd);
}

void COsrWebWnd::OnAfterCreated(CefRefPtr<CefBrowser> browser, HWND hostWnd) { TellHostAfterCreated(hostWnd, browser); }

void COsrWebWnd::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  m_browser = browser;
  // Set before TellHostCreated, so the host is told with the layered window rather than null.
  m_hostWnd = m_browserWindow->GetWindowHandle();
  m_browserWindow->SetBounds(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
  TellHostCreated(browser);
}

void COsrWebWnd::OnBrowserClosing(CefRefPtr<CefBrowser> browser) { TellHostClosing(browser); }

void COsrWebWnd::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  // Ignores the close of another browser, or one that comes before OnBrowserCreated set m_browser;
  // nothing may touch the object after delete this.
  if (!m_browser || !m_browser->IsSame(browser)) return;
  TellHostClosed(browser);
  delete this;
}

bool COsrWebWnd::OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                                    LPARAM lParam) {
  bool handled = false;
  LRESULT result = FilterOpMessage(browser, hwnd, message, wParam, lParam, handled);
  if (handled) return result != 0;
  // Example: a monitor value of 150 gives a scale factor of 1.5.
  if (message == WM_DPICHANGED || message == QvCefSdk::g_msgScreenInfoChanged) {
    if (m_browserWindow) m_browserWindow->SetDeviceScaleFactor(QvCefSdk::get_dpi_from_monitor() / 100.0f);
  }
  return false;
}

void QvCefSdk::CreateOsrWebWnd(HWND parent, const RECT& rect, const std::wstring& url, IQvBrowserEvent* sink) {
  (new COsrWebWnd(parent, rect, url, sink))->Create();
}
