/*
 * Ties a Win32 window to a C++ object and routes its messages to the object's virtual
 * HandleMessage. Create registers the window class, then passes the object as the creation
 * parameter. WindowProcedure stores that object in GWLP_USERDATA at WM_NCCREATE and looks it up
 * for every later message. At WM_NCDESTROY the link is cut, and OnFinalMessage is the last call
 * made on the object. The wParam of WM_CLOSE is kept as the close code; Close sets it and
 * ShowModal returns it once its own message loop ends.
 */
#include "duikit/UIWindow.h"

#include "duikit/UIManager.h"

namespace DUIKIT_NAMESPACE {

// DefWindowProcW is the fallback procedure until a superclass registration replaces it.
CWindowWnd::CWindowWnd() : m_hWnd(nullptr), m_OldWndProc(::DefWindowProcW), m_nCloseCode(0) {}

CWindowWnd::~CWindowWnd() {
  // The window may outlive its object: from here on it gets default handling only.
  if (m_hWnd && ::IsWindow(m_hWnd) &&
      reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(m_hWnd, GWLP_USERDATA)) == this) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  }
}

void CWindowWnd::Close(UINT nRet) {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, nRet, 0);
}

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }

UINT CWindowWnd::GetClassStyle() const { return 0; }

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

HWND CWindowWnd::GetHWND() const { return m_hWnd; }

CWindowWnd::operator HWND() const { return m_hWnd; }

// Runs on every Create, so each object reads the superclass's procedure for itself. A class
// already registered by an earlier window counts as success.
bool CWindowWnd::RegisterWindowClass() {
  HINSTANCE instance = CPaintManagerUI::GetInstance();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (LPCTSTR super = GetSuperClassName()) {
    // A superclass keeps the system class's procedure for what it does not handle itself.
    if (!::GetClassInfoExW(nullptr, super, &wc) && !::GetClassInfoExW(instance, super, &wc)) return false;
    m_OldWndProc = wc.lpfnWndProc;
  } else {
    // Only a class of its own takes its style and cursor from here; a superclass keeps the system
    // class's values.
    wc.style = GetClassStyle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  }
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = GetWindowClassName();
  wc.lpszMenuName = nullptr;
  if (::RegisterClassExW(&wc)) return true;
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
  // Turns the rectangle into an origin and a size: {10, 20, 110, 70} becomes x 10, y 20, cx 100,
  // cy 50.
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy,
                        HMENU hMenu) {
  if (!RegisterWindowClass()) return nullptr;
  // m_hWnd is set at WM_NCCREATE; the object may be gone when creation fails (OnFinalMessage may delete it).
  return ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, hMenu,
                           CPaintManagerUI::GetInstance(), this);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Runs a nested message loop until the window is destroyed. The owner is disabled meanwhile so it
// takes no input, then enabled and focused again afterwards.
UINT CWindowWnd::ShowModal(int nCmdShow) {
  HWND hWnd = m_hWnd;
  if (!::IsWindow(hWnd)) return 0;
  HWND owner = ::GetWindow(hWnd, GW_OWNER);
  ::ShowWindow(hWnd, nCmdShow);
  if (owner) ::EnableWindow(owner, FALSE);
  MSG msg{};
  while (::IsWindow(hWnd)) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The loop that called us must see the quit message too.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A return of -1 is a GetMessageW error; the loop ends without posting anything.
    if (got < 0) break;
    // The kit's translator sees each message first. When it returns true, the message is neither
    // translated nor dispatched here.
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  if (owner) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  // The code recorded from the last WM_CLOSE, so Close(IDCANCEL) makes this IDCANCEL. It stays 0
  // if no WM_CLOSE ever arrived.
  return m_nCloseCode;
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* pThis = nullptr;
  if (uMsg == WM_NCCREATE) {
    pThis = static_cast<CWindowWnd*>(reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams);
    pThis->m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
  } else {
    pThis = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  }
  // Messages that come before WM_NCCREATE, or after the link was cut, have no object and get
  // default handling.
  if (!pThis) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
  // Recorded before HandleMessage runs, so the code is kept even if the handler destroys the
  // window.
  if (uMsg == WM_CLOSE) pThis->m_nCloseCode = static_cast<UINT>(wParam);
  if (uMsg != WM_NCDESTROY) return pThis->HandleMessage(uMsg, wParam, lParam);
  // The object handles WM_NCDESTROY first. Only then are the user data and m_hWnd cleared, and
  // OnFinalMessage comes last because it may delete the object.
  LRESULT lRes = pThis->HandleMessage(uMsg, wParam, lParam);
  ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
  pThis->m_hWnd = nullptr;
  pThis->OnFinalMessage(hWnd);
  return lRes;
}

}  // namespace DUIKIT_NAMESPACE
