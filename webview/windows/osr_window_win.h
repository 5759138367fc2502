// The layered top-level window "Client_OsrWindow" of one windowless browser: it creates the window and the
// browser, turns the window's input into CEF input, answers CEF's geometry questions, passes frames to the
// painter and places the IME candidate window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "client_handler_osr.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"
#include "include/wrapper/cef_helpers.h"
#include "osr_ime_handler_win.h"
#include "osr_render_handler_win.h"
#include "osr_render_settings.h"

namespace client {

// Lives on CEF's UI thread; shared by its client::BrowserWindowOsrWin and the tasks it posts, destroyed on the
// UI thread at the last release.
class OsrWindowWin : public base::RefCountedThreadSafe<OsrWindowWin, CefDeleteOnUIThread>,
                     public ClientHandlerOsr::OsrDelegate {
 public:
  // What the host window asks of its owner; CEF's UI thread.
  class Delegate {
   public:
    virtual void OnOsrWindowCreated(HWND hwnd) = 0;
    // A left press outside the caption rectangle, in client coordinates: true starts a window drag.
    virtual bool IsCaptionPoint(POINT pt) = 0;
    // First look at every message of the host window: true consumes it.
    virtual bool OnOsrWindowMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam,
                                    LPARAM lParam) = 0;
    virtual ~Delegate() {}
  };

  OsrWindowWin(Delegate* delegate, const OsrRenderSettings& settings);

  // Each runs on CEF's UI thread; called elsewhere it posts itself there and returns at once.
  void CreateBrowser(HWND parent, const RECT& rect, CefRefPtr<CefClient> handler, const CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue> extra_info, CefRefPtr<CefRequestContext> request_context,
                     const std::string& startup_url);
  void ShowPopup(HWND parent, int x, int y, size_t width, size_t height);
  void Show();
  void Hide();
  void SetBounds(int x, int y, size_t width, size_t height);
  void SetFocus();
  void SetDeviceScaleFactor(float device_scale_factor);

  // ClientHandlerOsr::OsrDelegate
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirtyRects, const void* buffer, int width, int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirtyRects, void* share_handle) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser, CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                    const CefRenderHandler::RectList& character_bounds) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override {}
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override {}

 private:
  friend struct CefDeleteOnThread<TID_UI>;
  friend class base::RefCountedThreadSafe<OsrWindowWin, CefDeleteOnUIThread>;
  struct PendingOsrCreate;

  ~OsrWindowWin() override;

  void RunPendingCreate(PendingOsrCreate* pending);
  void CreateHostWindow(HWND parent, const RECT& rect);
  void DestroyHostWindow();
  // The browser has gone: the window stops reaching this object and goes.
  void ReleaseHostWindow();
  void EnsureRenderHandler();

  static LRESULT CALLBACK OsrWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool IsCaptionPress(POINT pt);
  void HandleMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleKey(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleSize();
  void HandleFocus(bool setFocus);
  void HandleCaptureLost();
  void HandlePaint();
  bool HasNoBrowser() const { return !browser_; }
  bool IsOverPopup(int x, int y) const;
  int PopupOffsetX() const;
  int PopupOffsetY() const;
  void ApplyPopupOffset(int& x, int& y) const;
  // A mouse event at (x, y) in device pixels, in view units, with the modifiers of wParam.
  CefMouseEvent ViewMouseEvent(int x, int y, WPARAM wParam) const;

  Delegate* delegate_;  // null once the browser has closed
  const OsrRenderSettings settings_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<OsrRenderHandlerWin> render_handler_;
  std::unique_ptr<OsrImeHandlerWin> ime_handler_obj_;
  RECT window_rect_ = {};
  float device_scale_factor_ = 0;
  CefRefPtr<CefBrowser> browser_;
  bool is_hidden_ = false;
  POINT drag_last_pos_ = {};
  POINT drag_current_pos_ = {};
  bool shift_dragging_ = false;
  bool tracking_leave_ = false;
  int32_t click_x_ = 0;
  int32_t click_y_ = 0;
  CefBrowserHost::MouseButtonType click_button_ = MBT_LEFT;
  int32_t click_count_ = 1;
  double click_time_ = 0;
  bool down_on_view_ = false;
};

}  // namespace client
