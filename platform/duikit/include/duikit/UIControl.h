// The base of every control: name, position and size rules, colours, border, background image, events.
#pragma once

#include "UIDelegate.h"

namespace DUIKIT_NAMESPACE {

class CPaintManagerUI;

typedef CControlUI*(CALLBACK* FINDCONTROLPROC)(CControlUI* pControl, LPVOID pData);

// Flags of CControlUI::FindControl.
enum {
  UIFIND_ALL = 0x00,
  UIFIND_VISIBLE = 0x01,
  UIFIND_ENABLED = 0x02,
  UIFIND_HITTEST = 0x04,  // pData is a POINT*; the topmost control under it that takes the mouse
};

// Lives on its window's thread; owned by its parent container, the root by the paint manager.
class DUIKIT_API CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual CDuiString GetName() const;
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  virtual LPVOID GetInterface(LPCTSTR pstrName);

  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR pstrText);

  DWORD GetBkColor() const;
  void SetBkColor(DWORD dwColor);
  CDuiString GetBkImage() const;
  void SetBkImage(LPCTSTR pstrImage);
  DWORD GetBorderColor() const;
  void SetBorderColor(DWORD dwColor);
  int GetBorderSize() const;
  void SetBorderSize(int nSize);

  // Position in the paint window's client coordinates, set by the layout.
  virtual const RECT& GetPos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  // For floating controls: the offset from the parent's top left corner.
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  // 0 means: take what the layout gives.
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The size the control wants: its fixed size, 0 where it takes what it is given.
  virtual SIZE EstimateSize(SIZE szAvailable);

  virtual bool IsVisible() const;
  virtual void SetVisible(bool bVisible = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual bool IsHovered() const;
  // Takes the kit's keyboard focus (the paint manager calls it when the control is pressed).
  virtual void SetFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);

  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void NeedParentUpdate();

  // Called once when the control joins a window whose dialog is attached (CPaintManagerUI::AttachDialog).
  virtual void DoInit();
  virtual void DoEvent(TEventUI& event);
  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  // Applies a list of the form name="value" name2='value2'.
  void ApplyAttributeList(LPCTSTR pstrList);

  virtual void DoPaint(HDC hDC, const RECT& rcPaint);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  // Draws an image description ("res/a.png" or "file='res/a.png' source='0,0,28,28' dest='..' fade='200'")
  // over the control's rectangle; false when the image cannot be had.
  bool DrawImage(HDC hDC, LPCTSTR pStrImage);

  // Notifications sent by this control reach these delegates before the window's notifiers.
  CEventSource OnNotify;

 protected:
  friend class CPaintManagerUI;
  void SetHovered(bool bHovered);
  void SetFocused(bool bFocused);

  CPaintManagerUI* m_pManager;
  CControlUI* m_pParent;
  CDuiString m_sName;
  CDuiString m_sText;
  RECT m_rcItem;
  RECT m_rcPadding;
  SIZE m_cXY;
  SIZE m_cxyFixed;
  SIZE m_cxyMin;
  SIZE m_cxyMax;
  bool m_bVisible;
  bool m_bEnabled;
  bool m_bMouseEnabled;
  bool m_bFocused;
  bool m_bHovered;
  bool m_bFloat;
  bool m_bUpdateNeeded;
  DWORD m_dwBackColor;
  DWORD m_dwBorderColor;
  int m_nBorderSize;
  CDuiString m_sBkImage;
};

}  // namespace DUIKIT_NAMESPACE
