// The orderly end of the library as a host does it, and the window that hears close_all's notice.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "IQvCef.h"

// A hidden window that counts the WM_CLOSE notices of close_all (wParam 0x110, lParam 0).
HWND CreateCloseCounter();
int CloseNoticesOf(HWND counter);

// The end of a test program. A browser still open then, one that no test closed, fails the run and is named on
// the output: the library's browsers are found by their ids through the exports, those still closing are given
// 20 s to go, and whatever is left is a leak. close_all then closes every browser by force, its notice is awaited
// (10 s) and un_initialize ends the library. False when a browser was left open or the notice did not come.
bool ShutDownLibrary(QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnSyncOpBrowser syncOpBrowser,
                     QvCefSdk::FnUnInitialize unInitialize);
// The exit code of a program that ends the library this way: its own result, or 1 when ShutDownLibrary answered
// false.
int ResultAfterLibraryEnd(int result, QvCefSdk::FnCloseAll closeAll, QvCefSdk::FnSyncOpBrowser syncOpBrowser,
                          QvCefSdk::FnUnInitialize unInitialize);
