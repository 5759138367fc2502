/*
 * Ties the windowless browser together: the constructor creates the OsrWindowWin object with this
 * as its delegate, then a ClientHandlerOsr whose render callbacks go to that window object. Every
 * window operation forwards to the window object only while it exists; OnBrowserClosed releases it
 * before the base close handling, so later calls quietly do nothing. CreateBrowser sets the scale
 * from the monitor before creating the browser, and SetDeviceScaleFactor filters scale changes
 * before passing them on.
 */
#include "browser_window_osr_win.h"

#include "DpiHelper.h"
#include "client_handler_osr.h"

namespace client {

BrowserWindowOsrWin::BrowserWindowOsrWin(IBrowserEvent* delegate, QvCefSdk::IQvBrowserEvent* sink,
                                         const std::string& startUrl, const OsrRenderSettings& settings)
    : BrowserWindow(delegate, sink), settings_(settings) {
  // Must exist before the handler is made, since the handler receives its raw pointer as the
  // OsrDelegate.
  osr_window_win_ = new OsrWindowWin(this, settings);
  client_handler_ = new ClientHandlerOsr(this, osr_window_win_.get(), startUrl);
}

BrowserWindowOsrWin::~BrowserWindowOsrWin() { osr_window_win_ = nullptr; }

void BrowserWindowOsrWin::OnOsrWindowCreated(HWND hwnd) {
  // Stored before forwarding, so GetWindowHandle already returns the new window while the delegate
  // handles the event.
  osr_hwnd_ = hwnd;
  BrowserWindow::OnOsrWindowCreated(hwnd);
}

void BrowserWindowOsrWin::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  // Released first, so every forwarder below sees null from here on and becomes a no-op.
  osr_window_win_ = nullptr;
  BrowserWindow::OnBrowserClosed(browser);
}

bool BrowserWindowOsrWin::IsCaptionPoint(POINT pt) { return delegate_ && delegate_->IsCaptionPoint(pt); }

bool BrowserWindowOsrWin::OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  return delegate_ && delegate_->OnOsrWindowMessage(browser, hwnd, message, wParam, lParam);
}

void BrowserWindowOsrWin::CreateBrowser(HWND parentHandle, const CefRect& rect, const CefBrowserSettings& settings,
                                        CefRefPtr<CefDictionaryValue> extraInfo,
                                        CefRefPtr<CefRequestContext> requestContext) {
  if (!osr_window_win_) return;
  // A monitor value of 150 gives a scale of 1.5; this goes straight to the window object and
  // leaves device_scale_factor_ and its range check untouched.
  osr_window_win_->SetDeviceScaleFactor(QvCefSdk::get_dpi_from_monitor() / 100.0f);
  // CefRect is origin plus size, RECT is left, top, right, bottom: x 10 and width 800 give left 10
  // and right 810.
  osr_window_win_->CreateBrowser(parentHandle, RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height},
                                 client_handler_, settings, extraInfo, requestContext,
                                 client_handler_->GetStartupUrl());
}

void BrowserWindowOsrWin::PreparePopup(HWND tempHandle, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client) {
  if (!osr_window_win_) return;
  // The popup is windowless over the temporary handle and uses the same begin-frame mode as the
  // main browser.
  windowInfo.SetAsWindowless(tempHandle);
  windowInfo.external_begin_frame_enabled = settings_.external_begin_frames;
  // Handing out the same handler sends the popup's callbacks to the same window object.
  client = client_handler_;
}

void BrowserWindowOsrWin::ShowPopup(HWND parentHandle, int x, int y, size_t width, size_t height) {
  if (osr_window_win_) osr_window_win_->ShowPopup(parentHandle, x, y, width, height);
}

void BrowserWindowOsrWin::Show() {
  if (osr_window_win_) osr_window_win_->Show();
}

void BrowserWindowOsrWin::Hide() {
  if (osr_window_win_) osr_window_win_->Hide();
}

void BrowserWindowOsrWin::SetBounds(int x, int y, size_t width, size_t height) {
  if (osr_window_win_) osr_window_win_->SetBounds(x, y, width, height);
}

void BrowserWindowOsrWin::SetFocus(bool focus) {
  // Only gaining focus is forwarded; SetFocus(false) does nothing.
  if (osr_window_win_ && focus) osr_window_win_->SetFocus();
}

void BrowserWindowOsrWin::SetDeviceScaleFactor(float deviceScaleFactor) {
  // device_scale_factor_ starts at 0, so a first call with 1.5 is stored; a second 1.5 is ignored
  // as unchanged, and 0.5 or 5 are ignored as out of range.
  if (!osr_window_win_ || deviceScaleFactor == device_scale_factor_ || deviceScaleFactor < 1.0f ||
      deviceScaleFactor > 4.0f)
    return;
  device_scale_factor_ = deviceScaleFactor;
  osr_window_win_->SetDeviceScaleFactor(deviceScaleFactor);
}

}  // namespace client
