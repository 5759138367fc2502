/*
 * Runs the caption strip. When the strip moves, it moves its owner window to the same spot, and a
 * press on its frame brings the owner to the front. The skin comes from
 * Skins\Client\CaptionWnd.xml under the instance path. On WINDOWINIT it finds the drop, minimise
 * and close controls and binds click delegates to them. When a menu item closes at location "0",
 * the reload callback runs. Every message and notification then goes on to IWindowBase.
 */
#include "Windows/CaptionWnd.h"

using namespace UiLib;

CCaptionWnd::CCaptionWnd(CWindowWnd* owner, std::function<void()> reloadMainPage)
    : IWindowBase(nullptr), m_owner(owner), m_reloadMainPage(std::move(reloadMainPage)) {}

LPCTSTR CCaptionWnd::GetWindowClassName() const { return _T("CaptionWnd"); }

LRESULT CCaptionWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_MOVE && m_owner) {
    // dragging the strip drags the main window, its top left corner under the strip's client corner
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    // Only the position changes. The owner keeps its size, its z-order and the current focus.
    SetWindowPos(m_owner->GetHWND(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (uMsg == WM_NCLBUTTONDOWN && m_owner && GetForegroundWindow() != m_owner->GetHWND()) {
    SetForegroundWindow(m_owner->GetHWND());
  }
  return IWindowBase::HandleMessage(uMsg, wParam, lParam);
}

void CCaptionWnd::OnFinalMessage(HWND hWnd) {
  IWindowBase::OnFinalMessage(hWnd);
  // This is the only place the strip is released, since the destructor is protected. No member may
  // be used after this line.
  delete this;
}

void CCaptionWnd::Init() { IWindowBase::Init(); }

CDuiString CCaptionWnd::GetSkinFolder() { return CPaintManagerUI::GetInstancePath() + _T("Skins\\"); }

CDuiString CCaptionWnd::GetSkinFile() { return _T("Client\\CaptionWnd.xml"); }

LRESULT CCaptionWnd::ResponseDefaultKeyEvent(WPARAM) { return 0; }

void CCaptionWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
    m_lblBarName = m_PaintManager.FindControl(_T("LblBarName"));
    m_btnDrop = m_PaintManager.FindControl(_T("BtnDrop"));
    CControlUI* min = m_PaintManager.FindControl(_T("BtnMin"));
    // BtnMin is kept only when it answers to the button interface, because OnBtnMin calls
    // SetStateUp on it.
    m_btnMin = min ? static_cast<CButtonUI*>(min->GetInterface(DUI_CTR_BUTTON)) : nullptr;
    m_btnClose = m_PaintManager.FindControl(_T("BtnClose"));
    BindButtons();
  } else if (msg.sType == DUI_MSGTYPE_MENUCLOSE && msg.pSender && msg.pSender->GetInterface(DUI_CTR_MENUELEMENT) &&
             m_owner) {
    auto* element = static_cast<CMenuElementUI*>(msg.pSender->GetInterface(DUI_CTR_MENUELEMENT));
    // Only the item at location "0" triggers the reload. Other menu items close without any action
    // here.
    if (element->GetLocation() == _T("0") && m_reloadMainPage) m_reloadMainPage();
  }
  IWindowBase::Notify(msg);
}

void CCaptionWnd::BindButtons() {
  if (m_btnDrop) m_btnDrop->OnNotify += MakeDelegate(this, &CCaptionWnd::OnBtnDrop, DUI_MSGTYPE_CLICK);
  if (m_btnMin) m_btnMin->OnNotify += MakeDelegate(this, &CCaptionWnd::OnBtnMin, DUI_MSGTYPE_CLICK);
  if (m_btnClose) m_btnClose->OnNotify += MakeDelegate(this, &CCaptionWnd::OnBtnClose, DUI_MSGTYPE_CLICK);
}

bool CCaptionWnd::OnBtnDrop(TNotifyUI*, WPARAM, LPARAM) { return true; }

bool CCaptionWnd::OnBtnMin(TNotifyUI*, WPARAM, LPARAM) {
  if (!m_owner) return true;
  // The button is reset and the strip repainted before the owner is minimised, so the button is
  // not left drawn as pressed.
  if (m_btnMin) m_btnMin->SetStateUp();
  SendMessage(WM_PAINT, 0, 0);
  m_owner->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return true;
}

bool CCaptionWnd::OnBtnClose(TNotifyUI*, WPARAM, LPARAM) {
  if (m_owner) m_owner->Close(8);  // the main window's WM_CLOSE hides it
  return true;
}
