// CWindowWnd: a Win32 window owned by a C++ object whose HandleMessage is the window procedure.
#pragma once

#include "UIDefine.h"

namespace DUIKIT_NAMESPACE {

// Lives on the thread that created its window. The object outlives its window unless OnFinalMessage deletes
// it; an object destroyed first detaches itself, and the window then gets default handling only.
class DUIKIT_API CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  // Delivers WM_CLOSE (posted) with nRet as wParam.
  virtual void Close(UINT nRet = IDOK);
  virtual LPCTSTR GetWindowClassName() const = 0;
  // When set, the class is a superclass of this system class and unhandled messages go to its procedure.
  virtual LPCTSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Called after WM_NCDESTROY, when the window is gone.
  virtual void OnFinalMessage(HWND hWnd);

  HWND GetHWND() const;
  operator HWND() const;

  // Registers the class (with the kit instance) on first use and creates the window; NULL on failure.
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu = NULL);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = NULL);
  // SW_SHOWNORMAL, SW_SHOWNOACTIVATE without focus, SW_HIDE.
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window with nCmdShow, disables its owner and pumps the thread's messages (through the kit's
  // pre-filters) until the window is gone or WM_QUIT arrives, which is then posted again. Answers the code of
  // the last Close or WM_CLOSE; the object must outlive its window.
  UINT ShowModal(int nCmdShow = SW_SHOWNORMAL);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

 protected:
  bool RegisterWindowClass();
  static LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd;
  WNDPROC m_OldWndProc;
  UINT m_nCloseCode;
};

}  // namespace DUIKIT_NAMESPACE
