/*
 * Hooks and unhooks a window procedure, keeping the previous one in a named property.
 */
#include "WindowSubclass.h"

bool InstallSubclass(HWND window, const wchar_t* oldProcProp, WNDPROC proc) {
  // The property check stops a second install from storing this subclass's own procedure as the
  // previous one, which would make it call itself.
  if (!IsWindow(window) || GetPropW(window, oldProcProp)) return false;
  LONG_PTR previous = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  SetPropW(window, oldProcProp, reinterpret_cast<HANDLE>(previous));
  return true;
}

WNDPROC PreviousProcOf(HWND window, const wchar_t* oldProcProp) {
  return reinterpret_cast<WNDPROC>(GetPropW(window, oldProcProp));
}

void RemoveSubclass(HWND window, const wchar_t* oldProcProp, WNDPROC previous) {
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  RemovePropW(window, oldProcProp);
}
