/*
 * Hosts a windowless CEF browser in a layered popup window and serves as its render handler.
 * Public calls made off the UI thread repost themselves there, holding a reference until they run.
 * CreateBrowser or ShowPopup makes the host window; OnAfterCreated attaches the browser and a
 * painter; OnBeforeClose detaches everything and destroys the window. CEF's render callbacks are
 * answered in logical pixels, while the painter, IME handler and Win32 input work in device
 * pixels, converted with device_scale_factor_. Window messages become CEF mouse and key events,
 * with points over a displaced popup shifted by its offset.
 */
#include "osr_window_win.h"

#include <atomic>
#include <cstdlib>

#include "CaptionDrag.h"
#include "PostedOps.h"
#include "WindowFactory.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "osr_render_handler_win_gl.h"
#include "util_win.h"

namespace client {

namespace {

// Registered once by RegisterOsrClass and used for every host window.
const wchar_t kWindowClass[] = L"Client_OsrWindow";

// Read only when the class is first registered, so a color stored later does not change the class
// background brush.
std::atomic<unsigned> g_transparentColor{0};

// 0xRRGGBB as a COLORREF (0x00BBGGRR).
COLORREF ToColorRef(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The static flag turns later calls into no-ops, so the first caller's proc and the color at that
// moment are kept. CS_OWNDC gives each host window a private DC.
void RegisterOsrClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.style = CS_OWNDC;
  wcex.lpfnWndProc = proc;
  wcex.hInstance = GetModuleHandleW(nullptr);
  wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wcex.hbrBackground = CreateSolidBrush(ToColorRef(g_transparentColor.load()));
  wcex.lpszClassName = kWindowClass;
  RegisterClassExW(&wcex);
}

// Windows puts this signature in the extra info of mouse messages it synthesizes from pen or touch
// input; HandleMouse drops those messages.
bool IsMouseEventFromTouch(UINT message) {
  const LPARAM kTouchSignature = 0xFF515700;
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST &&
         (GetMessageExtraInfo() & kTouchSignature) == kTouchSignature;
}

// Only left, right and middle buttons count; X buttons are not handled here.
bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

bool IsButtonUp(UINT message) { return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP; }

// Anything that is not a right or middle message maps to MBT_LEFT, so left down and up take the
// default.
CefBrowserHost::MouseButtonType ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return MBT_RIGHT;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return MBT_MIDDLE;
    default:
      return MBT_LEFT;
  }
}

// The sign is kept so that coordinates left of or above the origin stay negative: a low word of
// 0xFFFB gives -5, not 65531.
int SignedLow(LPARAM value) { return static_cast<int16_t>(value & 0xFFFF); }

int SignedHigh(LPARAM value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

}  // namespace

// Copies of CreateBrowser's arguments for the hop to the UI thread; the posted task holds it and
// RunPendingCreate deletes it after use.
struct OsrWindowWin::PendingOsrCreate {
  HWND parent;
  RECT rect;
  CefRefPtr<CefClient> handler;
  CefBrowserSettings settings;
  CefRefPtr<CefDictionaryValue> extra_info;
  CefRefPtr<CefRequestContext> request_context;
  std::string startup_url;
};

// No window exists yet; CreateBrowser or ShowPopup makes one.
OsrWindowWin::OsrWindowWin(Delegate* delegate, const OsrRenderSettings& settings)
    : delegate_(delegate), settings_(settings) {}

// Drops the browser reference, then the IME handler and painter; the host window is destroyed
// through OnBeforeClose, not here.
OsrWindowWin::~OsrWindowWin() {
  browser_ = nullptr;
  ime_handler_obj_.reset();
  render_handler_.reset();
}

// The host window is made first because the windowless info names it as parent. The external begin
// frame flag comes from the same settings the painter's timer reads. The browser arrives later
// through OnAfterCreated.
void OsrWindowWin::CreateBrowser(HWND parent, const RECT& rect, CefRefPtr<CefClient> handler,
                                 const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                                 CefRefPtr<CefRequestContext> request_context, const std::string& startup_url) {
  if (!CefCurrentlyOn(TID_UI)) {
    auto* pending = new PendingOsrCreate{parent, rect, handler, settings, extra_info, request_context, startup_url};
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::RunPendingCreate, CefRefPtr<OsrWindowWin>(this), pending));
    return;
  }
  CreateHostWindow(parent, rect);

  CefWindowInfo window_info;
  window_info.SetAsWindowless(hwnd_);
  window_info.external_begin_frame_enabled = settings_.external_begin_frames;

  // A ClientHandler client is told the host window before the browser exists.
  if (auto* client_handler = dynamic_cast<ClientHandler*>(handler.get())) client_handler->SetHostWindow(hwnd_);

  CefBrowserHost::CreateBrowser(window_info, handler, startup_url, settings, extra_info, request_context);
}

void OsrWindowWin::RunPendingCreate(PendingOsrCreate* pending) {
  CreateBrowser(pending->parent, pending->rect, pending->handler, pending->settings, pending->extra_info,
                pending->request_context, pending->startup_url);
  delete pending;
}

// Makes a host window at the given screen rect, ensures a painter and hands it the browser.
// WasResized makes CEF query GetViewRect again for the new size.
void OsrWindowWin::ShowPopup(HWND parent, int x, int y, size_t width, size_t height) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&OsrWindowWin::ShowPopup, CefRefPtr<OsrWindowWin>(this), parent, x, y, width, height));
    return;
  }
  CreateHostWindow(parent, RECT{x, y, x + static_cast<int>(width), y + static_cast<int>(height)});
  EnsureRenderHandler();
  render_handler_->SetBrowser(browser_);
  if (browser_) browser_->GetHost()->WasResized();
  Show();
}

// Does nothing until a browser is attached. WasHidden(false) is sent only after a Hide, so
// repeated Show calls do not notify CEF again.
void OsrWindowWin::Show() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Show, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  if (!browser_) return;
  if (hwnd_ && !IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  if (is_hidden_) {
    browser_->GetHost()->WasHidden(false);
    is_hidden_ = false;
  }
  browser_->GetHost()->SetFocus(true);
}

// The host window stays visible; only the browser loses focus and is told it is hidden, once per
// hide.
void OsrWindowWin::Hide() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Hide, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  if (!browser_) return;
  browser_->GetHost()->SetFocus(false);
  if (!is_hidden_) {
    browser_->GetHost()->WasHidden(true);
    is_hidden_ = true;
  }
}

// A size change sends WM_SIZE, whose HandleSize updates window_rect_ and calls WasResized.
void OsrWindowWin::SetBounds(int x, int y, size_t width, size_t height) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetBounds, CefRefPtr<OsrWindowWin>(this), x, y, width, height));
    return;
  }
  if (hwnd_)
    SetWindowPos(hwnd_, nullptr, x, y, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void OsrWindowWin::SetFocus() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetFocus, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  if (hwnd_) ::SetFocus(hwnd_);
}

// An unchanged factor is ignored. Otherwise CEF is told the screen info changed and then resized,
// so it reads GetScreenInfo and GetViewRect again with the new factor.
void OsrWindowWin::SetDeviceScaleFactor(float device_scale_factor) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetDeviceScaleFactor, CefRefPtr<OsrWindowWin>(this),
                                       device_scale_factor));
    return;
  }
  if (device_scale_factor == device_scale_factor_) return;
  device_scale_factor_ = device_scale_factor;
  if (browser_) {
    browser_->GetHost()->NotifyScreenInfoChanged();
    browser_->GetHost()->WasResized();
  }
}

// A layered tool popup owned by parent; CHECK aborts when creation fails. The window is opened
// with PostedOps here and closed in OsrWindowProc on WM_NCDESTROY. User data links the window
// procedure to this object, and each new window gets a new IME handler that replaces the previous
// one.
void OsrWindowWin::CreateHostWindow(HWND parent, const RECT& rect) {
  RegisterOsrClass(OsrWindowProc);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  hwnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kWindowClass, nullptr,
                          WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
  CHECK(hwnd_);
  PostedOps::instance().openWindow(hwnd_);
  window_rect_ = rect;
  SetWindowUserData(hwnd_, this);
  ime_handler_obj_.reset(new OsrImeHandlerWin(hwnd_));
  if (delegate_) delegate_->OnOsrWindowCreated(hwnd_);
}

// Only drops the handlers and forgets the handle; ReleaseHostWindow destroys the window itself.
void OsrWindowWin::DestroyHostWindow() {
  render_handler_.reset();
  ime_handler_obj_.reset();
  hwnd_ = nullptr;
}

// User data is cleared first, so messages sent during destruction go to DefWindowProcW instead of
// this object; WM_NCDESTROY still reaches PostedOps because OsrWindowProc checks it before the
// user data.
void OsrWindowWin::ReleaseHostWindow() {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

// Made lazily and bound to the hwnd_ of that moment; later calls keep the existing painter.
void OsrWindowWin::EnsureRenderHandler() {
  if (render_handler_) return;
  render_handler_.reset(new OsrRenderHandlerWinGL(settings_, hwnd_));
  render_handler_->SetBrowser(browser_);
}

// Without a host window the browser is only stored. Show is posted, so it runs as a separate UI
// task after this callback returns.
void OsrWindowWin::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  browser_ = browser;
  if (!hwnd_) return;
  EnsureRenderHandler();
  render_handler_->SetBrowser(browser);
  CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Show, CefRefPtr<OsrWindowWin>(this)));
}

// The local reference keeps this object alive while the client drops its delegate. Clearing the
// painter's browser and delegate_ before destroying the window keeps messages during destruction
// from calling into either.
void OsrWindowWin::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<OsrWindowWin> keep(this);
  if (auto* client = dynamic_cast<ClientHandlerOsr*>(browser->GetHost()->GetClient().get()))
    client->DetachOsrDelegate();
  browser_ = nullptr;
  if (render_handler_) render_handler_->SetBrowser(nullptr);
  delegate_ = nullptr;
  ReleaseHostWindow();
  DestroyHostWindow();
}

bool OsrWindowWin::GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) { return false; }

// Sizes come from window_rect_ in device pixels converted to logical ones; a zero result becomes 1
// so CEF never sees an empty view.
void OsrWindowWin::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  rect.x = 0;
  rect.y = 0;
  rect.width = DeviceToLogical(window_rect_.right - window_rect_.left, device_scale_factor_);
  if (rect.width == 0) rect.width = 1;
  rect.height = DeviceToLogical(window_rect_.bottom - window_rect_.top, device_scale_factor_);
  if (rect.height == 0) rect.height = 1;
}

// View points are logical, so they are scaled to device pixels before ClientToScreen; once the
// window is gone the call fails.
bool OsrWindowWin::GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) {
  if (!IsWindow(hwnd_)) return false;
  POINT point = {LogicalToDevice(viewX, device_scale_factor_), LogicalToDevice(viewY, device_scale_factor_)};
  ClientToScreen(hwnd_, &point);
  screenX = point.x;
  screenY = point.y;
  return true;
}

// The screen is reported as the view itself, with the same rect for the available area.
bool OsrWindowWin::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  if (!IsWindow(hwnd_)) return false;
  CefRect view_rect;
  GetViewRect(browser, view_rect);
  screen_info.device_scale_factor = device_scale_factor_;
  screen_info.rect = view_rect;
  screen_info.available_rect = view_rect;
  return true;
}

void OsrWindowWin::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (render_handler_) render_handler_->OnPopupShow(browser, show);
}

// The painter places popups in device pixels of the painted frame, so CEF's logical rect is scaled
// first.
void OsrWindowWin::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  if (render_handler_) render_handler_->OnPopupSize(browser, LogicalToDevice(rect, device_scale_factor_));
}

// Paints can arrive before OnAfterCreated or ShowPopup made a painter.
void OsrWindowWin::OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                           const CefRenderHandler::RectList& dirtyRects, const void* buffer, int width, int height) {
  EnsureRenderHandler();
  render_handler_->OnPaint(browser, type, dirtyRects, buffer, width, height);
}

void OsrWindowWin::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                                      const CefRenderHandler::RectList& dirtyRects, void* share_handle) {
  EnsureRenderHandler();
  render_handler_->OnAcceleratedPaint(browser, type, dirtyRects, share_handle);
}

// Returning false declines the drag, so CEF cancels it.
bool OsrWindowWin::StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                                 CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) {
  return false;
}

void OsrWindowWin::UpdateDragCursor(CefRefPtr<CefBrowser> browser, CefRenderHandler::DragOperation operation) {}

// Character bounds are converted to the device pixels, relative to the client area, that the IME
// handler expects.
void OsrWindowWin::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                                const CefRenderHandler::RectList& character_bounds) {
  if (!ime_handler_obj_) return;
  CefRenderHandler::RectList device_bounds;
  for (const CefRect& bound : character_bounds) device_bounds.push_back(LogicalToDevice(bound, device_scale_factor_));
  ime_handler_obj_->UpdateImeComposition(selection_range, device_bounds);
}

// The class cursor is set too, so default WM_SETCURSOR handling keeps showing it; SetCursor
// applies it at once.
void OsrWindowWin::OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                                  const CefCursorInfo& custom_cursor_info) {
  if (!IsWindow(hwnd_)) return;
  SetClassLongPtrW(hwnd_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  ::SetCursor(cursor);
}

LRESULT CALLBACK OsrWindowWin::OsrWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window lets go of its object before it is destroyed, so its end is taken here.
  if (message == WM_NCDESTROY) PostedOps::instance().closeWindow(hwnd);
  auto* self = reinterpret_cast<OsrWindowWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Handling a message may close the browser and drop every other reference.
  CefRefPtr<OsrWindowWin> keep(self);
  return self->HandleMessage(hwnd, message, wParam, lParam);
}

// The delegate sees every message first and can consume it. A left press on a caption point starts
// a window drag instead of reaching the page.
LRESULT OsrWindowWin::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (delegate_ && delegate_->OnOsrWindowMessage(browser_, hwnd, message, wParam, lParam)) return 1;
  if (message == WM_LBUTTONDOWN &&
      StartCaptionDrag(hwnd, hwnd, hwnd, lParam, [this](POINT pt) { return IsCaptionPress(pt); }))
    return 0;

  switch (message) {
    case WM_SIZE:
      HandleSize();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      HandleFocus(message == WM_SETFOCUS);
      break;
    case WM_PAINT:
      HandlePaint();
      return 0;
    case WM_CLOSE:
      // A browser that is still closing takes the window with it when it has closed.
      if (browser_ && !browser_->GetHost()->TryCloseBrowser()) return 0;
      break;
    case WM_ERASEBKGND:
      if (!HasNoBrowser()) return 0;
      break;
    // Lost capture ends a page drag in CEF, except during a shift spin drag, which never reached
    // CEF.
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      HandleCaptureLost();
      break;
    // After this, IsWindow(hwnd_) checks in the callbacks fail and the procedure no longer finds
    // this object.
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      HandleKey(message, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      HandleMouse(message, wParam, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool OsrWindowWin::IsCaptionPress(POINT pt) { return delegate_ && delegate_->IsCaptionPoint(pt); }

bool OsrWindowWin::IsOverPopup(int x, int y) const { return render_handler_ && render_handler_->IsOverPopup(x, y); }

int OsrWindowWin::PopupOffsetX() const { return render_handler_ ? render_handler_->PopupOffsetX() : 0; }

int OsrWindowWin::PopupOffsetY() const { return render_handler_ ? render_handler_->PopupOffsetY() : 0; }

// Shifts a point over the placed popup to where CEF requested it: with the popup requested at x
// 700 and placed at 600, a click at 650 is sent as 750.
void OsrWindowWin::ApplyPopupOffset(int& x, int& y) const {
  if (IsOverPopup(x, y)) {
    x += PopupOffsetX();
    y += PopupOffsetY();
  }
}

// The point arrives in device pixels and is scaled to logical ones in place.
CefMouseEvent OsrWindowWin::ViewMouseEvent(int x, int y, WPARAM wParam) const {
  CefMouseEvent event;
  event.x = x;
  event.y = y;
  DeviceToLogical(event, device_scale_factor_);
  event.modifiers = MouseModifiers(wParam);
  return event;
}

// Presses are counted toward double and triple clicks. A move, leave or press cancels the count
// when it strays more than half the system double-click rect from the first press, or comes later
// than the double-click time: with a 4-pixel rect, 3 pixels away cancels.
void OsrWindowWin::HandleMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsMouseEventFromTouch(message)) return;
  CefRefPtr<CefBrowserHost> host = browser_ ? browser_->GetHost() : nullptr;

  LONG now = 0;
  bool cancel_previous_click = false;
  if (message == WM_MOUSEMOVE || IsButtonDown(message) || message == WM_MOUSELEAVE) {
    now = GetMessageTime();
    const int x = SignedLow(lParam);
    const int y = SignedHigh(lParam);
    cancel_previous_click = std::abs(click_x_ - x) > GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
                            std::abs(click_y_ - y) > GetSystemMetrics(SM_CYDOUBLECLK) / 2 ||
                            (now - click_time_) > GetDoubleClickTime();
    // Only moves and leaves reset the click state here; a press that cancels starts a new count
    // below.
    if (cancel_previous_click && (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE)) {
      click_count_ = 1;
      click_x_ = 0;
      click_y_ = 0;
      click_time_ = 0;
    }
  }

  // Capture keeps up and move messages coming while the button is held outside the window. A shift
  // press starts a spin drag and is not sent to CEF.
  if (IsButtonDown(message)) {
    SetCapture(hwnd_);
    ::SetFocus(hwnd_);
    int x = SignedLow(lParam);
    int y = SignedHigh(lParam);
    if (wParam & MK_SHIFT) {
      drag_last_pos_ = drag_current_pos_ = POINT{x, y};
      shift_dragging_ = true;
      return;
    }
    const CefBrowserHost::MouseButtonType button = ButtonOf(message);
    // Three quick presses of one button count 1, 2 and 3; a fourth stores 4 but is sent as 3, the
    // cap CEF receives.
    if (!cancel_previous_click && button == click_button_) {
      ++click_count_;
    } else {
      click_count_ = 1;
      click_x_ = x;
      click_y_ = y;
    }
    click_time_ = now;
    click_button_ = button;
    if (!host) return;
    // Remembers whether the press landed outside the popup, for the matching release.
    down_on_view_ = !IsOverPopup(x, y);
    ApplyPopupOffset(x, y);
    host->SendMouseClickEvent(ViewMouseEvent(x, y, wParam), button, false, click_count_ < 3 ? click_count_ : 3);
    return;
  }

  // Capture is released on any release. The end of a spin drag resets the spin to 0 and is not
  // forwarded.
  if (IsButtonUp(message)) {
    if (GetCapture() == hwnd_) ReleaseCapture();
    if (shift_dragging_) {
      shift_dragging_ = false;
      if (render_handler_) render_handler_->SetSpin(0, 0);
      return;
    }
    if (!host) return;
    int x = SignedLow(lParam);
    int y = SignedHigh(lParam);
    // A release over a displaced popup is dropped when its press began on the view.
    if (down_on_view_ && IsOverPopup(x, y) && (PopupOffsetX() || PopupOffsetY())) return;
    ApplyPopupOffset(x, y);
    host->SendMouseClickEvent(ViewMouseEvent(x, y, wParam), ButtonOf(message), true,
                              click_count_ < 3 ? click_count_ : 3);
    return;
  }

  switch (message) {
    case WM_MOUSEMOVE: {
      int x = SignedLow(lParam);
      int y = SignedHigh(lParam);
      // During a spin drag each move adds the pixel delta since the last move to the spin and is
      // not sent to CEF.
      if (shift_dragging_) {
        drag_current_pos_ = POINT{x, y};
        if (render_handler_)
          render_handler_->AddSpin(static_cast<float>(drag_current_pos_.x - drag_last_pos_.x),
                                   static_cast<float>(drag_current_pos_.y - drag_last_pos_.y));
        drag_last_pos_ = drag_current_pos_;
        return;
      }
      // Leave tracking is armed once per entry and re-armed after WM_MOUSELEAVE clears the flag,
      // so each exit produces one leave.
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        tracking_leave_ = true;
      }
      if (!host) return;
      ApplyPopupOffset(x, y);
      host->SendMouseMoveEvent(ViewMouseEvent(x, y, wParam), false);
      return;
    }
    case WM_MOUSELEAVE: {
      tracking_leave_ = false;
      if (!host) return;
      POINT cursor;
      GetCursorPos(&cursor);
      ScreenToClient(hwnd_, &cursor);
      // The leave is sent at the cursor's current client position with mouse_leave set.
      host->SendMouseMoveEvent(ViewMouseEvent(cursor.x, cursor.y, wParam), true);
      return;
    }
    // Wheel messages carry screen coordinates and go to the focused window, so a wheel over
    // another window is ignored. Holding Shift turns the vertical delta, 120 per notch, into a
    // horizontal one.
    case WM_MOUSEWHEEL: {
      if (!host) return;
      POINT screen = {SignedLow(lParam), SignedHigh(lParam)};
      if (WindowFromPoint(screen) != hwnd_) return;
      POINT point = screen;
      ScreenToClient(hwnd_, &point);
      int x = point.x;
      int y = point.y;
      ApplyPopupOffset(x, y);
      const int delta = static_cast<int16_t>(HIWORD(wParam));
      const bool horizontal = IsKeyPressed(VK_SHIFT);
      host->SendMouseWheelEvent(ViewMouseEvent(x, y, wParam), horizontal ? delta : 0, horizontal ? 0 : delta);
      return;
    }
    default:
      return;
  }
}

// Down, up and char messages map to raw key down, key up and char; the system variants only add
// is_system_key. lParam is passed through as the native key code.
void OsrWindowWin::HandleKey(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!browser_) return;
  CefKeyEvent event;
  event.windows_key_code = static_cast<int>(wParam);
  event.native_key_code = static_cast<int>(lParam);
  event.is_system_key = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    event.type = KEYEVENT_RAWKEYDOWN;
  else if (message == WM_KEYUP || message == WM_SYSKEYUP)
    event.type = KEYEVENT_KEYUP;
  else
    event.type = KEYEVENT_CHAR;
  event.modifiers = KeyboardModifiers(wParam, lParam);

  // For a char typed with right Alt, VkKeyScanExW's high byte gives the shift state the layout
  // needs for it; bits 2 and 4 together mean Ctrl+Alt, so the event is marked AltGr instead of
  // Ctrl and Alt.
  if (event.type == KEYEVENT_CHAR && IsKeyPressed(VK_RMENU)) {
    const int shift_state = static_cast<int16_t>(VkKeyScanExW(static_cast<WCHAR>(wParam), GetKeyboardLayout(0))) >> 8;
    if ((shift_state & 2) && (shift_state & 4)) {
      event.modifiers &= ~(EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN);
      event.modifiers |= EVENTFLAG_ALTGR_DOWN;
    }
  }
  browser_->GetHost()->SendKeyEvent(event);
}

// GetClientRect yields origin 0,0, so window_rect_ keeps only the size from here on; GetViewRect
// uses only its width and height.
void OsrWindowWin::HandleSize() {
  GetClientRect(hwnd_, &window_rect_);
  if (browser_) browser_->GetHost()->WasResized();
}

void OsrWindowWin::HandleFocus(bool setFocus) {
  if (browser_) browser_->GetHost()->SetFocus(setFocus);
}

void OsrWindowWin::HandleCaptureLost() {
  if (!shift_dragging_ && browser_) browser_->GetHost()->SendCaptureLostEvent();
}

// BeginPaint and EndPaint validate the region so WM_PAINT stops repeating; the content comes from
// CEF through Invalidate, OnPaint and UpdateLayeredWindow.
void OsrWindowWin::HandlePaint() {
  PAINTSTRUCT ps;
  BeginPaint(hwnd_, &ps);
  EndPaint(hwnd_, &ps);
  if (browser_) browser_->GetHost()->Invalidate(PET_VIEW);
}

}  // namespace client

// Takes effect only if stored before the window class is first registered.
void QvCefSdk::StoreOsrTransparentColor(unsigned rgb) { client::g_transparentColor.store(rgb); }
