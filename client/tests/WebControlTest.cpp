// The web control hosting a real menu page in a child web window of QvCefSdk.dll inside a window of the UI
// library, with the page bridge, the dispatch module and a local HTTP server: load reports, page requests and
// their answers, a request from a browser the table does not hold, navigations, popups and the error page.
#include <gtest/gtest.h>

#include <io.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "BridgeTestHost.h"
#include "DispatchControl.h"
#include "LocalHttpServer.h"
#include "MainWndRecorder.h"
#include "JsonText.h"
#include "PageText.h"
#include "PumpWait.h"
#include "QvCefSdkBinding.h"
#include "TestFiles.h"
#include "TestText.h"
#include "WaitBounds.h"
#include "WebMgr.h"

namespace {

// The menu page: Do("name|params") sends a request, Do("nav|url") navigates, Do("open|url") opens a popup;
// every answer it gets goes back to the client as a "PageSaw" request.
const char kMenuPage[] =
    "<html><head><script>\n"
    "function JsHandleCallback(text) { QVTesselAsyn.TesselCommunicateAsyn('PageSaw', text); }\n"
    "function Do(text) {\n"
    "  var bar = text.indexOf('|');\n"
    "  var name = text.substring(0, bar), rest = text.substring(bar + 1);\n"
    "  if (name == 'nav') { location.href = rest; return; }\n"
    "  if (name == 'open') { window.open(rest); return; }\n"
    "  QVTesselAsyn.TesselCommunicateAsyn(name, rest);\n"
    "}\n"
    "</script></head><body>menu page</body></html>\n";
// Loaded only by the test for a browser the client's table does not hold: on load it sends two
// requests at once, a FrameCommand close and a GameInfo, and that test expects exactly two refusal
// lines for them.
const char kStrangerPage[] =
    "<html><body>stranger<script>\n"
    "QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=FC_CLOSE&task_id=s');\n"
    "QVTesselAsyn.TesselCommunicateAsyn('GameInfo', 'opt=x');\n"
    "</script></body></html>\n";

// Builds one reply for the local server: a fixed path, body and status, 200 unless given, always
// served as HTML.
HttpReply Page(const char* path, const char* body, int status = 200) {
  HttpReply reply;
  reply.path = path;
  reply.body = body;
  reply.status = status;
  reply.headers = {"Content-Type: text/html"};
  return reply;
}

// A browser of the library that the client's table never heard of; owned by one test, told on the test thread.
class StrangerSink : public QvCefSdk::IQvBrowserEvent {
 public:
  // A nonzero `id` is what the stranger test polls for to know the browser exists.
  void OnBroserCreated(HWND, int browserId) override { id = browserId; }
  // Set when the library reports the close; the stranger test keeps the sink alive until this
  // turns true.
  void OnBrowserClosed(HWND, int) override { closed = true; }
  int id = 0;
  bool closed = false;
};

// The elements of `all` from index `from` on.
template <typename T>
std::vector<T> From(const std::vector<T>& all, size_t from) {
  // The `min` clamps the start so a `from` past the end gives an empty vector instead of an
  // iterator beyond `end()`: with 2 elements and `from` 5 the result is empty.
  return std::vector<T>(all.begin() + std::min(from, all.size()), all.end());
}

// The title is read into 32 wide characters, at most 31 of them text, and must match "dev_tool"
// exactly, so a longer title holding it does not count.
bool IsDevToolWindow(HWND hwnd) {
  wchar_t title[32] = {};
  GetWindowTextW(hwnd, title, 32);
  return wcscmp(title, L"dev_tool") == 0;
}

// The debug seat's marker beside the program, for as long as it lives; on the stack of one test.
class DebugSeatMarker {
 public:
  // Opening and closing the stream leaves an empty file; the destructor deletes it, so the marker
  // exists only within the test that holds this object.
  DebugSeatMarker() { std::ofstream(Path().c_str()).close(); }
  ~DebugSeatMarker() { DeleteFileW(Path().c_str()); }

 private:
  static std::wstring Path() { return ProgramFolder() + L"qvdebug"; }
};

// EnumWindows visits top-level windows only; the lambda captures nothing so it converts to the
// callback pointer, and the counter travels through LPARAM.
int DevToolWindows() {
  int count = 0;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (IsDevToolWindow(hwnd)) ++*reinterpret_cast<int*>(param);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// One host window, one web control and one browser serve the whole suite; each test borrows them
// and SetUp brings them back to the menu page.
class WebControlTest : public ::testing::Test {
 protected:
  // The order matters: trusted hosts are set before any page loads, the server before `home`
  // because the URL comes from it, the main window is given to the bridge before the page can send
  // anything, and `suiteLog` starts before the host so its first load lines are caught.
  static void SetUpTestSuite() {
    ASSERT_TRUE(SetTrustedNavigationHosts(L"127.0.0.1;devtools"));
    server = new LocalHttpServer({Page("/menu", kMenuPage), Page("/second.html", "<html><body>second</body></html>"),
                                  Page("/stranger.html", kStrangerPage)});
    dispatch = new DispatchControl;
    main = new MainWndRecorder;
    ASSERT_TRUE(main->hwnd()) << "the main window's stand-in";
    Bridge().SetMainWnd(main->hwnd());
    suiteLog = new LogTail(nullptr);
    home = WideOfUtf8(server->Url("/menu"));
    host = new WebHostWindow(home);
    ASSERT_NE(host->Create(nullptr, L"bridge host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 40, 40, 800, 600),
              nullptr);
    ASSERT_NE(host->web, nullptr);
    // Creation ends only once the menu page's first load end is logged; the host's load reports
    // are copied right after, before any test adds to them.
    ASSERT_TRUE(PumpUntil([] { return suiteLog->Count(HomeLoadEnd()) >= 1; }, kFirstPageLoadMs))
        << "the menu page's load end";
    firstLoadStates = host->loadStates;
  }
  static void TearDownTestSuite() {
    // The host is destroyed only if still alive, and the wait for the table to drop its browser
    // lets the close finish before the server, dispatch module and main window it may still use
    // are deleted.
    if (host && host->web && IsWindow(host->GetHWND())) {
      const int id = Id();
      DestroyWindow(*host);
      EXPECT_TRUE(PumpUntil([id] { return !CWebMgr::Instance().HasBrowser(id); }, 10000))
          << "the menu page's browser closed";
    }
    host = nullptr;
    Bridge().SetMainWnd(nullptr);
    // Undoes the trusted hosts set at the start of the suite.
    RemoveTrustedNavigationHosts();
    delete main;
    delete dispatch;
    delete server;
    delete suiteLog;
    main = nullptr;
    dispatch = nullptr;
    server = nullptr;
    suiteLog = nullptr;
  }
  // Each test starts on the menu page with nothing recorded; one that went elsewhere is brought back.
  void SetUp() override {
    ASSERT_TRUE(host && IsWindow(host->GetHWND()) && host->web) << "the suite's host window";
    // A test that navigated away left a different last load end; `since` starts before LoadUrl so
    // the new load end cannot be missed.
    if (!LastLoadEndIsHome()) {
      const LogTail since(nullptr);
      host->web->LoadUrl(home.c_str());
      ASSERT_TRUE(PumpUntil([&] { return since.Count(HomeLoadEnd()) >= 1; }, 15000)) << "the menu page's load end";
    }
    // Per-test state is reset after any reload, so the reload's messages and log lines are not
    // counted as the test's own.
    main->Clear();
    log = std::make_unique<LogTail>(nullptr);
    // Later reports of the host are this test's; LoadStatesOfTheTest slices from here.
    loadStatesBefore = host->loadStates.size();
  }
  // Developer tools a test opened are closed, as their user would close them.
  void TearDown() override {
    // A failed post is reported at once; the wait below then covers windows that take time to
    // close.
    EnumWindows(
        [](HWND hwnd, LPARAM) -> BOOL {
          if (IsDevToolWindow(hwnd) && !PostMessageW(hwnd, WM_CLOSE, 0, 0)) ADD_FAILURE() << "WM_CLOSE to the tools";
          return TRUE;
        },
        0);
    EXPECT_TRUE(PumpUntil([] { return DevToolWindows() == 0; }, 5000)) << "the developer tools closed";
    log.reset();
  }

  // The line of a load end of the menu page.
  static std::string HomeLoadEnd() {
    const std::string homeText = Utf8Of(home.c_str());
    return "CWebControl::OnLoadEnd http_code:200, home:" + homeText + ",target_url:" + homeText;
  }
  static bool LastLoadEndIsHome() {
    std::string last;
    // Keeps only the last load end line seen, which decides whether the page is home now.
    for (const std::string& line : suiteLog->NewLines()) {
      if (line.find("CWebControl::OnLoadEnd http_code:") != std::string::npos) last = line;
    }
    const size_t at = last.find(HomeLoadEnd());
    // The home line must end the last load end line, bar spaces and line ends: a target of
    // ".../menu-gone.html" holds ".../menu" followed by "-gone.html" and so is not home.
    return at != std::string::npos && last.find_first_not_of(" \r\n", at + HomeLoadEnd().size()) == std::string::npos;
  }
  // Waits for `count` lines holding `text` since the test began.
  static bool WaitForLog(const std::string& text, int count = 1, DWORD timeoutMs = 15000) {
    // Counts in the per-test log, so lines from earlier tests or SetUp's reload never count.
    return PumpUntil([&] { return log->Count(text) >= count; }, timeoutMs);
  }
  // The suite browser's id, the one every Do call and table lookup uses.
  static int Id() { return host->web->GetBrowserId(); }
  // The page's own Do(text), called as the client calls page functions.
  static void Do(const std::string& text) { CTesselJSEventLogic::CallJs("Do", text, Id()); }
  // The answers the page reported in this test, parsed, from the first `from` on, once `from + count` came.
  static std::vector<Json::Value> PageSaw(size_t count, size_t from = 0) {
    // A failed wait is only an expectation; whatever answers came are still returned, so the
    // caller's comparison shows what arrived, and more than `count` may come back.
    EXPECT_TRUE(PumpUntil([&] { return Saw().size() >= from + count; }, 10000))
        << "the page's answers up to number " << from + count;
    return From(Saw(), from);
  }
  // Only the main window's PageSaw commands are parsed; a text that fails to parse is still pushed
  // as a null value after its failure is reported.
  static std::vector<Json::Value> Saw() {
    std::vector<Json::Value> saw;
    for (const JsAsynCommand& command : main->Commands()) {
      if (command.channel != "PageSaw") continue;
      Json::Value text;
      EXPECT_TRUE(ParseJsonText(command.command, text)) << command.command;
      saw.push_back(text);
    }
    return saw;
  }
  // A find result of 0 means the message starts with the PageSaw prefix; every other message is
  // kept in order.
  static std::vector<std::string> MessagesOtherThanPageSaw() {
    std::vector<std::string> messages;
    for (const std::string& message : main->Messages()) {
      if (message.find("WM_JS_ASYN_COMMAND({PageSaw|") != 0) messages.push_back(message);
    }
    return messages;
  }
  // The load reports of the home page since the test began.
  static std::vector<WPARAM> LoadStatesOfTheTest() { return From(host->loadStates, loadStatesBefore); }

  // Static so the static helpers and the capture-free lambdas passed to PumpUntil and EnumWindows
  // can reach the suite's objects.
  static inline LocalHttpServer* server = nullptr;
  static inline DispatchControl* dispatch = nullptr;
  static inline MainWndRecorder* main = nullptr;
  static inline LogTail* suiteLog = nullptr;   // since the suite began
  static inline std::unique_ptr<LogTail> log;  // since the test began
  static inline WebHostWindow* host = nullptr;
  static inline std::wstring home;
  // Copied once in SetUpTestSuite, since tests and SetUp's reloads append to `host->loadStates`.
  static inline std::vector<WPARAM> firstLoadStates;  // as the first load of the menu page left them
  static inline size_t loadStatesBefore = 0;
};

// A parse failure fails the test but still returns a null value, so the comparison that follows
// also fails visibly.
Json::Value Json(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJsonText(text, value)) << text;
  return value;
}

// Checks the suite browser as creation left it: child window, size, table entries, caption
// property, first load report and the creation lines, each logged once in the suite log.
TEST_F(WebControlTest, MenuPageLoadsInAChildWebWindowOfTheControl) {
  HWND child = host->web->GetChildWebWnd();
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), host->GetHWND());
  EXPECT_TRUE(IsWindowVisible(child)) << "shown at the first load start";
  RECT rect{};
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.right - rect.left, 800);
  EXPECT_EQ(rect.bottom - rect.top, 600);

  ASSERT_GT(Id(), 0);
  EXPECT_EQ(CWebMgr::Instance().GetTopWnd(Id()), host->GetHWND()) << "the child web window yields the main window";
  EXPECT_TRUE(CWebMgr::Instance().IsMainBrowser(Id()));
  // left 0, top 0, right -1 (the client edge), bottom 18, 16 bits each
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(child, L"Caption_Rect")), 0x00000000FFFF0012ull);
  // Only the first load start reports, so exactly one report of 1 is expected.
  EXPECT_EQ(firstLoadStates, std::vector<WPARAM>{1});

  const std::string homeText = Utf8Of(home.c_str());
  const LogTail& made = *suiteLog;
  // Counted in the suite log, since these lines came before any test's own log began.
  EXPECT_EQ(made.Count("[WebControl.cpp:", "UiLib::CWebControl::DoInit] CWebControl::DoInit url:" + homeText), 1);
  EXPECT_EQ(made.Count("CWebControl::SetDefaultPage url:" + homeText), 1);
  EXPECT_EQ(made.Count("CWebControl::create_child_web HWND:" + std::to_string(reinterpret_cast<long long>(child))), 1);
  EXPECT_EQ(made.Count("CWebControl::OnBroserCreated hWnd:" + std::to_string(reinterpret_cast<long long>(child)) +
                       ",browserId:" + std::to_string(Id())),
            1);
  EXPECT_EQ(made.Count("UiLib::CWebControl::OnLoadStart] BrowserStartLoad"), 1);
  EXPECT_GE(made.Count("CWebControl::OnLoadStart hWnd:", ",url:" + homeText), 1);

  // The child web window follows the control's rectangle.
  SetWindowPos(host->GetHWND(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read straight after SetWindowPos: the child must already follow the control's new size when
  // the call returns.
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.right - rect.left, 700);
  EXPECT_EQ(rect.bottom - rect.top, 500);
  // Restored so later tests and a rerun of this one see the 800 by 600 window.
  SetWindowPos(host->GetHWND(), nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each case clears the main window's record first, so its messages and answers belong to that
// request alone.
TEST_F(WebControlTest, PageRequestsTakeTheirRoadAndTheirAnswersReachThePage) {
  ASSERT_TRUE(dispatch->ClearJournal());
  const int setLoadedBefore = host->setLoaded;
  const std::string id = std::to_string(Id());
  struct Case {
    std::string request;
    std::vector<std::string> messages;  // to the main window, besides the page's reports
    const char* saw;                    // what the page was answered, compact; null: nothing
  };
  // Among the cases, query_interface is answered to the page only, FC_CLOSE also posts
  // WM_FC_CLOSE, and GameInfo goes to the main window with the browser id appended and no answer.
  const std::vector<Case> cases = {
      {"FrameCommand|opt=query_interface&interface=invoke&task_id=q1",
       {},
       R"({"fn":"query_interface_callback","task_id":"q1","interface":"invoke","pars":{"is_support":1}})"},
      {"FrameCommand|opt=FC_CLOSE&task_id=c1",
       {"WM_FC_CLOSE(0,0)"},
       R"({"fn":"clientMsg_handle","task_id":"c1","pars":{"Info":"FC_CLOSE","data":null}})"},
      {"GameInfo|opt=x&task_id=7", {"WM_JS_ASYN_COMMAND({GameInfo|opt=x&task_id=7|" + id + "},0)"}, nullptr},
      {"FrameCommand|opt=ShellRun&cmd=x",
       {"WM_FC_SHELLRUN({opt=ShellRun&cmd=x},0)"},
       R"({"fn":"clientMsg_handle","task_id":"","pars":{"Info":"ShellRun","data":null}})"},
      {"FrameCommand|opt=Init&version=3.19.7.24&ename=e",
       {"WM_FC_SET_PAGE_VERSION({3.19.7.24},{e})"},
       R"({"fn":"clientMsg_handle","task_id":"","pars":{"Info":"Init","data":null}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    main->Clear();
    Do(c.request);
    // Without an expected answer, the test waits for the main window's message and then pumps 300
    // ms more so a late answer would still be caught.
    if (c.saw) {
      EXPECT_EQ(PageSaw(1), std::vector<Json::Value>{Json(c.saw)});
    } else {
      EXPECT_TRUE(PumpUntil([&] { return !main->Messages().empty(); }, 10000)) << "the request at the main window";
      PumpFor(300);
      EXPECT_TRUE(Saw().empty());
    }
    EXPECT_EQ(MessagesOtherThanPageSaw(), c.messages);
  }
  // Only the Init case moves the holding window's loaded count, so five requests raise it by one.
  EXPECT_EQ(host->setLoaded, setLoadedBefore + 1) << "the page's Init tells the window that holds it";
  // Across all five cases the dispatch module is called once, with SupportWebUpWnd and data "1".
  Json::Value journal = dispatch->Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0]["command"], "SupportWebUpWnd");
  EXPECT_EQ(journal[0]["data"], "1");
  EXPECT_EQ(journal[0]["verified"], true);
  // The FC_CLOSE request is logged once, though the page's answer to it goes through the bridge as
  // well.
  EXPECT_EQ(log->Count("FrameCommand:opt=FC_CLOSE&task_id=c1"), 1);
}

// The stranger's browser is made with the library directly, so the client's table never registers
// it and its requests must be refused.
TEST_F(WebControlTest, RequestFromABrowserTheTableDoesNotHoldIsIgnored) {
  // The sink must outlive the browser that reports to it: one that never reported its close is left alive.
  auto owned = std::make_unique<StrangerSink>();
  StrangerSink& sink = *owned;
  HWND strangerHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(strangerHost) << "the stranger's host window";
  HWND strangerWeb = nullptr;
  // Only the sink hears of this browser; the client's table is not told.
  QvCefSdkApi().create_child_web(&strangerWeb, strangerHost, 0, 0, 300, 200,
                                 WideOfUtf8(server->Url("/stranger.html")).c_str(), &sink);
  EXPECT_TRUE(strangerWeb) << "the stranger's child web window";
  // The stranger's browser and its page come with a renderer of their own.
  if (PumpUntil([&] { return sink.id != 0; }, kFirstPageLoadMs)) {
    const std::string line = "DoJsPost ignored,browserid:" + std::to_string(sink.id) + " is not in the browser table";
    // Two lines with the stranger's id, one for each request its page sends.
    EXPECT_TRUE(WaitForLog(line, 2, kFirstPageLoadMs)) << "the stranger's two requests refused";
    PumpFor(300);
    // Nothing reached the main window: the refused requests were not passed on.
    EXPECT_TRUE(main->Messages().empty());
  } else {
    ADD_FAILURE() << "the stranger's browser was not reported created within " << kFirstPageLoadMs / 1000 << " s";
  }
  DestroyWindow(strangerHost);
  if (strangerWeb && !PumpUntil([&] { return sink.closed; }, 10000)) {
    ADD_FAILURE() << "the stranger's browser did not close within 10 s; its sink is left to it";
    owned.release();
  }
}

// An untrusted host is handled by the control (bdeal[1]) and the page is told where it wanted to
// go; a page on the server's host is let through (bdeal[0]).
TEST_F(WebControlTest, MainFrameStaysOnTrustedHostsAndThePageHearsWhereElseItWanted) {
  Do("nav|http://evil.example/x");
  std::vector<Json::Value> saw = PageSaw(1);
  ASSERT_EQ(saw.size(), 1u);
  EXPECT_EQ(saw[0], Json(R"({"fn":"clientMsg_handle","task_id":"","pars":{"Info":"location",
                              "data":{"url":"http://evil.example/x","param":""}}})"));
  EXPECT_EQ(log->Count("CWebControl::OnBeforeBrowse url[http://evil.example/x],bdeal[1]"), 1);
  EXPECT_EQ(log->Count("CWebControl::OnNewBrowserLink SendJSCommand location"), 1);
  EXPECT_EQ(log->Count("UiLib::CWebControl::OnNewBrowserLink] CWebControl::OnNewBrowserLink OrginURL[" +
                       Utf8Of(home.c_str()) + "],URL[http://evil.example/x],NavigateType[1]"),
            1);

  // The page stayed: it still answers.
  Do("FrameCommand|opt=WinStat&task_id=w");
  // Starting from 1 skips the location answer, so this is the WinStat answer from the page that
  // stayed.
  EXPECT_EQ(PageSaw(1, 1).size(), 1u);

  const std::string second = server->Url("/second.html");
  Do("nav|" + second);
  EXPECT_TRUE(WaitForLog("CWebControl::OnBeforeBrowse url[" + second + "],bdeal[0]"));
  EXPECT_TRUE(
      WaitForLog("CWebControl::OnLoadEnd http_code:200, home:" + Utf8Of(home.c_str()) + ",target_url:" + second));
  // The second page's load start and load end post no report to the host.
  EXPECT_TRUE(LoadStatesOfTheTest().empty()) << "a later load start posts nothing";
}

// The replies given: the shop URL gets a reply with a query, the odd URL gets a file URL, and the
// refused URL gets none, which the journal shows as an empty reply.
TEST_F(WebControlTest, PopupsAreVettedByTheDispatchModuleAndOpenOnlyInTheSystemBrowser) {
  ASSERT_TRUE(dispatch->ClearJournal());
  ASSERT_TRUE(
      dispatch->SetReply("CpmInfo", "CheckLogInfoList", "http://shop.example/?via=menu", "http://shop.example/"));
  ASSERT_TRUE(
      dispatch->SetReply("CpmInfo", "CheckLogInfoList", "file:///C:/Windows/notepad.exe", "http://odd.example/"));
  // Earlier shell calls are counted so only this test's opens are compared.
  const size_t opensBefore = host->shell.Calls().size();
  Do("open|http://shop.example/");
  Do("open|http://refused.example/");
  Do("open|http://odd.example/");
  // Waits for all three popups to be logged before counting any of them.
  EXPECT_TRUE(WaitForLog("CWebControl::OnBeforePopup url[", 3)) << "the three popups";
  EXPECT_EQ(log->Count("CWebControl::OnBeforePopup url[http://shop.example/],bdeal[1]"), 1);
  EXPECT_EQ(log->Count("OrginURL[" + Utf8Of(home.c_str()) + "],URL[http://shop.example/],NavigateType[2]"), 1);
  EXPECT_EQ(log->Count("CWebControl::OnBeforePopup url[http://refused.example/],bdeal[1]"), 1);
  EXPECT_EQ(log->Count("CWebControl::OnNewBrowserLink popup dropped,url[file:///C:/Windows/notepad.exe]"), 1);
  // Only the shop popup opens, with the dispatch module's reply rather than the page's URL; the
  // refused one and the dropped file URL open nothing.
  EXPECT_EQ(From(host->shell.Calls(), opensBefore), std::vector<std::wstring>{L"open http://shop.example/?via=menu"});
  Json::Value journal = dispatch->Journal();
  ASSERT_EQ(journal.size(), 3u);
  for (const Json::Value& entry : journal) {
    EXPECT_EQ(entry["call"], "SendMsg");
    EXPECT_EQ(entry["channel"], "CpmInfo");
    EXPECT_EQ(entry["command"], "CheckLogInfoList");
  }
  // Journal entries follow the order of the Do calls, so index 1 is the refused URL.
  EXPECT_EQ(journal[1]["data"], "http://refused.example/");
  EXPECT_EQ(journal[1]["reply"], "");
}

// A 404 load of the control's page reports 0; the error page loaded next adds no report of its
// own.
TEST_F(WebControlTest, AMissingMenuPageIsReportedAndTheErrorPageBesideTheProgramLoadsInPlace) {
  const std::string missing = server->Url("/menu-gone.html");
  host->web->LoadUrl(WideOfUtf8(missing).c_str());
  ASSERT_TRUE(PumpUntil([&] { return !LoadStatesOfTheTest().empty(); }, 15000)) << "the missing page's load report";
  EXPECT_EQ(LoadStatesOfTheTest(), std::vector<WPARAM>{0}) << "status 404 of a page holding the home page";
  EXPECT_EQ(log->Count("CWebControl::OnLoadEnd http_code:404, home:" + Utf8Of(home.c_str()) + ",target_url:" + missing),
            1);

  // The error page beside the program, a plain path with its query, as the main window gives it: the policy
  // keeps it in place.
  std::wstring errorPage = ProgramFolder() + L"error.html";
  // Mode 0 of `_waccess` checks only that the file exists.
  ASSERT_EQ(_waccess(errorPage.c_str(), 0), 0) << "placed beside the program at build time";
  host->web->LoadUrl((errorPage + L"?gid=88&oemid=&ver=5.1&support=").c_str());
  EXPECT_TRUE(WaitForLog("error.html?gid=88&oemid=&ver=5.1&support=],bdeal[0]")) << "the error page kept in place";
  EXPECT_TRUE(
      PumpUntil([] { return log->Count("CWebControl::OnLoadEnd http_code:200", "error.html?gid=88") == 1; }, 15000))
      << "the error page's load end";
  // The one report is still the 404's.
  EXPECT_EQ(LoadStatesOfTheTest().size(), 1u) << "the error page itself is no failure of the home page";
}

// Without the marker F12 is consumed and no tools open; with it, one dev_tool window appears,
// which TearDown closes.
TEST_F(WebControlTest, F12OpensDeveloperToolsOnlyOnADebugSeat) {
  // The render widget inside CEF's browser window in the child web window.
  HWND browserWnd = FindWindowExW(host->web->GetChildWebWnd(), nullptr, L"CefBrowserWindow", nullptr);
  HWND first = browserWnd ? GetWindow(browserWnd, GW_CHILD) : nullptr;
  HWND widget = first ? GetWindow(first, GW_CHILD) : nullptr;
  ASSERT_TRUE(widget) << "the render widget";
  ASSERT_FALSE(DebugMarkerExists());
  const int before = DevToolWindows();
  // An lParam of 1 is a repeat count of one with no other key flags.
  ASSERT_TRUE(PostMessageW(widget, WM_KEYDOWN, VK_F12, 1));
  // The absence of a window cannot be waited for, so a fixed pump gives a wrongly opened one time
  // to appear.
  PumpFor(1500);
  EXPECT_EQ(DevToolWindows(), before) << "consumed without the marker";

  const DebugSeatMarker marker;
  ASSERT_TRUE(DebugMarkerExists());
  ASSERT_TRUE(PostMessageW(widget, WM_KEYDOWN, VK_F12, 1));
  EXPECT_TRUE(PumpUntil([&] { return DevToolWindows() == before + 1; }, 5000)) << "the library's F12";
}

// The library's own log is read here, to check that the control's calls reach the suite browser by
// its id.
TEST_F(WebControlTest, ReloadAndDeveloperToolsReachTheChildWebWindowsBrowser) {
  LogTail library(ProgramFolder(), L"QvCefSdk");
  const std::string homeEnd = HomeLoadEnd();
  const int before = log->Count(homeEnd);
  host->web->LoadUrl(home.c_str());
  // The first load gives a count to measure the reload against.
  ASSERT_TRUE(WaitForLog(homeEnd, before + 1)) << "the menu page's load end";
  const int loads = log->Count(homeEnd);
  host->web->Reload();
  EXPECT_TRUE(WaitForLog(homeEnd, loads + 1)) << "the reload's load end";
  host->web->ShowDevTools();
  const std::string op = "browserid[" + std::to_string(Id()) + "],eop[";
  // One library line is expected for each code, 0 and 5, with the suite browser's id.
  EXPECT_EQ(library.Count(op + "0]"), 1);
  EXPECT_EQ(library.Count(op + "5]"), 1);
  EXPECT_TRUE(PumpUntil([] { return DevToolWindows() >= 1; }, 5000)) << "the developer tools";
}

TEST_F(WebControlTest, DownloaderThatIsNotBesideTheProgramIsNotStarted) {
  ASSERT_NE(_waccess((ProgramFolder() + L"TesselDownloaderShell.exe").c_str(), 0), 0);
  // With no downloader beside the program the task fails, yet the command line built for it is
  // still logged.
  EXPECT_FALSE(host->web->OnDownloadTask("http://dl.example/g.zip", "game"));
  EXPECT_GE(log->Count("DownloadTask For Downloader,cmd:-url=http://dl.example/g.zip -path=C:\\ -name=game"), 1);
}

}  // namespace
