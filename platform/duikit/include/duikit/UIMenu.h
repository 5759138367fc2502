// Pop-up menus: a window built from a menu skin (<Menu> holding <MenuElement text=".."/> items) that reports the
// chosen item as "menuclose" to its notifier.
#pragma once

#include "UIContainer.h"
#include "UILabel.h"
#include "UIManager.h"
#include "UIWindow.h"

namespace DUIKIT_NAMESPACE {

// The items' list; its width is its fixed width or the widest item's text.
class DUIKIT_API CMenuUI : public CVerticalLayoutUI {
 public:
  CMenuUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

// One item; its location is its position among the menu's items as text ("0" for the first).
class DUIKIT_API CMenuElementUI : public CLabelUI {
 public:
  CMenuElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  const CDuiString& GetLocation() const;
  void SetLocation(int index);

  // Its height; it takes the menu's whole width.
  SIZE EstimateSize(SIZE szAvailable) override;
  // The width its text needs, which the menu's width takes into account.
  int MeasureWidth() const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintText(HDC hDC) override;

 private:
  CDuiString m_sLocation;
  DWORD m_dwHotBkColor;
  DWORD m_dwHotTextColor;
};

// Lives on the UI thread and deletes itself when its window is gone. On a choice it sends "menuclose" to the
// notifier (pSender: the CMenuElementUI, wParam: its location text) and closes; dismissed (a click elsewhere,
// focus lost, Escape) it closes without a notification.
class DUIKIT_API CMenuWnd : public CWindowWnd, public INotifyUI {
 public:
  // Null when no menu can be made.
  static CMenuWnd* CreateDuiMenu(HWND hParent);

  void ShowShadow(bool bShow);
  void SetNotifier(INotifyUI* pNotifier);
  // Builds the menu from xml (a skin file of the process-wide archive, or see CDialogBuilder::Create) and shows
  // it at point, kept inside the monitor's work area, in front and focused. Answers its window; on failure NULL,
  // and the object is gone. Submenus (pOwner) are not offered: it must be null.
  HWND Init(CMenuElementUI* pOwner, STRINGorID xml, LPCTSTR pSkinType, POINT point);
  CPaintManagerUI& GetPaintManager();

  LPCTSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;

 private:
  explicit CMenuWnd(HWND hParent);
  ~CMenuWnd() override;
  bool BuildMenu();
  void Dismiss();

  HWND m_hParent;
  INotifyUI* m_pNotifier;
  bool m_bShowShadow;
  bool m_bClosing;
  STRINGorID m_xml;  // borrowed from Init, which builds the menu before it returns
  LPCTSTR m_pSkinType;
  POINT m_ptShow;
  CPaintManagerUI m_pm;
};

}  // namespace DUIKIT_NAMESPACE
