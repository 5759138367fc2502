/*
 * Draws the computer name as a strip in a per-pixel-alpha layered window across the top of the
 * screen. Instance makes the one object under a lock, and its constructor registers the window
 * class. Show reads the café switch, makes the popup on its first call, drops it to the bottom of
 * the window order and posts a repaint. The procedure sends WM_PAINT and WM_PCNAME_REPAINT to
 * Draw. Draw renders PcNameText through PaintContent into an off-screen DIB and hands it to
 * UpdateLayeredWindow, so the name and the registry texts are read again at every paint.
 */
#include "Windows/PcNameWnd.h"

#include "GdiPlus.h"

#include <cwctype>
#include <mutex>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "Registry.h"
#include "SystemInfo.h"

namespace {

// The constructor's registration, Show's CreateWindowExW and EndInstance's UnregisterClassW all
// use this name; if registration failed, creation returns null.
constexpr wchar_t kClassName[] = L"LayeredPcNameWnd";
// The strip's height in pixels, both at creation and after a display change; its width follows the
// screen.
constexpr int kStripHeight = 60;
constexpr float kTextTop = 10.0f;

std::mutex g_instanceLock;
CPcNameWnd* g_instance = nullptr;  // never freed in the program: CEF's threads still show the strip during exit

DWORD ReadCafeDword(const wchar_t* name) {
  // Starts at 0, which Show treats as the switch being off.
  DWORD value = 0;
  RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, value, true);
  return value;
}

std::wstring ReadCafeText(const wchar_t* name) {
  std::wstring text;
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, text, true);
  return text;
}

// GDI+ does not apply the system's font substitutes: a system without the face draws with the face it
// substitutes for it, as the window kit's text does.
std::wstring InstalledFamilyName(const wchar_t* name) {
  Gdiplus::FontFamily family(name);
  // An installed face keeps its own name; otherwise the FontSubstitutes entry is used, and with no
  // entry the name is passed on unchanged.
  if (family.GetLastStatus() == Gdiplus::Ok) return name;
  std::wstring substitute;
  RegReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", name,
                substitute, true);
  return substitute.empty() ? name : substitute;
}

void Draw(HWND hWnd) {
  if (IsIconic(hWnd)) {
    ValidateRect(hWnd, nullptr);  // nothing to draw; no endless WM_PAINT either
    return;
  }
  // The window rectangle, not the client area: the bitmap covers the whole window and is placed at
  // r.left and r.top in screen coordinates. At creation this is 0,0 and the screen width by 60.
  RECT r{};
  GetWindowRect(hWnd, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  PAINTSTRUCT paint{};
  HDC paintDc = BeginPaint(hWnd, &paint);
  HDC memoryDc = CreateCompatibleDC(paintDc);
  void* bits = nullptr;
  // PaintContent draws only the glyphs, so every other pixel of the bitmap stays transparent.
  HBITMAP bitmap = CreateDib32(paintDc, w, h, &bits);
  HGDIOBJ previous = SelectObject(memoryDc, bitmap);
  PaintContent(memoryDc, RECT{0, 0, w, h});
  POINT destination{r.left, r.top};
  SIZE size{w, h};
  POINT source{0, 0};
  // With AC_SRC_ALPHA and a constant alpha of 255, each pixel's own alpha alone decides how much
  // shows through.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hWnd, paintDc, &destination, &size, memoryDc, &source, 0, &blend, ULW_ALPHA);
  // The old bitmap goes back into the DC before the DC and the DIB are deleted, because a bitmap
  // still selected into a DC should not be deleted.
  SelectObject(memoryDc, previous);
  DeleteDC(memoryDc);
  DeleteObject(bitmap);
  EndPaint(hWnd, &paint);
}

}  // namespace

CPcNameWnd& CPcNameWnd::Instance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  // The lock stops the main thread and CEF's UI thread from each making an object.
  if (!g_instance) g_instance = new CPcNameWnd;
  return *g_instance;
}

void CPcNameWnd::EndInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  if (!g_instance) return;
  // The window goes first, because UnregisterClassW fails while a window of the class still
  // exists.
  if (g_instance->m_hWnd) DestroyWindow(g_instance->m_hWnd);
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
  delete g_instance;
  g_instance = nullptr;
}

CPcNameWnd::CPcNameWnd() : m_hWnd(nullptr) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = PcNameWndProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass)) {
    CLIENT_LOG("CPcNameWnd RegisterClassExW error:%d", static_cast<int>(GetLastError()));
  } else {
    CLIENT_LOG("CPcNameWnd RegisterClassExW Ok");
  }
}

void CPcNameWnd::Show(bool show) {
  const DWORD enabled = ReadCafeDword(L"ShowPcName");
  CLIENT_LOG("CPcNameWnd::Show bShow:%d,reg val:%d", show ? 1 : 0, static_cast<int>(enabled));
  if (enabled == 0) return;
  if (!m_hWnd) {
    // Made without WS_EX_LAYERED, which WM_CREATE adds. On a 1920-pixel-wide screen the strip is
    // 1920 by 60 at 0,0.
    m_hWnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, L"pcName", WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), kStripHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    CLIENT_LOG("CPcNameWnd::Show CreateWindow HWND:%lld,errcode:%d",
               static_cast<long long>(reinterpret_cast<intptr_t>(m_hWnd)), static_cast<int>(GetLastError()));
  }
  // The show or hide flag travels with the move to the bottom of the order; size and position stay
  // as they are.
  SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // Posted rather than left to WM_PAINT, because Draw is what gives the layered window its pixels.
  PostMessageW(m_hWnd, WM_PCNAME_REPAINT, 0, 0);
}

LRESULT CALLBACK PcNameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      // A layered window shows nothing until UpdateLayeredWindow runs, so the posted repaint
      // follows.
      SetWindowLongPtrW(hWnd, GWL_EXSTYLE, GetWindowLongPtrW(hWnd, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED);
      PostMessageW(hWnd, WM_PCNAME_REPAINT, 0, 0);
      return 0;
    case WM_DISPLAYCHANGE:
      // LOWORD(lParam) is the new horizontal resolution: at 1280 wide, the strip becomes 1280 by
      // 60 and is redrawn at that width.
      SetWindowPos(hWnd, HWND_BOTTOM, 0, 0, LOWORD(lParam), kStripHeight, SWP_FRAMECHANGED | SWP_NOACTIVATE);
      PostMessageW(hWnd, WM_PCNAME_REPAINT, 0, 0);
      return 0;
    case WM_PAINT:
    case WM_PCNAME_REPAINT:
      Draw(hWnd);
      return 0;
    case WM_SYSCOMMAND:
      // Breaks instead of returning, so DefWindowProcW still carries out the command, for example
      // a restore; the posted repaint comes after it.
      PostMessageW(hWnd, WM_PCNAME_REPAINT, 0, 0);
      break;
    case WM_CLOSE:
      ShowWindow(hWnd, SW_HIDE);  // never destroyed
      return 1;
  }
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

std::wstring PcNameText() {
  std::string name;
  GetComputerNameCached(name);
  // An empty name is only logged, and the prefix and suffix are still drawn.
  if (name.empty()) CLIENT_LOG_AS("PaintContent", "CPcNameWnd pcname empty");
  std::wstring text = AnsiToWide(name);
  if (ReadCafeDword(L"ShowNumOnly") != 0) {
    // Drops every character that is not a digit: "PC-012" becomes "012".
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return !iswdigit(c); }), text.end());
  }
  return ReadCafeText(L"PreFix") + text + ReadCafeText(L"Suffix");
}

void PaintContent(HDC dc, const RECT& box) {
  const std::wstring text = PcNameText();
  Gdiplus::Graphics graphics(dc);
  const std::wstring family = InstalledFamilyName(L"\u5FAE\u8F6F\u96C5\u9ED1");  // 微软雅黑
  // Measured in points, so the size in pixels follows the DPI of the DC.
  Gdiplus::Font font(family.c_str(), 20, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  graphics.SetCompositingQuality(Gdiplus::CompositingQualityDefault);
  // Starts kTextTop below the top but keeps the full box height: for the 60-pixel strip the layout
  // runs from y 10 to 70, centred across the whole width.
  const Gdiplus::RectF layout(static_cast<float>(box.left), static_cast<float>(box.top) + kTextTop,
                              static_cast<float>(box.right - box.left), static_cast<float>(box.bottom - box.top));
  graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, layout, &format, &brush);
}

HBITMAP CreateDib32(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
