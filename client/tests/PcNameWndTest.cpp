/*
 * Tests cover the PC-name strip, a single CPcNameWnd that draws the machine name as white text
 * across a 60-pixel band at the top of the screen. A global environment starts GDI+ for the whole
 * run and names the machine. Each test ends any earlier instance and deletes the strip's four cafe
 * settings, so the next Instance() starts switched off. ShowStrip writes the settings and shows
 * the strip, and the drawn text is found by capturing the band and taking the box of its bright
 * pixels.
 */
#include "Windows/PcNameWnd.h"

#include <gtest/gtest.h>

#include <functional>

#include "GdiPlus.h"

#include "BoundedWorker.h"
#include "CafeSettings.h"
#include "ClientRegistryKeys.h"
#include "LogCapture.h"
#include "MessageRecorder.h"
#include "Registry.h"
#include "ScreenPixels.h"
#include "WaitBounds.h"

namespace {

// GDI+ runs for the whole program, as the client starts it; the machine is named as in the cafe example.
class StripEnvironment : public ::testing::Environment {
 public:
  // GDI+ is started before any test draws the strip.
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    // The stored and the active name keys both get the same name, so the expected texts below hold
    // whichever of them is read.
    for (const wchar_t* key : {L"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                               L"System\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName"}) {
      ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, key, L"ComputerName", L"PC-017", true, false));
    }
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

 private:
  // Filled in by GdiplusStartup and handed back to GdiplusShutdown.
  ULONG_PTR m_token = 0;
};
// gtest owns the environment object, and the pointer is kept only so that the registration runs
// when the program loads.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new StripEnvironment);

void SetCafeText(const wchar_t* name, const wchar_t* text) {
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, text, true, false)) << "cafe setting " << name;
}

void Pump(DWORD ms) {
  // The condition is never true, so this pumps for the whole time given.
  MessageRecorder::PumpUntil([] { return false; }, ms);
}

// The white text in the strip's band at the top of the screen.
RECT TextBox() { return ScreenPixels(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), 60}).BrightBox(200); }
// The text box once it is as drawn() wants it, or as it is after kOnScreenMs: the strip's paint reaches the screen
// in the X server's own time.
RECT TextBoxOnce(const std::function<bool(const RECT& box)>& drawn) {
  // Holds the last box measured, so a caller still gets a box to check when drawn() never held
  // before the time ran out.
  RECT box{};
  MessageRecorder::PumpUntil(
      [&] {
        box = TextBox();
        return drawn(box);
      },
      kOnScreenMs);
  return box;
}
bool HasText(const RECT& box) { return !IsRectEmpty(&box); }

// No window follows the strip in the z-order, so it is the bottom window.
bool AtTheBottom(HWND window) { return GetWindow(window, GW_HWNDNEXT) == nullptr; }

// Each test starts before the strip's first use, with none of its settings, and ends the strip it made.
class PcNameStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    CPcNameWnd::EndInstance();
    ClearSettings();
  }
  void TearDown() override {
    // A show still running on another thread keeps the strip's object: it is not freed under it.
    if (BoundedWorker::StillRunning() == 0) {
      CPcNameWnd::EndInstance();
    } else {
      ADD_FAILURE() << "a show from another thread still runs: the strip is left as it is";
    }
    ClearSettings();
    if (other) DestroyWindow(other);
  }

  static void ClearSettings() {
    // Deleting a value that is not there is harmless, and a missing ShowPcName is what the
    // switched-off test relies on to find reg val:0 in the log.
    for (const wchar_t* name : {L"ShowPcName", L"ShowNumOnly", L"PreFix", L"Suffix"})
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name);
  }
  // Switched on with the cafe example's settings ("No." and the name's digits) and shown, as at start-up.
  static HWND ShowStrip() {
    // ShowNumOnly 1 with "No." and an empty suffix gives "No.017" from the name "PC-017", as the
    // first text case shows.
    EXPECT_TRUE(WriteCafeDword(L"ShowPcName", 1));
    EXPECT_TRUE(WriteCafeDword(L"ShowNumOnly", 1));
    SetCafeText(L"PreFix", L"No.");
    SetCafeText(L"Suffix", L"");
    CPcNameWnd::Instance().Show(true);
    // Pumping lets the strip's creation and paint messages run before its window is read.
    Pump(300);
    return CPcNameWnd::Instance().Window();
  }

  HWND other = nullptr;  // a window of the test's above the strip
};

}  // namespace

TEST_F(PcNameStrip, SwitchedOffNothingIsMade) {
  LogCapture capture;
  CPcNameWnd::Instance().Show(true);
  EXPECT_EQ(CPcNameWnd::Instance().Window(), nullptr);
  EXPECT_EQ(FindWindowW(L"LayeredPcNameWnd", nullptr), nullptr);
  EXPECT_NE(LogCapture::Find("[PcNameWnd.cpp:"), "");
  EXPECT_NE(LogCapture::Find(":CPcNameWnd::CPcNameWnd] CPcNameWnd RegisterClassExW Ok"), "");
  EXPECT_NE(LogCapture::Find(":CPcNameWnd::Show] CPcNameWnd::Show bShow:1,reg val:0"), "");
}

TEST_F(PcNameStrip, TextIsPrefixNameOrItsDigitsAndSuffix) {
  struct Case {
    DWORD numOnly;
    const wchar_t *prefix, *suffix;
    std::wstring expected;
  };
  // With numOnly 1 only the name's digits "017" stay, and with 0 the whole name "PC-017" sits
  // between the prefix and the suffix.
  const Case cases[] = {
      {1, L"No.", L"", L"No.017"},
      {0, L"", L"", L"PC-017"},
      {0, L"[", L"]\u53F7", L"[PC-017]\u53F7"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteCafeDword(L"ShowNumOnly", c.numOnly));
    SetCafeText(L"PreFix", c.prefix);
    SetCafeText(L"Suffix", c.suffix);
    EXPECT_EQ(PcNameText(), c.expected);
  }
}

TEST_F(PcNameStrip, ShownAtTheBottomAcrossTheTopWithTheNameCentred) {
  // A visible popup made before the strip shows that the strip goes below other windows and not
  // just beneath nothing.
  other =
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 900, 500, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr) << "a window above the strip";
  LogCapture capture;
  HWND strip = ShowStrip();
  ASSERT_NE(strip, nullptr);
  // The log writes the window handle as a decimal number.
  EXPECT_NE(LogCapture::Find("CPcNameWnd::Show CreateWindow HWND:" + std::to_string(reinterpret_cast<intptr_t>(strip)) +
                             ",errcode:"),
            "");
  EXPECT_TRUE(IsWindowVisible(strip));
  EXPECT_TRUE(AtTheBottom(strip));
  wchar_t title[16] = {};
  GetWindowTextW(strip, title, 16);
  EXPECT_STREQ(title, L"pcName");
  const LONG_PTR exStyle = GetWindowLongPtrW(strip, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & (WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
            WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  RECT rect{};
  GetWindowRect(strip, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rect.bottom, 60);

  const RECT shortText = TextBoxOnce(HasText);
  ASSERT_FALSE(IsRectEmpty(&shortText)) << "white text on the screen";
  // The centre of the text must lie within 12 pixels of the screen's centre.
  EXPECT_NEAR((shortText.left + shortText.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 12) << "centred";
  EXPECT_GE(shortText.top, 10) << "drawn from 10 pixels down";
  // A point at x 5, left of the text inside the band, must stay near black (a channel sum under
  // 30), so no background of the strip is painted there.
  const Rgb beside = ScreenPixels(RECT{0, 0, 60, 60}).At(5, 30);
  EXPECT_LT(beside.r + beside.g + beside.b, 30) << "only the text shows";

  // The text follows the settings at the next show.
  SetCafeText(L"Suffix", L"WWWWWW");
  CPcNameWnd::Instance().Show(true);
  const auto widthOf = [](const RECT& box) { return box.right - box.left; };
  const RECT longText = TextBoxOnce([&](const RECT& box) { return widthOf(box) > widthOf(shortText) + 40; });
  EXPECT_GT(widthOf(longText), widthOf(shortText) + 40) << "six more wide letters";
  EXPECT_LT(longText.left, shortText.left) << "still centred";
}

TEST_F(PcNameStrip, HiddenItStaysAtTheBottomAndShowsNothing) {
  HWND strip = ShowStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(HasText(TextBoxOnce(HasText))) << "the shown strip's text, before the hide";
  CPcNameWnd::Instance().Show(false);
  Pump(200);
  EXPECT_FALSE(IsWindowVisible(strip));
  EXPECT_TRUE(AtTheBottom(strip));
  // The test waits for the text to go, since the hide reaches the screen only later.
  const RECT box = TextBoxOnce([](const RECT& box) { return !HasText(box); });
  EXPECT_TRUE(IsRectEmpty(&box));
  CPcNameWnd::Instance().Show(true);
  Pump(200);
  EXPECT_TRUE(IsWindowVisible(strip));
}

TEST_F(PcNameStrip, SwitchedOffLaterLeavesTheWindowAsItIs) {
  HWND strip = ShowStrip();
  ASSERT_TRUE(IsWindowVisible(strip));
  // With the strip switched off, Show(false) leaves the visible strip as it is and does not hide
  // it.
  ASSERT_TRUE(WriteCafeDword(L"ShowPcName", 0));
  CPcNameWnd::Instance().Show(false);
  Pump(100);
  EXPECT_TRUE(IsWindowVisible(strip));
}

TEST_F(PcNameStrip, DisplayChangeResizesToTheNewWidth) {
  HWND strip = ShowStrip();
  ASSERT_NE(strip, nullptr);
  // The message says 32 bits per pixel and a size of 2560 by 1440. The strip takes its new width
  // from the message and keeps its height of 60.
  SendMessageW(strip, WM_DISPLAYCHANGE, 32, MAKELPARAM(2560, 1440));
  Pump(100);
  RECT rect{};
  GetWindowRect(strip, &rect);
  EXPECT_EQ(rect.right - rect.left, 2560);
  EXPECT_EQ(rect.bottom - rect.top, 60);
  EXPECT_TRUE(AtTheBottom(strip));
}

TEST_F(PcNameStrip, CloseOnlyHides) {
  HWND strip = ShowStrip();
  ASSERT_TRUE(IsWindowVisible(strip));
  // WM_CLOSE returns 1 and keeps the window, so the strip is only hidden and can be shown again.
  EXPECT_EQ(SendMessageW(strip, WM_CLOSE, 0, 0), 1);
  EXPECT_TRUE(IsWindow(strip));
  EXPECT_FALSE(IsWindowVisible(strip));
}

TEST_F(PcNameStrip, PaintWhileIconicValidatesItsRegion) {
  HWND strip = ShowStrip();
  ASSERT_NE(strip, nullptr);
  ShowWindow(strip, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(strip));
  // If a minimized strip left its region invalid, WM_PAINT would keep being sent. The two checks
  // below prove that one paint validated it.
  InvalidateRect(strip, nullptr, FALSE);
  Pump(100);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, strip, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "no WM_PAINT left after one";
  EXPECT_FALSE(GetUpdateRect(strip, nullptr, FALSE));
}

TEST_F(PcNameStrip, ShowFromAnotherThreadMovesAndRepaintsTheSameWindow) {
  HWND strip = ShowStrip();
  ASSERT_NE(strip, nullptr);
  // the window's own thread keeps pumping, as the main thread does while CEF's UI thread calls
  const auto showFromAnotherThread = [](bool show) {
    // The worker thread only calls Show, while this thread pumps the strip's messages, as the main
    // thread does.
    BoundedWorker caller([show] { CPcNameWnd::Instance().Show(show); });
    const testing::AssertionResult ended =
        caller.Await(show ? "the show from another thread" : "the hide from another thread", 5000);
    // Pumping happens only after the worker has ended, so that its show has landed and been
    // painted before the checks.
    if (ended) Pump(300);
    return ended;
  };
  ASSERT_TRUE(showFromAnotherThread(false));
  EXPECT_FALSE(IsWindowVisible(strip));
  ASSERT_TRUE(showFromAnotherThread(true));
  EXPECT_TRUE(IsWindowVisible(strip));
  // The call from the other thread reuses the existing window and does not make a second one.
  EXPECT_EQ(CPcNameWnd::Instance().Window(), strip);
  const RECT box = TextBoxOnce(HasText);
  EXPECT_FALSE(IsRectEmpty(&box));
}
