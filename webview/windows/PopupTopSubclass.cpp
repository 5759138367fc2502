/*
 * Subclasses a popup's top-level window so that browser operation messages sent to it run through
 * the shared filter. Each popup kind has its own property names, and each template instance keeps
 * that kind's previous procedure and popup object apart. Installing runs on CEF's UI thread. The
 * procedure unhooks itself on WM_DESTROY before the previous procedure sees the message.
 */
#include "PopupTopSubclass.h"

#include "BrowserOps.h"
#include "PopupWebWndBase.h"
#include "PopupWindowProps.h"
#include "PostedOps.h"
#include "WindowSubclass.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

template <const PopupWindowProps& Props>
void InstallTopSubclass(CefRefPtr<CefBrowser> browser, IBrowserEvent* popup, WNDPROC proc) {
  // A null browser gives a null window, which InstallSubclass rejects, so the popup property is
  // set only when the subclass went in.
  HWND top = browser ? browser->GetHost()->GetWindowHandle() : nullptr;
  if (InstallSubclass(top, Props.oldProc, proc)) SetPropW(top, Props.self, popup);
}

template <const PopupWindowProps& Props>
LRESULT TopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = PreviousProcOf(hwnd, Props.oldProc);
  // With no stored previous procedure the subclass is gone, and default handling stands in.
  if (!previous) return DefWindowProcW(hwnd, message, wParam, lParam);
  auto* popup = static_cast<IBrowserEvent*>(GetPropW(hwnd, Props.self));
  if (!popup) return CallWindowProcW(previous, hwnd, message, wParam, lParam);
  bool handled = false;
  LRESULT result =
      FilterOpMessage(static_cast<CPopupWebWndBase*>(popup)->GetBrowser(), hwnd, message, wParam, lParam, handled);
  if (handled) return result;
  if (message == WM_DESTROY) {
    // No operation message reaches the library once the subclass is gone.
    PostedOps::instance().closeWindow(hwnd);
    // Restoring before forwarding WM_DESTROY means later messages go straight to the previous
    // procedure.
    RemoveSubclass(hwnd, Props.oldProc, previous);
    RemovePropW(hwnd, Props.self);
  }
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

}  // namespace

void SubclassDefaultPopupTop(CefRefPtr<CefBrowser> browser, IBrowserEvent* popup) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SubclassDefaultPopupTop, browser, popup));
    return;
  }
  InstallTopSubclass<kDefaultPopupProps>(browser, popup, DefaultPopupTopWndProc);
}

void SubclassPopupTop(CefRefPtr<CefBrowser> browser, IBrowserEvent* popup) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SubclassPopupTop, browser, popup));
    return;
  }
  InstallTopSubclass<kLibraryPopupProps>(browser, popup, PopupTopWndProc);
}

LRESULT CALLBACK DefaultPopupTopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return TopProc<kDefaultPopupProps>(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PopupTopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return TopProc<kLibraryPopupProps>(hwnd, message, wParam, lParam);
}
