// Centring a window on its owner or parent and keeping it inside the area: child windows inside their parent's
// client area, top-level windows on a visible owner or in the work area of the nearest monitor.
#include <gtest/gtest.h>

#include "Windows/MainWnd.h"

namespace {

// A plain window of the test thread; destroyed with the test.
class TestWindow {
 public:
  TestWindow(DWORD style, HWND parent, RECT rect) {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"CenterWindowTest";
      return RegisterClassW(&wc);
    }();
    m_hwnd = CreateWindowExW(0, MAKEINTATOM(atom), nullptr, style, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(m_hwnd, nullptr);
  }
  ~TestWindow() { DestroyWindow(m_hwnd); }
  HWND hwnd() const { return m_hwnd; }
  // The window's top left corner, in its parent's client coordinates for a child.
  POINT Corner() const {
    RECT rect{};
    GetWindowRect(m_hwnd, &rect);
    POINT corner{rect.left, rect.top};
    if (HWND parent = GetParent(m_hwnd); parent && (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_CHILD))
      ScreenToClient(parent, &corner);
    return corner;
  }

 private:
  HWND m_hwnd = nullptr;
};

RECT WorkArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

TEST(CenterWindow, ChildWindowsCentreOnTheirParentAndStayInsideItsClientArea) {
  TestWindow parent(WS_POPUP, nullptr, {0, 0, 800, 600});
  struct Case {
    const char* name;
    RECT child;
    POINT corner;
  } cases[] = {
      {"centred", {5, 5, 205, 105}, {300, 250}},
      {"wider than the area: its left edge at the area's left edge", {5, 5, 1005, 105}, {0, 250}},
      {"taller than the area: its top edge at the area's top edge", {5, 5, 105, 805}, {350, 0}},
  };
  for (const Case& c : cases) {
    TestWindow child(WS_CHILD, parent.hwnd(), c.child);
    EXPECT_NE(CMainWnd::CenterWindow(child.hwnd(), nullptr), FALSE) << c.name;
    EXPECT_EQ(child.Corner().x, c.corner.x) << c.name;
    EXPECT_EQ(child.Corner().y, c.corner.y) << c.name;
  }
}

TEST(CenterWindow, TopLevelWindowsCentreOnAVisibleOwnerOrInTheWorkArea) {
  TestWindow owner(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 500, 400});
  const RECT work = WorkArea(owner.hwnd());
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  {
    TestWindow window(WS_POPUP, owner.hwnd(), {0, 0, 200, 100});
    CMainWnd::CenterWindow(window.hwnd(), nullptr);
    EXPECT_EQ(window.Corner().x, 200);
    EXPECT_EQ(window.Corner().y, 200);
  }
  {
    // Centred on the owner it would start left of the work area: pushed inside.
    TestWindow window(WS_POPUP, owner.hwnd(), {0, 0, 800, 100});
    CMainWnd::CenterWindow(window.hwnd(), owner.hwnd());
    EXPECT_EQ(window.Corner().x, work.left);
  }
  {
    // Wider and taller than the work area: its left and top edges at the work area's.
    TestWindow window(WS_POPUP, nullptr, {0, 0, workWidth + 200, workHeight + 100});
    CMainWnd::CenterWindow(window.hwnd(), nullptr);
    EXPECT_EQ(window.Corner().x, work.left);
    EXPECT_EQ(window.Corner().y, work.top);
  }
  // A hidden owner counts as none: the work area is the reference.
  ShowWindow(owner.hwnd(), SW_HIDE);
  TestWindow window(WS_POPUP, owner.hwnd(), {0, 0, 200, 100});
  CMainWnd::CenterWindow(window.hwnd(), owner.hwnd());
  EXPECT_EQ(window.Corner().x, (work.left + work.right) / 2 - 100);
  EXPECT_EQ(window.Corner().y, (work.top + work.bottom) / 2 - 50);
}

}  // namespace
