// The main window's private messages in a running VornMenu.exe: the dispatch module stand-in delivers each one
// as the module would (records made with new) and its journal shows what the client asked of it in return.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DayFile.h"
#include "DispatchJournal.h"
#include "LocalHttpServer.h"
#include "MenuProgram.h"
#include "NoticeFile.h"
#include "PumpWait.h"

namespace {

// Upper bound for the waits on the client starting, its window, its page and its log.
constexpr DWORD kTimeoutMs = 60000;

// Every text the page is given comes back through the page bridge as a request on the channel "PageGot".
const char kPageGot[] = "PageGot";
// Its onload sends the Init frame command, and SetUpTestSuite waits for the net-bar request that
// this Init causes.
const char kMenuPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>menu</title><script>"
    "function JsHandleCallback(text) { QVTesselAsyn.TesselCommunicateAsyn('PageGot', text); }"
    "window.onload = function() { QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init'); };"
    "</script></head><body><p>menu</p></body></html>";

// One client for the whole suite: its menu page loaded and initialised.
class MainWndMessages : public ::testing::Test {
 protected:
  // Runs once for all tests, in an order the checks below rely on: no earlier client running,
  // stored settings cleared, a dispatch port of the suite's own, then the client started while the
  // server holds the page back. The caption strip and the start-of-load log line are looked at
  // only while the page is held, and releasing the page lets Init run.
  static void SetUpTestSuite() {
    ASSERT_TRUE(WaitForNoInstance(30000));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
    s_port = UseOwnDispatchPort();
    // Taken out of its unique_ptr so the static pointer owns it; TearDownTestSuite deletes it.
    s_server = StartMenuServer(kMenuPage, true).release();
    s_folder = new MenuProgramFolder(L"messages");
    s_menu = new MenuProcess(*s_folder, L"");
    s_mainWnd = s_menu->WaitForWindow(L"Tessel_ClientWnd", nullptr, kTimeoutMs);
    ASSERT_NE(s_mainWnd, nullptr);
    // The page is asked for and held back, so it has not started loading.
    ASSERT_TRUE(s_server->WaitForRequest(kMenuPagePath, kTimeoutMs));
    s_stripBeforeLoad = s_menu->WaitForCaptionStripOver(s_mainWnd, kHeldPageLookMs);
    // Read before Release: a load that had already started would make the strip seen above say
    // nothing about the time before loading.
    s_loadStartedWhileHeld = s_folder->LogText().find("BrowserStartLoad") != std::string::npos;
    s_server->Release();
    // The page's "Init" makes the main window ask for the net-bar information.
    WaitForJournalEntry(s_port, "SysInfo", "opt=getnetbarinfo", kTimeoutMs);
  }
  // The process object goes first, then the folder it ran from, then the server that gave its
  // page.
  static void TearDownTestSuite() {
    delete s_menu;
    delete s_folder;
    delete s_server;
  }

  // Does `cause` and answers the journal entry it made (null when none came): one more of its kind than the suite's
  // client had made before.
  static Json::Value EntryCausedBy(const std::function<void()>& cause, const std::string& channel,
                                   const std::string& command) {
    // Counts the matching entries already in the journal without waiting (timeout 0), so an
    // earlier request of the same kind is not taken for the one this cause makes.
    const size_t before = Matching(WaitForJournalEntry(s_port, channel, command, 0), channel, command).size();
    cause();
    const std::vector<Json::Value> entries =
        Matching(WaitForJournalEntry(s_port, channel, command, 10000, before + 1), channel, command);
    // Null when no new entry came within 10 s; otherwise the newest matching entry.
    return entries.size() > before ? entries.back() : Json::Value();
  }
  // Sends the message and answers the journal entry it caused.
  static Json::Value Deliver(const Json::Value& message, const std::string& channel, const std::string& command) {
    // The lambda runs inside EntryCausedBy before this returns, so capturing message by reference
    // is enough. A null answer from the control server fails the test, but the wait for the entry
    // still runs.
    return EntryCausedBy(
        [&] { EXPECT_FALSE(SendControlMessage(s_port, message).isNull()) << message.toStyledString(); }, channel,
        command);
  }
  // The client's lines from the length `from` of its day file on: what it logged since then.
  static std::string ClientLinesSince(size_t from) {
    const std::string lines = s_folder->ClientDayFile();
    // An offset beyond the file's length gives the whole file instead of making substr throw.
    return from <= lines.size() ? lines.substr(from) : lines;
  }
  // The journal holds entries of every channel, so both channel and command must match exactly.
  static std::vector<Json::Value> Matching(const Json::Value& entries, const std::string& channel,
                                           const std::string& command) {
    std::vector<Json::Value> found;
    for (const Json::Value& entry : entries)
      if (entry["channel"].asString() == channel && entry["command"].asString() == command) found.push_back(entry);
    return found;
  }

  static uint16_t s_port;
  static LocalHttpServer* s_server;
  static MenuProgramFolder* s_folder;
  static MenuProcess* s_menu;
  static HWND s_mainWnd;
  // The caption strip found while the page was held, or null; the caption-strip test checks it.
  static HWND s_stripBeforeLoad;
  // Whether the log already showed the page loading when that strip was looked for.
  static bool s_loadStartedWhileHeld;
};

uint16_t MainWndMessages::s_port = 0;
LocalHttpServer* MainWndMessages::s_server = nullptr;
MenuProgramFolder* MainWndMessages::s_folder = nullptr;
MenuProcess* MainWndMessages::s_menu = nullptr;
HWND MainWndMessages::s_mainWnd = nullptr;
HWND MainWndMessages::s_stripBeforeLoad = nullptr;
bool MainWndMessages::s_loadStartedWhileHeld = false;

// Builds a control request: the message name under "message" and each member beside it. A member
// that repeats a key replaces the earlier value.
Json::Value Message(const char* name, std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value message;
  message["message"] = name;
  for (const auto& member : members) message[member.first] = member.second;
  return message;
}

// Each case sends one record and expects one new journal entry on the given channel and command,
// made with the given call and with empty data. WM_UPDATE_GAME with no members shows that missing
// fields still appear, with empty values.
TEST_F(MainWndMessages, RecordsOfTheDispatchModuleBecomeItsRequests) {
  struct Case {
    Json::Value message;
    const char* call;
    const char* channel;
    const char* command;
    const char* data;
  } cases[] = {
      {Message("WM_SSGAMERUN_REQUEST", {{"command", "a"}, {"channel", "GameInfo"}}), "PostMsg", "GameInfo", "a", ""},
      {Message("WM_RUN_BKGAME", {{"name", "g"}, {"param", "p"}, {"error", 1}}), "SendMsg", "GameInfo",
       "opt=RunBkGame&name=g&param=p&error=1", ""},
      {Message("WM_GAME_ERROR", {{"name", "g2"}, {"param", "p2"}, {"type", 0}}), "SendMsg", "GameInfo",
       "opt=GameError&name=g2&param=p2&type=0", ""},
      {Message("WM_UPDATE_GAME", {}), "SendMsg", "GameInfo",
       "opt=UpdateGame&name=&param=&from=&showid=&guid=&task_id=", ""},
      {Message("WM_UPDATE_GAME",
               {{"name", "n"}, {"param", "q"}, {"from", "f"}, {"showid", "s"}, {"guid", "u"}, {"task_id", "7"}}),
       "SendMsg", "GameInfo", "opt=UpdateGame&name=n&param=q&from=f&showid=s&guid=u&task_id=7", ""},
      {Message("WM_UPDATE_GAME_ERROR", {{"name", "broken"}}), "SendMsg", "GameInfo", "opt=UpdateGameError&info=broken",
       ""},
      {Message("WM_SHOWMAINWINDOW", {{"wparam", 1}}), "PostMsg", "SysInfo", "opt=Navigate2", ""},
  };
  for (const Case& c : cases) {
    const Json::Value entry = Deliver(c.message, c.channel, c.command);
    // Stops the test at the first record that caused no entry, since the checks below would read a
    // null value.
    ASSERT_FALSE(entry.isNull()) << c.message.toStyledString();
    EXPECT_EQ(entry["call"].asString(), c.call) << c.command;
    EXPECT_EQ(entry["data"].asString(), c.data) << c.command;
    // verified must hold for each entry on its own.
    EXPECT_TRUE(entry["verified"].asBool()) << "a fresh CheckData for " << c.command;
  }
}

TEST_F(MainWndMessages, SentQueriesAnswerFromThePageState) {
  // The page has reported "Init": the game need not wait.
  const size_t logged = s_folder->ClientDayFile().size();
  Json::Value ready = SendControlMessage(s_port, Message("WM_CHECK_BROWSER_READY", {{"game", "g1"}, {"shortcut", 0}}));
  EXPECT_EQ(ready["result"].asInt64(), 1) << ready.toStyledString();
  Json::Value id = SendControlMessage(s_port, Message("WM_GET_BROWSER_ID", {}));
  EXPECT_GE(id["result"].asInt64(), 1) << id.toStyledString();
  // The client logs its answer together with the game and shortcut it was asked about.
  EXPECT_NE(ClientLinesSince(logged).find("Recv msg WM_CHECK_BROWSER_READY,isready:1,game:g1,shortcut:0"),
            std::string::npos);
}

// Checks what SetUpTestSuite saw and what the log shows since then: Init reported, the net-bar
// information sent, and the caption strip that stood over the main window before loading now gone.
TEST_F(MainWndMessages, PageInitSendsTheNetBarInformationAndTheCaptionStripIsGone) {
  const std::string log = s_folder->LogText();
  EXPECT_NE(log.find("website init finish"), std::string::npos);
  EXPECT_NE(log.find("NotifyNetBarInfo called"), std::string::npos);
  EXPECT_NE(log.find("NotifyNetBarInfo ok"), std::string::npos);
  EXPECT_NE(log.find("OnWebReadyFirstOnce"), std::string::npos);
  // The strip checks below mean something only if loading had not begun while the strip was
  // sought.
  ASSERT_FALSE(s_loadStartedWhileHeld);
  EXPECT_NE(s_stripBeforeLoad, nullptr) << "no caption strip over the main window before its page started loading";
  EXPECT_TRUE(WaitForWindowGone(s_stripBeforeLoad, 5000)) << "the strip closes when the page starts loading";
  // A timeout of 0 looks once: no caption window may be left in the client.
  EXPECT_EQ(s_menu->WaitForWindow(L"CaptionWnd", nullptr, 0), nullptr);
}

// Ten not-exist reports are sent back to back. The first must be checked, and no report within
// 1000 ms after a check may be checked again.
TEST_F(MainWndMessages, PipeReportsAreReCheckedAtMostOnceASecondAtFirst) {
  const size_t logged = s_folder->ClientDayFile().size();
  constexpr int kReports = 10;
  for (int i = 0; i < kReports; ++i) SendControlMessage(s_port, Message("WM_PIPE_NOT_EXIST", {}));
  // The reports are posted: the window takes them in its own time, and tells of each (then of its check, when it
  // makes one) by its own clock.
  struct Report {
    ULONGLONG at;
    bool checked;
  };
  std::vector<Report> reports;
  // Rebuilds the list from the day file on each call. Each report line starts a new entry, and a
  // check line marks the newest entry so far; the lambda answers true once all ten are seen.
  const auto taken = [&] {
    reports.clear();
    std::istringstream lines(ClientLinesSince(logged));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("HandleMessage] WM_PIPE_NOT_EXIST") != std::string::npos)
        reports.push_back({LineTimeMs(line), false});
      if (line.find("PIPE NOT READY,try check ") != std::string::npos && !reports.empty())
        reports.back().checked = true;
    }
    return reports.size() >= kReports;
  };
  EXPECT_TRUE(WaitUntil(taken, kTimeoutMs)) << "the window took " << reports.size() << " of the reports";
  // Sent before the assertions below, so it reaches the client even when one of them stops the
  // test.
  SendControlMessage(s_port, Message("WM_PIPE_READY", {}));
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports[0].checked) << "the first report is checked";
  int withinASecond = 0;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (!reports[i].checked) continue;
    // For a check at 0 ms with reports at 300, 900 and 1000 ms, the first two must be unchecked
    // and are counted, and the loop stops at the third.
    for (size_t later = i + 1; later < reports.size() && reports[later].at - reports[i].at < 1000; ++later) {
      EXPECT_FALSE(reports[later].checked)
          << "report " << later << ", " << reports[later].at - reports[i].at << " ms after the check of report " << i;
      ++withinASecond;
    }
  }
  // Without at least one report inside a second of a check, the once-a-second limit was never
  // tested.
  EXPECT_GT(withinASecond, 0) << "no report came within a second of a check, so none was refused";
}

bool WaitForVisible(HWND window, bool visible) {
  // Polls for about five seconds (100 times 50 ms) for the wanted visibility, then reads it once
  // more, so the result is true only if it was reached.
  for (int i = 0; i < 100 && (IsWindowVisible(window) != FALSE) != visible; ++i) Sleep(50);
  return (IsWindowVisible(window) != FALSE) == visible;
}

// WM_CLOSE and SC_CLOSE both hide the window without destroying it, and only SC_CLOSE sets the
// style bit tested with 0x80. The show message and a left click on the tray icon each bring the
// window back; the click also clears that bit and logs the page-view switch.
TEST_F(MainWndMessages, ClosingHidesTheWindowAndTheTrayOrTheShowMessageBringsItBack) {
  ASSERT_TRUE(WaitForVisible(s_mainWnd, true));
  const size_t logged = s_folder->ClientDayFile().size();
  ASSERT_TRUE(PostMessageW(s_mainWnd, WM_CLOSE, 0, 0));
  EXPECT_TRUE(WaitForVisible(s_mainWnd, false));
  EXPECT_TRUE(IsWindow(s_mainWnd)) << "closing never destroys the main window";
  EXPECT_EQ(GetWindowLongPtrW(s_mainWnd, GWL_STYLE) & 0x80, 0) << "WM_CLOSE hides without the tray mark";
  SendControlMessage(s_port, Message("WM_SHOWMAINWINDOW", {{"wparam", 0}}));
  EXPECT_TRUE(WaitForVisible(s_mainWnd, true));

  ASSERT_TRUE(PostMessageW(s_mainWnd, WM_SYSCOMMAND, SC_CLOSE, 0));
  EXPECT_TRUE(WaitForVisible(s_mainWnd, false));
  EXPECT_NE(GetWindowLongPtrW(s_mainWnd, GWL_STYLE) & 0x80, 0) << "SC_CLOSE hides to the tray";
  // The tray message carries the mouse message in lParam, and the window must show again on
  // WM_LBUTTONDOWN.
  ASSERT_TRUE(PostMessageW(s_mainWnd, 6060 /* WM_TRAYICON_NOTIFY */, 0x1234, WM_LBUTTONDOWN));
  EXPECT_TRUE(WaitForVisible(s_mainWnd, true));
  EXPECT_EQ(GetWindowLongPtrW(s_mainWnd, GWL_STYLE) & 0x80, 0);
  EXPECT_NE(ClientLinesSince(logged).find("PVTrace Switch:"), std::string::npos);
}

// A resize to 800x600 is asked for, and the outer size must stay as it was. The log line shows
// that the main window saw WM_WINDOWPOSCHANGING for the request.
TEST_F(MainWndMessages, TheWindowKeepsItsSizeForTheScreen) {
  RECT before{};
  GetWindowRect(s_mainWnd, &before);
  const size_t logged = s_folder->ClientDayFile().size();
  SetWindowPos(s_mainWnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT after{};
  GetWindowRect(s_mainWnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_NE(ClientLinesSince(logged).find("MainWnd Recv WM_WINDOWPOSCHANGING flags:"), std::string::npos);
}

TEST_F(MainWndMessages, KeysAndRegisteredMessagesReachTheDispatchModule) {
  // Makes a cause for EntryCausedBy that posts the message, with lParam 0, to the main window.
  const auto post = [](UINT message, WPARAM wParam) {
    return [=] { EXPECT_TRUE(PostMessageW(s_mainWnd, message, wParam, 0)); };
  };
  // F4 pressed in the window becomes the GameInfo command fafa.
  EXPECT_FALSE(EntryCausedBy(post(WM_KEYDOWN, VK_F4), "GameInfo", "fafa").isNull());
  // The registered message is looked up by its name, so its number matches the client's. With
  // wParam 0 the quit notice names no game.
  EXPECT_FALSE(
      EntryCausedBy(post(RegisterWindowMessageW(L"GameTraceProcInfomation"), 0), "GameInfo", "opt=GameQuitNotify&game=")
          .isNull());
}

// The texts the page has been given from other programs (the fc data of these tests and the "client_run_js"
// events), oldest first, once it has been given awaited (when not empty).
std::vector<std::string> PageGotFromOtherPrograms(uint16_t port, const std::string& awaited) {
  std::vector<std::string> texts;
  // With an empty awaited text the journal is read once without waiting; otherwise it waits up to
  // 10 s for that text. Only PageGot entries that mention neighbour or client_run_js are kept,
  // which leaves out the page's other callbacks.
  for (const Json::Value& entry : WaitForJournalEntry(port, kPageGot, awaited, awaited.empty() ? 0 : 10000)) {
    const std::string text = entry["command"].asString();
    if (entry["channel"].asString() == kPageGot &&
        (text.find("neighbour") != std::string::npos || text.find("\"client_run_js\"") != std::string::npos))
      texts.push_back(text);
  }
  return texts;
}

// Three WM_COPYDATA texts are sent in order. The fc data with its dwData value reaches the page as
// the bytes came, without the trailing zero. The wide SyncCookie text is dropped. Any other wide
// text reaches the page as a client_run_js event whose pars is that text, written by StyledWriter.
TEST_F(MainWndMessages, TextsOfOtherProgramsGoToThePage) {
  struct Case {
    const char* name;
    ULONG_PTR dwData;
    std::string bytes;
    const char* pageGets;  // null: the page gets nothing
  };
  const auto wide = [](const std::wstring& text) {
    // Keeps the terminating zero: size + 1 wide characters, as bytes.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
  };
  Json::Value runJs;
  runJs["fn"] = "client_run_js";
  runJs["pars"] = "neighbour(2)";
  const std::string runJsEvent = Json::StyledWriter().write(runJs);
  // The texts go to the page in their order, so one that the page must not get is followed by one that it gets.
  const Case cases[] = {
      {"fc data as it came", 0x5BAAAAB5, std::string("{\"fn\":\"neighbour_fc\"}") + '\0', "{\"fn\":\"neighbour_fc\"}"},
      {"the cookie sync is dropped", 1, wide(L"SyncCookie"), nullptr},
      {"any other text runs in the page", 1, wide(L"neighbour(2)"), runJsEvent.c_str()},
  };
  // Entries already in the journal are skipped, so texts given to the page earlier do not count.
  const size_t before = PageGotFromOtherPrograms(s_port, "").size();
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    // cbData covers the whole byte string, zeros included. The data only has to last for the send,
    // which waits for the answer.
    COPYDATASTRUCT copy{c.dwData, static_cast<DWORD>(c.bytes.size()), const_cast<char*>(c.bytes.data())};
    DWORD_PTR answer = 0;
    // Zero means the send failed or the window took more than 5 s.
    ASSERT_NE(SendMessageTimeoutW(s_mainWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 5000,
                                  &answer),
              0)
        << c.name;
    if (c.pageGets) expected.push_back(c.pageGets);
  }
  // Waits for the last expected text. Texts reach the page in their order, so a text that should
  // have been dropped would already be among the new entries.
  const std::vector<std::string> got = PageGotFromOtherPrograms(s_port, expected.back());
  ASSERT_GE(got.size(), before);
  // Compares only the entries after before, in order, so an extra or reordered text fails.
  EXPECT_EQ(std::vector<std::string>(got.begin() + before, got.end()), expected);
}

}  // namespace

namespace {

// Its "Init" comes when the test calls its Do, and a game handed over by the main window opens a page that names it.
const char kLateInitPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>menu</title><script>"
    "function JsHandleCallback(text) { var r = JSON.parse(text);"
    "  if (r.fn === 'we_game_run') location.href = 'got.html?app=' + r.pars.app_name; }"
    "function Do() { QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init'); }"
    "</script></head><body><p>menu</p></body></html>";

// A game asked for before Init is parked (result 0). Once the test makes the page send Init, the
// game is handed to the page, which then requests got.html naming it.
TEST(PageReadiness, AGameAskedForBeforeThePageIsReadyIsHandedOverAtItsInit) {
  ASSERT_TRUE(WaitForNoInstance(30000));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
  const uint16_t port = UseOwnDispatchPort();
  const auto server = StartMenuServer(kLateInitPage);
  MenuProgramFolder folder(L"late-init");
  MenuProcess menu(folder, L"");
  ASSERT_NE(menu.WaitForWindow(L"Tessel_ClientWnd", nullptr, kTimeoutMs), nullptr);
  // Waits for the client's log to show that the menu page was answered with 200 before asking for
  // the game.
  ASSERT_TRUE(
      WaitUntil([&] { return folder.LogText().find("OnLoadEnd http_code:200") != std::string::npos; }, kTimeoutMs))
      << "the menu page did not load\n"
      << folder.LogText();

  Json::Value parked = SendControlMessage(port, Message("WM_CHECK_BROWSER_READY", {{"game", "g1"}, {"shortcut", 0}}));
  EXPECT_EQ(parked["result"].asInt64(), 0) << "the page has not reported Init yet";
  // Calls the page's Do, which sends Init; the call itself must succeed.
  ASSERT_TRUE(CallMenuPage(port, "Do", "Init"));
  bool handedOver = false;
  // Polls the server's requests for about 20 s (400 passes, 50 ms apart) for one that begins with
  // the GET of got.html for g1; rfind at position 0 tests only the start.
  for (int i = 0; i < 400 && !handedOver; ++i, Sleep(50))
    for (const HttpRequest& request : server->Requests())
      handedOver |= request.text.rfind("GET /tessel_v5/got.html?app=g1 ", 0) == 0;
  EXPECT_TRUE(handedOver) << folder.LogText();
  EXPECT_NE(folder.LogText().find("DoWantWeGameRun :g1,shortcut:0"), std::string::npos);
}

}  // namespace

namespace {

// A notice with do_status 1 is in place before the client starts. Its content reaches the editor
// percent-encoded, space as %20 and & as %26.
TEST(NetBarNotice, ANoticeAskingToBeShownOpensTheNoticeWindowAndReachesItsPage) {
  ASSERT_TRUE(WaitForNoInstance(30000));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
  // The port is not kept: nothing here talks to the control server.
  UseOwnDispatchPort();
  const NoticeFile notice("{\"title\": \"t\", \"content\": \"a b&c\", \"do_status\": 1}");
  MenuProgramFolder folder(L"notice");
  MenuProcess menu(folder, L"");
  ASSERT_NE(menu.WaitForWindow(L"Tessel_ClientWnd", nullptr, kTimeoutMs), nullptr);
  const std::string shown = "UpdateNetBarNotice SetEditorContent:a%20b%26c";
  // The notice window's page comes with a browser of its own.
  std::string log;
  // The result of the wait is not checked here; the last log read is checked next, so a failure
  // prints that log.
  WaitUntil([&] { return (log = folder.LogText()).find(shown) != std::string::npos; }, kTimeoutMs);
  EXPECT_NE(log.find(shown), std::string::npos) << log;
  // The notice came before its window: it was parked, the window made, and the window's load end delivered it.
  EXPECT_LT(log.find("UpdateNetBarNotice m_pNetNoticeWnd[0] not ready"), log.find("WM_SHOW_NETBAR_NOTICE"));
  EXPECT_NE(log.find("UpdateNetBarNotice SetFormData:"), std::string::npos);
}

}  // namespace
