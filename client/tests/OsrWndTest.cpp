// The notice window over the real library: placed near the top right corner, shown only when wanted and loaded,
// filled with a notice's texts as the main window fills it, kept inside the work area at scale changes, and
// found again by CEF's own form of its address.
#include "OsrWnd.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CodePage.h"
#include "HostHideHold.h"
#include "LocalHttpServer.h"
#include "MainWndMessages.h"
#include "OsrHostWindow.h"
#include "OsrTestHost.h"
#include "TestFiles.h"
#include "UrlCodec.h"
#include "WaitBounds.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNoticeBackground = 0xFFF8E7;  // the notice page's body colour

std::wstring NoticePageUrl(const std::wstring& folder) { return L"file:///" + folder + L"client_web.html"; }

RECT NoticeRect(int width = 330, int height = 300) {
  const int left = GetSystemMetrics(SM_CXSCREEN) - width - 30;
  return RECT{left, 10, left + width, 10 + height};
}

RECT WindowRect(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return rect;
}

// The work area for the object's lifetime: of this process under Wine, of the session on Windows.
class WorkAreaOverride {
 public:
  explicit WorkAreaOverride(RECT area) : m_before(WorkArea()) { SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0); }
  ~WorkAreaOverride() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_before, 0); }
  WorkAreaOverride(const WorkAreaOverride&) = delete;
  WorkAreaOverride& operator=(const WorkAreaOverride&) = delete;

 private:
  RECT m_before;
};

// A work area that starts neither at the screen's left edge nor at its top, and ends short of its right and
// bottom edges, so that only a clamp to the work area's own edges meets them. The notice placed 30 pixels from
// the right screen edge still starts inside it.
RECT OffsetWorkArea() { return RECT{200, 40, GetSystemMetrics(SM_CXSCREEN) - 20, GetSystemMetrics(SM_CYSCREEN) - 50}; }

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Screen pixels of the rectangle that are not the background colour.
int ForegroundPixels(const RECT& rect, uint32_t background) {
  ScreenCapture capture(rect);
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) count += capture.At(x, y) != background;
  return count;
}

// The developer-tools windows open now, of any browser.
int DevToolsWindows() {
  int count = 0;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (wcscmp(name, L"CefDevToolsWindow") == 0) ++*reinterpret_cast<int*>(param);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

class NoticeWindow : public testing::Test {
 protected:
  void SetUp() override {
    SetDisplayScale(100);
    ::Host().ClearReports();
    MarkDayFile();
  }
  void TearDown() override {
    CloseNoticeWindow(m_notice);
    SetDisplayScale(100);
    std::error_code ignored;  // a folder never made is as good as removed
    if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
  }

  // Creates the notice window as the main window does and waits for its load-end message.
  void Open(const std::wstring& url, bool wanted, const RECT& rect = NoticeRect()) {
    const size_t loadEnds = m_owner.Messages(WM_OSRWEB_LOADEND).size();
    m_notice = std::make_unique<COsrWnd>();
    m_notice->Create(L"网吧公告", url, rect, m_owner.hwnd());
    m_notice->ShowWindow(wanted);
    ASSERT_TRUE(WaitFor(
        "the load end of " + WideToUtf8(url), [&] { return m_owner.Messages(WM_OSRWEB_LOADEND).size() > loadEnds; },
        kFirstPageLoadMs));
  }
  HWND Host() const { return m_notice->GetHostWnd(); }
  // A server that outlives the window's browser, whose connections it may still hold.
  LocalHttpServer& Serve(std::vector<HttpReply> replies) {
    m_server = std::make_unique<LocalHttpServer>(std::move(replies));
    return *m_server;
  }

  std::unique_ptr<LocalHttpServer> m_server;
  OwnerWindow m_owner;
  std::unique_ptr<COsrWnd> m_notice;
  fs::path m_folder;  // of the test's own page files, removed after it
};

}  // namespace

TEST_F(NoticeWindow, ShowsAtItsPlaceWhenWantedAndLoadedAndTellsTheOwner) {
  Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), true);
  const PostedMessage loadEnd = m_owner.Messages(WM_OSRWEB_LOADEND).front();
  EXPECT_EQ(reinterpret_cast<HWND>(loadEnd.lParam), Host());
  EXPECT_GT(static_cast<int>(loadEnd.wParam), 0);
  EXPECT_TRUE(m_notice->IsLoadOk());
  EXPECT_TRUE(IsWindowVisible(Host()));
  const RECT expected = NoticeRect();
  const RECT rect = WindowRect(Host());
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN) - 30);
  EXPECT_EQ(rect.bottom, 310);
  EXPECT_TRUE(WaitForScreenPixel(rect.left + 5, rect.top + 5, kNoticeBackground));
  EXPECT_TRUE(WaitForScreenPixel(rect.right - 5, rect.bottom - 5, kNoticeBackground));
  wchar_t title[32] = {};
  GetWindowTextW(Host(), title, 32);
  EXPECT_STREQ(title, L"网吧公告");
  // The subclass keeps the library's procedure and the object in the host window's properties.
  EXPECT_NE(GetPropW(Host(), kOldOsrWndProcProperty), nullptr);
  EXPECT_EQ(GetPropW(Host(), L"OSR_WND_SELF"), m_notice.get());

  ExpectDayFileLines({"COsrWnd::Create pos[l:1560 t:10 r:1890 b:310] url:file:///",
                      "CMiniWnd::ShowWindow,m_bWantShow:1",
                      "COsrWnd::OnLoadEnd m_bWantShow:1,http_code:200, home:file:///",
                      "/notoce-ui-new/client_web.html,target_url:file:///", "COsrWnd::OnLoadEnd ShowWindow true"});

  m_notice->ShowWindow(false);
  EXPECT_FALSE(IsWindowVisible(Host()));
  m_notice->ShowWindow(true);
  EXPECT_TRUE(IsWindowVisible(Host()));
}

TEST_F(NoticeWindow, ShowsTheNoticeTextsTheMainWindowGivesIt) {
  Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), true);
  const RECT rect = WindowRect(Host());
  ASSERT_TRUE(WaitForScreenPixel(rect.left + 5, rect.top + 5, kNoticeBackground));
  EXPECT_EQ(ForegroundPixels(rect, kNoticeBackground), 0) << "the empty notice page paints only its background";

  // As the main window fills the page from the sample notice.json.
  RECT caption = {0, 0, -1, 20};
  RECT padding = {0, 0, 0, 0};
  m_notice->SetCaptionRects(&caption, &padding);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(Host(), L"Caption_Rect")), (uintptr_t{0xFFFF} << 16) | uintptr_t{20});
  m_notice->CallJs("SetFormData", "{\"title\": \"Tonight at the cafe\", \"content\": \"\", \"do_status\": 1}");
  m_notice->CallJs("SetEditorContent", UrlEncode("<p>Free drinks from 8 pm & a LAN party</p>", "%20"));
  EXPECT_TRUE(WaitFor(
      "the notice texts to be painted", [&] { return ForegroundPixels(rect, kNoticeBackground) > 200; }, 10000));
  EXPECT_TRUE(IsWindowVisible(Host()));
  EXPECT_TRUE(m_notice->IsLoadOk()) << "loads of other documents do not count as the notice page's";
}

TEST_F(NoticeWindow, APageThatFailsKeepsTheWindowHiddenAndStillTellsTheOwner) {
  LocalHttpServer& server = Serve({{404, "<html><body style=\"background-color:#ff0000\">missing</body></html>"}});
  Open(AnsiToWide(server.Url("/notice/client_web.html")), true);
  EXPECT_FALSE(m_notice->IsLoadOk());
  EXPECT_FALSE(IsWindowVisible(Host()));
  m_notice->ShowWindow(true);
  EXPECT_FALSE(IsWindowVisible(Host()));
  EXPECT_FALSE(DayFileLinesWith("COsrWnd::OnLoadEnd m_bWantShow:1,http_code:404").empty());
}

TEST_F(NoticeWindow, AMissingPageFileIsLoggedAndShowsNothing) {
  m_notice = std::make_unique<COsrWnd>();
  const std::wstring url = NoticePageUrl(ProgramFolder() + L"no-such-folder\\");
  m_notice->Create(L"网吧公告", url, NoticeRect(), m_owner.hwnd());
  m_notice->ShowWindow(true);
  ASSERT_TRUE(WaitFor(
      "the missing page's load error in the log",
      [&] {
        return !DayFileLinesWith("no-such-folder/client_web.html").empty() &&
               !DayFileLinesWith("COsrWnd::OnLoadError[").empty();
      },
      kFirstPageLoadMs));
  PumpFor(1000);  // the library shows a new window by itself once its browser exists
  EXPECT_TRUE(m_owner.Messages(WM_OSRWEB_LOADEND).empty());
  EXPECT_FALSE(IsWindowVisible(Host()));
}

TEST_F(NoticeWindow, HiddenUntilWantedWhenThePageLoadsFirst) {
  Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), false);
  EXPECT_TRUE(m_notice->IsLoadOk());
  EXPECT_FALSE(IsWindowVisible(Host()));
  m_notice->ShowWindow(true);
  EXPECT_TRUE(IsWindowVisible(Host()));
}

TEST_F(NoticeWindow, NonAsciiFoldersWithBackslashesAreAddressedAsCefReportsThem) {
  m_folder = fs::path(ProgramFolder()) / L"公告 页";
  const fs::path& folder = m_folder;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const wchar_t* name : {L"client_web.html", L"client_web.js"}) {
    fs::copy_file(fs::path(ProgramFolder()) / L"notoce-ui-new" / name, folder / name);
  }
  Open(NoticePageUrl(folder.wstring() + L"\\"), true);
  EXPECT_TRUE(m_notice->IsLoadOk());
  EXPECT_TRUE(IsWindowVisible(Host()));
  const std::vector<std::string> created = DayFileLinesWith("COsrWnd::Create pos[");
  ASSERT_FALSE(created.empty());
  const std::string& line = created.back();
  EXPECT_NE(line.find("enurl:file:///"), std::string::npos) << line;
  EXPECT_NE(line.find("/%E5%85%AC%E5%91%8A %E9%A1%B5/client_web.html"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.find("enurl:")).find('\\'), std::string::npos) << line;
}

TEST_F(NoticeWindow, AServerAddressWithCapitalsIsStillItsOwnPage) {
  LocalHttpServer& server = Serve({{200, "<html><body style=\"background-color:#00ff00\">notice</body></html>"}});
  std::string url = server.Url("/Notice/Page.html");
  url.replace(0, 4, "HTTP");
  Open(AnsiToWide(url), true);
  EXPECT_TRUE(m_notice->IsLoadOk());
  EXPECT_TRUE(IsWindowVisible(Host()));
}

TEST_F(NoticeWindow, ScaleChangesKeepTheCentreAndTheWorkArea) {
  Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), true, RECT{400, 10, 730, 310});
  const RECT before = WindowRect(Host());
  SetDisplayScale(125);
  SendMessageW(Host(), RegisteredDpiChangedMessage(), 0, 0);
  const RECT wider = WindowRect(Host());
  EXPECT_EQ(wider.right - wider.left, 412);
  EXPECT_EQ(wider.bottom - wider.top, 375);
  EXPECT_EQ(wider.left, before.left - 41);
  EXPECT_EQ(wider.top, before.top);
  SetDisplayScale(100);
  SendMessageW(Host(), WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  const RECT back = WindowRect(Host());
  EXPECT_EQ(back.right - back.left, 330);
  EXPECT_EQ(back.bottom - back.top, 300);
  EXPECT_EQ(back.left, before.left);

  // Where the main window places it, 30 pixels from the right screen edge, the notice grows leftward only, up to
  // the work area's right edge wherever the work area starts.
  const struct {
    int percent, width;
    RECT area;
  } cases[] = {{125, 412, WorkArea()}, {150, 495, WorkArea()}, {150, 495, OffsetWorkArea()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << " % in a work area from x " << c.area.left << " to "
                                    << c.area.right);
    WorkAreaOverride workArea(c.area);
    ASSERT_TRUE(SameRect(WorkArea(), c.area));
    SetDisplayScale(100);
    SendMessageW(Host(), RegisteredDpiChangedMessage(), 0, 0);
    SetWindowPos(Host(), nullptr, NoticeRect().left, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDisplayScale(c.percent);
    SendMessageW(Host(), RegisteredDpiChangedMessage(), 0, 0);
    const RECT rect = WindowRect(Host());
    EXPECT_EQ(rect.right - rect.left, c.width);
    EXPECT_EQ(rect.right, c.area.right);
    EXPECT_EQ(rect.top, 10);
  }
}

TEST_F(NoticeWindow, AScaleChangeNearTheBottomMovesTheWindowUpToTheWorkArea) {
  for (const RECT& area : {WorkArea(), OffsetWorkArea()}) {
    SCOPED_TRACE(testing::Message() << "work area from y " << area.top << " to " << area.bottom);
    WorkAreaOverride workArea(area);
    ASSERT_TRUE(SameRect(WorkArea(), area));
    SetDisplayScale(100);
    Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), true,
         RECT{300, area.bottom - 320, 630, area.bottom - 20});
    SetDisplayScale(150);
    SendMessageW(Host(), RegisteredDpiChangedMessage(), 0, 0);
    const RECT rect = WindowRect(Host());
    EXPECT_EQ(rect.bottom, area.bottom);
    EXPECT_EQ(rect.top, area.bottom - 450);
    EXPECT_EQ(rect.right - rect.left, 495);
    CloseNoticeWindow(m_notice);
  }
}

TEST_F(NoticeWindow, AfterItsBrowserClosedEveryOperationDoesNothing) {
  Open(NoticePageUrl(ProgramFolder() + L"notoce-ui-new\\"), false);
  const HWND host = Host();
  m_notice->ShowDevTools();
  ASSERT_TRUE(WaitFor(
      "the developer tools' window", [] { return DevToolsWindows() == 1; }, 5000));
  ASSERT_TRUE(Post(host, WM_CLOSE));
  ASSERT_TRUE(WaitFor(
      "the notice's browser to close", [&] { return Host() == nullptr; }, 10000));
  ASSERT_FALSE(IsWindow(host)) << "the host window went with its browser";
  ASSERT_EQ(DevToolsWindows(), 0) << "the developer tools went with the browser";
  const LogTail library(ProgramFolder(), L"QvCefSdk");
  RECT caption = {0, 0, -1, 20};
  m_notice->SetCaptionRects(&caption, &caption);
  m_notice->ShowDevTools();
  m_notice->CallJs("SetFormData", "{}");
  m_notice->ShowWindow(true);
  PumpFor(500);
  EXPECT_EQ(DevToolsWindows(), 0);
  EXPECT_EQ(library.Count("call sync_op_browser"), 0) << "no operation reached the library";
  m_notice.reset();
}

// The page's load end comes right behind the browser's creation, while CEF's UI thread is still hiding the new
// window: the wanted notice shows all the same.
TEST_F(NoticeWindow, APageThatLoadsAtOnceShowsTheWantedWindow) {
  NewHostHideHold hold;
  const std::string url = Serve({{200, ReportingLoaded("<html><body>notice</body></html>")}}).Url("/notice.html");
  m_notice = std::make_unique<COsrWnd>();
  m_notice->Create(L"网吧公告", AnsiToWide(url), NoticeRect(), m_owner.hwnd());
  m_notice->ShowWindow(true);
  ASSERT_TRUE(WaitFor(
      "the page's load", [] { return ::Host().AnyReported("loaded"); }, kFirstPageLoadMs, Pumping::SentOnly));
  ASSERT_TRUE(WaitFor(
      "the hold's end and the load-end message",
      [&] { return hold.Over() && !m_owner.Messages(WM_OSRWEB_LOADEND).empty(); }, 10000));
  EXPECT_TRUE(m_notice->IsLoadOk());
  EXPECT_TRUE(IsWindowVisible(Host()));
}
