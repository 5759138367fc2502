/*
 * Implements a text label and a push button built on it. The label keeps a DrawText style mask,
 * two colors, a font index into the manager and a text padding. Setters and XML attributes change
 * these and invalidate the control, and painting draws the text inside the padded item rectangle.
 * The button adds pushed, captured and hot bits driven by DoEvent. It picks its status image and
 * text color from those bits, and it sends a click through the manager when a captured press is
 * released inside it.
 */
#include "duikit/UILabel.h"

#include "Attributes.h"
#include "Render.h"
#include "duikit/UIManager.h"

namespace DUIKIT_NAMESPACE {

// Starts as a single-line, vertically centred label with prefix processing off, so an ampersand is
// drawn as is. Font -1 makes GetFont fall back to the manager's default font unless a font was
// added under that id.
CLabelUI::CLabelUI()
    : m_dwTextColor(0xFF000000),
      m_dwDisabledTextColor(0xFFA7A6AA),
      m_iFont(-1),
      m_uTextStyle(DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX),
      m_rcTextPadding{0, 0, 0, 0} {}

LPCTSTR CLabelUI::GetClass() const { return _T("LabelUI"); }

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, DUI_CTR_LABEL) == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
UINT CLabelUI::GetTextStyle() const { return m_uTextStyle; }
void CLabelUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
DWORD CLabelUI::GetTextColor() const { return m_dwTextColor; }
void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CLabelUI::GetFont() const { return m_iFont; }
RECT CLabelUI::GetTextPadding() const { return m_rcTextPadding; }
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const CDuiString name(pstrName);
  if (name == _T("align")) {
    // The horizontal bits are cleared first, and DT_LEFT is zero in Win32, so "left" or any
    // unknown value leaves the text left-aligned.
    m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (_tcscmp(pstrValue, _T("center")) == 0)
      m_uTextStyle |= DT_CENTER;
    else if (_tcscmp(pstrValue, _T("right")) == 0)
      m_uTextStyle |= DT_RIGHT;
  } else if (name == _T("valign")) {
    // Any value other than top or bottom ends up vertically centred.
    m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (_tcscmp(pstrValue, _T("top")) == 0)
      m_uTextStyle |= DT_TOP;
    else if (_tcscmp(pstrValue, _T("bottom")) == 0)
      m_uTextStyle |= DT_BOTTOM;
    else
      m_uTextStyle |= DT_VCENTER;
  } else if (name == _T("endellipsis")) {
    if (attr::ParseBool(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (name == _T("multiline")) {
    // Single-line and word-break are swapped as a pair, so this attribute never leaves both set.
    if (attr::ParseBool(pstrValue))
      m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else
      m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
  } else if (name == _T("font")) {
    SetFont(attr::ParseInt(pstrValue));
  } else if (name == _T("textcolor")) {
    SetTextColor(attr::ParseColor(pstrValue));
  } else if (name == _T("disabledtextcolor")) {
    SetDisabledTextColor(attr::ParseColor(pstrValue));
  } else if (name == _T("textpadding")) {
    SetTextPadding(attr::ParseRect(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// A disabled label uses the disabled color. Subclasses pick their own color and go through
// PaintTextColored.
void CLabelUI::PaintText(HDC hDC) { PaintTextColored(hDC, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor); }

void CLabelUI::PaintTextColored(HDC hDC, DWORD dwColor) {
  // Nothing is drawn for empty text or before the label has a manager, because the manager
  // supplies the font.
  if (m_sText.IsEmpty() || !m_pManager) return;
  // Example: item (0,0,100,30) with padding (16,0,24,0) gives a text rectangle of (16,0,76,30).
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  render::DrawText(hDC, rc, m_sText, dwColor, m_pManager->GetFont(m_iFont), m_uTextStyle);
}

// A hot or pushed text color of zero means unset, and PaintText then keeps the normal color. The
// text is centred both ways.
CButtonUI::CButtonUI() : m_uButtonState(0), m_dwHotTextColor(0), m_dwPushedTextColor(0) {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
}

LPCTSTR CButtonUI::GetClass() const { return _T("ButtonUI"); }

LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && _tcscmp(pstrName, DUI_CTR_BUTTON) == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

bool CButtonUI::Activate() {
  // A hidden or disabled button, or one not yet attached to a manager, sends nothing and reports
  // false.
  if (!IsVisible() || !IsEnabled() || !m_pManager) return false;
  m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::SetStateUp() {
  m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_HOT | UISTATE_CAPTURED);
  Invalidate();
}

UINT CButtonUI::GetButtonState() const { return m_uButtonState; }

void CButtonUI::SetNormalImage(LPCTSTR pStrImage) {
  m_sNormalImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetHotImage(LPCTSTR pStrImage) {
  m_sHotImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetPushedImage(LPCTSTR pStrImage) {
  m_sPushedImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetDisabledImage(LPCTSTR pStrImage) {
  m_sDisabledImage = pStrImage;
  Invalidate();
}

void CButtonUI::DoEvent(TEventUI& event) {
  // This hit test decides whether a move keeps the pushed look and whether a release counts as a
  // click.
  const bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // Press and double click both start a capture. A disabled button ignores them, and neither
      // event reaches the base handler.
      if (inside && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While the button is captured, the pushed bit follows the pointer: dragging out shows it
      // raised and dragging back in shows it pushed. It repaints only when the bit changes.
      if (m_uButtonState & UISTATE_CAPTURED) {
        UINT pushed = inside ? UISTATE_PUSHED : 0;
        if ((m_uButtonState & UISTATE_PUSHED) != pushed) {
          m_uButtonState = (m_uButtonState & ~UISTATE_PUSHED) | pushed;
          Invalidate();
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      // A release without an earlier captured press is ignored, so a drag that started elsewhere
      // never clicks.
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        // Last: a click may close the window and take this control with it.
        if (inside) Activate();
      }
      return;
    // Enter and leave fall through to the base handler and the final Invalidate, so the hot look
    // is repainted.
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) m_uButtonState |= UISTATE_HOT;
      break;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      break;
    // The hand cursor is set and the event stops here, so the base handler never picks another
    // cursor.
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
  Invalidate();
}

// The image setters invalidate the button. The hot and pushed text colors only take effect at the
// next paint.
void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const CDuiString name(pstrName);
  if (name == _T("normalimage"))
    SetNormalImage(pstrValue);
  else if (name == _T("hotimage"))
    SetHotImage(pstrValue);
  else if (name == _T("pushedimage"))
    SetPushedImage(pstrValue);
  else if (name == _T("disabledimage"))
    SetDisabledImage(pstrValue);
  else if (name == _T("hottextcolor"))
    m_dwHotTextColor = attr::ParseColor(pstrValue);
  else if (name == _T("pushedtextcolor"))
    m_dwPushedTextColor = attr::ParseColor(pstrValue);
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  // A state without an image of its own shows the next calmer one.
  if (!IsEnabled() && !m_sDisabledImage.IsEmpty() && DrawImage(hDC, m_sDisabledImage)) return;
  // Each step needs a non-empty name and a successful DrawImage. A failed draw falls through to
  // the next calmer image.
  if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty() && DrawImage(hDC, m_sPushedImage)) return;
  // A pushed button without a pushed image uses the hot image before the normal one.
  if ((m_uButtonState & (UISTATE_PUSHED | UISTATE_HOT)) && !m_sHotImage.IsEmpty() && DrawImage(hDC, m_sHotImage)) {
    return;
  }
  if (!m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);
}

void CButtonUI::PaintText(HDC hDC) {
  // Disabled wins over pushed, and pushed over hot. For example, a hot, enabled button whose
  // hottextcolor is 0 keeps m_dwTextColor.
  DWORD color = m_dwTextColor;
  if (!IsEnabled())
    color = m_dwDisabledTextColor;
  else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor)
    color = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor)
    color = m_dwHotTextColor;
  PaintTextColored(hDC, color);
}

}  // namespace DUIKIT_NAMESPACE
