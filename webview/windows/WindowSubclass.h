// Subclassing of a window that CEF owns: the previous window procedure is kept in a window property of the
// caller's choosing, so a window carries one subclass of each kind at most.
#pragma once

#include <windows.h>

// Replaces the window's procedure with `proc` and keeps the previous one in `oldProcProp`. False, and nothing
// changed, when `window` is no window or already carries that property.
bool InstallSubclass(HWND window, const wchar_t* oldProcProp, WNDPROC proc);

// The previous procedure read from `oldProcProp`; null when the window carries none.
WNDPROC PreviousProcOf(HWND window, const wchar_t* oldProcProp);

// WM_DESTROY: puts `previous` back and removes `oldProcProp`.
void RemoveSubclass(HWND window, const wchar_t* oldProcProp, WNDPROC previous);
