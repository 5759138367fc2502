#include "Windows/PcNameWnd.h"

#include <gtest/gtest.h>

#include "GdiPlus.h"

#include "ClientRegistryKeys.h"
#include "LogCapture.h"
#include "MessageRecorder.h"
#include "Registry.h"
#include "ScreenPixels.h"

#include <atomic>
#include <thread>

namespace {

// GDI+ runs for the whole program, as the client starts it; the machine is named as in the cafe example.
class StripEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    for (const wchar_t* key : {L"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                               L"System\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName"}) {
      ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, key, L"ComputerName", L"PC-017", true, false));
    }
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

 private:
  ULONG_PTR m_token = 0;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new StripEnvironment);

void SetCafeDword(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

void SetCafeText(const wchar_t* name, const wchar_t* text) {
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, text, true, false));
}

void Pump(DWORD ms) {
  MessageRecorder::PumpUntil([] { return false; }, ms);
}

// The white text in the strip's band at the top of the screen.
RECT TextBox() { return ScreenPixels(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), 60}).BrightBox(200); }

bool AtTheBottom(HWND window) { return GetWindow(window, GW_HWNDNEXT) == nullptr; }

}  // namespace

// First: the strip's one object is made here, with the switch still off.
TEST(PcNameStrip, SwitchedOffNothingIsMade) {
  LogCapture capture;
  CPcNameWnd::Instance().Show(true);
  EXPECT_EQ(CPcNameWnd::Instance().Window(), nullptr);
  EXPECT_EQ(FindWindowW(L"LayeredPcNameWnd", nullptr), nullptr);
  EXPECT_NE(LogCapture::Find("[PcNameWnd.cpp:"), "");
  EXPECT_NE(LogCapture::Find(":CPcNameWnd::CPcNameWnd] CPcNameWnd RegisterClassExW Ok"), "");
  EXPECT_NE(LogCapture::Find(":CPcNameWnd::Show] CPcNameWnd::Show bShow:1,reg val:0"), "");
}

TEST(PcNameStrip, TextIsPrefixNameOrItsDigitsAndSuffix) {
  struct Case {
    DWORD numOnly;
    const wchar_t *prefix, *suffix;
    std::wstring expected;
  };
  const Case cases[] = {
      {1, L"No.", L"", L"No.017"},
      {0, L"", L"", L"PC-017"},
      {0, L"[", L"]\u53F7", L"[PC-017]\u53F7"},
  };
  for (const Case& c : cases) {
    SetCafeDword(L"ShowNumOnly", c.numOnly);
    SetCafeText(L"PreFix", c.prefix);
    SetCafeText(L"Suffix", c.suffix);
    EXPECT_EQ(PcNameText(), c.expected);
  }
}

TEST(PcNameStrip, ShownAtTheBottomAcrossTheTopWithTheNameCentred) {
  SetCafeDword(L"ShowPcName", 1);
  SetCafeDword(L"ShowNumOnly", 1);
  SetCafeText(L"PreFix", L"No.");
  SetCafeText(L"Suffix", L"");
  HWND other =
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 900, 500, 10, 10, nullptr, nullptr, nullptr, nullptr);
  LogCapture capture;
  CPcNameWnd::Instance().Show(true);
  HWND strip = CPcNameWnd::Instance().Window();
  ASSERT_NE(strip, nullptr);
  EXPECT_NE(LogCapture::Find("CPcNameWnd::Show CreateWindow HWND:" + std::to_string(reinterpret_cast<intptr_t>(strip)) +
                             ",errcode:"),
            "");
  Pump(300);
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

  const RECT shortText = TextBox();
  ASSERT_FALSE(IsRectEmpty(&shortText)) << "white text on the screen";
  EXPECT_NEAR((shortText.left + shortText.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 12) << "centred";
  EXPECT_GE(shortText.top, 10) << "drawn from 10 pixels down";
  const Rgb beside = ScreenPixels(RECT{0, 0, 60, 60}).At(5, 30);
  EXPECT_LT(beside.r + beside.g + beside.b, 30) << "only the text shows";

  // The text follows the settings at the next show.
  SetCafeText(L"Suffix", L"WWWWWW");
  CPcNameWnd::Instance().Show(true);
  Pump(300);
  const RECT longText = TextBox();
  EXPECT_GT(longText.right - longText.left, shortText.right - shortText.left + 40);
  EXPECT_LT(longText.left, shortText.left) << "still centred";
  DestroyWindow(other);
}

TEST(PcNameStrip, HiddenItStaysAtTheBottomAndShowsNothing) {
  HWND strip = CPcNameWnd::Instance().Window();
  ASSERT_NE(strip, nullptr);
  CPcNameWnd::Instance().Show(false);
  Pump(200);
  EXPECT_FALSE(IsWindowVisible(strip));
  EXPECT_TRUE(AtTheBottom(strip));
  const RECT box = TextBox();
  EXPECT_TRUE(IsRectEmpty(&box));
  CPcNameWnd::Instance().Show(true);
  Pump(200);
  EXPECT_TRUE(IsWindowVisible(strip));
}

TEST(PcNameStrip, SwitchedOffLaterLeavesTheWindowAsItIs) {
  HWND strip = CPcNameWnd::Instance().Window();
  ASSERT_TRUE(IsWindowVisible(strip));
  SetCafeDword(L"ShowPcName", 0);
  CPcNameWnd::Instance().Show(false);
  Pump(100);
  EXPECT_TRUE(IsWindowVisible(strip));
  SetCafeDword(L"ShowPcName", 1);
}

TEST(PcNameStrip, DisplayChangeResizesToTheNewWidth) {
  HWND strip = CPcNameWnd::Instance().Window();
  SendMessageW(strip, WM_DISPLAYCHANGE, 32, MAKELPARAM(2560, 1440));
  Pump(100);
  RECT rect{};
  GetWindowRect(strip, &rect);
  EXPECT_EQ(rect.right - rect.left, 2560);
  EXPECT_EQ(rect.bottom - rect.top, 60);
  EXPECT_TRUE(AtTheBottom(strip));
  SendMessageW(strip, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

TEST(PcNameStrip, CloseOnlyHides) {
  HWND strip = CPcNameWnd::Instance().Window();
  EXPECT_EQ(SendMessageW(strip, WM_CLOSE, 0, 0), 1);
  EXPECT_TRUE(IsWindow(strip));
  EXPECT_FALSE(IsWindowVisible(strip));
  CPcNameWnd::Instance().Show(true);
  Pump(100);
}

TEST(PcNameStrip, PaintWhileIconicValidatesItsRegion) {
  HWND strip = CPcNameWnd::Instance().Window();
  ShowWindow(strip, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(strip));
  InvalidateRect(strip, nullptr, FALSE);
  Pump(100);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, strip, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "no WM_PAINT left after one";
  EXPECT_FALSE(GetUpdateRect(strip, nullptr, FALSE));
  ShowWindow(strip, SW_RESTORE);
  CPcNameWnd::Instance().Show(true);
  Pump(100);
}

TEST(PcNameStrip, ShowFromAnotherThreadMovesAndRepaintsTheSameWindow) {
  HWND strip = CPcNameWnd::Instance().Window();
  // the window's own thread keeps pumping, as the main thread does while CEF's UI thread calls
  const auto showFromAnotherThread = [](bool show) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
      CPcNameWnd::Instance().Show(show);
      done = true;
    });
    MessageRecorder::PumpUntil([&] { return done.load(); }, 5000);
    caller.join();
    Pump(300);
  };
  showFromAnotherThread(false);
  EXPECT_FALSE(IsWindowVisible(strip));
  showFromAnotherThread(true);
  EXPECT_TRUE(IsWindowVisible(strip));
  EXPECT_EQ(CPcNameWnd::Instance().Window(), strip);
  const RECT box = TextBox();
  EXPECT_FALSE(IsRectEmpty(&box));
}
