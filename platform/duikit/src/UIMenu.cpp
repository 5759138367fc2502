/*
 * Implements a popup menu made of three parts. A vertical layout sizes itself to its widest item,
 * and menu items highlight on hover and report clicks. A top-most tool window builds that layout
 * from XML on WM_CREATE, places it inside the monitor's work area and holds the capture. A click
 * on an item hides the window, sends a DUI_MSGTYPE_MENUCLOSE notification with the item's index
 * string to the notifier, and closes with IDOK. Losing focus or activation, Escape, or a press
 * outside closes it with IDCANCEL. The window object deletes itself in OnFinalMessage.
 */
#include "duikit/UIMenu.h"

#include "Attributes.h"
#include "Render.h"
#include "duikit/UIBuilder.h"

#include <windowsx.h>

#include <algorithm>

namespace DUIKIT_NAMESPACE {

namespace {

// Item height used when no fixed height is set, and the smallest menu width.
constexpr int kItemHeight = 28;
constexpr int kMinMenuWidth = 100;
// Text padding of menu items: 16 on the left and 24 on the right.
constexpr RECT kItemTextPadding{16, 0, 24, 0};

}  // namespace

CMenuUI::CMenuUI() {
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFB0B0B0;
  m_nBorderSize = 1;
  m_rcInset = RECT{2, 2, 2, 2};
}

LPCTSTR CMenuUI::GetClass() const { return _T("MenuUI"); }

LPVOID CMenuUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, DUI_CTR_MENU) == 0) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

SIZE CMenuUI::EstimateSize(SIZE szAvailable) {
  // Height starts from the vertical inset and adds each visible item's estimated height. For
  // example, two 28-pixel items with a 2-pixel inset give 60.
  SIZE size{0, m_rcInset.top + m_rcInset.bottom};
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    auto* element = static_cast<CMenuElementUI*>(item->GetInterface(DUI_CTR_MENUELEMENT));
    // Menu elements report their measured text width; other items report their estimated width.
    size.cx = std::max<LONG>(size.cx, element ? element->MeasureWidth() : item->EstimateSize(szAvailable).cx);
    size.cy += item->EstimateSize(szAvailable).cy;
  }
  // A fixed width wins. Otherwise the result is the widest item plus the insets, but at least
  // kMinMenuWidth: text 50 plus padding 40 plus insets 4 gives 94, which is raised to 100.
  size.cx =
      GetFixedWidth() > 0 ? GetFixedWidth() : std::max<LONG>(size.cx + m_rcInset.left + m_rcInset.right, kMinMenuWidth);
  return size;
}

CMenuElementUI::CMenuElementUI() : m_dwHotBkColor(0xFFCCE4F7), m_dwHotTextColor(0) {
  m_rcTextPadding = kItemTextPadding;
}

LPCTSTR CMenuElementUI::GetClass() const { return _T("MenuElementUI"); }

LPVOID CMenuElementUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, DUI_CTR_MENUELEMENT) == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

const CDuiString& CMenuElementUI::GetLocation() const { return m_sLocation; }

void CMenuElementUI::SetLocation(int index) { m_sLocation.Format(_T("%d"), index); }

SIZE CMenuElementUI::EstimateSize(SIZE) {
  // The width comes only from a fixed width, 0 if there is none; the menu measures text widths
  // itself through MeasureWidth.
  return SIZE{GetFixedWidth(), GetFixedHeight() > 0 ? GetFixedHeight() : kItemHeight};
}

int CMenuElementUI::MeasureWidth() const {
  // Without a manager there is no font to measure with, so only a fixed width counts.
  if (GetFixedWidth() > 0 || !m_pManager) return GetFixedWidth();
  SIZE text = render::MeasureText(m_pManager->GetFont(m_iFont), m_sText);
  return text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
}

void CMenuElementUI::DoEvent(TEventUI& event) {
  // A release inside an enabled item notifies and stops here. The manager sends BUTTONUP to the
  // pressed control, so pressing one item and releasing over another notifies nothing.
  if (event.Type == UIEVENT_BUTTONUP && IsEnabled() && ::PtInRect(&m_rcItem, event.ptMouse) && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
    return;
  }
  CLabelUI::DoEvent(event);
}

void CMenuElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcscmp(pstrName, _T("hotbkcolor")) == 0)
    m_dwHotBkColor = attr::ParseColor(pstrValue);
  else if (_tcscmp(pstrName, _T("hottextcolor")) == 0)
    m_dwHotTextColor = attr::ParseColor(pstrValue);
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CMenuElementUI::PaintBkColor(HDC hDC) {
  if (IsHovered() && IsEnabled())
    render::FillRect(hDC, m_rcItem, m_dwHotBkColor);
  else
    CLabelUI::PaintBkColor(hDC);
}

void CMenuElementUI::PaintText(HDC hDC) {
  // A hot text color of zero means unset, which leaves the normal or disabled color.
  if (IsHovered() && IsEnabled() && m_dwHotTextColor)
    PaintTextColored(hDC, m_dwHotTextColor);
  else
    CLabelUI::PaintText(hDC);
}

// Heap-allocated because OnFinalMessage deletes the object; the result is null if allocation
// fails.
CMenuWnd* CMenuWnd::CreateDuiMenu(HWND hParent) { return new (std::nothrow) CMenuWnd(hParent); }

CMenuWnd::CMenuWnd(HWND hParent)
    : m_hParent(hParent),
      m_pNotifier(nullptr),
      m_bShowShadow(true),
      m_bClosing(false),
      m_xml(static_cast<UINT>(0)),
      m_pSkinType(nullptr),
      m_ptShow{0, 0} {}

CMenuWnd::~CMenuWnd() = default;

void CMenuWnd::ShowShadow(bool bShow) { m_bShowShadow = bShow; }

void CMenuWnd::SetNotifier(INotifyUI* pNotifier) { m_pNotifier = pNotifier; }

CPaintManagerUI& CMenuWnd::GetPaintManager() { return m_pm; }

// Shadowed and plain menus need separate classes because CS_DROPSHADOW is a class style.
LPCTSTR CMenuWnd::GetWindowClassName() const { return m_bShowShadow ? _T("DuiKitMenuShadow") : _T("DuiKitMenu"); }

UINT CMenuWnd::GetClassStyle() const { return m_bShowShadow ? CS_DROPSHADOW : 0; }

HWND CMenuWnd::Init(CMenuElementUI* pOwner, STRINGorID xml, LPCTSTR pSkinType, POINT point) {
  // Passing an owner element is refused: the object deletes itself and returns null, as it does
  // when class registration fails.
  if (pOwner || !RegisterWindowClass()) {
    delete this;
    return nullptr;
  }
  m_xml = xml;
  m_pSkinType = pSkinType;
  m_ptShow = point;
  // WM_CREATE builds the menu; when that fails the window is destroyed and the object deletes itself.
  HWND hWnd = Create(m_hParent, _T("DuiKitMenu"), WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, point.x, point.y, 0, 0);
  if (!hWnd) return nullptr;
  ::ShowWindow(hWnd, SW_SHOW);
  // A menu opened from the tray must be in front, or a click elsewhere would not close it.
  ::SetForegroundWindow(hWnd);
  ::SetFocus(hWnd);
  // With the capture a click outside the menu reaches it and dismisses it.
  ::SetCapture(hWnd);
  return hWnd;
}

bool CMenuWnd::BuildMenu() {
  // The manager is bound to the window before the builder runs, so controls made from the XML
  // attach to it.
  m_pm.Init(m_hWnd);
  m_pm.SetOwner(this);
  CDialogBuilder builder;
  CControlUI* root = builder.Create(m_xml, m_pSkinType, nullptr, &m_pm);
  auto* menu = root ? static_cast<CMenuUI*>(root->GetInterface(DUI_CTR_MENU)) : nullptr;
  // Anything other than a menu at the root is discarded, and creation fails.
  if (!menu) {
    delete root;
    return false;
  }
  int index = 0;
  // Only menu elements are numbered, so other items do not shift the numbers: element, separator,
  // element gives 0 and 1.
  for (int i = 0; i < menu->GetCount(); ++i) {
    if (auto* element = static_cast<CMenuElementUI*>(menu->GetItemAt(i)->GetInterface(DUI_CTR_MENUELEMENT))) {
      element->SetLocation(index++);
    }
  }
  SIZE size = menu->EstimateSize(SIZE{0, 0});
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromPoint(m_ptShow, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  POINT at = m_ptShow;
  // Opens to the left or upward when it would cross the work area, then clamps to the work area's
  // left and top edges. For example, x 1800 with width 200 and a right edge at 1920 moves to 1600.
  if (at.x + size.cx > work.right) at.x -= size.cx;
  if (at.y + size.cy > work.bottom) at.y -= size.cy;
  at.x = std::max(at.x, work.left);
  at.y = std::max(at.y, work.top);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
  // Attached after the final size is set, so the first layout already uses the menu's real client
  // area.
  m_pm.AttachDialog(menu);
  m_pm.AddNotifier(this);
  return true;
}

void CMenuWnd::Dismiss() {
  // The window closes only once, however many dismiss triggers arrive together.
  if (m_bClosing) return;
  m_bClosing = true;
  Close(IDCANCEL);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_ITEMCLICK || m_bClosing || !msg.pSender) return;
  auto* element = static_cast<CMenuElementUI*>(msg.pSender->GetInterface(DUI_CTR_MENUELEMENT));
  if (!element) return;
  // Set before hiding, so the focus loss that hiding causes does not also cancel the menu.
  m_bClosing = true;
  ::ShowWindow(m_hWnd, SW_HIDE);
  if (m_pNotifier) {
    // wParam points into the element's own location string, not a copy, and Close follows right
    // after the notification.
    TNotifyUI chosen{DUI_MSGTYPE_MENUCLOSE,
                     element,
                     ::GetTickCount(),
                     msg.ptMouse,
                     reinterpret_cast<WPARAM>(element->GetLocation().GetData()),
                     0};
    m_pNotifier->Notify(chosen);
  }
  Close(IDOK);
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      // Returning -1 makes window creation fail and destroys the window.
      return BuildMenu() ? 0 : -1;
    case WM_KILLFOCUS:
      Dismiss();
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) Dismiss();
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Dismiss();
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // Clicks do not activate the menu window.
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      // With the capture held, presses outside the window arrive here with points outside the
      // client area.
      if (!::PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        Dismiss();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  LRESULT lRes = 0;
  bool handled = m_pm.MessageHandler(uMsg, wParam, lParam, lRes);
  // The manager releases the capture after a press; the menu takes it back while it stays open.
  if (uMsg == WM_LBUTTONUP && !m_bClosing) ::SetCapture(m_hWnd);
  if (handled) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Pairs with the heap allocation in CreateDuiMenu.
void CMenuWnd::OnFinalMessage(HWND) { delete this; }

}  // namespace DUIKIT_NAMESPACE
