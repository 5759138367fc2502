/*
 * Implements the base control. It holds the control's state (geometry, size limits, colours,
 * flags, text) and maps skin attributes to setters. It also handles hover and focus events by
 * default and runs the paint sequence. Setters that change appearance call Invalidate, which asks
 * the manager to repaint the item rect. Setters that change size or position call
 * NeedParentUpdate, so the parent's layout runs again. Nothing reaches a manager until SetManager
 * gives the control one.
 */
#include "duikit/UIControl.h"

#include "Attributes.h"
#include "Render.h"
#include "duikit/UIManager.h"

namespace DUIKIT_NAMESPACE {

// Max sizes start at 9999, so clamping has no effect until a max is set. A new control starts
// marked as needing an update.
CControlUI::CControlUI()
    : m_pManager(nullptr),
      m_pParent(nullptr),
      m_rcItem{0, 0, 0, 0},
      m_rcPadding{0, 0, 0, 0},
      m_cXY{0, 0},
      m_cxyFixed{0, 0},
      m_cxyMin{0, 0},
      m_cxyMax{9999, 9999},
      m_bVisible(true),
      m_bEnabled(true),
      m_bMouseEnabled(true),
      m_bFocused(false),
      m_bHovered(false),
      m_bFloat(false),
      m_bUpdateNeeded(true),
      m_dwBackColor(0),
      m_dwBorderColor(0),
      m_nBorderSize(0) {}

CControlUI::~CControlUI() {
  // Only a control that has a manager reports its destruction through ReapObjects.
  if (m_pManager) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(LPCTSTR pstrName) { m_sName = pstrName; }
LPCTSTR CControlUI::GetClass() const { return _T("ControlUI"); }

LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  return pstrName && _tcscmp(pstrName, DUI_CTR_CONTROL) == 0 ? this : nullptr;
}

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  m_pManager = pManager;
  m_pParent = pParent;
  // DoInit runs only when asked to and only when a manager is set. The builder passes false and
  // leaves initialisation for later.
  if (bInit && m_pManager) DoInit();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const { return m_sText; }
void CControlUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText;
  Invalidate();
}

DWORD CControlUI::GetBkColor() const { return m_dwBackColor; }
void CControlUI::SetBkColor(DWORD dwColor) {
  m_dwBackColor = dwColor;
  Invalidate();
}
CDuiString CControlUI::GetBkImage() const { return m_sBkImage; }
void CControlUI::SetBkImage(LPCTSTR pstrImage) {
  m_sBkImage = pstrImage;
  Invalidate();
}
DWORD CControlUI::GetBorderColor() const { return m_dwBorderColor; }
void CControlUI::SetBorderColor(DWORD dwColor) {
  m_dwBorderColor = dwColor;
  Invalidate();
}
int CControlUI::GetBorderSize() const { return m_nBorderSize; }
void CControlUI::SetBorderSize(int nSize) {
  m_nBorderSize = nSize;
  Invalidate();
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // An inverted rect is flattened to zero width or height instead of being stored reversed.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  bool moved = !::EqualRect(&rc, &m_rcItem);
  // Invalidating both before and after the move repaints the old area and the new one.
  if (moved && bNeedInvalidate) Invalidate();
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (moved && bNeedInvalidate) Invalidate();
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
RECT CControlUI::GetPadding() const { return m_rcPadding; }
void CControlUI::SetPadding(RECT rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}
SIZE CControlUI::GetFixedXY() const { return m_cXY; }
void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}
int CControlUI::GetFixedWidth() const { return m_cxyFixed.cx; }
void CControlUI::SetFixedWidth(int cx) {
  // Negative sizes are stored as 0, which the layouts read as having no fixed size.
  m_cxyFixed.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const { return m_cxyFixed.cy; }
void CControlUI::SetFixedHeight(int cy) {
  m_cxyFixed.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const { return m_cxyMin.cx; }
void CControlUI::SetMinWidth(int cx) {
  m_cxyMin.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx; }
void CControlUI::SetMaxWidth(int cx) {
  m_cxyMax.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return m_cxyMin.cy; }
void CControlUI::SetMinHeight(int cy) {
  m_cxyMin.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy; }
void CControlUI::SetMaxHeight(int cy) {
  m_cxyMax.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}
// Only the fixed size is reported. A 0 on an axis lets a layout stretch the control along that
// axis.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

bool CControlUI::IsVisible() const { return m_bVisible; }
void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  m_bVisible = bVisible;
  // Hiding the focused control also clears the manager's focus.
  if (!bVisible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
  NeedParentUpdate();
}
bool CControlUI::IsEnabled() const { return m_bEnabled; }
void CControlUI::SetEnabled(bool bEnable) {
  m_bEnabled = bEnable;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
bool CControlUI::IsFocused() const { return m_bFocused; }
bool CControlUI::IsHovered() const { return m_bHovered; }
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}
bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool bFloat) {
  m_bFloat = bFloat;
  NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  // Hit tests pass a POINT through pData. A control that ignores the mouse, or whose rect does not
  // contain the point, is skipped.
  if ((uFlags & UIFIND_HITTEST) && (!m_bMouseEnabled || !::PtInRect(&m_rcItem, *static_cast<const POINT*>(pData)))) {
    return nullptr;
  }
  return Proc(this, pData);
}

void CControlUI::Invalidate() {
  // A control that is hidden or has no manager requests no repaint.
  if (m_pManager && m_bVisible) m_pManager->Invalidate(m_rcItem);
}
bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }
void CControlUI::NeedUpdate() {
  m_bUpdateNeeded = true;
  if (m_pManager) m_pManager->NeedUpdate();
}
void CControlUI::NeedParentUpdate() {
  // Size and position are the parent's to lay out, so the parent is marked. A control without a
  // parent marks itself.
  if (m_pParent)
    m_pParent->NeedUpdate();
  else
    NeedUpdate();
}

void CControlUI::DoInit() {}

void CControlUI::DoEvent(TEventUI& event) {
  // Only cursor, hover and focus events are handled. Hover and focus changes repaint the control
  // through SetHovered and SetFocused, and only when the state actually changes.
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
      break;
    case UIEVENT_MOUSEENTER:
      SetHovered(true);
      break;
    case UIEVENT_MOUSELEAVE:
      SetHovered(false);
      break;
    case UIEVENT_SETFOCUS:
      SetFocused(true);
      break;
    case UIEVENT_KILLFOCUS:
      SetFocused(false);
      break;
    default:
      break;
  }
}

void CControlUI::SetHovered(bool bHovered) {
  if (m_bHovered == bHovered) return;
  m_bHovered = bHovered;
  Invalidate();
}

void CControlUI::SetFocused(bool bFocused) {
  if (m_bFocused == bFocused) return;
  m_bFocused = bFocused;
  Invalidate();
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const CDuiString name(pstrName);
  if (name == _T("pos")) {
    // "pos" gives offset and size in one rect. For example, 10,20,110,70 sets xy (10,20), width
    // 100 and height 50.
    RECT rc = attr::ParseRect(pstrValue);
    SetFixedXY(SIZE{rc.left, rc.top});
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (name == _T("padding")) {
    SetPadding(attr::ParseRect(pstrValue));
  } else if (name == _T("bkcolor")) {
    SetBkColor(attr::ParseColor(pstrValue));
  } else if (name == _T("bordercolor")) {
    SetBorderColor(attr::ParseColor(pstrValue));
  } else if (name == _T("bordersize")) {
    SetBorderSize(attr::ParseInt(pstrValue));
  } else if (name == _T("bkimage")) {
    SetBkImage(pstrValue);
  } else if (name == _T("width")) {
    SetFixedWidth(attr::ParseInt(pstrValue));
  } else if (name == _T("height")) {
    SetFixedHeight(attr::ParseInt(pstrValue));
  } else if (name == _T("minwidth")) {
    SetMinWidth(attr::ParseInt(pstrValue));
  } else if (name == _T("minheight")) {
    SetMinHeight(attr::ParseInt(pstrValue));
  } else if (name == _T("maxwidth")) {
    SetMaxWidth(attr::ParseInt(pstrValue));
  } else if (name == _T("maxheight")) {
    SetMaxHeight(attr::ParseInt(pstrValue));
  } else if (name == _T("name")) {
    SetName(pstrValue);
  } else if (name == _T("text")) {
    SetText(pstrValue);
  } else if (name == _T("visible")) {
    SetVisible(attr::ParseBool(pstrValue));
  } else if (name == _T("enabled")) {
    SetEnabled(attr::ParseBool(pstrValue));
  } else if (name == _T("mouse")) {
    SetMouseEnabled(attr::ParseBool(pstrValue));
  } else if (name == _T("float")) {
    SetFloat(attr::ParseBool(pstrValue));
  }
  // Other attributes of a skin (tool tips, effects) have no meaning in this kit and are passed over.
}

void CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  // Each name/value pair goes through SetAttribute in list order, so a later pair overrides an
  // earlier one.
  for (const auto& [name, value] : attr::ParseList(pstrList)) SetAttribute(name.c_str(), value.c_str());
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT overlap{};
  // Paints only when the dirty rect overlaps the item. The steps run in order (background colour,
  // background image, status image, text, border), each drawn over the one before.
  if (!::IntersectRect(&overlap, &rcPaint, &m_rcItem)) return;
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC) {
  // A colour value of 0 means no fill.
  if (m_dwBackColor != 0) render::FillRect(hDC, m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (!m_sBkImage.IsEmpty()) DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
  if (m_nBorderSize > 0 && m_dwBorderColor != 0) render::DrawBorder(hDC, m_rcItem, m_nBorderSize, m_dwBorderColor);
}

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage) {
  // Images are looked up through the manager, so without one nothing is drawn and false is
  // returned.
  if (!m_pManager) return false;
  attr::ImageSpec spec = attr::ParseImage(pStrImage);
  const TImageInfo* image = m_pManager->GetImage(spec.file.c_str());
  if (!image) return false;
  RECT dest = m_rcItem;
  // An all-zero dest draws over the whole item. Otherwise dest is relative to the item's top-left
  // corner: dest 10,10,30,30 on an item at (100,50) draws at (110,60,130,80).
  if (!(spec.dest.left == 0 && spec.dest.top == 0 && spec.dest.right == 0 && spec.dest.bottom == 0)) {
    dest = RECT{m_rcItem.left + spec.dest.left, m_rcItem.top + spec.dest.top, m_rcItem.left + spec.dest.right,
                m_rcItem.top + spec.dest.bottom};
  }
  render::DrawImage(hDC, *image, dest, spec.source, spec.fade);
  return true;
}

}  // namespace DUIKIT_NAMESPACE
