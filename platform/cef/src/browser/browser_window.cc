// The windowed view: "CefBrowserWindow" > "CefBrowserWidget" > "CefRenderWidgetHost", each filling its parent.
// The render widget paints the page and turns mouse and key messages into the browser's input; it keeps its
// state in a window property, so GWLP_USERDATA stays free and a subclass may sit in front of its procedure.
#include <windows.h>
#include <windowsx.h>

#include <atomic>

#include "src/browser/browser_impl.h"
#include "src/browser/views.h"

namespace cefimpl {
namespace {

const wchar_t kBrowserWindowClass[] = L"CefBrowserWindow";
const wchar_t kWidgetClass[] = L"CefBrowserWidget";
const wchar_t kRenderWidgetClass[] = L"CefRenderWidgetHost";
// Name of the window property that holds the WindowedView pointer on both the browser window and
// the render widget.
const wchar_t kViewProperty[] = L"CefStandInView";

// When true, Create skips the render widget and ContentChanged makes it on the first page change.
std::atomic<bool> g_lazy_render_widget{false};

// A negative GetKeyState value (high bit set) means the key is down; the low bit means a lock key
// is toggled on.
uint32_t KeyModifiers() {
  uint32_t m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= EVENTFLAG_SHIFT_DOWN;
  if (GetKeyState(VK_CONTROL) < 0) m |= EVENTFLAG_CONTROL_DOWN;
  if (GetKeyState(VK_MENU) < 0) m |= EVENTFLAG_ALT_DOWN;
  if (GetKeyState(VK_NUMLOCK) & 1) m |= EVENTFLAG_NUM_LOCK_ON;
  if (GetKeyState(VK_CAPITAL) & 1) m |= EVENTFLAG_CAPS_LOCK_ON;
  return m;
}

// Adds the mouse buttons held, as reported by the MK_ flags in a mouse message's wparam, to the
// key modifiers.
uint32_t MouseModifiers(WPARAM wparam) {
  uint32_t m = KeyModifiers();
  if (wparam & MK_LBUTTON) m |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  if (wparam & MK_MBUTTON) m |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  if (wparam & MK_RBUTTON) m |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  return m;
}

// A client rectangle starts at 0,0, so right and bottom are the parent's width and height.
void FillParent(HWND child) {
  RECT r;
  GetClientRect(GetParent(child), &r);
  SetWindowPos(child, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lives on the UI thread; owned by its browser.
class WindowedView : public BrowserView {
 public:
  // browser_ is a raw pointer that Detach clears; every handler reads it through the view and
  // skips the browser once it is null.
  explicit WindowedView(BrowserImpl* browser) : browser_(browser) {}
  // Removes the properties, so messages that reach the windows after the view is gone find null
  // instead of this object.
  ~WindowedView() override {
    if (hwnd_ && IsWindow(hwnd_)) RemovePropW(hwnd_, kViewProperty);
    if (render_widget_ && IsWindow(render_widget_)) RemovePropW(render_widget_, kViewProperty);
  }

  bool Create(const CefWindowInfo& info) {
    RegisterClasses();
    std::wstring name = CefString(&info.window_name).ToWString();
    DWORD style = info.style ? info.style : (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE);
    hwnd_ = CreateWindowExW(info.ex_style, kBrowserWindowClass, name.c_str(), style, info.bounds.x, info.bounds.y,
                            info.bounds.width, info.bounds.height, info.parent_window, info.menu,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return false;
    // Set only after CreateWindowExW returns, so messages sent during creation see no view, which
    // is why every handler checks for null.
    SetPropW(hwnd_, kViewProperty, this);
    RECT r;
    GetClientRect(hwnd_, &r);
    widget_ = CreateWindowExW(0, kWidgetClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom,
                              hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!g_lazy_render_widget) CreateRenderWidget();
    // Succeeds once the widget exists, even when the render widget was deferred or could not be
    // made.
    return widget_ != nullptr;
  }

  CefWindowHandle window_handle() override { return hwnd_; }

  // Layout waits until the next hit test or paint; invalidating without erasing only schedules a
  // WM_PAINT.
  void ContentChanged() override {
    if (!render_widget_) CreateRenderWidget();
    stale_ = true;
    if (render_widget_) InvalidateRect(render_widget_, nullptr, FALSE);
  }

  HitResult HitTest(int x, int y) override {
    EnsureLayout();
    return picture_.HitTest(x, y);
  }

  float scale() override { return 1.0f; }

  // Clearing browser_ first stops messages sent during destruction from reaching the browser;
  // destroying_ prevents DestroyWindow while the window is already in WM_DESTROY.
  void Detach() override {
    browser_ = nullptr;
    if (hwnd_ && IsWindow(hwnd_) && !destroying_) DestroyWindow(hwnd_);
  }

  static LRESULT CALLBACK BrowserWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* view = static_cast<WindowedView*>(GetPropW(hwnd, kViewProperty));
    switch (message) {
      case WM_SIZE:
        if (view && view->widget_) FillParent(view->widget_);
        return 0;
      case WM_SETFOCUS:
        if (view && view->render_widget_) ::SetFocus(view->render_widget_);
        return 0;
      case WM_ERASEBKGND:
        // Returning 1 reports the background as erased; the widget fills the whole client area, so
        // there is nothing to erase.
        return 1;
      case WM_CLOSE:
        // If the browser declines to close, the message is swallowed; otherwise DefWindowProcW
        // destroys the window.
        if (view && view->browser_ && !view->browser_->TryCloseBrowser()) return 0;
        break;
      case WM_DESTROY:
        if (view) {
          // Set before OnWindowDestroyed, so a Detach called from there does not destroy the
          // window a second time.
          view->destroying_ = true;
          RemovePropW(hwnd, kViewProperty);
          if (BrowserImpl* browser = view->browser_) browser->OnWindowDestroyed();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  static LRESULT CALLBACK WidgetProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE) {
      // The first child is the render widget, once it exists.
      if (HWND child = GetWindow(hwnd, GW_CHILD)) FillParent(child);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  static LRESULT CALLBACK RenderWidgetProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* view = static_cast<WindowedView*>(GetPropW(hwnd, kViewProperty));
    BrowserImpl* browser = view ? view->browser_ : nullptr;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (view) view->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_PRINTCLIENT:
        // WM_PRINTCLIENT passes the target device context in wparam, so the page is painted
        // straight into it.
        if (view) view->Paint(reinterpret_cast<HDC>(wparam));
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_SIZE:
        // A new size changes the layout width, so the next paint lays the page out again.
        if (view) view->stale_ = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      case WM_DESTROY:
        RemovePropW(hwnd, kViewProperty);
        // Cleared so that a later ContentChanged creates a fresh render widget.
        if (view) view->render_widget_ = nullptr;
        return 0;
      case WM_GETDLGCODE:
        // Asks for every key, including Tab and the arrows, even when the window sits in a dialog.
        return DLGC_WANTALLKEYS;
      case WM_SETCURSOR:
        // Only the client area gets the browser's cursor; borders and other hit-test codes fall
        // through to DefWindowProcW.
        if (LOWORD(lparam) == HTCLIENT && browser) {
          browser->OnWidgetCursor(hwnd);
          return TRUE;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        ::SetFocus(hwnd);
        SetCapture(hwnd);
        if (browser)
          browser->OnWidgetMouse(BrowserImpl::kMouseDown, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), ButtonOf(message),
                                 MouseModifiers(wparam), IsDoubleClick(message) ? 2 : 1, 0, 0);
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        if (browser)
          browser->OnWidgetMouse(BrowserImpl::kMouseUp, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), ButtonOf(message),
                                 MouseModifiers(wparam), 1, 0, 0);
        return 0;
      case WM_MOUSEMOVE:
        // TME_LEAVE is one-shot: it is armed on the first move and re-armed after each
        // WM_MOUSELEAVE clears tracking_leave_.
        if (view && !view->tracking_leave_) {
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&track);
          view->tracking_leave_ = true;
        }
        if (browser)
          browser->OnWidgetMouse(BrowserImpl::kMouseMove, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), MBT_LEFT,
                                 MouseModifiers(wparam), 0, 0, 0);
        return 0;
      case WM_MOUSELEAVE:
        if (view) view->tracking_leave_ = false;
        // The leave event carries -1,-1 and no button state, since the mouse is outside the
        // window.
        if (browser) browser->OnWidgetMouse(BrowserImpl::kMouseLeave, -1, -1, MBT_LEFT, KeyModifiers(), 0, 0, 0);
        return 0;
      case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // Wheel messages, unlike the other mouse messages, carry screen coordinates, so the point
        // is converted to client coordinates.
        ScreenToClient(hwnd, &p);
        if (browser)
          browser->OnWidgetMouse(BrowserImpl::kMouseWheel, p.x, p.y, MBT_LEFT,
                                 MouseModifiers(GET_KEYSTATE_WPARAM(wparam)), 0, 0, GET_WHEEL_DELTA_WPARAM(wparam));
        return 0;
      }
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_SYSCHAR:
        if (browser) {
          CefKeyEvent event;
          // For key messages, wparam is the virtual-key code and lparam holds the repeat count,
          // scan code and flags; for character messages, wparam is a UTF-16 code unit.
          event.windows_key_code = static_cast<int>(wparam);
          event.native_key_code = static_cast<int>(lparam);
          event.is_system_key = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
          event.type = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? KEYEVENT_RAWKEYDOWN
                       : (message == WM_KEYUP || message == WM_SYSKEYUP)   ? KEYEVENT_KEYUP
                                                                           : KEYEVENT_CHAR;
          if (event.type == KEYEVENT_CHAR) event.character = event.unmodified_character = static_cast<char16>(wparam);
          event.modifiers = KeyModifiers();
          // The message itself, with its time and screen position, goes to the browser along with
          // the translated event.
          MSG msg{hwnd, message, wparam, lparam, static_cast<DWORD>(GetMessageTime()), {}};
          DWORD pos = GetMessagePos();
          msg.pt = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
          browser->OnWidgetKey(event, msg);
        }
        if (event_is_system(message)) break;  // Alt+F4 and the window menu keep working
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

 private:
  static bool event_is_system(UINT message) {
    return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
  }
  static bool IsDoubleClick(UINT message) {
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
  }
  // Any message that is not for the right or middle button maps to MBT_LEFT.
  static cef_mouse_button_type_t ButtonOf(UINT message) {
    switch (message) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
        return MBT_RIGHT;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK:
        return MBT_MIDDLE;
      default:
        return MBT_LEFT;
    }
  }

  static void RegisterClasses() {
    // A function-local static initializer runs once, even with concurrent callers, so the classes
    // are registered only on the first Create.
    static bool registered = [] {
      WNDCLASSEXW wc{sizeof wc};
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.lpfnWndProc = BrowserWindowProc;
      wc.lpszClassName = kBrowserWindowClass;
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RegisterClassExW(&wc);
      wc.lpfnWndProc = WidgetProc;
      wc.lpszClassName = kWidgetClass;
      RegisterClassExW(&wc);
      // Only the render widget class asks for double-click messages, and it has no class cursor.
      wc.style = CS_DBLCLKS;
      wc.hCursor = nullptr;  // the browser sets the cursor on WM_SETCURSOR
      wc.lpfnWndProc = RenderWidgetProc;
      wc.lpszClassName = kRenderWidgetClass;
      RegisterClassExW(&wc);
      return true;
    }();
    (void)registered;
  }

  // Does nothing without a widget or when a render widget already exists; the new widget fills the
  // widget's client area.
  void CreateRenderWidget() {
    if (!widget_ || render_widget_) return;
    RECT r;
    GetClientRect(widget_, &r);
    render_widget_ = CreateWindowExW(0, kRenderWidgetClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                                     widget_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (render_widget_) SetPropW(render_widget_, kViewProperty, this);
  }

  void EnsureLayout() {
    // Skips work while the picture is current, and keeps the old picture once the browser has
    // detached.
    if (!stale_ || !browser_) return;
    RECT r{};
    if (render_widget_) GetClientRect(render_widget_, &r);
    // The width is the render widget's client width, but at least 1: with no render widget yet, or
    // a zero width, the page is laid out 1 pixel wide.
    picture_.Layout(*browser_->Snapshot(), r.right > 0 ? r.right : 1, 1.0f, browser_->zoom_factor());
    stale_ = false;
  }

  // Draws into an off-screen bitmap and copies it with a single BitBlt, so a partly painted page
  // never shows.
  void Paint(HDC dc) {
    EnsureLayout();
    RECT r;
    GetClientRect(render_widget_, &r);
    if (r.right <= 0 || r.bottom <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    picture_.Paint(memory, r.right, r.bottom);
    BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
    // The original bitmap is selected back before DeleteObject, because GDI cannot delete a bitmap
    // that is still selected into a DC.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }

  BrowserImpl* browser_;
  HWND hwnd_ = nullptr;
  HWND widget_ = nullptr;
  HWND render_widget_ = nullptr;
  PagePicture picture_;
  // True when the picture no longer matches the page or the widget size; it starts true so the
  // first paint lays out.
  bool stale_ = true;
  bool destroying_ = false;
  bool tracking_leave_ = false;
};

}  // namespace

std::unique_ptr<BrowserView> CreateWindowedView(BrowserImpl* browser, const CefWindowInfo& window_info) {
  auto view = std::make_unique<WindowedView>(browser);
  if (!view->Create(window_info)) return nullptr;
  return view;
}

// Walks first children: the browser window's first child is the widget, and the widget's is the
// render widget. Returns null when any link is missing, for example while a lazy render widget is
// not yet created.
HWND FindRenderWidget(HWND browser_window) {
  HWND widget = browser_window ? GetWindow(browser_window, GW_CHILD) : nullptr;
  return widget ? GetWindow(widget, GW_CHILD) : nullptr;
}

// Read by Create, so it affects only views created after the call.
void SetLazyRenderWidget(bool lazy) { g_lazy_render_widget = lazy; }

}  // namespace cefimpl
