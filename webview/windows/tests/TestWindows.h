// Plain windows for the tests, each class registered once per process.
#pragma once

#include <windows.h>

// Registers className with `proc` only when the class is not yet registered, so a later call with
// the same name keeps the first procedure. The window has no title and takes `rect`'s place and
// size.
inline HWND CreateTestWindow(const wchar_t* className, DWORD exStyle, DWORD style, HWND parent, const RECT& rect,
                             WNDPROC proc = DefWindowProcW) {
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), className, &wcex)) {
    wcex.cbSize = sizeof(wcex);
    wcex.lpfnWndProc = proc;
    wcex.hInstance = GetModuleHandleW(nullptr);
    wcex.lpszClassName = className;
    RegisterClassExW(&wcex);
  }
  return CreateWindowExW(exStyle, className, nullptr, style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}
