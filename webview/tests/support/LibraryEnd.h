// The orderly end of the library as a host does it, and the window that hears close_all's notice.
#pragma once

#include <windows.h>

#include "IQvCef.h"

// A hidden window that counts the WM_CLOSE notices of close_all (wParam 0x110, lParam 0).
HWND CreateCloseCounter();
int CloseNoticesOf(HWND counter);
// close_all, waiting for its notice, then un_initialize. False, said on the output, when the notice did not come
// within 10 s: a browser was left open.
bool ShutDownLibrary(QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnUnInitialize unInitialize);
