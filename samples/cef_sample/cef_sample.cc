// The sample host of QvCefSdk.dll: loads the library by name and binds its exports as the menu client does,
// then shows the first sample page in a child web window of a normal window (create_child_web) and the second in
// a windowless layered window (create_osr_web). Closes after --quit-after=<seconds> if given.
#include <windows.h>

#include <cwchar>
#include <string>

#include "IQvCef.h"

namespace {

using namespace QvCefSdk;

const wchar_t kMainClass[] = L"QvCefSampleMainWindow";
const wchar_t kNoticeClass[] = L"QvCefSampleCloseNotice";
const UINT_PTR kQuitTimer = 1;

struct Library {
  FnInitEx initEx = nullptr;
  FnCreateChildWeb createChildWeb = nullptr;
  FnCreateOsrWeb createOsrWeb = nullptr;
  FnSetCaptionRect setCaptionRect = nullptr;
  FnCloseAll closeAll = nullptr;
  FnUnInitialize unInitialize = nullptr;
};
Library g_library;
HWND g_closeNotice = nullptr;

template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *fn != nullptr;
}

bool LoadLibraryExports() {
  HMODULE module = LoadLibraryW(L"QvCefSdk.dll");
  return module && Bind(module, "__init_ex", &g_library.initEx) &&
         Bind(module, "create_child_web", &g_library.createChildWeb) &&
         Bind(module, "create_osr_web", &g_library.createOsrWeb) &&
         Bind(module, "set_caption_rect", &g_library.setCaptionRect) &&
         Bind(module, "close_all", &g_library.closeAll) && Bind(module, "un_initialize", &g_library.unInitialize);
}

std::wstring SamplePage(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

// The main window's browser: its title becomes the main window's text. Main thread; lives for the process.
class ChildPageEvents : public IQvBrowserEvent {
 public:
  void OnTitleChange(HWND hwnd, int browserId, const wchar_t* title) override {
    SetWindowTextW(GetAncestor(hwnd, GA_ROOT), title);
  }
};

// The windowless browser: its caption band drags the layered window. Main thread; lives for the process.
class OsrPageEvents : public IQvBrowserEvent {
 public:
  void OnBroserCreated(HWND hwnd, int browserId) override { g_library.setCaptionRect(hwnd, 0, 0, -1, 40); }
};

ChildPageEvents g_childEvents;
OsrPageEvents g_osrEvents;

void CloseEverything() {
  if (g_library.closeAll(g_closeNotice)) PostQuitMessage(0);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (HWND child = GetWindow(hwnd, GW_CHILD))
        SetWindowPos(child, nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_CLOSE:
      // The library closes a child browser by closing the browser window's root window: go away then.
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      CloseEverything();
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Told by close_all (WM_CLOSE with wParam 0x110) when the last browser is gone.
LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE && wparam == 0x110) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateWindowOfClass(const wchar_t* className, WNDPROC proc, const wchar_t* title, DWORD style, HWND parent, int x,
                         int y, int width, int height) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, className, title, style, x, y, width, height, parent, nullptr, wc.hInstance, nullptr);
}

int QuitAfterSeconds() {
  const wchar_t* flag = wcsstr(GetCommandLineW(), L"--quit-after=");
  return flag ? _wtoi(flag + wcslen(L"--quit-after=")) : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!LoadLibraryExports()) return 0;
  // Every process of the sample starts here; a finished CEF sub-process ends at once.
  int exitCode = g_library.initEx(nullptr, nullptr, true, SDK_VERSION);
  if (exitCode >= 0) return exitCode;

  g_closeNotice = CreateWindowOfClass(kNoticeClass, NoticeProc, nullptr, 0, HWND_MESSAGE, 0, 0, 0, 0);
  HWND main = CreateWindowOfClass(kMainClass, MainProc, L"QvCefSdk sample: child web window",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, 20, 20, 660, 520);
  RECT client;
  GetClientRect(main, &client);
  HWND child = nullptr;
  g_library.createChildWeb(&child, main, 0, 0, client.right, client.bottom, SamplePage(L"sample_page.html").c_str(),
                           &g_childEvents);
  g_library.createOsrWeb(720, 40, 520, 360, SamplePage(L"sample_osr.html").c_str(), &g_osrEvents);

  if (int seconds = QuitAfterSeconds()) SetTimer(nullptr, kQuitTimer, static_cast<UINT>(seconds) * 1000, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) {
      KillTimer(nullptr, msg.wParam);
      CloseEverything();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_library.unInitialize();
  return 0;
}
