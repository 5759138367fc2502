// The page-request dispatcher called as the library calls it, with the real QvCefSdk.dll carrying its replies
// to recorder windows and the real dispatch module journaling its requests.
#include "TesselJSEventLogic.h"

#include <gtest/gtest.h>

#include <memory>

#include "DispatchControl.h"
#include "MainWndRecorder.h"
#include "PageCallRecorder.h"
#include "JsonText.h"
#include "PageText.h"
#include "PumpWait.h"
#include "QvCefSdkBinding.h"
#include "StatReceiver.h"
#include "StatSettingsOfTest.h"
#include "SystemInfo.h"
#include "TestText.h"
#include "TextSplit.h"
#include "TestFiles.h"
#include "VariantText.h"
#include "WebMgr.h"

namespace {

// Browser ids: 3 is registered as the main page, 5 as the bar. 99 is never in the table except
// briefly in one test.
constexpr int kMainPage = 3;
constexpr int kBarPage = 5;
constexpr int kStranger = 99;

// One QvCefSdk load and one DispatchControl serve the whole suite. Every test gets fresh recorder
// windows and a fresh CTesselJSEventLogic, with both pages registered in the CWebMgr table.
class DispatcherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite stops unless the load returns 1.
    ASSERT_EQ(LoadQvCefSdk(nullptr, nullptr, true, true), 1);
    dispatch = new DispatchControl;
  }
  static void TearDownTestSuite() {
    delete dispatch;
    dispatch = nullptr;
  }
  void SetUp() override {
    // Members are built before SetUp. The page recorders take their host's hwnd, which is why main
    // and barHost are declared ahead of mainPage and barPage.
    ASSERT_TRUE(main.hwnd() && barHost.hwnd()) << "the stand-ins of the main window and the bar's window";
    CWebMgr::Instance().AddBrowser(kMainPage, mainPage.hwnd());
    CWebMgr::Instance().SetMainBrowser(kMainPage);
    CWebMgr::Instance().AddBrowser(kBarPage, barPage.hwnd());
    // Only this bridge is given the main window.
    // BeforeTheMainWindowIsKnownOnlyTheGenericReplyGoesOut uses its own bridge without this call.
    bridge.SetMainWnd(main.hwnd());
  }
  // Both pages are removed so the table holds neither between tests.
  void TearDown() override {
    CWebMgr::Instance().RemoveBrowser(kMainPage);
    CWebMgr::Instance().RemoveBrowser(kBarPage);
  }

  // DoJsPost as the library makes it: [callback id, request name, parameter text].
  void Request(int browserId, const wchar_t* name, const wchar_t* params) {
    // Callback id -1, then two BSTRs that ClearVariants frees after the call. PumpFor(30) lets
    // posted messages and page calls arrive before the test looks at them.
    std::vector<VARIANT> args = {MakeI4(-1), MakeBstr(name), MakeBstr(params)};
    EXPECT_TRUE(bridge.DoJsPost(browserId, "TesselCommunicateAsyn", args.data(), static_cast<int>(args.size())));
    ClearVariants(args);
    PumpFor(30);
  }

  // The page texts a page got, parsed.
  static std::vector<Json::Value> Replies(const PageCallRecorder& page) {
    // Every page call must be JsHandleCallback with one argument. The recorder's "VT_BSTR:" prefix
    // is cut before parsing. Calls accumulate over a test, so callers slice off earlier replies
    // themselves.
    std::vector<Json::Value> replies;
    for (const PageCall& call : page.Calls()) {
      EXPECT_EQ(call.function, "JsHandleCallback");
      EXPECT_EQ(call.args.size(), 1u);
      Json::Value text;
      EXPECT_TRUE(ParseJsonText(call.args[0].substr(strlen("VT_BSTR:")), text)) << call.args[0];
      replies.push_back(text);
    }
    return replies;
  }

  static Json::Value Json(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(ParseJsonText(text, value)) << text;
    return value;
  }

  // inline static: one pointer for the suite, set in SetUpTestSuite and cleared in
  // TearDownTestSuite.
  static inline DispatchControl* dispatch = nullptr;
  CTesselJSEventLogic bridge;
  MainWndRecorder main;
  PageCallRecorder mainPage{main.hwnd()};
  MainWndRecorder barHost;
  PageCallRecorder barPage{barHost.hwnd()};
};

// reply: null means no reply may arrive, an empty text means the generic reply built from the
// params, and anything else is the exact expected JSON.
struct FrameCase {
  const wchar_t* params;
  std::vector<std::string> messages;  // what the main window got
  const char* reply;                  // the page text, compact; null: none
};

// Example: GenericReply("FC_CLOSE", "t1") gives
// {"fn":"clientMsg_handle","task_id":"t1","pars":{"Info":"FC_CLOSE","data":null}}.
std::string GenericReply(const std::string& info, const std::string& taskId) {
  return R"({"fn":"clientMsg_handle","task_id":")" + taskId + R"(","pars":{"Info":")" + info + R"(","data":null}})";
}

TEST_F(DispatcherTest, FrameCommandsOfTheMainPage) {
  // Must outlive cases, which keeps only its c_str pointer.
  const std::string closeReply = GenericReply("FC_CLOSE", "t1");
  const std::string kMinimize = "WM_SYSCOMMAND(" + std::to_string(SC_MINIMIZE) + ",0)";
  const std::string kClose = "WM_SYSCOMMAND(" + std::to_string(SC_CLOSE) + ",0)";
  // Some cases post nothing: FC_MINIWIN_ENABLE without enable, and the lowercase fc_close, which
  // is still answered. FC_RESTORE with type=0 posts (2,2), and type=1 or no type posts (2,-1).
  // Missing invoke sides become 0. An empty or absent opt gets no reply at all. query_interface
  // reports is_support 1 for invoke only among these cases.
  const std::vector<FrameCase> cases = {
      {L"opt=FC_CLOSE&task_id=t1", {"WM_FC_CLOSE(0,0)"}, closeReply.c_str()},
      {L"opt=FC_MIN_GAME", {kMinimize}, ""},
      {L"opt=FC_MINIWIN_HIDE", {"WM_MINIWIN_HIDE(0,0)"}, ""},
      {L"opt=FC_XMINIWIN_SHOW", {"WM_MINIWIN_SHOW(1,0)"}, ""},
      {L"opt=FC_MINIWIN_ENABLE&enable=1", {"WM_MINIWIN_ENABLE(1,0)"}, ""},
      {L"opt=FC_MINIWIN_ENABLE", {}, ""},
      {L"opt=FC_MIN", {kMinimize}, ""},
      {L"opt=FC_RESTORE&type=0", {"WM_SHOWMAINWINDOW(2,2)"}, ""},
      {L"opt=FC_RESTORE&type=1", {"WM_SHOWMAINWINDOW(2,-1)"}, ""},
      {L"opt=FC_RESTORE", {"WM_SHOWMAINWINDOW(2,-1)"}, ""},
      {L"opt=FC_DESTORY", {kClose}, ""},
      {L"opt=FC_DATA_SEND&target=T&data=d", {"WM_FC_DATA_SEND({opt=FC_DATA_SEND&target=T&data=d},0)"}, ""},
      {L"opt=FC_DATA_SET&k=v", {"WM_FC_DATA_SET({opt=FC_DATA_SET&k=v},0)"}, ""},
      {L"opt=FC_XMINICFG_SET", {}, ""},
      {L"opt=FC_OPEN_DEVTOOL", {"WM_FC_OPEN_DEVTOOL(0,0)"}, ""},
      {L"opt=FC_OPEN_MINI_DEVTOOL", {"WM_FC_OPEN_DEVTOOL(1,0)"}, ""},
      {L"opt=FC_OPEN_NETBARNOTICE_DEVTOOL", {"WM_FC_OPEN_DEVTOOL(2,0)"}, ""},
      {L"opt=ShellRun&cmd=a b", {"WM_FC_SHELLRUN({opt=ShellRun&cmd=a b},0)"}, ""},
      {L"opt=WinStat", {"WM_FC_WINSTAT(0,0)"}, ""},
      {L"opt=invoke&left=1&top=2&right=3&bottom=4", {"WM_FC_INVOKE(1,{1,2,3,4})"}, ""},
      {L"opt=invoke&left=5", {"WM_FC_INVOKE(1,{5,0,0,0})"}, ""},
      {L"opt=revoke", {"WM_FC_INVOKE(0,0)"}, ""},
      {L"opt=Init", {"WM_FC_SETLOADED(0,0)"}, ""},
      {L"opt=fc_close&task_id=x", {}, ""},
      {L"opt=&task_id=9", {}, nullptr},
      {L"task_id=9", {}, nullptr},
      {L"opt=query_interface&interface=invoke&task_id=q",
       {},
       R"({"fn":"query_interface_callback","task_id":"q","interface":"invoke","pars":{"is_support":1}})"},
      {L"opt=query_interface&interface=FC_close",
       {},
       R"({"fn":"query_interface_callback","task_id":"","interface":"FC_close","pars":{"is_support":0}})"},
      {L"opt=query_interface",
       {},
       R"({"fn":"query_interface_callback","task_id":"","interface":"","pars":{"is_support":0}})"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(Utf8Of(c.params));
    main.Clear();
    // Taken before the request because the recorder keeps earlier calls, which are erased below.
    size_t before = mainPage.Calls().size();
    Request(kMainPage, L"FrameCommand", c.params);
    EXPECT_EQ(main.Messages(), c.messages);
    std::vector<Json::Value> replies = Replies(mainPage);
    replies.erase(replies.begin(), replies.begin() + before);
    if (!c.reply) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    ASSERT_EQ(replies.size(), 1u);
    // For the generic case, ParseQueryString supplies opt and task_id. A missing task_id reads as
    // empty through map's operator[], so "opt=FC_MIN_GAME" expects GenericReply("FC_MIN_GAME",
    // "").
    if (*c.reply) {
      EXPECT_EQ(replies[0], Json(c.reply));
    } else {
      // The generic reply: the opt and the task id as they came.
      std::map<std::string, std::string> values;
      ParseQueryString(Utf8Of(c.params), values);
      EXPECT_EQ(replies[0], Json(GenericReply(values["opt"], values["task_id"])));
    }
  }
  // Every request came from the main page, so the bar's host window must have got nothing.
  EXPECT_TRUE(barHost.Messages().empty());
}

TEST_F(DispatcherTest, WindowCommandsAreReportedToTheStatisticsProgram) {
  const StatSettingsOfTest settings(L"VornBridgeStatBlock");
  StatReceiverOptions options;
  options.block = "Global\\VornBridgeStatBlock";
  options.windowClass = "VornBridgeStatReceiver";
  StatReceiver receiver(options);
  ASSERT_TRUE(receiver.Ready()) << "the statistics stand-in's window: " << receiver.WhyNotReady();
  Request(kMainPage, L"FrameCommand", L"opt=FC_CLOSE");
  Request(kMainPage, L"FrameCommand", L"opt=FC_MIN_GAME");
  Request(kMainPage, L"FrameCommand", L"opt=FC_MIN");
  Request(kMainPage, L"FrameCommand", L"opt=FC_DESTORY");
  // Read without waiting, right after the pumped requests. Four requests must have produced
  // exactly three records, checked in order.
  std::vector<std::string> records = receiver.Records();
  ASSERT_EQ(records.size(), 3u);
  const char* expected[] = {
      "&action=2&type=5&reason=\xE4\xB8\xBB\xE9\x80\x89\xE5\x8D\x95\xE5\x85\xB3\xE9\x97\xAD&",
      "&action=2&type=8&reason=\xE6\x9B\xB4\xE6\x96\xB0\xE4\xBD\x8D\xE5\x90\xAF\xE5\x8A\xA8&",
      "&action=2&type=6&reason=\xE4\xB8\xBB\xE9\x80\x89\xE5\x8D\x95\xE6\x9C\x80\xE5\xB0\x8F\xE5\x8C\x96&"};
  for (size_t i = 0; i < 3; ++i) {
    // The record's data text starts at offset 148.
    EXPECT_STREQ(records[i].c_str() + 20, "tessel_menu_click");
    // Each expected fragment is searched for in the NUL-terminated data text, not compared whole.
    EXPECT_NE(std::string(records[i].c_str() + 148).find(expected[i]), std::string::npos) << records[i].c_str() + 148;
  }
}

TEST_F(DispatcherTest, AppVersionReplyCarriesTheProgramAndProductVersions) {
  // The expected versions come from the same SystemInfo functions, so the test does not depend on
  // registry values. Both version and exe_version are the program's own file version.
  Request(kMainPage, L"FrameCommand", L"opt=FC_GETAPP_VERSION&task_id=v1&interface=FC_GETAPP_VERSION");
  Json::Value expected;
  expected["fn"] = "getapp_version_callback";
  expected["task_id"] = "v1";
  expected["interface"] = "FC_GETAPP_VERSION";
  expected["pars"]["version"] = GetOwnFileVersion();
  expected["pars"]["exe_version"] = GetOwnFileVersion();
  expected["pars"]["product_version"] = GetProductVersion();
  EXPECT_EQ(Replies(mainPage), std::vector<Json::Value>{expected});
  EXPECT_TRUE(main.Messages().empty());
}

TEST_F(DispatcherTest, OtherRequestsGoToTheMainWindowForTheDispatchModule) {
  Request(kMainPage, L"GameInfo", L"opt=x&task_id=7");
  // The posted text is name|params|browser id, here 3 for the main page, and no page reply goes
  // out.
  EXPECT_EQ(main.Messages(), std::vector<std::string>{"WM_JS_ASYN_COMMAND({GameInfo|opt=x&task_id=7|3},0)"});
  EXPECT_TRUE(mainPage.Calls().empty()) << "the answer comes later from the dispatch module";

  // Arguments that are missing or not texts count as empty texts.
  main.Clear();
  // The third argument is an I4, not a BSTR, so params become empty. With a count of 1, name and
  // params both fall away. Both requests carry browser id 5.
  std::vector<VARIANT> args = {MakeI4(-1), MakeBstr(L"SysInfo"), MakeI4(4)};
  bridge.DoJsPost(kBarPage, "TesselCommunicateAsyn", args.data(), 3);
  bridge.DoJsPost(kBarPage, "TesselCommunicateAsyn", args.data(), 1);
  ClearVariants(args);
  PumpFor(30);
  EXPECT_EQ(main.Messages(),
            (std::vector<std::string>{"WM_JS_ASYN_COMMAND({SysInfo||5},0)", "WM_JS_ASYN_COMMAND({||5},0)"}));
}

TEST_F(DispatcherTest, RequestFromABrowserTheTableDoesNotHoldIsIgnored) {
  PageCallRecorder stranger(main.hwnd());
  LogTail log(nullptr);
  // Neither request kind reaches the main window or a page. Each is logged once as ignored, and
  // the FrameCommand line is never written, so the table check comes before request logging.
  Request(kStranger, L"FrameCommand", L"opt=FC_CLOSE&task_id=1");
  Request(kStranger, L"GameInfo", L"opt=x");
  EXPECT_TRUE(main.Messages().empty());
  EXPECT_TRUE(stranger.Calls().empty());
  EXPECT_EQ(log.Count("DoJsPost ignored,browserid:99 is not in the browser table"), 2);
  EXPECT_EQ(log.Count("FrameCommand:"), 0);
}

// From the bar page, ShellRun and FC_DATA_SEND are refused with a log line, while FC_MINIWIN_HIDE
// still posts. The ShellRun request itself is logged once before the refusal.
TEST_F(DispatcherTest, ProgramsAreStartedAndReachedOnlyFromTheMainPage) {
  LogTail log(nullptr);
  Request(kBarPage, L"FrameCommand", L"opt=ShellRun&cmd=x");
  Request(kBarPage, L"FrameCommand", L"opt=FC_DATA_SEND&target=T&data=d");
  Request(kBarPage, L"FrameCommand", L"opt=FC_MINIWIN_HIDE");
  EXPECT_EQ(main.Messages(), std::vector<std::string>{"WM_MINIWIN_HIDE(0,0)"});
  EXPECT_EQ(log.Count("ShellRun refused,browserid:5 is not the main page"), 1);
  EXPECT_EQ(log.Count("FC_DATA_SEND refused,browserid:5 is not the main page"), 1);
  EXPECT_EQ(Replies(barPage).size(), 3u) << "each still gets the generic reply";
  EXPECT_EQ(log.Count("[TesselJSEventLogic.cpp:", "CTesselJSEventLogic::DoJsPost] FrameCommand:opt=ShellRun&cmd=x"), 1);
}

TEST_F(DispatcherTest, BeforeTheMainWindowIsKnownOnlyTheGenericReplyGoesOut) {
  // A second bridge that never gets SetMainWnd. Its query_interface gets the generic reply rather
  // than query_interface_callback, and GameInfo posts nothing.
  CTesselJSEventLogic early;
  std::vector<VARIANT> frame = {MakeI4(-1), MakeBstr(L"FrameCommand"), MakeBstr(L"opt=query_interface&task_id=e")};
  std::vector<VARIANT> other = {MakeI4(-1), MakeBstr(L"GameInfo"), MakeBstr(L"opt=x")};
  early.DoJsPost(kMainPage, "TesselCommunicateAsyn", frame.data(), 3);
  early.DoJsPost(kMainPage, "TesselCommunicateAsyn", other.data(), 3);
  ClearVariants(frame);
  ClearVariants(other);
  PumpFor(30);
  EXPECT_TRUE(main.Messages().empty());
  EXPECT_EQ(Replies(mainPage), std::vector<Json::Value>{Json(GenericReply("query_interface", "e"))});
}

TEST_F(DispatcherTest, ClientRegionsOfTheAssistantBar) {
  struct Case {
    const wchar_t* params;
    std::vector<std::string> messages;
  };
  // First case: "a" keeps 1,2,3,4 although its text has an empty piece between 2 and 3. The empty
  // id is dropped, and "b" with three numbers is dropped, so the count posted is 1. An empty array
  // or null posts (null,0). An object, truncated JSON, empty data or no data posts nothing.
  const std::vector<Case> cases = {
      // [{"id":"a","val":"1,2,,3,4"},{"id":"","val":"1,2,3,4"},{"id":"b","val":"1,2,3"}], URL-encoded
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=%5B%7B%22id%22%3A%22a%22%2C%22val%22%3A%221%2C2%2C%2C3%2C4%22%7D%2C"
       L"%7B%22id%22%3A%22%22%2C%22val%22%3A%221%2C2%2C3%2C4%22%7D%2C%7B%22id%22%3A%22b%22%2C%22val%22%3A%221%2C2%2C3"
       L"%22%7D%5D",
       {"WM_XMINIWIN_CLIENT_REGINS({a:1,2,3,4},1)"}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=%5B%5D", {"WM_XMINIWIN_CLIENT_REGINS(null,0)"}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=null", {"WM_XMINIWIN_CLIENT_REGINS(null,0)"}},
      // members that are no texts, an element that is no object; '+' is a blank
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=[{\"id\":1,\"val\":\"1,2,3,4\"},7,{\"id\":\"c\",\"val\":\"-1,+2,3,4\"}]",
       {"WM_XMINIWIN_CLIENT_REGINS({c:-1,2,3,4},1)"}},
      // a UTF-8 id reaches the main window in the ANSI code page
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=[{\"id\":\"%E5%8C%BA\",\"val\":\"0,0,10,10\"}]",
       {"WM_XMINIWIN_CLIENT_REGINS({\xC7\xF8:0,0,10,10},1)"}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data={}", {}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=[1,", {}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS&data=", {}},
      {L"opt=FC_XMINIWIN_CLIENT_REGINS", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.params));
    main.Clear();
    Request(kBarPage, L"FrameCommand", c.params);
    EXPECT_EQ(main.Messages(), c.messages);
  }
}

TEST_F(DispatcherTest, InitWithAVersionTellsTheDispatchModuleWhetherThePageIsSupported) {
  // The journal is cleared so it holds only this test's two SendMsg entries.
  ASSERT_TRUE(dispatch->ClearJournal());
  LogTail log(nullptr);
  Request(kBarPage, L"FrameCommand", L"opt=Init&version=3.19.7.24&ename=bar&task_id=i");
  Request(kMainPage, L"FrameCommand", L"opt=Init&version=3.19.7.23");
  EXPECT_EQ(barHost.Messages(), std::vector<std::string>{"WM_FC_SETLOADED(0,0)"}) << "the bar's own window";
  EXPECT_EQ(main.Messages(),
            (std::vector<std::string>{"WM_FC_SET_PAGE_VERSION({3.19.7.24},{bar})", "WM_FC_SETLOADED(0,0)",
                                      "WM_FC_SET_PAGE_VERSION({3.19.7.23},{})"}));
  Json::Value journal = dispatch->Journal();
  ASSERT_EQ(journal.size(), 2u);
  for (Json::ArrayIndex i = 0; i < 2; ++i) {
    EXPECT_EQ(journal[i]["call"], "SendMsg");
    EXPECT_EQ(journal[i]["channel"], "GameInfo");
    EXPECT_EQ(journal[i]["command"], "SupportWebUpWnd");
    EXPECT_EQ(journal[i]["verified"], true) << "a fresh CheckData";
  }
  EXPECT_EQ(journal[0]["data"], "1");
  EXPECT_EQ(journal[1]["data"], "0");
  EXPECT_EQ(log.Count("init version:3.19.7.24,stand version:3.19.7.24,support:support"), 1);
  EXPECT_EQ(log.Count("init version:3.19.7.23,stand version:3.19.7.24,support:not support"), 1);
  EXPECT_EQ(Replies(barPage), std::vector<Json::Value>{Json(GenericReply("Init", "i"))});
}

TEST_F(DispatcherTest, InitOfABrowserWithoutWindowPostsNoLoadedMessage) {
  // Registered with a null window, so Init has nowhere to post WM_FC_SETLOADED and neither
  // recorder gets a message.
  CWebMgr::Instance().AddBrowser(kStranger, nullptr);
  Request(kStranger, L"FrameCommand", L"opt=Init");
  CWebMgr::Instance().RemoveBrowser(kStranger);
  EXPECT_TRUE(main.Messages().empty());
  EXPECT_TRUE(barHost.Messages().empty());
}

TEST(PageVersion, SupportNeedsFourPiecesAtLeastTheStandardVersion) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"3.19.7.24", true},  {"4.0.0.0", true},     {"3.19.8.0", true}, {"3.20.0.0", true},
      {"3..19.7.24", true}, {"3.19.7.23", false},  {"3.20", false},    {"3.19.7.24.1", false},
      {"", false},          {"2.99.99.99", false}, {"a.b.c.d", false},
  };
  for (const auto& [version, supported] : cases) EXPECT_EQ(IsWebUpWndSupported(version), supported) << version;
}

TEST(PageText, StyledInKeyOrderWithEscapesForEveryCharacterAboveAscii) {
  // "\xC4\xE3\xBA\xC3" is two characters in GBK, the ANSI code page of the test prefix.
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_EQ(WritePageText(ClientMsgText("FC_CLOSE", "\xC4\xE3\xBA\xC3", Json::Value())),
            "{\n"
            "   \"fn\" : \"clientMsg_handle\",\n"
            "   \"pars\" : {\n"
            "      \"Info\" : \"FC_CLOSE\",\n"
            "      \"data\" : null\n"
            "   },\n"
            "   \"task_id\" : \"\\u4f60\\u597d\"\n"
            "}\n");
}

}  // namespace
