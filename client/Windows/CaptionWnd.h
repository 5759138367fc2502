// The thin strip over the main window's top edge until its page starts loading: drag area, minimise and close.
#pragma once

#include <functional>

#include "UIlib.h"

// Lives on the main thread; made by the main window, which closes it; deletes itself at its final message.
class CCaptionWnd : public UiLib::IWindowBase {
 public:
  // owner: the main window; reloadMainPage: its page reload, for the drop menu's first item.
  CCaptionWnd(UiLib::CWindowWnd* owner, std::function<void()> reloadMainPage);

  LPCTSTR GetWindowClassName() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Init() override;
  UiLib::CDuiString GetSkinFolder() override;
  UiLib::CDuiString GetSkinFile() override;
  // Enter and Escape do nothing here.
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
  void Notify(UiLib::TNotifyUI& msg) override;

  bool OnBtnDrop(UiLib::TNotifyUI* msg, WPARAM wParam, LPARAM lParam);
  bool OnBtnMin(UiLib::TNotifyUI* msg, WPARAM wParam, LPARAM lParam);
  bool OnBtnClose(UiLib::TNotifyUI* msg, WPARAM wParam, LPARAM lParam);

 protected:
  ~CCaptionWnd() override = default;  // only its final message deletes it

 private:
  void BindButtons();

  UiLib::CWindowWnd* m_owner;
  std::function<void()> m_reloadMainPage;
  UiLib::CControlUI* m_btnDrop = nullptr;
  UiLib::CButtonUI* m_btnMin = nullptr;
  UiLib::CControlUI* m_btnClose = nullptr;
  UiLib::CControlUI* m_lblBarName = nullptr;  // the skin has none
};
