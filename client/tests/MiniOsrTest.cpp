// The assistant bar over the real library: made at the first show after its address is known, docked at the top
// or bottom edge, snapping while it moves, dragged only outside its page's client regions (at 100 % and 150 %),
// telling its page where it is and whether it shows, keeping the PC-name strip and the sibling top bar out of its
// way, falling back to its local error page, and reporting each show and hide with the user read anew; before its
// page is wanted nothing of it is on the screen and no hide is told, and fc data waits for the page's first load
// and goes again at the page's Init.
#include "MiniOsr.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ClientRegions.h"
#include "HostHideHold.h"
#include "BarFixture.h"
#include "LocalHttpServer.h"
#include "MainWndMessages.h"
#include "OsrHostWindow.h"
#include "OsrTestHost.h"
#include "QvCefSdkBinding.h"
#include "ScreenCapture.h"
#include "WaitBounds.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBarBackground = 0x3060C0;
// The bar page: every page event and every press that reaches the page is reported to the test.
const char kBarPage[] =
    "<html><head><title>mini</title></head><body style=\"background-color:#3060c0\">assistant"
    "<script>"
    "function JsHandleCallback(text) { QVOsrTest.Report(text); }"
    "document.onmousedown = function (e) { QVOsrTest.Report('down ' + e.clientX + ',' + e.clientY); };"
    "</script></body></html>";

// Counts the drags the library starts on the bar (WM_NCLBUTTONDOWN with HTCAPTION) in front of every other
// procedure, and swallows them, so no move loop starts in a test.
std::atomic<int> g_drags{0};
WNDPROC g_beforeTap = nullptr;
LRESULT CALLBACK DragTapProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
    ++g_drags;
    return 0;
  }
  return CallWindowProcW(g_beforeTap, hwnd, message, wParam, lParam);
}

LPARAM PointParam(int x, int y) {
  return (static_cast<LPARAM>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

RECT WindowRect(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return rect;
}

fs::path UserInfoFile() { return fs::path(ProgramFolder()) / "tmp" / "userinfo.ini"; }

void RemoveUserInfo() {
  std::error_code ignored;  // none there is as good as removed
  fs::remove(UserInfoFile(), ignored);
}

void WriteUserInfo(const std::string& uid) {
  fs::create_directories(UserInfoFile().parent_path());
  std::ofstream(UserInfoFile(), std::ios::binary) << "[UserInfo]\r\nuid=" << uid << "\r\ntoken=t\r\n";
}

HWND PcNameStrip() { return FindWindowW(L"LayeredPcNameWnd", nullptr); }

class AssistantBar : public testing::Test {
 protected:
  // As the main window starts the bar, in a module whose settings are those of a new process.
  void SetUp() override {
    ASSERT_TRUE(StartWithoutABar());
    SetDisplayScale(100);
    SetClientRegions(nullptr, 0);
    RemoveUserInfo();
    Host().ClearReports();
    MarkDayFile();
    StartBarAsTheMainWindowDoes(m_owner.hwnd());
  }
  void TearDown() override {
    // A bar still being made is closed once its window exists; its server must not go while it loads.
    if (CMiniOsr::Bar()) {
      EXPECT_TRUE(CloseBar());
    }
    CMiniOsr::ResetSettings();
    SetDisplayScale(100);
    SetClientRegions(nullptr, 0);
    RemoveUserInfo();
    g_drags = 0;
  }

  // Points the bar at the test server and waits until its page has loaded.
  void OpenBar(bool show) { ASSERT_TRUE(OpenBarPage(m_server.Url("/tessel_v5/index.html"), show)); }
  static HWND BarWnd() { return CMiniOsr::Bar()->GetHostWnd(); }
  static int BarId() { return CMiniOsr::Bar()->GetBrowserId(); }
  // Waits until the page has heard, among its reports from the from-th on, an event that contains every one of the
  // texts.
  static testing::AssertionResult PageHeard(std::initializer_list<const char*> texts, size_t from = 0) {
    std::string what = "the bar's page to hear an event with";
    for (const char* text : texts) what += std::string(" [") + text + "]";
    return WaitFor(
        what,
        [&] {
          const std::vector<std::string> reports = Host().Reports(BarId());
          for (size_t i = from; i < reports.size(); ++i) {
            bool all = true;
            for (const char* text : texts) all = all && reports[i].find(text) != std::string::npos;
            if (all) return true;
          }
          return false;
        },
        5000);
  }
  // Has the page report a mark and waits until it has; answers the number of its reports up to the mark.
  static size_t MarkBarPageReports() {
    size_t heard = 0;
    EXPECT_TRUE(MarkPageReports(
        BarId(), "", [](const std::string& mark) { CallPageFunction(BarWnd(), BarId(), "JsHandleCallback", mark); },
        5000, &heard));
    return heard;
  }

  OwnerWindow m_owner;
  // The servers outlive the bar's browser, whose connections they may still hold.
  LocalHttpServer m_server{{{200, kBarPage}}};
  std::unique_ptr<LocalHttpServer> m_failing;
  std::unique_ptr<LocalHttpServer> m_quick;
  std::unique_ptr<LocalHttpServer> m_held;
  std::unique_ptr<LocalHttpServer> m_served;
};

}  // namespace

TEST_F(AssistantBar, ShowBeforeTheAddressOnlyLogs) {
  CMiniOsr::Show(true);
  EXPECT_EQ(CMiniOsr::Bar(), nullptr);
  EXPECT_FALSE(DayFileLinesWith("CMiniWnd::Show,bEnable:1,bCanShow:1,url:,pos:top").empty());
  CMiniOsr::SetEnable(false);
  CMiniOsr::SetServerAddr(m_server.Url("/tessel_v5/index.html"));
  CMiniOsr::Show(true);
  EXPECT_EQ(CMiniOsr::Bar(), nullptr) << "a disabled bar is not made";
  CMiniOsr::Hide(1);
  ExpectDayFileLines({"CMiniWnd::Show,bEnable:0,bCanShow:1,url:http", "CMiniWnd::Hide,Disable Mini Window"});
}

TEST_F(AssistantBar, DocksAtTheTopCentredAndTellsItsPage) {
  const OwnedWindow topBarWindow(ShowSiblingTopBar());
  const HWND topBar = topBarWindow.get();
  ASSERT_NE(topBar, nullptr);
  WriteUserInfo("first");

  OpenBar(true);
  const RECT rect = WindowRect(BarWnd());
  const int workWidth = WorkArea().right - WorkArea().left;
  EXPECT_EQ(rect.right - rect.left, 1004);
  EXPECT_EQ(rect.bottom - rect.top, 112);
  EXPECT_EQ(rect.left, (workWidth - 1004) / 2);
  EXPECT_EQ(rect.top, 0);
  EXPECT_TRUE(WaitFor(
      "the bar to be visible", [] { return IsWindowVisible(BarWnd()) != FALSE; }, 5000));
  EXPECT_TRUE(WaitForScreenPixel(rect.left + 500, rect.top + 100, kBarBackground));
  EXPECT_TRUE(PageHeard({"\"Info\" : \"WndRePosition\"", "\"position\" : \"top\""}));
  EXPECT_TRUE(PageHeard({"\"Info\" : \"WndShow\"", "\"visible\" : \"1\"", "\"action_type\" : 0"}));
  // The page may hear of the show before the bar has finished it: the usage line is its last step.
  EXPECT_TRUE(WaitFor(
      "the show's usage line", [] { return !DayFileLinesWith("tessel_mini_menu_pv:uid=first&").empty(); }, 5000));
  EXPECT_FALSE(IsWindowVisible(topBar)) << "the sibling top bar hides while the bar shows";
  ASSERT_NE(PcNameStrip(), nullptr);
  EXPECT_FALSE(IsWindowVisible(PcNameStrip()));
  const std::vector<std::string> shown = DayFileLinesWith("tessel_mini_menu_pv:uid=first&");
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("uid=first&clientversion=1.0.0.1&pageversion=_&event_type=0&dt=0&event_reason=0"),
            std::string::npos)
      << shown.back();

  ExpectDayFileLines(
      {"SetInitPos :top",
       "CMiniOsr::SetServerAddr:http://127.0.0.1:", "/tessel_v5/index.html?m=index&a=mini&draggable=1&support=bramli",
       "CMiniWnd::Show,bEnable:1,bCanShow:1,url:http://127.0.0.1:", "CMiniWnd::Show Create MiniWnd",
       "CMiniOsr::Create pos[l:458 t:0 r:1462 b:112] url:http://127.0.0.1:", "&w=1004&h=112&support=bramli",
       "CMiniWnd::ShowWindow,m_bWantShow:1",
       "CMiniOsr::OnLoadEnd m_bWantShow:1,http_code:200, home:http://127.0.0.1:", "CMiniOsr::OnLoadEnd ShowWindow true",
       "CMiniOsr::OnLoadEnd http_code:200, home:", "WndShow ShowNotify:{", "Lumbrel hWnd:", "SetSkinData:"});

  // The page's "Init" tells the bar's own window that the page is ready: the page hears its side again.
  const size_t beforeInit = MarkBarPageReports();
  ASSERT_TRUE(Post(BarWnd(), WM_FC_SETLOADED));
  EXPECT_TRUE(PageHeard({"\"Info\" : \"WndRePosition\"", "\"position\" : \"top\""}, beforeInit));

  // The user is read anew at the hide.
  WriteUserInfo("second");
  PumpFor(50);
  CMiniOsr::Hide(0);
  EXPECT_FALSE(IsWindowVisible(BarWnd()));
  EXPECT_TRUE(IsWindowVisible(PcNameStrip()));
  EXPECT_TRUE(IsWindowVisible(topBar));
  EXPECT_TRUE(PageHeard({"\"visible\" : \"0\"", "\"action_type\" : 0"}));
  const std::vector<std::string> hidden = DayFileLinesWith("tessel_mini_menu_pv:uid=second&");
  ASSERT_FALSE(hidden.empty());
  EXPECT_NE(hidden.back().find("&event_type=1&dt="), std::string::npos) << hidden.back();
  EXPECT_EQ(hidden.back().find("&dt=0&"), std::string::npos) << hidden.back();
  EXPECT_NE(hidden.back().find("&event_reason=3"), std::string::npos) << hidden.back();
  ExpectDayFileLines({"CMiniWnd::Hide,Enable Mini Window", "CMiniWnd::ShowWindow,m_bWantShow:0"});
}

TEST_F(AssistantBar, DockedAtTheBottomItIsMadeHiddenAndShowsOnRequest) {
  CMiniOsr::SetInitPos(false);
  OpenBar(false);
  const int workHeight = WorkArea().bottom - WorkArea().top;
  const RECT rect = WindowRect(BarWnd());
  EXPECT_EQ(rect.bottom, workHeight);
  EXPECT_EQ(rect.top, workHeight - 112);
  EXPECT_FALSE(IsWindowVisible(BarWnd())) << "loaded but not wanted";
  EXPECT_TRUE(IsWindowVisible(PcNameStrip()));
  EXPECT_TRUE(PageHeard({"\"position\" : \"bottom\""}));
  CMiniOsr::Show(true);
  EXPECT_TRUE(IsWindowVisible(BarWnd()));
  EXPECT_FALSE(IsWindowVisible(PcNameStrip()));
  EXPECT_TRUE(PageHeard({"\"visible\" : \"1\""}));
  CMiniOsr::Hide(1);
  EXPECT_TRUE(PageHeard({"\"visible\" : \"0\"", "\"action_type\" : 1"}));
}

TEST_F(AssistantBar, AnEdgeSetWhileTheBarIsBeingMadeIsWhereItsWindowComes) {
  CMiniOsr::SetServerAddr(m_server.Url("/tessel_v5/index.html"));
  CMiniOsr::Show(true);
  ASSERT_NE(CMiniOsr::Bar(), nullptr);
  ASSERT_EQ(BarWnd(), nullptr) << "the window comes later, from CEF's UI thread";
  CMiniOsr::SetInitPos(false);
  CMiniOsr::Show(false);
  ASSERT_TRUE(WaitFor(
      "the bar's page to load", [] { return BarWnd() && CMiniOsr::Bar()->IsLoadOk(); }, kFirstPageLoadMs));
  const RECT rect = WindowRect(BarWnd());
  EXPECT_EQ(rect.bottom, WorkArea().bottom - WorkArea().top);
  EXPECT_EQ(rect.top, rect.bottom - 112);
  EXPECT_EQ(rect.left, (WorkArea().right - WorkArea().left - 1004) / 2);
  EXPECT_FALSE(IsWindowVisible(BarWnd()));
  EXPECT_TRUE(PageHeard({"\"Info\" : \"WndRePosition\"", "\"position\" : \"bottom\""}));
}

TEST_F(AssistantBar, AMoveSnapsToTheEdgeOnTheSideOfTheMiddle) {
  OpenBar(true);
  const int workHeight = WorkArea().bottom - WorkArea().top;
  // Moved into the lower half: the bar lands on the bottom edge where it was dropped along it.
  SetWindowPos(BarWnd(), nullptr, 300, workHeight / 2 + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rect = WindowRect(BarWnd());
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, workHeight - 112);
  EXPECT_EQ(rect.bottom, workHeight);
  EXPECT_TRUE(PageHeard({"\"position\" : \"bottom\""}));
  // Partly off the screen to the left, button up: back to x 0 on the same edge.
  SendMessageW(BarWnd(), WM_MOVE, 0, PointParam(-20, workHeight - 112));
  rect = WindowRect(BarWnd());
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, workHeight - 112);
  // A proposed rectangle in the upper half is changed in place to the top edge.
  const size_t beforeMoving = MarkBarPageReports();
  RECT proposed = {5000, 100, 5000 + 1004, 212};
  EXPECT_EQ(SendMessageW(BarWnd(), WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed)), 1);
  const int workRight = WorkArea().right;
  EXPECT_EQ(proposed.top, 0);
  EXPECT_EQ(proposed.bottom, 112);
  EXPECT_EQ(proposed.right, workRight);
  EXPECT_EQ(proposed.left, workRight - 1004);
  EXPECT_EQ(WindowRect(BarWnd()).top, 0);
  EXPECT_TRUE(PageHeard({"\"position\" : \"top\""}, beforeMoving));
}

TEST_F(AssistantBar, OnlyPressesOutsideTheClientRegionsDragTheBar) {
  for (int percent : {100, 150}) {
    SCOPED_TRACE(percent);
    SetDisplayScale(percent);
    OpenBar(true);
    if (percent == 150) {
      const RECT rect = WindowRect(BarWnd());
      EXPECT_EQ(rect.right - rect.left, 1506);
      EXPECT_EQ(rect.bottom - rect.top, 168);
      EXPECT_EQ(rect.left, (WorkArea().right - WorkArea().left - 1506) / 2);
      EXPECT_EQ(rect.top, 0);
    }
    g_beforeTap =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(BarWnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DragTapProc)));
    // "drag" when the library starts a drag, "page" when the page hears the press; other events the page hears
    // meanwhile do not count.
    const auto press = [&](int x, int y) -> std::string {
      const int drags = g_drags;
      const size_t before = Host().Reports(BarId()).size();
      const auto pageHeardThePress = [&] {
        const std::vector<std::string> reports = Host().Reports(BarId());
        for (size_t i = before; i < reports.size(); ++i)
          if (reports[i].rfind("down ", 0) == 0) return true;
        return false;
      };
      EXPECT_TRUE(Post(BarWnd(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(x, y)));
      EXPECT_TRUE(Post(BarWnd(), WM_LBUTTONUP, 0, PointParam(x, y)));
      if (!PumpUntil([&] { return g_drags != drags || pageHeardThePress(); }, 5000)) return "nothing";
      return g_drags != drags ? "drag" : "page";
    };
    EXPECT_EQ(press(500, 50), "page") << "a page that named no region is not dragged";
    const std::vector<ClientRegion> regions = {{"search", 0, 0, 100, 50}, {"close", 900, 0, 1004, 40}};
    SetClientRegions(regions.data(), static_cast<int32_t>(regions.size()));
    const int edge = percent == 150 ? 150 : 100;
    EXPECT_EQ(press(edge - 1, edge / 2 - 1), "page") << "inside the search region";
    EXPECT_EQ(press(edge, 10), "drag") << "just right of it";
    EXPECT_EQ(press(10, edge / 2), "drag") << "just below it";
    EXPECT_EQ(press(percent == 150 ? 1400 : 950, 10), "page") << "inside the close region";
    SetClientRegions(nullptr, 0);
    EXPECT_EQ(press(500, 50), "page") << "an emptied list stops the drag";
    SetWindowLongPtrW(BarWnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeTap));
    ASSERT_TRUE(CloseBar());
  }
}

TEST_F(AssistantBar, AScaleChangeResizesTheBarAboutItsCentre) {
  OpenBar(true);
  const RECT before = WindowRect(BarWnd());
  SetDisplayScale(150);
  SendMessageW(BarWnd(), RegisteredDpiChangedMessage(), 0, 0);
  const RECT after = WindowRect(BarWnd());
  EXPECT_EQ(after.right - after.left, 1506);
  EXPECT_EQ(after.bottom - after.top, 168);
  EXPECT_EQ(after.left, before.left - 251);
  EXPECT_EQ(after.top, 0);
  SendMessageW(BarWnd(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(WindowRect(BarWnd()).left, (WorkArea().right - WorkArea().left - 1506) / 2);
}

TEST_F(AssistantBar, FcDataReachesThePageOnceForEachNewText) {
  CMiniOsr::SetSkinData("{\"skin\":1}");
  OpenBar(true);
  // Stored before the browser existed, it goes out at the page's first load start.
  ASSERT_TRUE(WaitFor(
      "the load start's fc data", [&] { return !m_owner.Messages(WM_EXECUTEJS_CALLBACK).empty(); }, 5000));
  ASSERT_EQ(m_owner.Messages(WM_EXECUTEJS_CALLBACK).size(), 1u);
  PostedMessage first = m_owner.Messages(WM_EXECUTEJS_CALLBACK)[0];
  EXPECT_EQ(static_cast<int>(first.lParam), BarId());
  EXPECT_NE(first.text.find("\"fn\" : \"FcDataSet_call_back\""), std::string::npos) << first.text;
  EXPECT_NE(first.text.find("\"data\" : \"{\\\"skin\\\":1}\""), std::string::npos) << first.text;
  CMiniOsr::SetSkinData("{\"skin\":1}");
  CMiniOsr::SetSkinData("{\"skin\":2}");
  CMiniOsr::SetSkinData("{\"skin\":2}");
  CMiniOsr::SetSkinData("");
  PumpFor(200);
  const std::vector<PostedMessage> sent = m_owner.Messages(WM_EXECUTEJS_CALLBACK);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].text.find("skin\\\":2"), std::string::npos) << sent[1].text;
}

// The browser exists before its page does: fc data that comes in between waits for the page's first load start.
TEST_F(AssistantBar, FcDataThatComesBeforeThePageStartsWaitsForIt) {
  HttpReply page{200, kBarPage};
  page.held = true;
  m_held = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{page});
  CMiniOsr::SetServerAddr(m_held->Url("/tessel_v5/index.html"));
  CMiniOsr::Show(true);
  ASSERT_TRUE(WaitFor(
      "the bar's window and its page's request", [&] { return BarWnd() != nullptr && !m_held->Requests().empty(); },
      kFirstPageLoadMs));
  CMiniOsr::SetSkinData("{\"skin\":3}");
  PumpFor(300);
  EXPECT_TRUE(m_owner.Messages(WM_EXECUTEJS_CALLBACK).empty()) << "fc data went out before the page started";
  m_held->Release();
  ASSERT_TRUE(WaitFor(
      "the load start's fc data", [&] { return !m_owner.Messages(WM_EXECUTEJS_CALLBACK).empty(); }, kFirstPageLoadMs));
  ASSERT_TRUE(WaitFor(
      "the bar's page to load", [] { return CMiniOsr::Bar()->IsLoadOk(); }, kFirstPageLoadMs));
  const std::vector<PostedMessage> sent = m_owner.Messages(WM_EXECUTEJS_CALLBACK);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<int>(sent[0].lParam), BarId());
  EXPECT_NE(sent[0].text.find("skin\\\":3"), std::string::npos) << sent[0].text;
}

namespace {

// A bar page whose callback comes from a script of its own server, as a real page's does: that script runs after
// the page's load start, once its server has answered it.
const char kPageWithServedCallback[] =
    "<html><head><title>mini</title><script src=\"/mini.js\"></script></head>"
    "<body style=\"background-color:#3060c0\">assistant</body></html>";
const char kServedCallback[] =
    "function JsHandleCallback(text) { QVOsrTest.Report(text); } QVOsrTest.Report('callback defined');";

// In front of the owner window, the main window's part for the bar: a posted fc data text is called into the bar's
// page, and the bar's word that its page said Init is answered as the main window answers it.
WNDPROC g_beforeMainWndPart = nullptr;
LRESULT CALLBACK MainWndPartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_EXECUTEJS_CALLBACK && wParam && CMiniOsr::Bar())
    CallPageFunction(CMiniOsr::Bar()->GetHostWnd(), static_cast<int>(lParam), "JsHandleCallback",
                     reinterpret_cast<const char*>(wParam));
  if (message == WM_MINIWIN_PAGE_INIT) {
    CMiniOsr::ResendSkinData(static_cast<int>(lParam));
    return 0;
  }
  return CallWindowProcW(g_beforeMainWndPart, hwnd, message, wParam, lParam);
}

}  // namespace

// The fc data sent at the load start reaches no function of a page whose callback is still being fetched; the
// page's Init, its word that its functions exist, brings it the stored fc data again, unchanged as that is.
TEST_F(AssistantBar, FcDataReachesAPageWhoseCallbackComesAfterItsLoadStartAtItsInit) {
  HttpReply page{200, kPageWithServedCallback};
  page.path = kMenuPagePath;
  HttpReply script{200, kServedCallback};
  script.path = "/mini.js";
  script.delayMs = 1500;
  m_served = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{page, script});
  g_beforeMainWndPart = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_owner.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWndPartProc)));
  CMiniOsr::SetSkinData("{\"skin\":5}");
  CMiniOsr::SetServerAddr(m_served->Url(kMenuPagePath));
  CMiniOsr::Show(true);
  ASSERT_NE(CMiniOsr::Bar(), nullptr);
  ASSERT_TRUE(WaitFor(
      "the page's served callback", [] { return Host().AnyReported("callback defined"); }, kFirstPageLoadMs));
  const auto heard = [] {
    int count = 0;
    for (const std::string& report : Host().Reports(BarId()))
      count += report.find("\"fn\" : \"FcDataSet_call_back\"") != std::string::npos;
    return count;
  };
  ASSERT_TRUE(WaitFor(
      "the load start's fc data", [&] { return !m_owner.Messages(WM_EXECUTEJS_CALLBACK).empty(); }, 5000));
  ASSERT_EQ(m_owner.Messages(WM_EXECUTEJS_CALLBACK).size(), 1u) << "the load start's send";
  EXPECT_EQ(heard(), 0) << "the load start's send came after the page's script";
  ASSERT_TRUE(Post(BarWnd(), WM_FC_SETLOADED));
  EXPECT_TRUE(PageHeard({"\"fn\" : \"FcDataSet_call_back\"", "skin\\\":5"})) << "the page never heard its fc data";
  PumpFor(300);
  EXPECT_EQ(heard(), 1);
  const std::vector<PostedMessage> sent = m_owner.Messages(WM_EXECUTEJS_CALLBACK);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(static_cast<int>(sent[1].lParam), BarId());
}

TEST_F(AssistantBar, AFailedPageFallsBackToTheLocalErrorPageAndTheStripShows) {
  m_failing = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{{404, "<html><body>not here</body></html>"}});
  CMiniOsr::SetServerAddr(m_failing->Url("/tessel_v5/index.html"));
  CMiniOsr::Show(true);
  ASSERT_NE(CMiniOsr::Bar(), nullptr);
  ASSERT_TRUE(WaitFor(
      "the fall-back's log line", [] { return !DayFileLinesWith("\\mini_error.html?gid=").empty(); },
      kFirstPageLoadMs));
  const std::string errorPage = DayFileLinesWith("mini_error.html?gid=").front();
  EXPECT_NE(errorPage.find("&draggable=1&support=bramli"), std::string::npos) << errorPage;
  ExpectDayFileLines({"CMiniOsr::OnLoadEnd m_bWantShow:1,http_code:404", "CMiniOsr::OnLoadEnd ShowWindow true"});
  EXPECT_TRUE(WaitFor(
      "the error page's load end",
      [] { return !DayFileLinesWith("CMiniOsr::OnLoadEnd http_code:200, home:https://").empty(); }, 10000));
  EXPECT_FALSE(CMiniOsr::Bar()->IsLoadOk());
  EXPECT_FALSE(IsWindowVisible(BarWnd()));
  ASSERT_NE(PcNameStrip(), nullptr);
  EXPECT_TRUE(IsWindowVisible(PcNameStrip())) << "the strip shows whenever the bar does not";
}

// The page's load end comes right behind the browser's creation, while CEF's UI thread is still hiding the new
// window: the bar shows, and its page, the sibling top bar and the usage report hear of the show once.
TEST_F(AssistantBar, APageThatLoadsAtOnceShowsTheBarAndTellsOfTheShowOnce) {
  const OwnedWindow topBarWindow(ShowSiblingTopBar());
  const HWND topBar = topBarWindow.get();
  ASSERT_NE(topBar, nullptr);
  NewHostHideHold hold;
  m_quick = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{{200, ReportingLoaded(kBarPage)}});
  CMiniOsr::SetServerAddr(m_quick->Url("/tessel_v5/index.html"));
  CMiniOsr::Show(true);
  ASSERT_TRUE(WaitFor(
      "the page's load", [] { return Host().AnyReported("loaded"); }, kFirstPageLoadMs, Pumping::SentOnly));
  const auto usageLines = [] { return DayFileLinesWith("tessel_mini_menu_pv:").size(); };
  EXPECT_TRUE(WaitFor(
      "the hold's end, the bar's show and its usage line",
      [&] { return hold.Over() && IsWindowVisible(BarWnd()) && usageLines() > 0; }, 10000));
  PumpFor(300);  // a second show report would come by now
  EXPECT_TRUE(IsWindowVisible(BarWnd()));
  int shows = 0;
  for (const std::string& report : Host().Reports(BarId()))
    shows += report.find("\"Info\" : \"WndShow\"") != std::string::npos &&
             report.find("\"visible\" : \"1\"") != std::string::npos;
  EXPECT_EQ(shows, 1) << "the page hears of the show once";
  EXPECT_EQ(usageLines(), 1u);
  EXPECT_FALSE(IsWindowVisible(topBar)) << "the sibling top bar hides while the bar shows";
}

// A settings message that hides the bar as soon as its window is recorded on CEF's UI thread, before the main
// thread has heard of the browser, with that thread held in the window's first hide: the bar never showed, so
// nobody hears of a hide.
TEST_F(AssistantBar, ASettingsHideAsItsWindowComesTellsNothing) {
  // Hidden, as while a bar shows: a hide told would bring it back.
  const OwnedWindow topBarWindow(ShowSiblingTopBar());
  const HWND topBar = topBarWindow.get();
  ASSERT_NE(topBar, nullptr);
  ShowWindow(topBar, SW_HIDE);
  NewHostHideHold hold;
  CMiniOsr::SetServerAddr(m_server.Url("/tessel_v5/index.html"));
  CMiniOsr::Show(false);
  ASSERT_TRUE(WaitFor(
      "the bar's window", [] { return BarWnd() != nullptr; }, kFirstPageLoadMs, Pumping::SentOnly));
  CMiniOsr::Show(false);
  ASSERT_TRUE(WaitFor(
      "the bar's page to load", [] { return CMiniOsr::Bar()->IsLoadOk(); }, kFirstPageLoadMs));
  PumpFor(300);
  EXPECT_FALSE(IsWindowVisible(BarWnd()));
  EXPECT_FALSE(IsWindowVisible(topBar)) << "the sibling top bar came back";
  EXPECT_TRUE(DayFileLinesWith("tessel_mini_menu_pv:").empty()) << "a hide was reported";
}

// The page loads and paints before the main thread has heard of the browser: a bar that is not wanted shows
// nothing of it.
TEST_F(AssistantBar, ItsPageIsNotOnTheScreenBeforeTheBarIsWanted) {
  m_quick = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{{200, ReportingLoaded(kBarPage)}});
  CMiniOsr::SetServerAddr(m_quick->Url("/tessel_v5/index.html"));
  CMiniOsr::Show(false);
  ASSERT_TRUE(WaitFor(
      "the page's load", [] { return Host().AnyReported("loaded"); }, kFirstPageLoadMs, Pumping::SentOnly));
  const RECT rect = WindowRect(BarWnd());
  const RECT probe = {rect.left + 500, rect.top + 100, rect.left + 501, rect.top + 101};
  // A frame of the loaded page would reach the screen well within this time.
  const bool seen = HandleOnlySentMessagesUntil(
      [&] { return ScreenCapture(probe).At(probe.left, probe.top) == kBarBackground; }, 1500);
  EXPECT_FALSE(seen) << "the page was on the screen";
  EXPECT_FALSE(IsWindowVisible(BarWnd()));
}

namespace {

// In front of the bar's own procedures, on CEF's UI thread: counts the calls that come once the test has seen the
// bar hear its browser closed; on kCloseAllHere it calls close_all on that thread (a close by another road than
// the window's own WM_CLOSE) and then keeps the thread until the test has looked, so nothing that the close left
// for the thread can run before.
constexpr UINT kCloseAllHere = WM_APP + 0x3C1;
std::atomic<bool> g_barClosed{false};
std::atomic<int> g_callsAfterClosed{0};
HANDLE g_looked = nullptr;
std::atomic<bool> g_heldUntilLooked{false};
WNDPROC g_beforeCloseTap = nullptr;
LRESULT CALLBACK CloseTapProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_barClosed) ++g_callsAfterClosed;
  if (message == kCloseAllHere) {
    QvCefSdkApi().close_all(reinterpret_cast<HWND>(wParam));
    g_heldUntilLooked = WaitForSingleObject(g_looked, 10000) == WAIT_OBJECT_0;
    return 0;
  }
  return CallWindowProcW(g_beforeCloseTap, hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(AssistantBar, NoProcedureOfItsWindowRunsOnceTheBarHasHeardItsBrowserClosed) {
  OpenBar(true);
  const HWND bar = BarWnd();
  g_barClosed = false;
  g_callsAfterClosed = 0;
  g_heldUntilLooked = false;
  g_looked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(g_looked, nullptr);
  const OwnedWindow notice(
      CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  ASSERT_NE(notice.get(), nullptr);
  g_beforeCloseTap =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CloseTapProc)));
  const testing::AssertionResult posted = Post(bar, kCloseAllHere, reinterpret_cast<WPARAM>(notice.get()));
  const testing::AssertionResult closed =
      posted ? WaitFor(
                   "the bar to hear its browser closed", [] { return CMiniOsr::Bar() == nullptr; }, 10000)
             : posted;
  g_barClosed = true;
  const bool windowLeft = IsWindow(bar) != FALSE;
  SetEvent(g_looked);
  EXPECT_TRUE(closed);
  if (closed) {
    EXPECT_FALSE(windowLeft) << "the window outlives the bar";
    EXPECT_TRUE(WaitFor(
        "the bar's window to go", [bar] { return !IsWindow(bar); }, 5000));
    PumpFor(200);
    EXPECT_TRUE(g_heldUntilLooked) << "CEF's UI thread was let go before the test had looked";
    EXPECT_EQ(g_callsAfterClosed, 0) << "calls of the bar's window procedures after the bar was deleted";
  }
  g_barClosed = false;
  CloseHandle(g_looked);
}
