// Scale conversions, CEF event flags of Windows input states, and the IME candidate placement.
#include <windows.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <vector>

#include "ScreenCapture.h"
#include "TestWindows.h"
#include "osr_ime_handler_win.h"
#include "util_win.h"

using namespace client;

// Results are floored. 5/1.5 = 3.33 gives 3; -3/2 = -1.5 gives -2. 3*1.25 = 3.75 gives 3; -1*1.5 =
// -1.5 gives -2. For the rectangle, 1*1.5 gives 1 and 3*1.5 = 4.5 gives 4. For the event, 9/2
// gives 4 and -9/2 gives -5, and the modifiers stay as they were.
TEST(ScaleConversion, RoundsTowardsMinusInfinity) {
  EXPECT_EQ(DeviceToLogical(5, 1.5f), 3);
  EXPECT_EQ(DeviceToLogical(-3, 2.0f), -2);
  EXPECT_EQ(LogicalToDevice(3, 1.25f), 3);
  EXPECT_EQ(LogicalToDevice(-1, 1.5f), -2);
  EXPECT_EQ(LogicalToDevice(CefRect(1, 1, 3, 3), 1.5f), CefRect(1, 1, 4, 4));

  CefMouseEvent event(9, -9, EVENTFLAG_SHIFT_DOWN);
  DeviceToLogical(event, 2.0f);
  EXPECT_EQ(event.x, 4);
  EXPECT_EQ(event.y, -5);
  EXPECT_EQ(event.modifiers, static_cast<uint32_t>(EVENTFLAG_SHIFT_DOWN));
}

// Sleep(20) is checked against a lower bound of 15000 microseconds and an upper bound of 2 s.
TEST(Clock, CountsMicrosecondsForward) {
  const uint64_t before = NowMicroseconds();
  Sleep(20);
  const uint64_t elapsed = NowMicroseconds() - before;
  EXPECT_GE(elapsed, 15000u);
  EXPECT_LT(elapsed, 2000000u);
}

// The calling thread's key states for one test: keys held and keys toggled on.
class KeyState : public testing::Test {
 protected:
  // Saves the thread's keyboard state, which Set overwrites, and restores it after the test.
  void SetUp() override { GetKeyboardState(saved_); }
  void TearDown() override { SetKeyboardState(saved_); }

  // 0x80 marks a key as held down and 0x01 marks it as toggled on. Keys not listed are neither.
  void Set(std::vector<int> held, std::vector<int> toggled = {}) {
    BYTE keys[256] = {};
    for (int key : held) keys[key] = 0x80;
    for (int key : toggled) keys[key] |= 0x01;
    ASSERT_TRUE(SetKeyboardState(keys));
  }

 private:
  BYTE saved_[256] = {};
};

TEST_F(KeyState, KeyLocationFlags) {
  // Bit 24 of lParam is the extended-key flag. Extended Enter counts as keypad, while non-extended
  // arrows and Delete count as keypad. Letters ignore the flag. Shift, Control and Alt take their
  // side from the held left or right key; the Windows keys take it from their own key code.
  const LPARAM extended = 1 << 24;
  struct Case {
    int key;
    LPARAM lparam;
    std::vector<int> held;
    int expected;
  } cases[] = {
      {VK_RETURN, extended, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_RETURN, 0, {}, 0},
      {VK_LEFT, extended, {}, 0},
      {VK_LEFT, 0, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_DELETE, 0, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_NUMPAD7, extended, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_CLEAR, 0, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_SEPARATOR, 0, {}, 0},
      {'A', extended, {}, 0},
      {VK_SHIFT, 0, {VK_SHIFT, VK_LSHIFT}, EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_LEFT},
      {VK_SHIFT, 0, {VK_SHIFT, VK_RSHIFT}, EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_RIGHT},
      {VK_CONTROL, 0, {VK_CONTROL, VK_RCONTROL}, EVENTFLAG_CONTROL_DOWN | EVENTFLAG_IS_RIGHT},
      {VK_MENU, 0, {VK_MENU, VK_LMENU}, EVENTFLAG_ALT_DOWN | EVENTFLAG_IS_LEFT},
      {VK_LWIN, 0, {}, EVENTFLAG_IS_LEFT},
      {VK_RWIN, 0, {}, EVENTFLAG_IS_RIGHT},
  };
  for (const Case& c : cases) {
    Set(c.held);
    EXPECT_EQ(KeyboardModifiers(c.key, c.lparam), c.expected) << "key " << c.key << " lparam " << c.lparam;
  }
}

// Caps Lock and Num Lock give their flag only from the toggle bit; holding Caps Lock alone gives
// nothing.
TEST_F(KeyState, LockKeysCountWhenToggledNotWhenHeld) {
  Set({}, {VK_CAPITAL});
  EXPECT_EQ(MouseModifiers(0), EVENTFLAG_CAPS_LOCK_ON);
  EXPECT_EQ(KeyboardModifiers('A', 0), EVENTFLAG_CAPS_LOCK_ON);
  Set({VK_CAPITAL});
  EXPECT_EQ(MouseModifiers(0), 0);
  Set({}, {VK_NUMLOCK});
  EXPECT_EQ(MouseModifiers(0), EVENTFLAG_NUM_LOCK_ON);
}

// Shift, Control and the buttons come from the message's MK_ flags, so a held Shift with only
// MK_CONTROL gives no Shift flag. Alt comes only from the keyboard state.
TEST_F(KeyState, MouseFlagsComeFromTheMessageButAltFromTheKeyboard) {
  Set({VK_MENU});
  EXPECT_EQ(MouseModifiers(MK_SHIFT | MK_LBUTTON | MK_RBUTTON),
            EVENTFLAG_SHIFT_DOWN | EVENTFLAG_ALT_DOWN | EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_RIGHT_MOUSE_BUTTON);
  Set({VK_SHIFT});
  EXPECT_EQ(MouseModifiers(MK_CONTROL | MK_MBUTTON), EVENTFLAG_CONTROL_DOWN | EVENTFLAG_MIDDLE_MOUSE_BUTTON);
}

namespace {

HWND CreateTopWindow() {
  return CreateTestWindow(L"util_win_test", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{50, 50, 350, 250});
}

// Answers true only when candidate form 0 holds the CFS_EXCLUDE style. `area` is written even when
// it answers false.
bool CandidateArea(HWND hwnd, RECT* area) {
  HIMC context = ImmGetContext(hwnd);
  if (!context) return false;
  CANDIDATEFORM form = {};
  const bool read = ImmGetCandidateWindow(context, 0, &form) && form.dwStyle == CFS_EXCLUDE;
  *area = form.rcArea;
  ImmReleaseContext(hwnd, context);
  return read;
}

// The windows of a thread share its input context, so a place set in an earlier test would still be there.
void ForgetCandidateArea(HWND hwnd) {
  HIMC context = ImmGetContext(hwnd);
  CANDIDATEFORM form = {0, CFS_DEFAULT};
  EXPECT_TRUE(ImmSetCandidateWindow(context, &form)) << "the candidate window's place was reset";
  ImmReleaseContext(hwnd, context);
}

}  // namespace

// While another window has focus, the candidate window must not move. With focus, its area is the
// first composed character's bounds: (10,20) to 10+8 = 18 and 20+16 = 36. An empty bounds list
// leaves that area as it was.
TEST(OsrImeHandler, PlacesCandidateWindowAtFirstComposedCharacterOnlyWithFocus) {
  HWND ime_window = CreateTopWindow();
  HWND other = CreateTopWindow();
  ASSERT_TRUE(ime_window && other);
  OsrImeHandlerWin ime(ime_window);
  if (!ImmGetContext(ime_window)) GTEST_SKIP() << "no input context for a window here";
  ForgetCandidateArea(ime_window);

  SetForegroundWindow(other);
  SetFocus(other);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == other; }, 10000)) << "the other window did not take the focus";
  ime.UpdateImeComposition(CefRange(4, 6), {CefRect(10, 20, 8, 16), CefRect(18, 20, 8, 16)});
  RECT area = {};
  EXPECT_FALSE(CandidateArea(ime_window, &area)) << "moved although another window has the focus";

  SetForegroundWindow(ime_window);
  SetFocus(ime_window);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == ime_window; }, 10000));
  ime.UpdateImeComposition(CefRange(4, 6), {CefRect(10, 20, 8, 16), CefRect(18, 20, 8, 16)});
  ASSERT_TRUE(CandidateArea(ime_window, &area));
  EXPECT_EQ(area.left, 10);
  EXPECT_EQ(area.top, 20);
  EXPECT_EQ(area.right, 18);
  EXPECT_EQ(area.bottom, 36);

  // No bound for the caret's place: nothing moves.
  ime.UpdateImeComposition(CefRange(4, 6), {});
  ASSERT_TRUE(CandidateArea(ime_window, &area));
  EXPECT_EQ(area.left, 10);

  ForgetCandidateArea(ime_window);
  DestroyWindow(other);
  DestroyWindow(ime_window);
}
