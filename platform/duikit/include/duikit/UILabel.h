// Text controls: a label, and the button that clicks.
#pragma once

#include "UIControl.h"

namespace DUIKIT_NAMESPACE {

// Text in one of the skin's fonts, aligned in the control (one line unless "multiline").
class DUIKIT_API CLabelUI : public CControlUI {
 public:
  CLabelUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const;
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetDisabledTextColor(DWORD dwTextColor);
  void SetFont(int index);
  int GetFont() const;
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // Draws the text with this colour; the label's own colours pick it by state.
  void PaintTextColored(HDC hDC, DWORD dwColor);

  DWORD m_dwTextColor;
  DWORD m_dwDisabledTextColor;
  int m_iFont;
  UINT m_uTextStyle;
  RECT m_rcTextPadding;
};

// Pressed and released over itself it sends "click"; its images and text colour follow its state.
class DUIKIT_API CButtonUI : public CLabelUI {
 public:
  CButtonUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // Sends "click" when the button is enabled; false otherwise.
  bool Activate();
  // Leaves the pushed and hot state, as after the mouse went away.
  void SetStateUp();
  UINT GetButtonState() const;

  void SetNormalImage(LPCTSTR pStrImage);
  void SetHotImage(LPCTSTR pStrImage);
  void SetPushedImage(LPCTSTR pStrImage);
  void SetDisabledImage(LPCTSTR pStrImage);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  UINT m_uButtonState;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sDisabledImage;
  DWORD m_dwHotTextColor;
  DWORD m_dwPushedTextColor;
};

}  // namespace DUIKIT_NAMESPACE
