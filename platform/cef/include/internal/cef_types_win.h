// Windows-specific handle types of the CEF interface.
#pragma once

#include <windows.h>

#include "include/internal/cef_string.h"

typedef HWND cef_window_handle_t;
typedef HCURSOR cef_cursor_handle_t;
typedef MSG* cef_event_handle_t;

#define kNullWindowHandle nullptr
#define kNullCursorHandle nullptr
#define kNullEventHandle nullptr
