// The stand-in's sample host: the first sample page in a child window of a normal window, the second in a
// windowless browser whose frames are shown in a layered window. Closes after --quit-after=<seconds> if given.
#include <windows.h>

#include <atomic>
#include <string>

#include "include/base/cef_bind.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

const wchar_t kMainClass[] = L"CefSampleMainWindow";
const wchar_t kLayeredClass[] = L"CefSampleLayeredWindow";
std::atomic<int> g_open_browsers{0};
DWORD g_main_thread = 0;

std::wstring SamplePage(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

// The client of both browsers; paints windowless frames into the layered window. Lives on CEF's UI thread;
// owned by references.
class SampleClient : public CefClient, public CefLifeSpanHandler, public CefRenderHandler, public CefDisplayHandler {
 public:
  explicit SampleClient(HWND layered = nullptr) : layered_(layered) {}
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return layered_ ? this : nullptr; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    ++g_open_browsers;
    browser_ = browser;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    browser_ = nullptr;
    if (--g_open_browsers == 0) PostThreadMessageW(g_main_thread, WM_QUIT, 0, 0);
  }
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override {
    if (layered_) SetWindowTextW(layered_, title.c_str());
  }

  void GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    RECT r;
    GetClientRect(layered_, &r);
    rect = CefRect(0, 0, r.right, r.bottom);
  }
  void OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList&, const void* buffer, int width,
               int height) override {
    if (type != PET_VIEW) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memcpy(bits, buffer, static_cast<size_t>(width) * height * 4);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT window;
    GetWindowRect(layered_, &window);
    POINT origin{window.left, window.top}, source{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(layered_, screen, &origin, &size, memory, &source, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  void Close() {
    if (browser_) browser_->GetHost()->CloseBrowser(true);
  }

 private:
  HWND layered_;
  CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(SampleClient);
};

CefRefPtr<SampleClient> g_windowed_client;
CefRefPtr<SampleClient> g_windowless_client;

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (HWND browser = GetWindow(hwnd, GW_CHILD))
        SetWindowPos(browser, nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_CLOSE:
      // CEF closes the browser window's root window when the browser closes: go away then.
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      CefPostTask(TID_UI, base::BindOnce([] {
        if (g_windowless_client) g_windowless_client->Close();
      }));
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateMainWindow() {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kMainClass;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, kMainClass, L"CEF stand-in sample: windowed browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE |
                         WS_CLIPCHILDREN, 20, 20, 660, 520, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The layered window lives on CEF's UI thread, where its frames arrive.
void OpenWindowlessBrowser() {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kLayeredClass;
  RegisterClassExW(&wc);
  HWND layered = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kLayeredClass, L"windowless", WS_POPUP | WS_VISIBLE,
                                 720, 40, 520, 360, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  g_windowless_client = new SampleClient(layered);
  CefWindowInfo info;
  info.SetAsWindowless(layered);
  CefBrowserHost::CreateBrowser(info, g_windowless_client.get(), SamplePage(L"sample_osr.html"), CefBrowserSettings(),
                                nullptr, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  CefEnableHighDPISupport();
  CefMainArgs args(instance);
  int exit_code = CefExecuteProcess(args, nullptr, nullptr);
  if (exit_code >= 0) return exit_code;

  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = 1;
  settings.background_color = 0xFFFFFFFF;
  CefString(&settings.cache_path) = SamplePage(L"sample_cache");
  if (!CefInitialize(args, settings, nullptr, nullptr)) return 1;
  g_main_thread = GetCurrentThreadId();

  HWND main_window = CreateMainWindow();
  RECT r;
  GetClientRect(main_window, &r);
  g_windowed_client = new SampleClient();
  CefWindowInfo info;
  info.SetAsChild(main_window, CefRect(0, 0, r.right, r.bottom));
  CefBrowserHost::CreateBrowser(info, g_windowed_client.get(), SamplePage(L"sample_page.html"), CefBrowserSettings(),
                                nullptr, nullptr);
  CefPostTask(TID_UI, base::BindOnce(&OpenWindowlessBrowser));

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  int quit_after = _wtoi(command_line->GetSwitchValue("quit-after").ToWString().c_str());
  if (quit_after > 0) SetTimer(nullptr, 0, static_cast<UINT>(quit_after) * 1000, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) {
      CefPostTask(TID_UI, base::BindOnce([] { g_windowed_client->Close(); }));
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_windowed_client = nullptr;
  g_windowless_client = nullptr;
  CefShutdown();
  return 0;
}
