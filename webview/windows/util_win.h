// Geometry, input-state and window helpers of the windowless browser windows. CEF UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "include/internal/cef_types_wrappers.h"

namespace client {

// Device pixels per view unit is `scale`; both directions round towards minus infinity.
int LogicalToDevice(int value, float scale);
int DeviceToLogical(int value, float scale);
CefRect LogicalToDevice(const CefRect& rect, float scale);
void DeviceToLogical(CefMouseEvent& event, float scale);

// Microseconds of the performance counter.
uint64_t NowMicroseconds();

// Stores `ptr` in GWLP_USERDATA; a failing store is fatal.
void SetWindowUserData(HWND hwnd, void* ptr);

bool IsKeyPressed(int vkey);

// CEF event flags (EVENTFLAG_*) of a mouse message's wParam and of a key message.
int MouseModifiers(WPARAM wparam);
int KeyboardModifiers(WPARAM wparam, LPARAM lparam);

}  // namespace client
