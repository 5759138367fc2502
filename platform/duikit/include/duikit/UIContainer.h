// Containers: a control holding children, and the three layouts that place them.
#pragma once

#include "UIControl.h"

#include <vector>

namespace DUIKIT_NAMESPACE {

// Owns its children (deleted with it); the base places every child over its inset rectangle.
class DUIKIT_API CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const;
  int GetItemIndex(CControlUI* pControl) const;
  int GetCount() const;
  bool Add(CControlUI* pControl);
  bool AddAt(CControlUI* pControl, int iIndex);
  // Removes and deletes the child.
  bool Remove(CControlUI* pControl);
  void RemoveAll();

  RECT GetInset() const;
  void SetInset(RECT rcInset);
  int GetChildPadding() const;
  void SetChildPadding(int iPadding);

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  // The rectangle inside the border and inset, where the children go.
  RECT GetClientRect() const;
  // Places a floating child at its offset from this container's corner, with its fixed size.
  void SetFloatPos(CControlUI* pControl);
  // Lays the children out one after another, top to bottom or left to right (the linear layouts).
  void SetLinearPos(bool bVertical);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding;
};

// Stacks its children from top to bottom; children without a fixed height share the rest.
class DUIKIT_API CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

// Lines its children up from left to right; children without a fixed width share the rest.
class DUIKIT_API CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

// Places each child at its own size, aligned inside the layout by "align" (left, center, right) and
// "valign" (top, center, bottom); a child without a fixed size fills that direction.
class DUIKIT_API CAlignLayoutUI : public CContainerUI {
 public:
  CAlignLayoutUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 private:
  UINT m_uAlign;  // DT_LEFT / DT_CENTER / DT_RIGHT | DT_TOP / DT_VCENTER / DT_BOTTOM
};

}  // namespace DUIKIT_NAMESPACE
