// The windowless browser window through create_osr_web, as the menu client uses it: host events with the layered
// host window's handle, the page painted into that window, input reaching the page, the caption drag, display
// scales, browser operations, the popup widget, and closing by WM_CLOSE and by close_all.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "AtScopeEnd.h"
#include "CountedCall.h"
#include "DefaultPopWebWnd.h"
#include "DpiHelper.h"
#include "HostEventRecorder.h"
#include "LibMessages.h"
#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "TestPages.h"
#include "WindowsTestHost.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/cef_testing.h"

namespace {

// The paint tests look for this green background on screen. The mousedown handler writes the click
// count (e.detail) and the client coordinates into the title, and the keydown handler writes the
// key code, so input results come back as OnTitleChange. For example, one press at (40, 30) gives
// "down 1 at 40,30".
const char kInputPage[] =
    "<html><head><title>osr page</title></head><body style=\"background-color:#00c000\">osr"
    "<script>"
    "document.onmousedown = function (e) { document.title = 'down ' + e.detail + ' at ' + e.clientX + ',' + e.clientY; "
    "};"
    "document.onkeydown = function (e) { document.title = 'key ' + e.keyCode; };"
    "</script></body></html>";

// A window for close_all's notice, which the tests do not read.
HWND CreateNoticeWindow() {
  // Makes a message-only window (parent HWND_MESSAGE) of the built-in STATIC class, with no size
  // and no visible style. It only gives close_all a handle, and each test destroys it itself.
  return CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

LPARAM PointParam(int x, int y) {
  // Packs a point the way mouse messages carry it: x in the low word and y in the high word. Each
  // goes through uint16_t so a negative coordinate keeps its 16-bit form instead of spreading sign
  // bits into the other word. For example, (40, 30) gives 0x001E0028.
  return (static_cast<LPARAM>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

class OsrWeb : public testing::Test {
 protected:
  // UseMonitorScale replaces a process-wide function table, so the real DPI functions are put back
  // after the windows are closed. Without that, later tests would still see a fixed scale.
  void TearDown() override {
    CloseWhatOpened(sink_);
    DpiHelper::Api() = DpiHelper::SystemFunctions();
  }

  // Opens the page and waits until it has loaded and painted its first frame.
  void Open(const std::wstring& url, int x = 200, int y = 150, int width = 400, int height = 300) {
    // host_ is read from the latest OnBroserCreated only after OnLoadEnd has been seen. A failed
    // ASSERT here only leaves Open, which is why every caller wraps it in ASSERT_NO_FATAL_FAILURE.
    QvCefSdk::create_osr_web(x, y, width, height, url.c_str(), &sink_);
    ASSERT_TRUE(sink_.WaitFor("OnLoadEnd")) << "the page did not load";
    host_ = sink_.Last("OnBroserCreated").hwnd;
    ASSERT_TRUE(IsWindow(host_));
  }
  // This is the browser id from the latest OnBroserCreated. Each fixture sink serves one browser,
  // so it is this test's browser.
  int BrowserId() { return sink_.Last("OnBroserCreated").browserId; }
  RECT WindowRect() {
    RECT rect = {};
    GetWindowRect(host_, &rect);
    return rect;
  }
  bool WaitForTitle(const std::string& title) {
    // Only the most recent title counts. Once a click has set "down …", waiting for "key 65"
    // succeeds only when the key's title has replaced it. The wait gives up after 10 s.
    return PumpUntil([&] { return sink_.Last("OnTitleChange").detail == title; }, 10000);
  }
  void Click(int x, int y, WPARAM keys = 0) {
    // The press carries MK_LBUTTON and the release does not, since the button is already up by
    // then. Extra flags such as MK_SHIFT go on both messages.
    EXPECT_TRUE(PostMessageW(host_, WM_LBUTTONDOWN, MK_LBUTTON | keys, PointParam(x, y)));
    EXPECT_TRUE(PostMessageW(host_, WM_LBUTTONUP, keys, PointParam(x, y)));
  }

  HostEventRecorder sink_;
  HWND host_ = nullptr;
};

// FixedScale is installed as a plain function pointer that has no context, so the scale it reports
// lives in a global.
double g_scale = 1.0;
// Ignores the monitor and reports g_scale as a whole percentage: 1.5 becomes 150 and 5.0 becomes
// 500. It always returns S_OK.
HRESULT WINAPI FixedScale(HMONITOR, DEVICE_SCALE_FACTOR* scale) {
  *scale = static_cast<DEVICE_SCALE_FACTOR>(static_cast<int>(g_scale * 100));
  return S_OK;
}

void UseMonitorScale(double scale) {
  g_scale = scale;
  // The replacement stays in DpiHelper's table until TearDown restores the system functions.
  DpiHelper::Api().getScaleFactorForMonitor = FixedScale;
}

}  // namespace

TEST_F(OsrWeb, EveryEventNamesTheLayeredHostWindowOnItsThread) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_events.html", kInputPage)));
  wchar_t className[64];
  GetClassNameW(host_, className, 64);
  EXPECT_STREQ(className, L"Client_OsrWindow");
  const LONG_PTR exStyle = GetWindowLongPtrW(host_, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_LAYERED);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindow(host_, GW_OWNER), nullptr);

  // Events are in the order they were recorded: the osr window's creation must come first and
  // OnAfterCreated second.
  const std::vector<HostEvent> events = sink_.Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].name, "OnOsrWindowCreated");
  EXPECT_EQ(events[1].name, "OnAfterCreated");
  const int id = BrowserId();
  bool loadStarted = false;
  for (const HostEvent& event : events) {
    // Resource-load events are left out, so this test makes no claim about their window, browser
    // id or thread.
    if (event.name == "OnBeforeResourceLoad" || event.name == "OnResourceLoadComplete") continue;
    // A decision asked on CEF's UI thread before the main thread has heard of the browser may name no window yet,
    // and may be recorded after the main thread's OnBroserCreated. The main thread hears of the browser before the
    // first load starts, so every decision recorded after that names the window.
    loadStarted = loadStarted || event.name == "OnLoadStart";
    // Before OnLoadStart, an OnBeforeBrowse with a null hwnd is allowed. A non-null hwnd must
    // still be host_.
    const bool mayNameNone = event.name == "OnBeforeBrowse" && !loadStarted;
    if (!mayNameNone || event.hwnd) {
      EXPECT_EQ(event.hwnd, host_) << event.name;
    }
    // OnOsrWindowCreated is the only event whose browser id is not checked.
    if (event.name != "OnOsrWindowCreated") {
      EXPECT_EQ(event.browserId, id) << event.name;
    }
    // These four events must arrive on CEF's UI thread; every other recorded event must arrive on
    // the main thread.
    const bool onUi = event.name == "OnOsrWindowCreated" || event.name == "OnAfterCreated" ||
                      event.name == "OnBeforeBrowse" || event.name == "IsCaptionPoint";
    EXPECT_EQ(event.threadId, onUi ? UiThreadId() : MainThreadId()) << event.name;
  }
}

TEST_F(OsrWeb, ThePageIsPaintedIntoTheLayeredWindowAtItsPlace) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_paint.html", kInputPage), 200, 150, 400, 300));
  // Samples 10 pixels inside the bottom-right corner and a point in the middle, in screen
  // coordinates offset from the origin (200, 150). Both must show the page's green, so the frame
  // covers the whole 400 x 300 window.
  EXPECT_EQ(ScreenPixelOnceItIs(200 + 390, 150 + 290, 0x00C000), 0x00C000u);
  EXPECT_EQ(ScreenPixelOnceItIs(200 + 200, 150 + 200, 0x00C000), 0x00C000u);
  const RECT rect = WindowRect();
  // The window keeps exactly the position and size passed to create_osr_web.
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 150);
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 300);
}

TEST_F(OsrWeb, TheWindowClassTakesTheTransparentColourGivenFirst) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_colour.html", kInputPage)));
  LOGBRUSH brush = {};
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(host_, GCLP_HBRBACKGROUND)), sizeof(brush), &brush));
  EXPECT_EQ(brush.lbColor, RGB(0x12, 0x34, 0x56));
  // set_osr_transparent_color returns the colour it was given. The class brush still shows the
  // earlier RGB(0x12, 0x34, 0x56), and AtScopeEnd puts kOsrTransparentColor back for later
  // windows.
  AtScopeEnd restoreColour([] { QvCefSdk::set_osr_transparent_color(kOsrTransparentColor); });
  EXPECT_EQ(QvCefSdk::set_osr_transparent_color(0xABCDEF), 0xABCDEF);
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(host_, GCLP_HBRBACKGROUND)), sizeof(brush), &brush));
  EXPECT_EQ(brush.lbColor, RGB(0x12, 0x34, 0x56)) << "the class is registered once a process";
}

TEST_F(OsrWeb, MouseAndKeysReachThePage) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_input.html", kInputPage)));
  Click(40, 30);
  EXPECT_TRUE(WaitForTitle("down 1 at 40,30"));
  // The lParam holds a repeat count of 1 in the low word and scan code 0x1E in bits 16–23. wParam
  // 'A' is virtual key 65, which the page echoes in its title.
  EXPECT_TRUE(PostMessageW(host_, WM_KEYDOWN, 'A', 0x001E0001));
  EXPECT_TRUE(WaitForTitle("key 65"));
}

TEST_F(OsrWeb, QuickClicksAtOnePlaceCountUpToThree) {
  ASSERT_NO_FATAL_FAILURE(Open(
      WritePage(L"osr_clicks.html",
                "<html><body><script>var counts = [];"
                "document.onmousedown = function (e) { counts.push(e.detail); document.title = counts.join(','); };"
                "</script></body></html>")));
  // Five quick presses at one spot give detail 1, 2, 3 and then stay at 3; the count does not wrap
  // back to 1.
  for (int i = 0; i < 5; ++i) Click(60, 60);
  EXPECT_TRUE(WaitForTitle("1,2,3,3,3"));
  // Another button starts a new series, and so does a press farther away than half the double-click size.
  EXPECT_TRUE(PostMessageW(host_, WM_RBUTTONDOWN, MK_RBUTTON, PointParam(60, 60)));
  EXPECT_TRUE(PostMessageW(host_, WM_RBUTTONUP, 0, PointParam(60, 60)));
  // The right-button press resets the count to 1, and the next left press at the same spot also
  // gets 1 because the button changed.
  EXPECT_TRUE(WaitForTitle("1,2,3,3,3,1"));
  Click(60, 60);
  // Half of SM_CXDOUBLECLK plus one pixel is just past the allowed drift. With a width of 4 that
  // is 60 + 2 + 1 = 63, so that press gets 1 as well.
  const int distant = 60 + GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1;
  Click(distant, 60);
  EXPECT_TRUE(WaitForTitle("1,2,3,3,3,1,1,1"));
}

TEST_F(OsrWeb, WheelOverTheWindowScrollsThePageAndShiftMakesItHorizontal) {
  ASSERT_NO_FATAL_FAILURE(
      Open(WritePage(L"osr_wheel.html",
                     "<html><body><script>"
                     "document.onwheel = function (e) { document.title = 'wheel ' + e.deltaX + ' ' + e.deltaY; };"
                     "</script></body></html>"),
           200, 150, 400, 300));
  auto wheel = [&](int screenX, int screenY) {
    // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages. One notch of
    // WHEEL_DELTA (120) shows in the page as a deltaY of -120.
    EXPECT_TRUE(PostMessageW(host_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), PointParam(screenX, screenY)));
  };
  // Over another window (here: beside this one) the wheel is dropped.
  wheel(100, 100);
  // The window spans 200..600 by 150..450, so (100, 100) is outside it and (300, 250) is inside.
  // The count below confirms that only one wheel title appeared.
  wheel(300, 250);
  EXPECT_TRUE(WaitForTitle("wheel 0 -120"));
  int wheels = 0;
  for (const HostEvent& event : sink_.EventsNamed("OnTitleChange")) wheels += event.detail.rfind("wheel", 0) == 0;
  EXPECT_EQ(wheels, 1);

  auto setShift = [](bool down) {
    // SetKeyboardState changes the calling thread's key state, so the Shift bit (0x80 means down)
    // is set on CEF's UI thread. RunOnUIAndWait blocks until that is done.
    cef_testing::RunOnUIAndWait(base::BindOnce(
        [](bool held) {
          BYTE keys[256] = {};
          GetKeyboardState(keys);
          keys[VK_SHIFT] = held ? 0x80 : 0;
          SetKeyboardState(keys);
        },
        down));
  };
  setShift(true);
  wheel(300, 250);
  // With Shift held, the same vertical notch arrives as horizontal: deltaX is -120 and deltaY is
  // 0.
  EXPECT_TRUE(WaitForTitle("wheel -120 0"));
  // Shift is released again so later tests on that thread do not see it held.
  setShift(false);
}

TEST_F(OsrWeb, ShiftDragNeverReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_shift.html", kInputPage)));
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  // This is the page's mousedown count before the Shift press, move and release. Only the plain
  // click afterwards may add one, which shows the Shift drag produced no mousedown.
  const int downs = cef_testing::GetPageMouseDownCount(browser);
  EXPECT_TRUE(PostMessageW(host_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, PointParam(50, 50)));
  EXPECT_TRUE(PostMessageW(host_, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, PointParam(70, 60)));
  EXPECT_TRUE(PostMessageW(host_, WM_LBUTTONUP, MK_SHIFT, PointParam(70, 60)));
  Click(10, 10);
  EXPECT_TRUE(WaitForTitle("down 1 at 10,10"));
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser), downs + 1);
}

TEST_F(OsrWeb, PressInTheCaptionRectangleDragsTheHostWindowItself) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_caption.html", kInputPage)));
  DragTap tap(host_);
  // A nonzero result means the caption band was set. The press at (100, 10) lies inside it and
  // must start a drag that DragTap counts, without asking the host through IsCaptionPoint.
  ASSERT_NE(QvCefSdk::set_caption_rect(host_, 0, 0, -1, 30), 0);
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  const int downs = cef_testing::GetPageMouseDownCount(browser);

  Click(100, 10);
  ASSERT_TRUE(PumpUntil([&] { return tap.Drags() == 1; }, 10000));
  EXPECT_EQ(sink_.Count("IsCaptionPoint"), 0);

  // (100, 100) is outside the band, so the host is asked once, on the UI thread, with the detail
  // "x|y". The sink's default answer lets the press reach the page.
  Click(100, 100);
  EXPECT_TRUE(WaitForTitle("down 1 at 100,100"));
  ASSERT_EQ(sink_.Count("IsCaptionPoint"), 1);
  EXPECT_EQ(sink_.Last("IsCaptionPoint").detail, "100|100");
  EXPECT_EQ(sink_.Last("IsCaptionPoint").threadId, UiThreadId());

  // Once the host answers true, a press outside the band also drags the window. The page's count
  // rises only by the earlier press at (100, 100).
  sink_.captionPoint = [](const HostEvent&) { return true; };
  Click(100, 120);
  EXPECT_TRUE(PumpUntil([&] { return tap.Drags() == 2; }, 10000));
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser), downs + 1);
}

TEST_F(OsrWeb, BrowserOperationsThroughTheHostWindowAnswerZeroOrOne) {
  const std::wstring second = WritePage(L"osr_second.html", "<html><head><title>second</title></head></html>");
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_ops.html", kInputPage)));
  const int id = BrowserId();
  // There is no history yet, so can_go_back answers 0. For navigate, lParam points at the wide
  // string in `second`, which lives until the end of the test.
  EXPECT_EQ(QvCefSdk::sync_op_browser(host_, id, QvCefSdk::eBrowserOp_can_go_back, 0), 0);
  EXPECT_EQ(QvCefSdk::sync_op_browser(host_, id, QvCefSdk::eBrowserOp_get_host_hwnd, 0), 1);
  EXPECT_EQ(
      QvCefSdk::sync_op_browser(host_, id, QvCefSdk::eBrowserOp_navigate, reinterpret_cast<LPARAM>(second.c_str())), 1);
  ASSERT_TRUE(WaitForTitle("second"));
  EXPECT_TRUE(
      PumpUntil([&] { return QvCefSdk::sync_op_browser(host_, id, QvCefSdk::eBrowserOp_can_go_back, 0) == 1; }, 10000));
}

TEST_F(OsrWeb, ViewOfNoWidthIsOneUnitWide) {
  // The view is created with width 0. The window must grow to one pixel wide once it is laid out,
  // so the width is polled after the load.
  QvCefSdk::create_osr_web(10, 10, 0, 50, WritePage(L"osr_empty.html", kInputPage).c_str(), &sink_);
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd"));
  host_ = sink_.Last("OnBroserCreated").hwnd;
  EXPECT_TRUE(PumpUntil([&] { return WindowRect().right - WindowRect().left == 1; }, 10000));
}

TEST_F(OsrWeb, FramesFollowTheMonitorScale) {
  UseMonitorScale(1.5);
  // 301 x 201 pixels are a view of 200 x 134 units at 150 %, painted 300 x 201.
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_scale.html", kInputPage), 100, 100, 301, 201));
  // 301 / 1.5 = 200.67 gives 200 units, so the width drops to 300 pixels. 201 / 1.5 = 134 exactly,
  // so the height stays 201.
  ASSERT_TRUE(PumpUntil([&] { return WindowRect().right - WindowRect().left == 300; }, 10000));
  EXPECT_EQ(WindowRect().bottom - WindowRect().top, 201);
  // A click at device (30, 45) is at (20, 30) in the page.
  Click(30, 45);
  EXPECT_TRUE(WaitForTitle("down 1 at 20,30"));

  // Outside 100..400 % the scale is ignored; a new one re-lays the view out: 150 x 100 units at 200 %.
  UseMonitorScale(5.0);
  // 5.0 means 500 %, which is outside the accepted range. After half a second of pumping, the
  // height is still 201.
  EXPECT_TRUE(PostMessageW(host_, WM_DPICHANGED, 0, 0));
  PumpFor(500);
  EXPECT_EQ(WindowRect().bottom - WindowRect().top, 201);
  UseMonitorScale(2.0);
  EXPECT_TRUE(PostMessageW(host_, QvCefSdk::g_msgScreenInfoChanged, 0, 0));
  // The new layout is 200 pixels high (100 units × 2). The width stays 300 (150 units × 2), so
  // only the height shows that the view was laid out again.
  EXPECT_TRUE(PumpUntil([&] { return WindowRect().bottom - WindowRect().top == 200; }, 10000));
}

TEST_F(OsrWeb, PopupWidgetIsDrawnOverTheViewWithoutResizingTheWindow) {
  ASSERT_NO_FATAL_FAILURE(
      Open(WritePage(L"osr_select.html",
                     "<html><body style=\"background-color:#ffffff\"><select><option>first option</option>"
                     "<option>second option</option><option>third option</option></select></body></html>"),
           200, 150, 400, 300));
  // Below the select box the view is white until the list opens over it.
  const RECT below = {200 + 10, 150 + 40, 200 + 120, 150 + 90};
  // Captures the area below the select box and reports any pixel that is not white.
  auto drawnBelow = [&] {
    ScreenCapture capture(below);
    for (int y = below.top; y < below.bottom; ++y)
      for (int x = below.left; x < below.right; ++x)
        if (capture.At(x, y) != 0xFFFFFF) return true;
    return false;
  };
  // First waits for the area to be all white, so a late first paint is not taken for the list.
  ASSERT_TRUE(PumpUntil([&] { return !drawnBelow(); }, 10000));
  Click(14, 14);
  ASSERT_TRUE(PumpUntil(drawnBelow, 10000)) << "no popup widget drawn below the select box";
  // The list is drawn inside the existing view; the window keeps its 400 x 300 size.
  const RECT rect = WindowRect();
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 300);

  // A press outside the list reaches the view, which closes the list.
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  const int downs = cef_testing::GetPageMouseDownCount(browser);
  // (300, 250) lies outside the list. It must close the list and also count as one mousedown in
  // the page.
  Click(300, 250);
  EXPECT_TRUE(PumpUntil([&] { return !drawnBelow(); }, 10000));
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser), downs + 1);
}

TEST_F(OsrWeb, PopupThePageOpensIsMadeByTheLibraryUnlessTheHostHandlesIt) {
  WritePage(L"osr_popup_target.html", "<html><head><title>osr popup</title></head><body></body></html>");
  const std::wstring opener =
      WritePage(L"osr_popup.html", "<html><body><script>window.open('osr_popup_target.html');</script></body></html>");
  // Each pass uses fresh sinks: handlePopup answers false in the first pass and true in the
  // second.
  for (const bool hostHandles : {false, true}) {
    SCOPED_TRACE(hostHandles ? "the host handles it" : "the host declines");
    HostEventRecorder openerSink, popupSink;
    AtScopeEnd closeOpener([&] { CloseWhatOpened(openerSink); });
    PopupSinkForTest popups(popupSink);
    openerSink.handlePopup = [hostHandles](const HostEvent&) { return hostHandles; };
    QvCefSdk::create_osr_web(200, 150, 400, 300, opener.c_str(), &openerSink);
    ASSERT_TRUE(openerSink.WaitFor("OnBeforePopup"));
    ASSERT_TRUE(openerSink.WaitFor("OnLoadEnd"));
    const HWND host = openerSink.Last("OnBroserCreated").hwnd;
    EXPECT_EQ(openerSink.Last("OnBeforePopup").hwnd, host);
    EXPECT_EQ(openerSink.Last("OnBeforePopup").threadId, UiThreadId());
    if (hostHandles) {
      // When the host handles the popup, the library's prepared count must drop to zero. Then half
      // a second must pass with no event recorded for any popup.
      EXPECT_TRUE(PumpUntil([] { return CDefaultPopWebWnd::PreparedCount() == 0; }, 10000));
      PumpFor(500);
      EXPECT_EQ(popupSink.Events().size(), 0u) << "a popup opened although the host handled it";
    } else {
      ASSERT_TRUE(popupSink.WaitFor("OnTitleChange"));
      EXPECT_EQ(popupSink.Last("OnTitleChange").detail, "osr popup");
      // Each browser has a window of its own, which the operations posted to it rely on.
      ASSERT_GE(popupSink.Count("OnBroserCreated"), 1) << "the popup's creation was not told";
      const HWND popup = popupSink.Last("OnBroserCreated").hwnd;
      EXPECT_TRUE(IsWindow(popup));
      EXPECT_NE(popup, host) << "the popup shares its opener's window";
      EXPECT_TRUE(PostMessageW(popup, WM_CLOSE, 0, 0));
      EXPECT_TRUE(popupSink.WaitFor("OnBrowserClosed"));
    }
    // Each pass closes its own opener and waits for it; closeOpener then runs CloseWhatOpened when
    // the pass ends.
    EXPECT_TRUE(PostMessageW(host, WM_CLOSE, 0, 0));
    EXPECT_TRUE(openerSink.WaitFor("OnBrowserClosed"));
  }
}

TEST_F(OsrWeb, WmCloseClosesTheBrowserAndTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_close.html", kInputPage)));
  EXPECT_TRUE(PostMessageW(host_, WM_CLOSE, 0, 0));
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  // OnBrowserClosing comes exactly once, OnBrowserClosed names the same window, and the window is
  // polled until it is gone.
  EXPECT_EQ(sink_.Count("OnBrowserClosing"), 1);
  EXPECT_EQ(sink_.Last("OnBrowserClosed").hwnd, host_);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(host_); }, 10000));
}

TEST_F(OsrWeb, CloseAllClosesTheBrowserAndTakesItsWindowAway) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_close_all.html", kInputPage)));
  HWND notice = CreateNoticeWindow();
  // close_all answers false here. After 300 ms more of pumping there is still only one
  // OnBrowserClosed.
  EXPECT_FALSE(QvCefSdk::close_all(notice));
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(host_); }, 10000));
  PumpFor(300);
  EXPECT_EQ(sink_.Count("OnBrowserClosed"), 1);
  DestroyWindow(notice);
}

TEST_F(OsrWeb, CloseAllTakesEachWindowAwayWithItsBrowser) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_close_all_first.html", kInputPage)));
  HostEventRecorder secondSink;
  AtScopeEnd closeSecond([&] { CloseWhatOpened(secondSink); });
  QvCefSdk::create_osr_web(300, 250, 200, 150, WritePage(L"osr_close_all_second.html", kInputPage).c_str(),
                           &secondSink);
  ASSERT_TRUE(secondSink.WaitFor("OnLoadEnd"));
  const HWND windows[] = {host_, secondSink.Last("OnBroserCreated").hwnd};
  const int ids[] = {BrowserId(), secondSink.Last("OnBroserCreated").browserId};
  HWND notice = CreateNoticeWindow();
  EXPECT_FALSE(QvCefSdk::close_all(notice));
  // On CEF's UI thread right after close_all's closing there: no window outlives its browser, so none of them
  // reaches a host that has heard its browser closed.
  bool closedWithWindowsGone = false;
  // The arrays and the flag are passed as pointers. RunOnUIAndWait blocks until the lambda has
  // run, so they are still alive when it reads and writes them.
  cef_testing::RunOnUIAndWait(base::BindOnce(
      [](const HWND* windows, const int* ids, bool* result) {
        *result = !BrowserOf(ids[0]) && !BrowserOf(ids[1]) && !IsWindow(windows[0]) && !IsWindow(windows[1]);
      },
      windows, ids, &closedWithWindowsGone));
  EXPECT_TRUE(closedWithWindowsGone);
  EXPECT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  EXPECT_TRUE(secondSink.WaitFor("OnBrowserClosed"));
  DestroyWindow(notice);
}

// An asynchronous call of a page function whose one argument counts the copies of the operation's data.
class OsrWebOperationAtClose : public OsrWeb {
 protected:
  // Passes the host window, the browser id and counted_ to the free function. The tests expect 1
  // when the call was posted to a window and 0 when no window was found.
  int PostCountedCall() { return ::PostCountedCall(host_, BrowserId(), counted_); }

  // The tests expect refs back at 1 once the library no longer holds a copy of the operation's
  // data.
  CountedUnknown counted_;
};

TEST_F(OsrWebOperationAtClose, AfterOnBrowserClosedItFindsNoWindowAndKeepsNoCopy) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_op_after_close.html", kInputPage)));
  HWND notice = CreateNoticeWindow();
  EXPECT_FALSE(QvCefSdk::close_all(notice));
  {
    // The window's thread stays busy from right after the close until the host has asked.
    UiThreadHold hold;
    ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
    EXPECT_FALSE(IsWindow(host_)) << "the window outlives its browser's OnBrowserClosed";
    // The window is already gone, so nothing is posted and no copy is taken.
    EXPECT_EQ(PostCountedCall(), 0);
  }
  // Pumps after the hold is released, so any late release of the data runs before refs is checked.
  PumpFor(300);
  EXPECT_EQ(counted_.refs, 1u) << "a copy of the operation's data is kept";
  DestroyWindow(notice);
}

TEST_F(OsrWebOperationAtClose, StillWaitingWhenTheWindowGoesItsCopyIsFreed) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"osr_op_before_close.html", kInputPage)));
  HWND notice = CreateNoticeWindow();
  {
    // The window's thread is busy: the close comes first, then the operation, which finds the window still there.
    UiThreadHold hold;
    EXPECT_FALSE(QvCefSdk::close_all(notice));
    // While the hold keeps the UI thread busy the window still exists, so the call is posted and a
    // copy is taken. That copy must be released when the window goes.
    EXPECT_EQ(PostCountedCall(), 1);
  }
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  // The poll's result is not checked directly; if it times out, the EXPECT on the next line
  // reports the failure.
  PumpUntil([&] { return counted_.refs == 1u; }, 10000);
  EXPECT_EQ(counted_.refs, 1u) << "a copy of the operation's data is kept";
  DestroyWindow(notice);
}
