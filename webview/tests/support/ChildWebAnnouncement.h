// A host's window procedure hearing of a child web window that is being made in it.
#pragma once

#include <windows.h>

#include <cwchar>

// The library's child web window that announces its creation with this message to its parent (WM_PARENTNOTIFY for
// WM_CREATE, before CreateWindowEx returns); null for any other message or window.
inline HWND ChildWebWindowAnnounced(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PARENTNOTIFY || LOWORD(wParam) != WM_CREATE) return nullptr;
  const HWND child = reinterpret_cast<HWND>(lParam);
  wchar_t className[64] = {};
  GetClassNameW(child, className, 64);
  return wcscmp(className, L"qv_cef_sdk_child_web_wnd") == 0 ? child : nullptr;
}
