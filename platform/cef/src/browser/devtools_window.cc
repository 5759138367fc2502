/*
 * Creates and tracks placeholder developer-tools windows. Create registers the window class once,
 * makes the window, ties it to its DevToolsWindow through a window property, and adds it to a
 * locked process-wide list that OpenDevToolsWindows copies. An entry leaves the list either when
 * the window is destroyed, which tells the browser, or when the owning object is destroyed first.
 */
#include "src/browser/devtools_window.h"

#include <algorithm>
#include <mutex>

#include "include/base/cef_logging.h"
#include "src/browser/browser_impl.h"

namespace cefimpl {
namespace {

const wchar_t kClass[] = L"CefDevToolsWindow";
const wchar_t kSelf[] = L"CefDevToolsSelf";

// The open windows with their titles and browser identifiers, guarded by lock.
struct Registry {
  std::mutex lock;
  std::vector<DevToolsWindowInfo> open;
};
Registry& Windows() {
  static Registry* registry = new Registry;  // never freed: read from any thread until the process ends
  return *registry;
}

// Removes every entry for hwnd; an unknown handle leaves the list unchanged.
void Forget(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Windows().lock);
  auto& open = Windows().open;
  open.erase(std::remove_if(open.begin(), open.end(), [&](const DevToolsWindowInfo& w) { return w.window == hwnd; }),
             open.end());
}

}  // namespace

std::unique_ptr<DevToolsWindow> DevToolsWindow::Create(BrowserImpl* browser, const CefWindowInfo& info,
                                                       const std::wstring& url) {
  static bool registered = [] {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  std::unique_ptr<DevToolsWindow> window(new DevToolsWindow(browser, url));
  std::wstring title = CefString(&info.window_name).ToWString();
  DWORD style = info.style ? info.style : (WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  window->hwnd_ =
      CreateWindowExW(info.ex_style, kClass, title.c_str(), style, info.bounds.x, info.bounds.y, info.bounds.width,
                      info.bounds.height, info.parent_window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window->hwnd_) {
    const DWORD error = GetLastError();  // before the log stream is made, which may change it
    LOG(ERROR) << "cannot create the developer tools' window (" << error << ")";
    return nullptr;
  }
  // Set after creation, so messages sent during creation see a null self and fall through to
  // DefWindowProcW.
  SetPropW(window->hwnd_, kSelf, window.get());
  std::lock_guard<std::mutex> lock(Windows().lock);
  Windows().open.push_back(DevToolsWindowInfo{window->hwnd_, title, browser->GetIdentifier()});
  return window;
}

DevToolsWindow::~DevToolsWindow() {
  // After the user closes the window, WM_DESTROY has already cleared hwnd_, so this does nothing.
  if (hwnd_ && IsWindow(hwnd_)) {
    // Removing the property first means the WM_DESTROY that DestroyWindow sends finds no self, so
    // the browser is not told of a close that it caused.
    RemovePropW(hwnd_, kSelf);
    Forget(hwnd_);
    DestroyWindow(hwnd_);
  }
}

void DevToolsWindow::Activate() {
  if (hwnd_) SetForegroundWindow(hwnd_);
}

LRESULT CALLBACK DevToolsWindow::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = static_cast<DevToolsWindow*>(GetPropW(hwnd, kSelf));
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (self) {
      RECT r;
      GetClientRect(hwnd, &r);
      // The text sits 8 pixels in from each client edge.
      InflateRect(&r, -8, -8);
      std::wstring text = L"Developer tools\n" + self->url_;
      DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_DESTROY && self) {
    RemovePropW(hwnd, kSelf);
    Forget(hwnd);
    self->hwnd_ = nullptr;
    self->browser_->OnDevToolsClosed();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::vector<DevToolsWindowInfo> OpenDevToolsWindows() {
  std::lock_guard<std::mutex> lock(Windows().lock);
  // Returns a copy, so callers can read it without holding the lock.
  return Windows().open;
}

}  // namespace cefimpl
