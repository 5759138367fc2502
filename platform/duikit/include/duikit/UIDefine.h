// Events, notifications and the small interfaces through which windows take part in the kit.
#pragma once

#include "UIString.h"

namespace DUIKIT_NAMESPACE {

class CControlUI;

// Where a window's skin files come from (WindowImplBase::GetResourceType).
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,         // the process-wide archive when one is set, else files under the resource path
  UILIB_ZIPRESOURCE = 4,  // a resource of type "ZIPRES" (GetResourceID) in the resource module, made the archive
};

// Control events (TEventUI::Type). The timer's value is fixed: hosts test for 26.
enum EVENTTYPE_UI {
  UIEVENT_MOUSEMOVE = 9,
  UIEVENT_MOUSELEAVE = 10,
  UIEVENT_MOUSEENTER = 11,
  UIEVENT_BUTTONDOWN = 13,
  UIEVENT_BUTTONUP = 14,
  UIEVENT_DBLCLICK = 16,
  UIEVENT_SETFOCUS = 20,
  UIEVENT_KILLFOCUS = 21,
  UIEVENT_SETCURSOR = 24,
  UIEVENT_TIMER = 26,
};

// Notification types (TNotifyUI::sType).
#define DUI_MSGTYPE_WINDOWINIT _T("windowinit")
#define DUI_MSGTYPE_CLICK _T("click")
#define DUI_MSGTYPE_ITEMCLICK _T("itemclick")
#define DUI_MSGTYPE_MENUCLOSE _T("menuclose")

// Interface names answered by CControlUI::GetInterface.
#define DUI_CTR_CONTROL _T("Control")
#define DUI_CTR_CONTAINER _T("Container")
#define DUI_CTR_LABEL _T("Label")
#define DUI_CTR_BUTTON _T("Button")
#define DUI_CTR_MENU _T("Menu")
#define DUI_CTR_MENUELEMENT _T("MenuElement")

// Control states (CButtonUI).
enum {
  UISTATE_FOCUSED = 0x01,
  UISTATE_HOT = 0x04,
  UISTATE_PUSHED = 0x08,
  UISTATE_CAPTURED = 0x40,
};

struct TEventUI {
  int Type;
  CControlUI* pSender;
  DWORD dwTimestamp;
  POINT ptMouse;
  TCHAR chKey;
  WORD wKeyState;
  WPARAM wParam;  // for UIEVENT_TIMER: the control's timer id
  LPARAM lParam;
};

struct TNotifyUI {
  CDuiString sType;
  CControlUI* pSender;
  DWORD dwTimestamp;
  POINT ptMouse;
  WPARAM wParam;  // for "menuclose": LPCTSTR, the chosen item's position as text, valid during Notify
  LPARAM lParam;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees the messages of a paint manager's window before they are dispatched (CPaintManagerUI::MessageLoop).
class IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Base of the window classes that route notifications by name; the kit routes none itself.
class CNotifyPump {};

}  // namespace DUIKIT_NAMESPACE
