// The web windows' lines in the library's day file: one per window made through the exports, one per
// transparent colour set, and one per popup request of a popup's page, each under its own source unit and
// qualified function.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "HostEventRecorder.h"
#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "TestFiles.h"
#include "TestPages.h"
#include "TestWindows.h"
#include "WindowsTestHost.h"

namespace {

const char kPlainPage[] = "<html><head><title>log page</title></head><body>log page</body></html>";

std::string OpenerOf(const char* target) {
  return std::string("<html><body><script>window.open('") + target + "');</script></body></html>";
}

// In a hidden host window, which goes at once.
void OpenChildWindow() {
  HWND host = CreateTestWindow(L"windows_log_host", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150});
  ASSERT_TRUE(host);
  HostEventRecorder sink;
  HWND child = nullptr;
  const std::wstring url = WritePage(L"log_child.html", kPlainPage);
  QvCefSdk::create_child_web(&child, host, 0, 0, 200, 150, url.c_str(), &sink);
  EXPECT_TRUE(sink.WaitFor("OnLoadEnd"));
  DestroyWindow(host);
  EXPECT_TRUE(sink.WaitFor("OnBrowserClosed"));
}

void OpenWindowless() {
  HostEventRecorder sink;
  const std::wstring url = WritePage(L"log_osr.html", kPlainPage);
  QvCefSdk::create_osr_web(0, 0, 200, 150, url.c_str(), &sink);
  EXPECT_TRUE(sink.WaitFor("OnLoadEnd"));
  CloseWhatOpened(sink);
}

// A hidden library popup whose page opens a page's popup (the host declines, so the library opens it); when
// `nested`, that popup's page opens one more, which its host handles.
void OpenLibraryPopupWhosePageOpensOne(bool nested) {
  WritePage(L"log_nested_target.html", kPlainPage);
  WritePage(L"log_pop_target.html", nested ? OpenerOf("log_nested_target.html") : kPlainPage);
  const std::wstring url = WritePage(L"log_pop.html", OpenerOf("log_pop_target.html"));
  HostEventRecorder sink, popupSink;
  popupSink.handlePopup = [](const HostEvent&) { return true; };
  App().popupSink = &popupSink;
  QvCefSdk::create_pop_web(nullptr, 0, 0, 200, 150, false, url.c_str(), nullptr, &sink);
  EXPECT_TRUE(popupSink.WaitFor("OnLoadEnd"));
  if (nested) {
    EXPECT_TRUE(popupSink.WaitFor("OnBeforePopup"));
  }
  App().popupSink = nullptr;
  CloseWhatOpened(popupSink);
  CloseWhatOpened(sink);
}

// The line holds `head`, a line number, ':' and `text`.
bool HoldsAt(const std::string& line, const std::string& head, const std::string& text) {
  const size_t at = line.find(head);
  if (at == std::string::npos) return false;
  size_t end = at + head.size();
  while (end < line.size() && isdigit(static_cast<unsigned char>(line[end]))) ++end;
  return end > at + head.size() && line.compare(end, text.size() + 1, ":" + text) == 0;
}

}  // namespace

TEST(WindowsLog, EachLineNamesItsUnitAndFunction) {
  const struct {
    const char* unit;
    const char* text;  // from the qualified function on
    const char* urlEnd;
    std::function<void()> cause;
  } cases[] = {
      {"QvCefSdk.cpp", "QvCefSdk::create_child_web] call create_child_web...", nullptr, OpenChildWindow},
      {"QvCefSdk.cpp", "QvCefSdk::create_osr_web] call create_osr_web...", nullptr, OpenWindowless},
      {"QvCefSdk.cpp", "QvCefSdk::set_osr_transparent_color] call set_osr_transparent_color val[1193046]", nullptr,
       [] { EXPECT_EQ(QvCefSdk::set_osr_transparent_color(kOsrTransparentColor), 0x123456); }},
      {"QvCefSdk.cpp", "QvCefSdk::create_pop_web] call create_pop_web...", nullptr,
       [] { OpenLibraryPopupWhosePageOpensOne(false); }},
      {"PopupWebWnd.cpp", "CPopupWebWnd::OnBeforePopup] OnBeforePopup bHandle[0] url[file:///", "/log_pop_target.html]",
       [] { OpenLibraryPopupWhosePageOpensOne(false); }},
      {"DefaultPopWebWnd.cpp", "CDefaultPopWebWnd::OnBeforePopup] OnBeforePopup bHandle[1] url[file:///",
       "/log_nested_target.html]", [] { OpenLibraryPopupWhosePageOpensOne(true); }},
  };
  const std::string head = "INFO  [" + std::to_string(GetCurrentProcessId()) + "]-[";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LogTail log(nullptr);
    c.cause();
    int lines = 0;
    for (const std::string& line : log.NewLines()) {
      if (line.find(c.text) == std::string::npos) continue;
      ++lines;
      EXPECT_TRUE(HoldsAt(line, head + c.unit + ":", c.text)) << line;
      if (c.urlEnd) {
        EXPECT_NE(line.find(c.urlEnd), std::string::npos) << line;
      }
    }
    EXPECT_EQ(lines, 1);
  }
}
