// The windowless browser window: owns the layered host window object and the windowless CEF client, and is the
// host window's Delegate.
#pragma once

#include <atomic>
#include <string>

#include "browser_window.h"
#include "osr_render_settings.h"
#include "osr_window_win.h"

namespace client {

// Events arrive on the main and UI threads; owned (shared) by its COsrWebWnd.
class BrowserWindowOsrWin : public BrowserWindow, public OsrWindowWin::Delegate {
 public:
  // startUrl is UTF-8.
  BrowserWindowOsrWin(IBrowserEvent* delegate, QvCefSdk::IQvBrowserEvent* sink, const std::string& startUrl,
                      const OsrRenderSettings& settings);
  ~BrowserWindowOsrWin() override;

  // IBrowserEvent, and OsrWindowWin::Delegate where the two share an operation.
  void OnOsrWindowCreated(HWND hwnd) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  bool IsCaptionPoint(POINT pt) override;
  bool OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) override;

  // BrowserWindow
  void CreateBrowser(HWND parentHandle, const CefRect& rect, const CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue> extraInfo, CefRefPtr<CefRequestContext> requestContext) override;
  void PreparePopup(HWND tempHandle, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client) override;
  void ShowPopup(HWND parentHandle, int x, int y, size_t width, size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  // Accepts scales from 1 to 4 that differ from the current one.
  void SetDeviceScaleFactor(float deviceScaleFactor) override;
  float GetDeviceScaleFactor() const override { return device_scale_factor_; }
  HWND GetWindowHandle() const override { return osr_hwnd_; }

 private:
  const OsrRenderSettings settings_;
  CefRefPtr<OsrWindowWin> osr_window_win_;
  std::atomic<HWND> osr_hwnd_{nullptr};
  std::atomic<float> device_scale_factor_{0};
};

}  // namespace client
