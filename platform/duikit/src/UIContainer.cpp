/*
 * Implements the container controls. A base container owns its children and gives each one the
 * full client area. Three layouts override SetPos to place children in a column, in a row, or
 * aligned inside the client area. Children are owned pointers in m_items and are deleted on
 * removal or together with the container. Layout, painting and search walk the children in order,
 * except hit tests, which walk them backwards. Every layout places floating children at fixed
 * offsets from the container's top-left corner.
 */
#include "duikit/UIContainer.h"

#include "Attributes.h"
#include "duikit/UIManager.h"

#include <algorithm>

namespace DUIKIT_NAMESPACE {

CContainerUI::CContainerUI() : m_rcInset{0, 0, 0, 0}, m_iChildPadding(0) {}

// Deleting the container deletes every child it still holds.
CContainerUI::~CContainerUI() { RemoveAll(); }

LPCTSTR CContainerUI::GetClass() const { return _T("ContainerUI"); }

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, DUI_CTR_CONTAINER) == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  // An index out of range returns null instead of reading the vector.
  return iIndex >= 0 && iIndex < GetCount() ? m_items[static_cast<size_t>(iIndex)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  // An index equal to the count appends. Any index outside 0..count fails without taking
  // ownership.
  if (!pControl || iIndex < 0 || iIndex > GetCount()) return false;
  m_items.insert(m_items.begin() + iIndex, pControl);
  // A control added to a window that already runs is initialised at once; the builder's controls wait for
  // AttachDialog.
  if (m_pManager && m_pManager->GetRoot())
    m_pManager->InitControls(pControl, this);
  else
    pControl->SetManager(m_pManager, this, false);
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* pControl) {
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  m_items.erase(m_items.begin() + index);
  // The container owns its children, so removing a child also deletes it. A control not held here
  // is left alone and false is returned.
  delete pControl;
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // Swapping first means the container already looks empty while the children's destructors run.
  items.swap(m_items);
  for (CControlUI* item : items) delete item;
  NeedUpdate();
}

RECT CContainerUI::GetInset() const { return m_rcInset; }
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const { return m_iChildPadding; }
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CControlUI::SetManager(pManager, pParent, bInit);
  // Each child gets this container as its parent, so a whole subtree moves to a manager in one
  // call.
  for (CControlUI* item : m_items) item->SetManager(pManager, this, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  // Without a hit test the search is pre-order and depth first: the container itself, then each
  // child in order.
  if (!(uFlags & UIFIND_HITTEST)) {
    if (CControlUI* self = Proc(this, pData)) return self;
    for (CControlUI* item : m_items) {
      if (CControlUI* found = item->FindControl(Proc, pData, uFlags)) return found;
    }
    return nullptr;
  }
  // Hit tests ask the children first, the later ones first: they lie over the earlier ones.
  if (!::PtInRect(&m_rcItem, *static_cast<const POINT*>(pData))) return nullptr;
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if (CControlUI* found = (*it)->FindControl(Proc, pData, uFlags)) return found;
  }
  // A point inside the container but on no child finds the container only if it takes mouse input.
  return m_bMouseEnabled ? Proc(this, pData) : nullptr;
}

RECT CContainerUI::GetClientRect() const {
  // The inset shrinks each side. For example, item (0,0,200,100) with inset (10,5,10,5) gives
  // (10,5,190,95).
  RECT rc = m_rcItem;
  rc.left += m_rcInset.left;
  rc.top += m_rcInset.top;
  rc.right -= m_rcInset.right;
  rc.bottom -= m_rcInset.bottom;
  return rc;
}

// A floating child is offset from the item rect, not from the inset client area, and is sized by
// its fixed width and height. A fixed size of zero gives an empty rect.
void CContainerUI::SetFloatPos(CControlUI* pControl) {
  SIZE xy = pControl->GetFixedXY();
  RECT rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, m_rcItem.left + xy.cx + pControl->GetFixedWidth(),
          m_rcItem.top + xy.cy + pControl->GetFixedHeight()};
  pControl->SetPos(rc);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT client = GetClientRect();
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(item);
      continue;
    }
    // The base container gives every non-floating child the whole client area less that child's
    // padding, so these children overlap.
    RECT padding = item->GetPadding();
    item->SetPos(RECT{client.left + padding.left, client.top + padding.top, client.right - padding.right,
                      client.bottom - padding.bottom});
  }
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT clip{};
  // Nothing outside this control is painted. Children get the clipped rect, and the DC clip keeps
  // their drawing inside it.
  if (!::IntersectRect(&clip, &rcPaint, &m_rcItem)) return;
  CControlUI::DoPaint(hDC, clip);
  int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
  for (CControlUI* item : m_items) {
    if (item->IsVisible()) item->DoPaint(hDC, clip);
  }
  ::RestoreDC(hDC, saved);
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcscmp(pstrName, _T("inset")) == 0)
    SetInset(attr::ParseRect(pstrValue));
  else if (_tcscmp(pstrName, _T("childpadding")) == 0)
    SetChildPadding(attr::ParseInt(pstrValue));
  else
    CControlUI::SetAttribute(pstrName, pstrValue);
}

namespace {

// When lo exceeds hi, lo wins: Clamp(70, 100, 50) is 100.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The two directions of a linear layout: along it (main) and across it (cross).
struct Axis {
  bool vertical;

  LONG Main(SIZE s) const { return vertical ? s.cy : s.cx; }
  LONG Cross(SIZE s) const { return vertical ? s.cx : s.cy; }
  LONG MainLead(const RECT& r) const { return vertical ? r.top : r.left; }
  LONG MainTrail(const RECT& r) const { return vertical ? r.bottom : r.right; }
  LONG CrossLead(const RECT& r) const { return vertical ? r.left : r.top; }
  LONG CrossTrail(const RECT& r) const { return vertical ? r.right : r.bottom; }
  int ClampMain(CControlUI* c, int v) const {
    return vertical ? Clamp(v, c->GetMinHeight(), c->GetMaxHeight()) : Clamp(v, c->GetMinWidth(), c->GetMaxWidth());
  }
  int ClampCross(CControlUI* c, int v) const {
    return vertical ? Clamp(v, c->GetMinWidth(), c->GetMaxWidth()) : Clamp(v, c->GetMinHeight(), c->GetMaxHeight());
  }
  // Builds a rect from start and length along each axis, so the layout code is written once for
  // both directions.
  RECT Make(LONG mainStart, LONG mainLength, LONG crossStart, LONG crossLength) const {
    return vertical ? RECT{crossStart, mainStart, crossStart + crossLength, mainStart + mainLength}
                    : RECT{mainStart, crossStart, mainStart + mainLength, crossStart + crossLength};
  }
};

}  // namespace

// Works in two passes. The first pass sums fixed extents, paddings and gaps to find what each
// stretching child gets. The second pass places the children one after another. For example, a
// vertical layout with client height 300, child padding 10 and children of height 50, 0 and 0
// gives fixedTotal 50 + 2·10 = 70 and share (300-70)/2 = 115. The children then span 0-50, 60-175
// and 185-300.
void CContainerUI::SetLinearPos(bool bVertical) {
  const Axis axis{bVertical};
  RECT client = GetClientRect();
  SIZE available{client.right - client.left, client.bottom - client.top};
  // Children without a fixed extent along the layout share what the others leave.
  int fixedTotal = 0, stretchCount = 0, laidOut = 0;
  for (CControlUI* item : m_items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    RECT padding = item->GetPadding();
    // An estimated extent of 0 along the axis marks a stretching child. Fixed extents are clamped
    // to min and max here, the same way the second pass clamps them.
    int extent = axis.Main(item->EstimateSize(available));
    if (extent == 0)
      ++stretchCount;
    else
      fixedTotal += axis.ClampMain(item, extent);
    fixedTotal += axis.MainLead(padding) + axis.MainTrail(padding);
    ++laidOut;
  }
  if (laidOut > 1) fixedTotal += (laidOut - 1) * m_iChildPadding;
  // If the fixed parts already fill the space, each stretching child gets 0, which the second pass
  // raises to its minimum. The remainder of the division is left unused at the end.
  int share = stretchCount ? std::max<int>(0, axis.Main(available) - fixedTotal) / stretchCount : 0;
  LONG at = axis.MainLead(client);
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(item);
      continue;
    }
    RECT padding = item->GetPadding();
    SIZE want = item->EstimateSize(available);
    int main = axis.ClampMain(item, axis.Main(want) == 0 ? share : axis.Main(want));
    // A cross extent of 0 fills the available cross size less the child's padding on both sides.
    int cross = axis.Cross(want) == 0 ? axis.Cross(available) - axis.CrossLead(padding) - axis.CrossTrail(padding)
                                      : axis.Cross(want);
    cross = axis.ClampCross(item, cross);
    at += axis.MainLead(padding);
    item->SetPos(axis.Make(at, main, axis.CrossLead(client) + axis.CrossLead(padding), cross));
    at += main + axis.MainTrail(padding) + m_iChildPadding;
  }
}

LPCTSTR CVerticalLayoutUI::GetClass() const { return _T("VerticalLayoutUI"); }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, _T("VerticalLayout")) == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Calls CControlUI::SetPos directly, which skips the base container's full-area layout, then
  // lays the children out as a column.
  CControlUI::SetPos(rc, bNeedInvalidate);
  SetLinearPos(true);
}

LPCTSTR CHorizontalLayoutUI::GetClass() const { return _T("HorizontalLayoutUI"); }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, _T("HorizontalLayout")) == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  SetLinearPos(false);
}

CAlignLayoutUI::CAlignLayoutUI() : m_uAlign(DT_LEFT | DT_TOP) {}

LPCTSTR CAlignLayoutUI::GetClass() const { return _T("AlignLayoutUI"); }

LPVOID CAlignLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, _T("AlignLayout")) == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CAlignLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT client = GetClientRect();
  SIZE available{client.right - client.left, client.bottom - client.top};
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(item);
      continue;
    }
    SIZE want = item->EstimateSize(available);
    // A size of 0 fills the client area on that axis. A larger size is cut down to fit.
    int cx = want.cx == 0 ? available.cx : std::min<int>(want.cx, available.cx);
    int cy = want.cy == 0 ? available.cy : std::min<int>(want.cy, available.cy);
    int x = client.left, y = client.top;
    // Centre takes precedence over right. DT_LEFT and DT_TOP are 0, so the default adds no offset.
    // For example, available width 200 and cx 50, centred, gives x += 75.
    if (m_uAlign & DT_CENTER)
      x += (available.cx - cx) / 2;
    else if (m_uAlign & DT_RIGHT)
      x += available.cx - cx;
    if (m_uAlign & DT_VCENTER)
      y += (available.cy - cy) / 2;
    else if (m_uAlign & DT_BOTTOM)
      y += available.cy - cy;
    item->SetPos(RECT{x, y, x + cx, y + cy});
  }
}

void CAlignLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcscmp(pstrName, _T("align")) == 0) {
    // Any value other than center or right leaves left alignment, which needs no bit.
    m_uAlign &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (_tcscmp(pstrValue, _T("center")) == 0)
      m_uAlign |= DT_CENTER;
    else if (_tcscmp(pstrValue, _T("right")) == 0)
      m_uAlign |= DT_RIGHT;
    NeedUpdate();
  } else if (_tcscmp(pstrName, _T("valign")) == 0) {
    m_uAlign &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (_tcscmp(pstrValue, _T("center")) == 0 || _tcscmp(pstrValue, _T("vcenter")) == 0)
      m_uAlign |= DT_VCENTER;
    else if (_tcscmp(pstrValue, _T("bottom")) == 0)
      m_uAlign |= DT_BOTTOM;
    NeedUpdate();
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DUIKIT_NAMESPACE
