/*
 * Turns a left-button press on a browser's input window into a window drag. The subclass
 * procedures installed here catch WM_LBUTTONDOWN, and StartCaptionDrag tests the point against the
 * owner's caption rectangle and then against the host's own test. A hit posts a caption press to
 * the window that should move. Each subclass keeps the previous procedure, the owner and the event
 * object on the window, and drops them at WM_DESTROY. Installation runs on CEF's UI thread.
 */
#include "CaptionDrag.h"

#include <cstdint>

#include "BrowserOps.h"
#include "PopupWindowProps.h"
#include "WindowSubclass.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

const wchar_t kChildOldProc[] = L"CHILDWBE_OLD_PROC";
const wchar_t kChildOwner[] = L"child_owner_hwnd";

// Only the low 16 bits are read, as a signed value, so 0xFFFF counts as -1.
int16_t Low16(LONG side) { return static_cast<int16_t>(side & 0xFFFF); }

// The drag target of a popup: its parent, the top window itself when it has none.
HWND PopupDragTarget(HWND top) {
  HWND parent = GetParent(top);
  return parent ? parent : top;
}

template <const PopupWindowProps& Props>
void SubclassPopupCaptionOf(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* popup, WNDPROC proc) {
  HWND caption = FindCaptionWindow(browser);
  // The owner and object properties are recorded only after the subclass is in place. When
  // installation fails, nothing is set.
  if (!InstallSubclass(caption, Props.oldProc, proc)) return;
  SetPropW(caption, Props.owner, owner);
  SetPropW(caption, Props.self, popup);
}

template <const PopupWindowProps& Props>
LRESULT PopupCaptionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = PreviousProcOf(hwnd, Props.oldProc);
  // With no previous procedure recorded there is nothing to chain to, so DefWindowProcW answers.
  if (!previous) return DefWindowProcW(hwnd, message, wParam, lParam);
  auto* popup = static_cast<IBrowserEvent*>(GetPropW(hwnd, Props.self));
  if (popup) {
    if (message == WM_LBUTTONDOWN) {
      HWND owner = static_cast<HWND>(GetPropW(hwnd, Props.owner));
      if (StartCaptionDrag(hwnd, owner, PopupDragTarget(owner), lParam,
                           [popup](POINT pt) { return popup->IsCaptionPoint(pt); }))
        return 0;
    } else if (message == WM_DESTROY) {
      // The object pointer is removed first so later messages skip the drag branch. WM_DESTROY
      // itself is still passed on below.
      RemovePropW(hwnd, Props.self);
      RemoveSubclass(hwnd, Props.oldProc, previous);
    }
  }
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

}  // namespace

bool StartCaptionDrag(HWND clicked, HWND owner, HWND target, LPARAM lParam,
                      const std::function<bool(POINT)>& isCaptionPoint) {
  RECT caption = GetCaptionRect(owner);
  const RECT padding = GetCaptionRectPadding(owner);
  RECT client = {};
  GetClientRect(clicked, &client);
  // A left or top edge that is zero or negative in its low 16 bits clamps to 0. A right or bottom
  // edge of -1 takes the clicked window's client width or height. For example, {-1,-1,-1,40} on an
  // 800-wide client becomes {0,0,800,40}.
  if (Low16(caption.left) <= 0) caption.left = 0;
  if (Low16(caption.top) <= 0) caption.top = 0;
  if (Low16(caption.right) == -1) caption.right = client.right;
  if (Low16(caption.bottom) == -1) caption.bottom = client.bottom;
  // Padding shrinks the rectangle inward, so padding {5,5,5,5} turns {0,0,800,40} into
  // {5,5,795,35}.
  caption.left += padding.left;
  caption.top += padding.top;
  caption.right -= padding.right;
  caption.bottom -= padding.bottom;

  // Casting through int16_t keeps the sign of negative client coordinates.
  POINT point = {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
  if (!PtInRect(&caption, point) && !isCaptionPoint(point)) return false;
  ClientToScreen(clicked, &point);
  // Repacks the screen point the way mouse messages pack it: y in the high word, x in the low
  // word.
  LPARAM screen = (static_cast<LPARAM>(point.y & 0xFFFF) << 16) | (point.x & 0xFFFF);
  // The message is posted, so the target handles the caption press only after this procedure has
  // returned.
  PostMessageW(target, WM_NCLBUTTONDOWN, HTCAPTION, screen);
  return true;
}

HWND FindCaptionWindow(CefRefPtr<CefBrowser> browser) {
  if (!browser) return nullptr;
  HWND browserWnd = browser->GetHost()->GetWindowHandle();
  HWND first = browserWnd ? GetWindow(browserWnd, GW_CHILD) : nullptr;
  return first ? GetWindow(first, GW_CHILD) : nullptr;
}

void SubclassChildRenderWidget(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* childWebWnd) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SubclassChildRenderWidget, owner, browser, childWebWnd));
    return;
  }
  // The widget belongs to this thread, so no message reaches the new procedure before the user data is set.
  HWND widget = FindCaptionWindow(browser);
  if (!InstallSubclass(widget, kChildOldProc, ChildCaptionWndProc)) return;
  SetWindowLongPtrW(widget, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(childWebWnd));
  SetPropW(widget, kChildOwner, owner);
}

void SubclassDefaultPopupCaption(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* popup) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SubclassDefaultPopupCaption, owner, browser, popup));
    return;
  }
  SubclassPopupCaptionOf<kDefaultPopupProps>(owner, browser, popup, DefaultPopupCaptionWndProc);
}

void SubclassPopupCaption(HWND owner, CefRefPtr<CefBrowser> browser, IBrowserEvent* popup) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SubclassPopupCaption, owner, browser, popup));
    return;
  }
  SubclassPopupCaptionOf<kLibraryPopupProps>(owner, browser, popup, PopupCaptionWndProc);
}

LRESULT CALLBACK ChildCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = PreviousProcOf(hwnd, kChildOldProc);
  if (!previous) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The child object is read from the window's user data, whereas the popup procedures read theirs
  // from a property.
  auto* child = reinterpret_cast<IBrowserEvent*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (child) {
    if (message == WM_LBUTTONDOWN) {
      HWND owner = static_cast<HWND>(GetPropW(hwnd, kChildOwner));
      // The drag target is the owner's parent, the window that contains the child web window.
      if (StartCaptionDrag(hwnd, owner, GetParent(owner), lParam,
                           [child](POINT pt) { return child->IsCaptionPoint(pt); }))
        return 0;
    } else if (message == WM_DESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      RemoveSubclass(hwnd, kChildOldProc, previous);
    }
  }
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK DefaultPopupCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PopupCaptionProc<kDefaultPopupProps>(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PopupCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PopupCaptionProc<kLibraryPopupProps>(hwnd, message, wParam, lParam);
}
