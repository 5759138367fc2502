// The main window's page readiness and net-bar services in a running VornMenu.exe: the dispatch module stand-in
// parks a game and answers the net-bar information and the popup checks from its reply table, the menu page
// reports every event it gets back through the dispatch module's journal, and the day file shows the rest.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CafeSettings.h"
#include "DayFile.h"
#include "DispatchJournal.h"
#include "LocalHttpServer.h"
#include "LoopbackHttp.h"
#include "MenuProgram.h"
#include "NoticeFile.h"

namespace {

constexpr DWORD kStartMs = 60000;
constexpr DWORD kEventMs = 20000;

// The menu page: Do("name|params") sends a page request, Do("open|url") opens a popup; every event it gets goes
// back as a "PageSaw" request, which the main window forwards to the dispatch module.
const char kMenuPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>menu</title><script>\n"
    "function JsHandleCallback(text) { QVTesselAsyn.TesselCommunicateAsyn('PageSaw', text); }\n"
    "function Do(text) {\n"
    "  var bar = text.indexOf('|');\n"
    "  var name = text.substring(0, bar), rest = text.substring(bar + 1);\n"
    "  if (name == 'open') { window.open(rest); return; }\n"
    "  QVTesselAsyn.TesselCommunicateAsyn(name, rest);\n"
    "}\n"
    "window.onload = function() { QVTesselAsyn.TesselCommunicateAsyn('PageLoaded', ''); };\n"
    "</script></head><body>menu</body></html>\n";

// A text as the dispatch module's journal shows what the client sent in the ANSI code page.
std::string ThroughAnsi(const std::wstring& text) {
  char ansi[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof(ansi), nullptr, nullptr);
  wchar_t wide[1024] = {};
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 1024);
  char utf8[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return utf8;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

Json::Value Message(const char* name, const char* game, int shortcut) {
  Json::Value message;
  message["message"] = name;
  message["game"] = game;
  message["shortcut"] = shortcut;
  return message;
}

// One VornMenu.exe on a menu page of the test's own, with the dispatch module's control server on a port of the
// test's own. The folder stays behind for a look after a failure.
class MainWndServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForNoInstance(30000)) << "an earlier client is still running";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
    m_port = UseOwnDispatchPort();
    m_server = StartMenuServer(kMenuPage);
  }

  void TearDown() override { m_menu.reset(); }

  // Starts the client and waits for its menu page to have loaded.
  void Start(const wchar_t* stem) {
    m_folder = std::make_unique<MenuProgramFolder>(stem);
    m_menu = std::make_unique<MenuProcess>(*m_folder, L"");
    ASSERT_TRUE(m_menu->Started());
    ASSERT_NE(m_menu->WaitForWindow(L"Tessel_ClientWnd", nullptr, kStartMs), nullptr) << m_folder->LogText();
    ASSERT_TRUE(WaitForRequests("PageLoaded", "", 1, kStartMs)) << "the menu page did not load\n"
                                                                << m_folder->LogText();
  }

  void PageDo(const std::string& text) { ASSERT_TRUE(CallMenuPage(m_port, "Do", text)); }
  void PageInit() { PageDo("FrameCommand|opt=Init"); }

  void SetReply(const std::string& channel, const std::string& command, const Json::Value& reply,
                const char* data = nullptr) {
    Json::Value entry;
    entry["channel"] = channel;
    entry["command"] = command;
    if (data) entry["data"] = data;
    entry["reply"] = reply;
    ASSERT_EQ(HttpCall(m_port, "PUT", "/replies", JsonBody(entry)).status, 200) << JsonBody(entry);
  }

  // The journal's requests of that channel (and command, when not empty), oldest first.
  std::vector<Json::Value> Requests(const std::string& channel, const std::string& command) {
    std::vector<Json::Value> found;
    const HttpAnswer journal = HttpCall(m_port, "GET", "/journal");
    for (const Json::Value& entry : journal.json["entries"])
      if (entry["channel"].asString() == channel && (command.empty() || entry["command"].asString() == command))
        found.push_back(entry);
    return found;
  }

  bool WaitForRequests(const std::string& channel, const std::string& command, size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (Requests(channel, command).size() < count) {
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(100);
    }
    return true;
  }

  // The events the page got whose "fn" (and "pars"."Info", when given) match, oldest first.
  std::vector<Json::Value> PageEvents(const std::string& fn, const std::string& info = std::string()) {
    std::vector<Json::Value> events;
    for (const Json::Value& entry : Requests("PageSaw", "")) {
      const std::string text = entry["command"].asString();
      Json::Value event;
      std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader())
          ->parse(text.data(), text.data() + text.size(), &event, nullptr);
      if (event["fn"].asString() == fn && (info.empty() || event["pars"]["Info"].asString() == info))
        events.push_back(event);
    }
    return events;
  }

  // Waits until the page has got count such events; answers the last of them, or null.
  Json::Value WaitForPageEvent(size_t count, const std::string& fn, const std::string& info = std::string()) {
    const DWORD start = GetTickCount();
    for (;;) {
      const std::vector<Json::Value> events = PageEvents(fn, info);
      if (events.size() >= count) return events[count - 1];
      if (GetTickCount() - start > kEventMs) return Json::Value();
      Sleep(100);
    }
  }

  bool WaitForLog(const std::string& text, size_t count = 1, DWORD timeoutMs = kEventMs) {
    const DWORD start = GetTickCount();
    while (Count(m_folder->LogText(), text) < count) {
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(100);
    }
    return true;
  }

  uint16_t m_port = 0;
  std::unique_ptr<LocalHttpServer> m_server;
  std::unique_ptr<NoticeFile> m_notice;  // removed after the client has ended
  std::unique_ptr<MenuProgramFolder> m_folder;
  std::unique_ptr<MenuProcess> m_menu;
};

TEST_F(MainWndServices, GameParkedBeforeInitIsHandedToThePageOnceAndTheSettingsToolAskedForOnce) {
  const CafeDwordOverride showGameSet(L"ShowGameSet", 1);
  Start(L"pending-game");
  const Json::Value parked = SendControlMessage(m_port, Message("WM_CHECK_BROWSER_READY", "g1", 0));
  EXPECT_EQ(parked["result"].asInt64(), 0) << parked.toStyledString();

  PageInit();
  const Json::Value game = WaitForPageEvent(1, "we_game_run");
  ASSERT_FALSE(game.isNull()) << m_folder->LogText();
  EXPECT_EQ(game["pars"]["app_name"], "g1");
  EXPECT_TRUE(game["pars"]["show_main"].isBool() && game["pars"]["show_main"].asBool());
  EXPECT_FALSE(game.isMember("task_id"));
  // The built-in net-bar information reaches the page as it came.
  const Json::Value info = WaitForPageEvent(1, "clientMsg_handle", "netbarInfo");
  ASSERT_FALSE(info.isNull());
  EXPECT_TRUE(info["pars"]["data"].isObject()) << info.toStyledString();
  EXPECT_FALSE(info.isMember("task_id"));
  ASSERT_TRUE(WaitForLog("ShowGameSet :1")) << m_folder->LogText();
  const std::string settingsTool = ThroughAnsi(
      L"game=\u6E38\u620F\u8FD0\u884C\u516C\u5171\u7EC4\u4EF6&opt=ssgamerun&param=VornMenu\\Tarvolt\\Tarvolt.exe");
  std::vector<Json::Value> tool = Requests("GameInfo", settingsTool);
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_EQ(tool[0]["call"], "PostMsg");
  EXPECT_EQ(tool[0]["data"], "");
  EXPECT_TRUE(tool[0]["verified"].asBool());

  // A second "Init": no game is left, the net-bar information is sent again, the settings tool is not asked for.
  PageInit();
  ASSERT_FALSE(WaitForPageEvent(2, "clientMsg_handle", "netbarInfo").isNull());
  EXPECT_EQ(PageEvents("we_game_run").size(), 1u);
  EXPECT_EQ(Requests("GameInfo", settingsTool).size(), 1u);
  const std::string log = m_folder->LogText();
  EXPECT_EQ(Count(log, "DoWantWeGameRun :g1,shortcut:0"), 1u);
  EXPECT_EQ(Count(log, "DoWantWeGameRun :,shortcut:0"), 1u);
  EXPECT_EQ(Count(log, "] OnWebReadyFirstOnce"), 1u);
  EXPECT_EQ(Count(log, "NotifyNetBarInfo called"), 2u);
  EXPECT_EQ(Count(log, "NotifyNetBarInfo ok"), 2u);
}

TEST_F(MainWndServices, ShortcutParkedBeforeInitNavigatesAndThePageViewSwitchReportsChangesOnly) {
  Start(L"pending-shortcut");
  EXPECT_EQ(SendControlMessage(m_port, Message("WM_CHECK_BROWSER_READY", "addr1", 1))["result"].asInt64(), 0);
  PageInit();
  const Json::Value navigate = WaitForPageEvent(1, "clientMsg_handle", "navigate");
  ASSERT_FALSE(navigate.isNull()) << m_folder->LogText();
  EXPECT_TRUE(navigate["pars"]["show_main"].isBool() && navigate["pars"]["show_main"].asBool());
  EXPECT_EQ(navigate["pars"]["data"]["addr"], "addr1");
  EXPECT_EQ(navigate["pars"]["data"]["param"], "");
  EXPECT_TRUE(navigate["pars"]["data"]["ref"].isInt() && navigate["pars"]["data"]["ref"].asInt() == 1);
  EXPECT_FALSE(navigate.isMember("task_id"));
  EXPECT_TRUE(PageEvents("we_game_run").empty());
  ASSERT_TRUE(WaitForLog("OnWebReadyFirstOnce"));
  EXPECT_TRUE(WaitForLog("DoWantWeGameRun :addr1,shortcut:1"));
  EXPECT_EQ(Count(m_folder->LogText(), "ShowGameSet :"), 0u) << "no ShowGameSet: no settings tool";

  // Shown: the first switch always reports; shown again: nothing; hidden to the tray: "off". The audio has no
  // device here and fails silently.
  Json::Value show;
  show["message"] = "WM_SHOWMAINWINDOW";
  SendControlMessage(m_port, show);
  const Json::Value on = WaitForPageEvent(1, "clientMsg_handle", "PVTrace");
  ASSERT_FALSE(on.isNull()) << m_folder->LogText();
  EXPECT_EQ(on["pars"]["data"]["switch"], "on");
  EXPECT_EQ(on["task_id"], "");
  SendControlMessage(m_port, show);
  PageDo("FrameCommand|opt=FC_CLOSE");
  const Json::Value off = WaitForPageEvent(2, "clientMsg_handle", "PVTrace");
  ASSERT_FALSE(off.isNull()) << m_folder->LogText();
  EXPECT_EQ(off["pars"]["data"]["switch"], "off");
  EXPECT_EQ(PageEvents("clientMsg_handle", "PVTrace").size(), 2u);
  EXPECT_EQ(Count(m_folder->LogText(), "PVTrace Switch:"), 2u);
  EXPECT_EQ(m_menu->Wait(0), STILL_ACTIVE);
}

TEST_F(MainWndServices, EmptyNetBarRepliesRetryTwiceTenSecondsApartThenStopUntilTheNextInit) {
  Start(L"netbar-retries");
  SetReply("SysInfo", "opt=getnetbarinfo", "");
  const size_t logged = m_folder->ClientDayFile().size();
  PageInit();
  // Requests at 0 s, 10 s and 20 s, then none: a fourth would come at 30 s.
  ASSERT_TRUE(WaitForRequests("SysInfo", "opt=getnetbarinfo", 1, kEventMs)) << m_folder->LogText();
  Sleep(34000);
  ASSERT_EQ(Requests("SysInfo", "opt=getnetbarinfo").size(), 3u) << m_folder->LogText();
  // Timed by the client's own clock, which leaves out how late the test came to look.
  const std::vector<ULONGLONG> asked =
      LineTimesWith(m_folder->ClientDayFile().substr(logged), "NotifyNetBarInfo called");
  ASSERT_EQ(asked.size(), 3u) << m_folder->LogText();
  for (size_t i = 1; i < asked.size(); ++i) {
    EXPECT_GE(asked[i] - asked[i - 1], 9500u) << i;
    EXPECT_LE(asked[i] - asked[i - 1], 12000u) << i;
  }
  EXPECT_EQ(Count(m_folder->LogText(), "NotifyNetBarInfo empty"), 3u);
  EXPECT_TRUE(PageEvents("clientMsg_handle", "netbarInfo").empty());

  // A reply that is no JSON is dropped and not retried.
  SetReply("SysInfo", "opt=getnetbarinfo", "not json {");
  PageInit();
  ASSERT_TRUE(WaitForLog("NotifyNetBarInfo json parse failed")) << m_folder->LogText();
  Sleep(11000);
  EXPECT_EQ(Requests("SysInfo", "opt=getnetbarinfo").size(), 4u);

  // A JSON reply (non-ASCII as \u escapes) reaches the page whole.
  Json::Value netbar;
  netbar["netbar_id"] = "7";
  netbar["netbar_name"] = u8"\u7F51\u5427";
  SetReply("SysInfo", "opt=getnetbarinfo", netbar);
  PageInit();
  const Json::Value info = WaitForPageEvent(1, "clientMsg_handle", "netbarInfo");
  ASSERT_FALSE(info.isNull()) << m_folder->LogText();
  EXPECT_EQ(info["pars"]["data"], netbar);
  EXPECT_TRUE(WaitForLog("NotifyNetBarInfo ok"));
  EXPECT_TRUE(Requests("SysInfo", "opt=getnetbarinfo").back()["verified"].asBool());

  // A reply text that reaches the client in the ANSI code page with characters beyond ASCII, where that code page
  // holds them.
  const std::string name = u8"\u7F51\u5427";
  if (ThroughAnsi(L"\u7F51\u5427") != name) return;
  SetReply("SysInfo", "opt=getnetbarinfo", "{\"netbar_name\":\"" + name + "\"}");
  PageInit();
  const Json::Value text = WaitForPageEvent(2, "clientMsg_handle", "netbarInfo");
  ASSERT_FALSE(text.isNull()) << m_folder->LogText();
  EXPECT_EQ(text["pars"]["data"]["netbar_name"], name);
}

TEST_F(MainWndServices, PopupAddressesAreCheckedOneByOneAndTheReplyIsWhatTheControlOpens) {
  Start(L"popups");
  // The allowed address is answered with a text that is no web address, so the control drops it with a log line
  // instead of starting a browser.
  const std::string answer = "checked:http://allowed.example/a";
  SetReply("CpmInfo", "CheckLogInfoList", answer, "http://allowed.example/a");
  SetReply("CpmInfo", "CheckLogInfoList", "", "http://refused.example/b");
  PageDo("open|http://refused.example/b");
  PageDo("open|http://allowed.example/a");
  WaitForRequests("CpmInfo", "CheckLogInfoList", 2, kEventMs);
  const std::vector<Json::Value> checks = Requests("CpmInfo", "CheckLogInfoList");
  ASSERT_EQ(checks.size(), 2u) << m_folder->LogText();
  EXPECT_EQ(checks[0]["data"], "http://refused.example/b");
  EXPECT_EQ(checks[0]["reply"], "");
  EXPECT_EQ(checks[1]["data"], "http://allowed.example/a");
  EXPECT_EQ(checks[1]["reply"], answer);
  for (const Json::Value& check : checks) {
    EXPECT_EQ(check["call"], "SendMsg");
    EXPECT_TRUE(check["verified"].asBool()) << "a fresh CheckData for each check";
  }
  ASSERT_TRUE(WaitForLog("popup dropped,url[" + answer + "]")) << m_folder->LogText();
  EXPECT_EQ(Count(m_folder->LogText(), "popup dropped"), 1u) << "the refused address opens nothing";
}

// Notice documents as the notice file holds them, each read by a client of its own at its start.
struct NoticeCase {
  const char* name;
  std::string document;
  std::vector<std::string> lines;   // log lines that must come
  std::vector<std::string> absent;  // log texts that must not
  bool shown;                       // the notice window is asked for
};

class NoticeDocuments : public MainWndServices, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeDocuments, ReachTheNoticeWindowOnlyAsAnObjectWithTextContent) {
  const NoticeCase& c = GetParam();
  m_notice = std::make_unique<NoticeFile>(c.document);
  Start(L"notice");
  for (const std::string& line : c.lines) EXPECT_TRUE(WaitForLog(line)) << line << "\n" << m_folder->LogText();
  if (c.shown) {
    // The notice window at the top right corner of the screen, and the notice put into its page.
    const HWND notice = m_menu->WaitForWindow(L"Client_OsrWindow", L"\u7F51\u5427\u516C\u544A", kEventMs);
    ASSERT_NE(notice, nullptr) << m_folder->LogText();
    ASSERT_TRUE(WaitForLog("ResizeNoticeWnd left:")) << m_folder->LogText();
    RECT rect{};
    GetWindowRect(notice, &rect);
    const int left = GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left) - 30;
    EXPECT_TRUE(WaitForLog("ResizeNoticeWnd left:" + std::to_string(left)));
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, 10);
    EXPECT_TRUE(WaitForLog("UpdateNetBarNotice SetFormData:"));
  } else {
    Sleep(1500);
    EXPECT_EQ(Count(m_folder->LogText(), "WM_SHOW_NETBAR_NOTICE"), 0u);
  }
  const std::string log = m_folder->LogText();
  for (const std::string& text : c.absent) EXPECT_EQ(Count(log, text), 0u) << text;
  EXPECT_EQ(m_menu->Wait(0), STILL_ACTIVE) << "the client ended";
}

std::string Nested(size_t depth) { return "{\"content\":" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

INSTANTIATE_TEST_SUITE_P(
    Notice, NoticeDocuments,
    ::testing::Values(
        NoticeCase{"array",
                   "[]",
                   {"UpdateNetBarNotice data:[]", "UpdateNetBarNotice parse json failed"},
                   {"UpdateNetBarNotice SetFormData:", "content not exist"},
                   false},
        NoticeCase{"truncated",
                   "{\"title\":\"t\",\"content\":\"a b\",\"do_status\":1",
                   {"UpdateNetBarNotice parse json failed"},
                   {"UpdateNetBarNotice SetFormData:"},
                   false},
        NoticeCase{"nested deeper than the reader takes",
                   Nested(100000),
                   {"UpdateNetBarNotice parse json failed"},
                   {"UpdateNetBarNotice SetFormData:"},
                   false},
        NoticeCase{"without content",
                   "{\"title\":\"t\",\"do_status\":0}",
                   {"UpdateNetBarNotice content not exist or content not string"},
                   {"UpdateNetBarNotice SetFormData:"},
                   false},
        NoticeCase{"content that is no text",
                   "{\"title\":\"t\",\"content\":5,\"do_status\":2}",
                   {"UpdateNetBarNotice content not exist or content not string"},
                   {"UpdateNetBarNotice SetFormData:"},
                   false},
        NoticeCase{"shown",
                   "{\"title\":\"t1\",\"content\":\"a b&c\",\"do_status\":1}",
                   {"UpdateNetBarNotice m_pNetNoticeWnd[0] not ready", "WM_SHOW_NETBAR_NOTICE",
                    "UpdateNetBarNotice SetEditorContent:a%20b%26c", "\"content\" : \"\"", "\"title\" : \"t1\""},
                   {"parse json failed"},
                   true},
        NoticeCase{"huge",
                   "{\"title\":\"big\",\"content\":\"" + std::string(1 << 20, 'x') + "\",\"do_status\":1}",
                   {"UpdateNetBarNotice SetEditorContent:xxxxxxxx"},
                   {"parse json failed"},
                   true}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
