/*
 * Converts between view units and device pixels, reads a microsecond clock, stores window user
 * data and turns Windows key state into CEF event flags. Both conversions floor, so a value does
 * not always survive a round trip: at scale 1.5, 3 becomes 4 and 4 comes back as 2. The modifier
 * helpers combine the bits of a message's wParam and lParam with GetKeyState, which gives the key
 * state as of the message the calling thread is handling.
 */
#include "util_win.h"

#include <cmath>

#include "include/base/cef_logging.h"

namespace client {

// Floors rather than rounds: 3 at scale 1.5 gives 4, and -3 gives -5.
int LogicalToDevice(int value, float scale) { return static_cast<int>(std::floor(static_cast<float>(value) * scale)); }

int DeviceToLogical(int value, float scale) { return static_cast<int>(std::floor(static_cast<float>(value) / scale)); }

CefRect LogicalToDevice(const CefRect& rect, float scale) {
  // Each field is floored on its own, so the device rect's right edge can differ from the scaled
  // logical edge: x 1 and width 1 at 1.5 give x 1 and width 1, ending at 2 where the edge 2 scales
  // to 3.
  return CefRect(LogicalToDevice(rect.x, scale), LogicalToDevice(rect.y, scale), LogicalToDevice(rect.width, scale),
                 LogicalToDevice(rect.height, scale));
}

void DeviceToLogical(CefMouseEvent& event, float scale) {
  event.x = DeviceToLogical(event.x, scale);
  event.y = DeviceToLogical(event.y, scale);
}

uint64_t NowMicroseconds() {
  static LARGE_INTEGER frequency = {};
  // The counter's frequency does not change while the system runs, so it is read once and kept in
  // the static.
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // Goes through seconds in a double before scaling: a count of 3,000,000 at 10 MHz is 0.3 s, or
  // 300000 microseconds.
  double seconds = static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
  return static_cast<uint64_t>(seconds * 1000000.0);
}

void SetWindowUserData(HWND hwnd, void* ptr) {
  // SetWindowLongPtrW returns the previous value, which is 0 both on failure and when nothing was
  // stored before; clearing the last error first tells the two apart.
  SetLastError(ERROR_SUCCESS);
  LONG_PTR result = SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ptr));
  CHECK(result != 0 || GetLastError() == ERROR_SUCCESS);
}

// The high bit of the state makes the short negative while the key is down.
bool IsKeyPressed(int vkey) { return GetKeyState(vkey) < 0; }

namespace {

// The low bit tracks the toggle state of a lock key.
bool IsToggled(int vkey) { return (GetKeyState(vkey) & 1) != 0; }

int LockModifiers() {
  int modifiers = 0;
  if (IsToggled(VK_NUMLOCK)) modifiers |= EVENTFLAG_NUM_LOCK_ON;
  if (IsToggled(VK_CAPITAL)) modifiers |= EVENTFLAG_CAPS_LOCK_ON;
  return modifiers;
}

int SideOf(int left_key, int right_key) {
  // Left wins when both sides are down.
  if (IsKeyPressed(left_key)) return EVENTFLAG_IS_LEFT;
  if (IsKeyPressed(right_key)) return EVENTFLAG_IS_RIGHT;
  return 0;
}

int KeyLocationFlags(WPARAM vkey, LPARAM lparam) {
  // Bit 24 of a key message's lParam marks an extended key.
  const bool extended = (lparam & (1 << 24)) != 0;
  switch (vkey) {
    case VK_RETURN:
      // The keypad's Enter arrives as an extended VK_RETURN.
      return extended ? EVENTFLAG_IS_KEY_PAD : 0;
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      // Without the extended bit these codes come from the keypad with Num Lock off; the separate
      // navigation block sends them as extended.
      return extended ? 0 : EVENTFLAG_IS_KEY_PAD;
    case VK_NUMLOCK:
    case VK_NUMPAD0:
    case VK_NUMPAD1:
    case VK_NUMPAD2:
    case VK_NUMPAD3:
    case VK_NUMPAD4:
    case VK_NUMPAD5:
    case VK_NUMPAD6:
    case VK_NUMPAD7:
    case VK_NUMPAD8:
    case VK_NUMPAD9:
    case VK_DIVIDE:
    case VK_MULTIPLY:
    case VK_SUBTRACT:
    case VK_ADD:
    case VK_DECIMAL:
    case VK_CLEAR:
      return EVENTFLAG_IS_KEY_PAD;
    case VK_SHIFT:
      return SideOf(VK_LSHIFT, VK_RSHIFT);
    case VK_CONTROL:
      return SideOf(VK_LCONTROL, VK_RCONTROL);
    case VK_MENU:
      return SideOf(VK_LMENU, VK_RMENU);
    case VK_LWIN:
      return EVENTFLAG_IS_LEFT;
    case VK_RWIN:
      return EVENTFLAG_IS_RIGHT;
    default:
      return 0;
  }
}

}  // namespace

int MouseModifiers(WPARAM wparam) {
  int modifiers = 0;
  if (wparam & MK_SHIFT) modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (wparam & MK_CONTROL) modifiers |= EVENTFLAG_CONTROL_DOWN;
  // A mouse message's wParam has no Alt bit, so Alt is read from the key state.
  if (IsKeyPressed(VK_MENU)) modifiers |= EVENTFLAG_ALT_DOWN;
  if (wparam & MK_LBUTTON) modifiers |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  if (wparam & MK_MBUTTON) modifiers |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  if (wparam & MK_RBUTTON) modifiers |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  return modifiers | LockModifiers();
}

int KeyboardModifiers(WPARAM wparam, LPARAM lparam) {
  int modifiers = 0;
  if (IsKeyPressed(VK_SHIFT)) modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (IsKeyPressed(VK_CONTROL)) modifiers |= EVENTFLAG_CONTROL_DOWN;
  if (IsKeyPressed(VK_MENU)) modifiers |= EVENTFLAG_ALT_DOWN;
  // The location flags describe the key of this message only.
  return modifiers | LockModifiers() | KeyLocationFlags(wparam, lparam);
}

}  // namespace client
