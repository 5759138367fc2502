// The keyboard and the windowless host windows: a bar or notice window that is not to be seen takes nothing from
// the window the user works in (neither its page's load nor the library's show of its new window, refused while it
// may not show, moves the foreground, the activation or the focus), and a wanted one comes to the front.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "BarFixture.h"
#include "CafeSettings.h"
#include "CodePage.h"
#include "LocalHttpServer.h"
#include "MainWndMessages.h"
#include "MiniOsr.h"
#include "OsrTestHost.h"
#include "OsrWnd.h"
#include "TestWindows.h"
#include "WaitBounds.h"

namespace {

std::string ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  if (hwnd) GetClassNameW(hwnd, name, 64);
  return WideToUtf8(name);
}

class HostWindowKeyboard : public testing::Test {
 protected:
  // Without the PC-name strip: when a hidden window hands the activation on, Wine may give it to the strip, which
  // it does not pass over for its WS_EX_NOACTIVATE as Windows does.
  void SetUp() override {
    ASSERT_TRUE(StartWithoutABar());
    if (HWND strip = FindWindowW(L"LayeredPcNameWnd", nullptr)) ShowWindow(strip, SW_HIDE);
  }
  void TearDown() override {
    CloseBarIfThere();
    CloseNoticeWindow(m_notice);
    if (m_user) DestroyWindow(m_user);
    CMiniOsr::ResetSettings();
  }

  // The bar, shown or made hidden (as with the default settings), once its page has loaded; null when it did not.
  HWND OpenBar(bool wanted) {
    StartBarAsTheMainWindowDoes(m_owner.hwnd());
    const testing::AssertionResult loaded = OpenBarPage(m_server.Url("/tessel_v5/index.html"), wanted);
    EXPECT_TRUE(loaded);
    return loaded ? CMiniOsr::Bar()->GetHostWnd() : nullptr;
  }
  static void CloseBarIfThere() {
    if (CMiniOsr::Bar()) {
      EXPECT_TRUE(CloseBar());
    }
  }

  // The notice window, wanted or not, once its page has loaded; null when it did not.
  HWND OpenNotice(bool wanted) {
    const size_t loadEnds = m_owner.Messages(WM_OSRWEB_LOADEND).size();
    m_notice = std::make_unique<COsrWnd>();
    const int left = GetSystemMetrics(SM_CXSCREEN) - 360;
    m_notice->Create(L"网吧公告", AnsiToWide(m_server.Url("/notice.html")), RECT{left, 10, left + 330, 310},
                     m_owner.hwnd());
    m_notice->ShowWindow(wanted);
    EXPECT_TRUE(WaitFor(
        "the notice's load-end message", [&] { return m_owner.Messages(WM_OSRWEB_LOADEND).size() > loadEnds; },
        kFirstPageLoadMs));
    return m_notice->IsLoadOk() ? m_notice->GetHostWnd() : nullptr;
  }

  // A visible window of the test's thread in front, with the keyboard focus: the window the user works in.
  void PutUserWindowInFront() {
    m_user =
        CreateTestWindow(L"host_keyboard_user", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{100, 300, 600, 700});
    EXPECT_NE(m_user, nullptr) << "the user's window, error " << GetLastError();
    SetForegroundWindow(m_user);
    PumpFor(100);
  }

  // Whether the user's window still has the foreground, the activation and the focus; says who has them else.
  testing::AssertionResult UserWindowKeepsTheKeyboard() const {
    const HWND foreground = GetForegroundWindow();
    if (foreground == m_user && GetActiveWindow() == m_user && GetFocus() == m_user) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "foreground " << foreground << " (" << ClassOf(foreground) << ", visible "
                                       << (IsWindowVisible(foreground) != FALSE) << "), active " << GetActiveWindow()
                                       << ", focus " << GetFocus() << "; the user's window is " << m_user;
  }

  // Opens each kind of window in turn, wanted or not, in front of the user's window, waits until its page has
  // loaded, runs check on its host window and closes it again.
  void ForEachKind(bool wanted, const std::function<void(HWND host)>& check) {
    const struct {
      const char* name;
      std::function<HWND()> open;
    } kinds[] = {{"bar", [&] { return OpenBar(wanted); }}, {"notice", [&] { return OpenNotice(wanted); }}};
    for (const auto& kind : kinds) {
      SCOPED_TRACE(kind.name);
      PutUserWindowInFront();
      ASSERT_TRUE(UserWindowKeepsTheKeyboard()) << "the test's window is not in front to begin with";
      const HWND host = kind.open();
      ASSERT_NE(host, nullptr) << "the page did not load";
      check(host);
      CloseBarIfThere();
      CloseNoticeWindow(m_notice);
      DestroyWindow(m_user);
      m_user = nullptr;
    }
  }

  const CafeDwordOverride m_noPcName{L"ShowPcName", 0};
  OwnerWindow m_owner;
  // Outlives the browsers, whose connections it may still hold.
  LocalHttpServer m_server{{{200, "<html><body style=\"background-color:#3060c0\">page</body></html>"}}};
  std::unique_ptr<COsrWnd> m_notice;
  HWND m_user = nullptr;
};

}  // namespace

TEST_F(HostWindowKeyboard, AWindowNotWantedTakesNeitherTheForegroundNorTheFocus) {
  ForEachKind(false, [&](HWND host) {
    PumpFor(300);  // the library's show of the new window comes right behind its browser
    EXPECT_FALSE(IsWindowVisible(host));
    EXPECT_TRUE(UserWindowKeepsTheKeyboard()) << "after the page loaded";
    // A show as the library makes it, now to a window whose page has loaded but that is still not wanted.
    ShowWindow(host, SW_SHOW);
    PumpFor(100);
    EXPECT_FALSE(IsWindowVisible(host));
    EXPECT_TRUE(UserWindowKeepsTheKeyboard()) << "after a show of the hidden window";
  });
}

TEST_F(HostWindowKeyboard, AWantedWindowComesToTheFront) {
  ForEachKind(true, [](HWND host) {
    EXPECT_TRUE(IsWindowVisible(host));
    EXPECT_EQ(GetForegroundWindow(), host) << "foreground " << ClassOf(GetForegroundWindow());
  });
}
