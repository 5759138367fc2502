// The main window's class and skin, its size for the screen and its visibility.
#include "MainWnd.h"

#include "AppLogger.h"
#include "MainWndLayout.h"

using namespace UiLib;

namespace {

// Resource number of the zipped skin archive that GetResourceID hands to the UI library.
constexpr int kSkinArchiveId = 109;
// The program's hidden-to-tray mark in the class-specific low word of the window style.
constexpr LONG_PTR kTrayHiddenStyle = 0x80;

}  // namespace

LPCTSTR CMainWnd::GetWindowClassName() const { return L"Tessel_ClientWnd"; }

CDuiString CMainWnd::GetSkinFolder() { return CPaintManagerUI::GetInstancePath() + L"Skins\\"; }

CDuiString CMainWnd::GetSkinFile() { return L"Client\\MainSkin.xml"; }

UILIB_RESOURCETYPE CMainWnd::GetResourceType() const { return UILIB_ZIPRESOURCE; }

LPCTSTR CMainWnd::GetResourceID() const { return MAKEINTRESOURCEW(kSkinArchiveId); }

// Only sets the two flags and never clears them, so a line without the switches leaves m_bVisible
// and m_bSilentStart as they were; m_strLaunchArg is always replaced.
void CMainWnd::ScanLaunchArgs(const std::wstring& commandLine) {
  const LaunchScan scan = ScanLaunchText(commandLine);
  m_strLaunchArg = scan.launchArg;
  if (scan.gameWithoutMenu) m_bVisible = false;
  if (scan.silent) m_bSilentStart = true;
}

// Returns false without moving anything when the screen size matches the last call, or when the
// table width equals the window's normal width. In the second case the new screen size is still
// recorded.
bool CMainWnd::CalWindowSize(int screenWidth, int screenHeight) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(m_hWnd, &placement);
  CLIENT_LOG("GET:%d %d", screenWidth, screenHeight);
  if (screenWidth == m_nScreenCx && screenHeight == m_nScreenCy) return false;
  m_nScreenCx = screenWidth;
  m_nScreenCy = screenHeight;
  RECT rect = BaseWindowRect(screenWidth, screenHeight);
  if (rect.right - rect.left == placement.rcNormalPosition.right - placement.rcNormalPosition.left) return false;
  rect = ScaleRectCentered(rect);
  if (IsIconic(m_hWnd))
    placement.showCmd = SW_MINIMIZE;
  else
    placement.showCmd = m_bVisible ? SW_SHOWNORMAL : SW_HIDE;
  // A silent start hides the window whatever the minimised or visible state chose above.
  if (m_bSilentStart) placement.showCmd = SW_HIDE;
  placement.rcNormalPosition = rect;
  m_rcWindow = rect;
  SetWindowPlacement(m_hWnd, &placement);
  PlaceCaptionStrip(true);
  return true;
}

// Always returns true; the size passed here goes through WM_WINDOWPOSCHANGING, where EnforceSize
// may replace it with the enforced size.
bool CMainWnd::ResizeForScreen(int screenWidth, int screenHeight) {
  const RECT rect = ScaleRectCentered(BaseWindowRect(screenWidth, screenHeight));
  SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  return true;
}

RECT CMainWnd::ScaleRectCentered(RECT rect) const { return ScaleRectCenteredBy(rect, m_nDpi); }

// Calls the UI library's two-argument ShowWindow, not the Win32 one.
void CMainWnd::SetVisibleFlag(bool show) {
  m_bVisible = show;
  ShowWindow(show, true);
}

// Clears the tray mark and the silent start, and shows the window only if it lacked WS_VISIBLE. It
// then restores the window if minimised and turns the page-view trace on, which also unmutes the
// client's audio.
void CMainWnd::ShowMainWnd(bool, LPARAM) {
  const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  if (style & kTrayHiddenStyle) SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~kTrayHiddenStyle);
  m_bVisible = true;
  m_bSilentStart = false;
  if (!(style & WS_VISIBLE)) ::ShowWindow(m_hWnd, SW_SHOW);
  if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
  EnablePVTrace(true);
}

// Minimises before hiding, so a window later brought back by ShowMainWnd is iconic and takes its
// SW_RESTORE step. Turning the trace off also mutes the audio.
void CMainWnd::HideToTray(bool) {
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | kTrayHiddenStyle);
  m_bVisible = false;
  ::ShowWindow(m_hWnd, SW_MINIMIZE);
  ::ShowWindow(m_hWnd, SW_HIDE);
  EnablePVTrace(false);
}

void CMainWnd::ReloadMainPage() {
  CWebControl* control = m_pWebControl;
  if (!control) return;
  CLIENT_LOG("Reload Called");
  control->Reload();
}

// Within one process, or with no foreground window, this is a plain SetForegroundWindow. Otherwise
// this thread's input is joined to the foreground window's thread for the call and detached
// afterwards.
BOOL CMainWnd::ForceForeground(HWND window) {
  if (!window || !IsWindow(window)) return FALSE;
  HWND foreground = GetForegroundWindow();
  if (!foreground) return SetForegroundWindow(window);
  DWORD foregroundProcess = 0;
  const DWORD foregroundThread = GetWindowThreadProcessId(foreground, &foregroundProcess);
  DWORD windowProcess = 0;
  GetWindowThreadProcessId(window, &windowProcess);
  if (foregroundProcess == windowProcess) return SetForegroundWindow(window);
  // If the join fails, the plain call is still tried and its result returned.
  if (!AttachThreadInput(GetCurrentThreadId(), foregroundThread, TRUE)) return SetForegroundWindow(window);
  const BOOL result = SetForegroundWindow(window);
  AttachThreadInput(GetCurrentThreadId(), foregroundThread, FALSE);
  return result;
}
