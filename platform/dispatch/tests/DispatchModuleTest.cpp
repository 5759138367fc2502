// QV_DispatchModule.dll through its seven functions and its control server on 127.0.0.1.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "LoopbackHttp.h"
#include "QV_DispatchMessages.h"
#include "QV_DispatchModule.h"
#include "TestMainWindow.h"

namespace {

// Signs computed outside the module: MD5 over the four time bytes and the key.
constexpr uint32_t kTime = 0x65A1B2C3;
constexpr char kSignWithDefaultKey[] = "3FBF3B052B8364E60B23076922234821";  // "Vn7Qk2Lm9X"
constexpr char kSignWithOtherKey[] = "1FAD90A7CF785F4442F733B55F4D8CA5";    // "AbCdEfGhIj"

// Deeper than the JSON reader's stack limit of 1000 levels.
const std::string kNested1001 = std::string(1001, '[') + std::string(1001, ']');

// Builds a CheckData for kTime signed with the given text. The default sign verifies only while
// the module uses its default key.
CheckData Signed(const char* sign = kSignWithDefaultKey) {
  CheckData check;
  check.time = kTime;
  check.sign = sign;
  return check;
}

// Converts wide text to bytes in a code page, ANSI by default, which is the form in which the
// module takes and returns text.
std::string Narrow(const wchar_t* text, UINT codePage = CP_ACP) {
  char buffer[1024] = {};
  WideCharToMultiByte(codePage, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
  return buffer;
}

// Writes a value under the machine-wide settings key, which the module reads when its server
// starts. ASSERT inside a void helper ends only the helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void WriteSetting(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Whether the value existed is ignored, so TearDown can call this every time.
void DeleteSetting(const wchar_t* name) { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", name); }

// The reply file sits beside the loaded module with its extension changed to .json; this is the
// path the server reports as reply_file.
std::wstring ReplyFilePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"QV_DispatchModule.dll"), path, MAX_PATH);
  std::wstring file(path);
  return file.substr(0, file.rfind(L'.')) + L".json";
}

// On the test's stack; its calls come on the module's listener thread. The module forgets it before it goes,
// however the test ended, so that no call reaches it afterwards.
class RecordingListener : public ILogicTaskListener {
 public:
  ~RecordingListener() { UnRegisterModule(); }

  struct Call {
    std::string function, argument, browserIdText;
    DWORD threadId;
  };

  // Records the calling thread, so tests can check which thread made each call, and wakes
  // WaitForCalls.
  void OnLogicTask(std::string function, std::string argument, std::string browserIdText) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({function, argument, browserIdText, GetCurrentThreadId()});
    changed_.notify_all();
  }

  // Returns false after 10 s without count calls; calls beyond count are kept for Calls.
  bool WaitForCalls(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

class DispatchModuleTest : public testing::Test {
 protected:
  // The reply file is deleted first, so the server starts on its built-in replies. Clearing the
  // journal also proves that the server answers.
  void SetUp() override {
    DeleteFileW(ReplyFilePath().c_str());
    ASSERT_NO_FATAL_FAILURE(StartServer());
    SetUIThreadWnd(window_.Handle());
    ASSERT_EQ(Call("DELETE", "/journal").status, 200) << "the control server did not start on port " << port_;
  }

  // Undoes SetUp in reverse order (listener, window, server), then removes any leftover file and
  // settings, so the next test starts from the defaults.
  void TearDown() override {
    UnRegisterModule();
    SetUIThreadWnd(nullptr);
    UnInitHttpServer();
    DeleteFileW(ReplyFilePath().c_str());
    DeleteSetting(L"CheckDataKey");  // a test that stopped half-way may have left it
    DeleteSetting(L"DispatchPort");
  }

  // The settings and the reply file are read when the server starts.
  void RestartServer() {
    // Stopping first makes StartServer read the settings and the reply file anew.
    UnInitHttpServer();
    StartServer();
  }
  // On a port that was free a moment ago. Test programs run side by side, and another one may take that port
  // first, so the server that answers there must be this process's: the one with this module's reply file.
  static void StartServer() {
    // Up to 5 tries. Each picks a free loopback port, writes it to the port setting, starts the
    // server and asks for /replies. Only a server that reports this module's reply file, compared
    // as UTF-8, counts as started.
    for (int tries = 0; tries < 5; ++tries) {
      port_ = FreeLoopbackPort();
      DWORD port = port_;
      ASSERT_NO_FATAL_FAILURE(WriteSetting(L"DispatchPort", REG_DWORD, &port, sizeof(port)));
      InitHttpServer();
      const HttpAnswer table = Call("GET", "/replies");
      if (table.status == 200 && table.json["reply_file"].asString() == Narrow(ReplyFilePath().c_str(), CP_UTF8))
        return;
      // The port was lost or the answer came from another server, so stop and try another port.
      UnInitHttpServer();
    }
    FAIL() << "the control server did not start on a port of its own in 5 tries";
  }

  static HttpAnswer Call(const std::string& method, const std::string& path, const std::string& body = "") {
    return HttpCall(port_, method, path, body);
  }

  static HttpAnswer Post(const std::string& path, const Json::Value& body) {
    return HttpCall(port_, "POST", path, JsonBody(body));
  }

  static Json::Value Journal() { return Call("GET", "/journal").json["entries"]; }

  // Static inline, so the static helpers can reach the port; each SetUp sets it again.
  static inline uint16_t port_ = 0;
  TestMainWindow window_;
};

// 200 sends on this thread and 200 posts on another, then one post signed with another key. The
// journal must keep each caller's order, which the counters posts and sends check.
TEST_F(DispatchModuleTest, JournalsRequestsFromTwoThreadsWithTheirThreadAndCheck) {
  constexpr int kEach = 200;
  DWORD otherThread = 0;
  std::thread other([&] {
    otherThread = GetCurrentThreadId();
    for (int i = 0; i < kEach; ++i) {
      CheckData check = Signed();
      PostMsg("GameInfo", "opt=post&n=" + std::to_string(i), check, "7");
    }
  });
  for (int i = 0; i < kEach; ++i) {
    CheckData check = Signed();
    SendMsg("SysInfo", "opt=send&n=" + std::to_string(i), check, "");
  }
  other.join();
  // Same time, but signed with a key the module does not use.
  CheckData unsigned_;
  unsigned_.time = kTime;
  unsigned_.sign = kSignWithOtherKey;
  PostMsg(Narrow(L"游戏"), Narrow(L"opt=名字"), unsigned_, "");

  Json::Value entries = Journal();
  // 200 sends, 200 posts and the final post make 401 entries.
  ASSERT_EQ(entries.size(), 2u * kEach + 1);
  int posts = 0, sends = 0;
  // The last entry is checked on its own below. Posts and sends may interleave in any order, but
  // within each kind the n values must rise.
  for (Json::ArrayIndex i = 0; i + 1 < entries.size(); ++i) {
    const Json::Value& entry = entries[i];
    EXPECT_TRUE(entry["verified"].asBool());
    EXPECT_EQ(entry["check_time"].asUInt(), kTime);
    // time is taken in Unix seconds, so any current run lies above this bound.
    EXPECT_GT(entry["time"].asInt64(), 1600000000);
    if (entry["call"] == "PostMsg") {
      EXPECT_EQ(entry["channel"], "GameInfo");
      EXPECT_EQ(entry["command"], "opt=post&n=" + std::to_string(posts++));
      EXPECT_EQ(entry["data"], "7");
      EXPECT_EQ(entry["thread"].asUInt(), otherThread);
      // Posts journal no reply member. Sends journal their reply, which is empty here because no
      // entry answers opt=send.
      EXPECT_FALSE(entry.isMember("reply"));
    } else {
      EXPECT_EQ(entry["command"], "opt=send&n=" + std::to_string(sends++));
      EXPECT_EQ(entry["thread"].asUInt(), GetCurrentThreadId());
      EXPECT_EQ(entry["reply"], "");
    }
  }
  EXPECT_EQ(posts, kEach);
  EXPECT_EQ(sends, kEach);

  // ANSI texts come out as UTF-8; a request signed with another key is journaled as unverified
  const Json::Value& last = entries[entries.size() - 1];
  EXPECT_EQ(last["channel"], "游戏");
  EXPECT_EQ(last["command"], "opt=名字");
  EXPECT_FALSE(last["verified"].asBool());

  uint64_t lastSeq = last["seq"].asUInt64();
  // Asking for entries after lastSeq - 1 returns only the entry numbered lastSeq.
  EXPECT_EQ(Call("GET", "/journal?since=" + std::to_string(lastSeq - 1)).json["entries"].size(), 1u);
  // DELETE reports how many entries it removed, 401 here, and leaves the journal empty.
  EXPECT_EQ(Call("DELETE", "/journal").json["cleared"].asUInt(), 2u * kEach + 1);
  EXPECT_EQ(Journal().size(), 0u);
}

// Built-in replies answer first: empty text for CheckLogInfoList, a version, and a JSON object for
// the net bar.
TEST_F(DispatchModuleTest, AnswersFromItsReplyTableOnlyWhenTheCheckVerifies) {
  CheckData check = Signed();
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, "http://popup.example/"), "");
  EXPECT_FALSE(SendMsg("SysInfo", "opt=getclientversion", check, "").empty());
  Json::Value netBar;
  std::string netBarText = SendMsg("SysInfo", "opt=getnetbarinfo", check, "");
  ASSERT_TRUE(Json::Reader().parse(netBarText, netBar)) << netBarText;
  EXPECT_TRUE(netBar.isObject());

  Json::Value reply;
  reply["channel"] = "CpmInfo";
  reply["command"] = "CheckLogInfoList";
  reply["reply"] = "http://menu.example/游戏";
  // PUT and POST both set an entry. Both replace built-in ones here, so the table stays at 3
  // entries.
  EXPECT_EQ(HttpCall(port_, "PUT", "/replies", JsonBody(reply)).status, 200);
  reply["channel"] = "SysInfo";
  reply["command"] = "opt=getnetbarinfo";
  reply["reply"] = Json::Value(Json::objectValue);
  reply["reply"]["netbar_name"] = "网吧";
  EXPECT_EQ(Post("/replies", reply).status, 200);

  // UTF-8 text set over HTTP comes back to the client in the ANSI code page.
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, "x"), Narrow(L"http://menu.example/游戏"));
  // a JSON reply is one line of ASCII, whatever the code page
  EXPECT_EQ(SendMsg("SysInfo", "opt=getnetbarinfo", check, ""), R"({"netbar_name":"\u7f51\u5427"})");

  CheckData forged = Signed(kSignWithOtherKey);
  // A sign made with another key gets an empty reply, and its journal entry is marked unverified
  // with that empty reply.
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", forged, "x"), "");
  Json::Value last = Journal()[Journal().size() - 1];
  EXPECT_FALSE(last["verified"].asBool());
  EXPECT_EQ(last["reply"], "");

  Json::Value table = Call("GET", "/replies").json;
  EXPECT_EQ(table["replies"].size(), 3u);
  // No reply file exists, so there is no file fault to report.
  EXPECT_TRUE(table["reply_file_error"].isNull());
}

TEST_F(DispatchModuleTest, AnswersCheckLogInfoListByThePopupAddress) {
  Json::Value allow;
  allow["channel"] = "CpmInfo";
  allow["command"] = "CheckLogInfoList";
  allow["data"] = "http://allowed.example/游戏";
  allow["reply"] = "http://allowed.example/游戏?checked=1";
  // An entry with data answers only requests whose data equals it after conversion; the answer
  // echoes the stored entry.
  HttpAnswer set = HttpCall(port_, "PUT", "/replies", JsonBody(allow));
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(set.json, allow);

  CheckData check = Signed();
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, Narrow(L"http://allowed.example/游戏")),
            Narrow(L"http://allowed.example/游戏?checked=1"));
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, "http://refused.example/"), "");

  // the entry without data answers every other address, the one with data still its own
  Json::Value any = allow;
  any.removeMember("data");
  any["reply"] = "http://any.example/";
  EXPECT_EQ(Post("/replies", any).status, 200);
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, "http://refused.example/"), "http://any.example/");
  EXPECT_EQ(SendMsg("CpmInfo", "CheckLogInfoList", check, Narrow(L"http://allowed.example/游戏")),
            Narrow(L"http://allowed.example/游戏?checked=1"));

  Json::Value listed = Call("GET", "/replies").json["replies"];
  int withData = 0;
  for (const Json::Value& entry : listed) withData += entry.isMember("data") ? 1 : 0;
  // The three built-ins plus the entry with data; the entry without data replaced the built-in
  // one, so there are 4 entries and one carries data.
  EXPECT_EQ(listed.size(), 4u);
  EXPECT_EQ(withData, 1);
}

// Each restart reads CheckDataKey again. While a usable key is set, only signs made with it
// verify.
TEST_F(DispatchModuleTest, VerifiesWithTheKeyOfTheSetting) {
  const wchar_t key[] = L"AbCdEfGhIj";
  // sizeof counts the terminating zero wide character, so the stored string ends properly.
  WriteSetting(L"CheckDataKey", REG_SZ, key, sizeof(key));
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  CheckData withSetting = Signed(kSignWithOtherKey);
  CheckData withDefault = Signed(kSignWithDefaultKey);
  PostMsg("GameInfo", "a", withSetting, "");
  PostMsg("GameInfo", "b", withDefault, "");
  const wchar_t unusable[] = L"AbCdEfGhI";  // nine characters: the default holds, as in the client
  WriteSetting(L"CheckDataKey", REG_SZ, unusable, sizeof(unusable));
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  PostMsg("GameInfo", "c", withDefault, "");
  DeleteSetting(L"CheckDataKey");
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  PostMsg("GameInfo", "d", withDefault, "");

  Json::Value entries = Journal();
  // Entries a to d: the setting's sign under the setting, the default sign under the setting, then
  // the default sign twice, after the setting became unusable and after it was removed.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[0]["verified"].asBool());
  EXPECT_FALSE(entries[1]["verified"].asBool());
  EXPECT_TRUE(entries[2]["verified"].asBool());
  EXPECT_TRUE(entries[3]["verified"].asBool());
}

TEST_F(DispatchModuleTest, TakesDefaultRepliesFromTheFileBesideTheModule) {
  {
    std::ofstream file(std::filesystem::path(ReplyFilePath()), std::ios::binary);
    // answer_post makes a verified post to this command answered through the listener; the object
    // reply is stored as compact JSON.
    file << R"({"replies": [{"channel": "SysInfo", "command": "opt=getclientversion", "reply": "9.8.7.6"},
                            {"channel": "GameInfo", "command": "fafa", "reply": {"ok": 1}},
                            {"channel": "SysInfo", "command": "opt=p", "reply": "posted", "answer_post": true}]})";
  }
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  CheckData check = Signed();
  RecordingListener listener;
  RegisterModule(&listener);
  // The post's data "4" becomes the browser id text of the listener call.
  PostMsg("SysInfo", "opt=p", check, "4");
  ASSERT_TRUE(listener.WaitForCalls(1));
  EXPECT_EQ(listener.Calls()[0].argument, "posted");
  EXPECT_EQ(listener.Calls()[0].browserIdText, "4");
  UnRegisterModule();
  EXPECT_EQ(SendMsg("SysInfo", "opt=getclientversion", check, ""), "9.8.7.6");
  EXPECT_EQ(SendMsg("GameInfo", "fafa", check, ""), R"({"ok":1})");
  EXPECT_FALSE(SendMsg("SysInfo", "opt=getnetbarinfo", check, "").empty());  // built-in, not in the file

  {
    std::ofstream file(std::filesystem::path(ReplyFilePath()), std::ios::binary);
    // An entry without a reply spoils the whole file: the built-ins come back and /replies reports
    // the fault.
    file << R"({"replies": [{"channel": "SysInfo", "command": "opt=getclientversion"}]})";
  }
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  EXPECT_EQ(SendMsg("SysInfo", "opt=getclientversion", check, ""), "1.0.0.1");
  Json::Value table = Call("GET", "/replies").json;
  EXPECT_NE(table["reply_file_error"].asString().find("\"reply\" is missing"), std::string::npos)
      << table["reply_file_error"];
  EXPECT_NE(table["reply_file"].asString().find("QV_DispatchModule.json"), std::string::npos);
  // nested past the JSON reader's limit: refused with its reason, the process goes on
  {
    std::ofstream file(std::filesystem::path(ReplyFilePath()), std::ios::binary);
    file << kNested1001;
  }
  ASSERT_NO_FATAL_FAILURE(RestartServer());
  EXPECT_EQ(SendMsg("SysInfo", "opt=getclientversion", check, ""), "1.0.0.1");
  table = Call("GET", "/replies").json;
  EXPECT_NE(table["reply_file_error"].asString().find("malformed JSON"), std::string::npos)
      << table["reply_file_error"];
}

// Two listener calls posted over HTTP arrive in order on one worker thread. That thread is neither
// the test's nor the window's, and the first answer names it.
TEST_F(DispatchModuleTest, CallsTheListenerOnItsOwnThreadInOrder) {
  RecordingListener listener;
  EXPECT_TRUE(RegisterModule(&listener));
  Json::Value call;
  call["function"] = "JsHandleCallback";
  call["argument"] = R"({"fn":"we_game_run","pars":{"name":"游戏"}})";
  call["browser_id"] = 3;
  HttpAnswer first = Post("/listener", call);
  call["argument"] = "second";
  // An empty browser_id text reaches the listener as an empty string.
  call["browser_id"] = "";
  HttpAnswer second = Post("/listener", call);
  ASSERT_EQ(first.status, 202) << first.body;
  ASSERT_EQ(second.status, 202) << second.body;
  ASSERT_TRUE(listener.WaitForCalls(2));

  std::vector<RecordingListener::Call> calls = listener.Calls();
  EXPECT_EQ(calls[0].function, "JsHandleCallback");
  // The UTF-8 argument reaches the listener in the ANSI code page.
  EXPECT_EQ(calls[0].argument, Narrow(L"{\"fn\":\"we_game_run\",\"pars\":{\"name\":\"游戏\"}}"));
  EXPECT_EQ(calls[0].browserIdText, "3");
  EXPECT_EQ(calls[1].argument, "second");
  EXPECT_EQ(calls[1].browserIdText, "");
  EXPECT_EQ(calls[0].threadId, first.json["thread"].asUInt());
  EXPECT_EQ(calls[1].threadId, calls[0].threadId);
  EXPECT_NE(calls[0].threadId, GetCurrentThreadId());
  EXPECT_NE(calls[0].threadId, window_.ThreadId());

  UnRegisterModule();
  // Without a listener the call is refused with 409, and after the pause no further call has
  // arrived.
  EXPECT_EQ(Post("/listener", call).status, 409);
  Sleep(100);
  EXPECT_EQ(listener.Calls().size(), 2u);
}

// A verified post with a reply entry for its command is answered through the listener only when
// the entry has answer_post, the sign verifies and a listener was registered before the post.
TEST_F(DispatchModuleTest, AnswersAVerifiedPostThroughTheListenerWhenItsEntrySaysSo) {
  struct Case {
    const char* name;
    bool answerPost;
    bool verified;
    bool registered;
    bool answered;
  };
  const Case cases[] = {
      {"an entry that answers posts", true, true, true, true},
      {"an entry without the flag", false, true, true, false},
      {"an unverified CheckData", true, false, true, false},
      {"no registered listener", true, true, false, false},
  };
  const std::string reply = R"({"fn":"clientMsg_handle","task_id":"1","pars":{"Info":"GetNetbarInfo"}})";
  for (const Case& c : cases) {
    // SCOPED_TRACE names the case in every failure inside this iteration.
    SCOPED_TRACE(c.name);
    Json::Value entry;
    entry["channel"] = "SysInfo";
    entry["command"] = "opt=GetNetbarInfo&task_id=1";
    entry["reply"] = reply;
    if (c.answerPost) entry["answer_post"] = true;
    HttpAnswer set = Post("/replies", entry);
    ASSERT_EQ(set.status, 200) << set.body;
    // The answer echoes the stored entry, answer_post included.
    EXPECT_EQ(set.json, entry);

    RecordingListener listener;
    if (c.registered) RegisterModule(&listener);
    Json::Value before;
    before["function"] = "before";
    // The before call shows that the answer comes after calls already queued, on the same thread.
    if (c.registered) {
      ASSERT_EQ(Post("/listener", before).status, 202);
    }
    CheckData check = Signed(c.verified ? kSignWithDefaultKey : kSignWithOtherKey);
    // PostMsg returns whether the CheckData verified.
    EXPECT_EQ(PostMsg("SysInfo", "opt=GetNetbarInfo&task_id=1", check, "5"), c.verified);
    // a call queued after the post shows that nothing else came in between
    RegisterModule(&listener);
    Json::Value after;
    after["function"] = "after";
    ASSERT_EQ(Post("/listener", after).status, 202);
    // before when registered, the answer when answered, and after. For example, the first case
    // expects 3 calls and the unregistered case 1.
    const size_t expected = (c.registered ? 2 : 1) + (c.answered ? 1 : 0);
    ASSERT_TRUE(listener.WaitForCalls(expected));
    UnRegisterModule();

    std::vector<RecordingListener::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), expected);
    EXPECT_EQ(calls.back().function, "after");
    if (c.answered) {
      EXPECT_EQ(calls[0].function, "before");
      EXPECT_EQ(calls[1].function, "JsHandleCallback");
      EXPECT_EQ(calls[1].argument, reply);
      EXPECT_EQ(calls[1].browserIdText, "5");
      EXPECT_EQ(calls[1].threadId, calls[0].threadId);
      EXPECT_NE(calls[1].threadId, GetCurrentThreadId());
    }
    // An answered post still journals no reply member.
    EXPECT_FALSE(Journal()[Journal().size() - 1].isMember("reply"));
  }

  // a post's data is its browser id: an entry that answers posts takes none
  Json::Value withData;
  withData["channel"] = "SysInfo";
  withData["command"] = "opt=x";
  withData["data"] = "1";
  withData["reply"] = "r";
  withData["answer_post"] = true;
  HttpAnswer refused = Post("/replies", withData);
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.json["error"].asString().find("answer_post"), std::string::npos) << refused.body;
}

// Five posted messages reach the window in the order posted, and the test window reports each
// record's contents.
TEST_F(DispatchModuleTest, PostsGameEventsWithTheirRecordsToTheWindow) {
  Json::Value update;
  update["message"] = "WM_UPDATE_GAME";
  update["name"] = "游戏";
  update["param"] = "p";
  update["from"] = "f";
  update["showid"] = "s";
  update["guid"] = "g";
  update["task_id"] = "7";
  HttpAnswer answer = Post("/message", update);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(answer.json["posted"].asBool());
  // The answer gives the number that the name resolved to.
  EXPECT_EQ(answer.json["number"].asUInt(), 6044u);

  Json::Value background;
  background["message"] = "WM_RUN_BKGAME";
  background["name"] = "g";
  // error: true puts 1 in lParam for WM_RUN_BKGAME.
  background["error"] = true;
  EXPECT_EQ(Post("/message", background).status, 200);

  Json::Value run;
  run["message"] = "WM_SSGAMERUN_REQUEST";
  run["command"] = "game=x&opt=ssgamerun";
  // Without a channel member, the second text pointer is null.
  EXPECT_EQ(Post("/message", run).status, 200);

  Json::Value query;
  query["message"] = "WM_QUERY_INTERFACE_CALLBACK";
  query["browser_id"] = -5;
  // is_support given as 1 is taken as true.
  query["is_support"] = 1;
  query["task_id"] = "12";
  query["interface"] = "FC_CLOSE";
  EXPECT_EQ(Post("/message", query).status, 200);

  Json::Value ready;
  ready["message"] = 6058;  // by number
  EXPECT_EQ(Post("/message", ready).status, 200);

  // Posts are asynchronous, so the test waits up to 10 s for all five.
  ASSERT_TRUE(window_.WaitForMessages(5, 10000));
  std::vector<TestMainWindow::Received> got = window_.Messages();
  EXPECT_EQ(got[0].message, 6044u);
  EXPECT_FALSE(got[0].wasSent);
  EXPECT_EQ(got[0].game.name, Narrow(L"游戏"));
  EXPECT_EQ(got[0].game.param + got[0].game.from + got[0].game.showid + got[0].game.guid + got[0].game.task_id,
            "pfsg7");
  EXPECT_EQ(got[1].message, 6047u);
  EXPECT_EQ(got[1].game.name, "g");
  EXPECT_EQ(got[1].lParam, 1);
  EXPECT_EQ(got[2].message, 6039u);
  EXPECT_EQ(got[2].firstText, "game=x&opt=ssgamerun");
  EXPECT_EQ(got[2].secondText, std::nullopt);
  EXPECT_EQ(got[3].message, 6056u);
  EXPECT_EQ(got[3].query.browserId, -5);
  EXPECT_TRUE(got[3].query.isSupport);
  EXPECT_EQ(got[3].query.task_id, "12");
  EXPECT_EQ(got[3].query.interface, "FC_CLOSE");
  EXPECT_EQ(got[4].message, 6058u);
  // A message without a record arrives with wParam 0.
  EXPECT_EQ(got[4].wParam, 0u);
}

TEST_F(DispatchModuleTest, SendsWithALentTextAndTheWindowMayCallBackMeanwhile) {
  // The window asks the module while the module waits for it: neither must wait for the other.
  window_.OnSent([](const TestMainWindow::Received& received) -> LRESULT {
    // WM_GET_BROWSER_ID is answered with -1 at once. The other sent message calls SendMsg back
    // into the module, which must not block while the server's send is in progress.
    if (received.message == dispatch::WM_GET_BROWSER_ID) return -1;
    CheckData check = Signed();
    SendMsg("SysInfo", "opt=getnetbarinfo", check, "");
    return 1;
  });
  Json::Value ready;
  ready["message"] = "WM_CHECK_BROWSER_READY";
  ready["game"] = "游戏";
  // shortcut true puts 1 in lParam, and the game text is lent for the send.
  ready["shortcut"] = true;
  HttpAnswer answer = Post("/message", ready);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(answer.json["sent"].asBool());
  // The send's result, the handler's 1 here, comes back in the answer.
  EXPECT_EQ(answer.json["result"].asInt(), 1);

  Json::Value browser;
  browser["message"] = "WM_GET_BROWSER_ID";
  // WM_GET_BROWSER_ID is sent too, so its -1 comes back as result.
  EXPECT_EQ(Post("/message", browser).json["result"].asInt(), -1);

  std::vector<TestMainWindow::Received> got = window_.Messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].wasSent);
  EXPECT_EQ(got[0].firstText, Narrow(L"游戏"));
  EXPECT_EQ(got[0].lParam, 1);
  Json::Value entries = Journal();
  ASSERT_EQ(entries.size(), 1u);
  // The SendMsg made inside the window's handler is the only journal entry, with the window
  // thread's id; message requests are not journaled.
  EXPECT_EQ(entries[0]["thread"].asUInt(), window_.ThreadId());
}

// Each shortcut must reach lParam as given. Absent or false gives 0 and true gives 1. Integers
// from the 32-bit signed minimum up to the 32-bit unsigned maximum arrive unchanged.
TEST_F(DispatchModuleTest, SendsCheckBrowserReadyWithAny32BitShortcut) {
  struct Case {
    Json::Value shortcut;
    LPARAM lParam;
  };
  const Case cases[] = {
      {Json::Value(), 0},
      {true, 1},
      {false, 0},
      {7, 7},
      {-1, -1},
      {Json::Int(-2147483647 - 1), -2147483647LL - 1},
      {Json::UInt(4294967295u), 4294967295LL},
  };
  for (const Case& c : cases) {
    Json::Value ready;
    ready["message"] = "WM_CHECK_BROWSER_READY";
    if (!c.shortcut.isNull()) ready["shortcut"] = c.shortcut;
    HttpAnswer answer = Post("/message", ready);
    EXPECT_EQ(answer.status, 200) << c.shortcut << ": " << answer.body;
  }
  std::vector<TestMainWindow::Received> got = window_.Messages();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].lParam, cases[i].lParam) << cases[i].shortcut;
    // No game member means a null text pointer.
    EXPECT_EQ(got[i].firstText, std::nullopt);
  }
}

// A window thread kept busy must not delay SendMsg or PostMsg; both must return within 2 s while
// the window waits for release.
TEST_F(DispatchModuleTest, SendMsgAndPostMsgNeverWaitForTheWindow) {
  // Shared with the window's work, which may come to its wait only after the test has released it.
  std::shared_ptr<void> busy(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
  std::shared_ptr<void> release(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
  window_.RunOnWindowThread([busy, release] {
    SetEvent(busy.get());
    EXPECT_EQ(WaitForSingleObject(release.get(), 10000), WAIT_OBJECT_0)
        << "the busy main window was not released in 10 s";
  });
  // Timing starts only once the window thread is inside the busy work.
  EXPECT_EQ(WaitForSingleObject(busy.get(), 10000), WAIT_OBJECT_0) << "the main window did not get busy within 10 s";
  ULONGLONG start = GetTickCount64();
  CheckData check = Signed();
  SendMsg("SysInfo", "opt=getnetbarinfo", check, "");
  PostMsg("GameInfo", "x", check, "");
  EXPECT_LT(GetTickCount64() - start, 2000u);
  // Releasing lets the window's work end; the shared_ptrs keep both events open until it does.
  SetEvent(release.get());
}

// Both a null handle and the handle of a destroyed window are refused with 409 and an error text.
TEST_F(DispatchModuleTest, RefusesMessagesWithoutAWindow) {
  Json::Value restart;
  restart["message"] = "WM_FORCE_RESTART";
  SetUIThreadWnd(nullptr);
  EXPECT_EQ(Post("/message", restart).status, 409);
  TestMainWindow gone;
  gone.Destroy();
  SetUIThreadWnd(gone.Handle());
  HttpAnswer answer = Post("/message", restart);
  EXPECT_EQ(answer.status, 409);
  EXPECT_FALSE(answer.json["error"].asString().empty());
}

struct BadRequest {
  const char* what;
  std::string bytes;  // a whole request; "{host}" stands for the Host header line
  int status;
};

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains from is not searched again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Inserts the host placeholder and an exact Content-Length before the body.
std::string WithBody(const std::string& head, const std::string& body) {
  return head + "{host}Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every faulty request gets its status and a JSON error. Afterwards the replies, journal, window
// and listener show no effect.
TEST_F(DispatchModuleTest, RejectsFaultyControlRequestsAndChangesNothing) {
  RecordingListener listener;
  RegisterModule(&listener);
  CheckData check = Signed();
  // One journal entry is made before the cases; it must be the only one at the end.
  PostMsg("GameInfo", "before", check, "");
  std::string repliesBefore = Call("GET", "/replies").body;

  const std::string validMessage = R"({"message":"WM_PIPE_READY"})";
  const std::string validListener = R"({"function":"JsHandleCallback"})";
  // Among the limits: a body of 1 MiB plus one byte gets 413, as does a larger body that is only
  // announced. Chunked or length-less bodies get 411, a 20000-byte header line gets 431, and an
  // Origin header or a foreign Host gets 403.
  const BadRequest cases[] = {
      {"malformed JSON", WithBody("POST /replies HTTP/1.1\r\n", "{\"channel\":"), 400},
      {"trailing text", WithBody("PUT /replies HTTP/1.1\r\n", R"({"channel":"a","command":"b","reply":"c"} x)"), 400},
      {"reply missing", WithBody("PUT /replies HTTP/1.1\r\n", R"({"channel":"SysInfo","command":"x"})"), 400},
      {"unknown member", WithBody("PUT /replies HTTP/1.1\r\n", R"({"channel":"a","command":"b","reply":"c","x":1})"),
       400},
      {"not UTF-8", WithBody("PUT /replies HTTP/1.1\r\n", "{\"channel\":\"a\",\"command\":\"b\",\"reply\":\"\xff\"}"),
       400},
      {"outside the code page",
       WithBody("PUT /replies HTTP/1.1\r\n", "{\"channel\":\"a\",\"command\":\"b\",\"reply\":\"\xf0\x9f\x98\x80\"}"),
       400},
      {"unknown message", WithBody("POST /message HTTP/1.1\r\n", R"({"message":"WM_NOT_A_MESSAGE"})"), 400},
      {"unknown number", WithBody("POST /message HTTP/1.1\r\n", R"({"message":6042})"), 400},
      {"wrong member type", WithBody("POST /message HTTP/1.1\r\n", R"({"message":"WM_UPDATE_GAME","name":1})"), 400},
      {"member of another message", WithBody("POST /message HTTP/1.1\r\n", R"({"message":"WM_GAME_ERROR","error":1})"),
       400},
      {"body not an object", WithBody("POST /message HTTP/1.1\r\n", R"(["WM_PIPE_READY"])"), 400},
      {"listener without function", WithBody("POST /listener HTTP/1.1\r\n", R"({"argument":"x"})"), 400},
      {"reply nested too deep", WithBody("PUT /replies HTTP/1.1\r\n", kNested1001), 400},
      {"message nested too deep", WithBody("POST /message HTTP/1.1\r\n", R"({"message":)" + kNested1001 + "}"), 400},
      {"listener nested too deep", WithBody("POST /listener HTTP/1.1\r\n", R"({"argument":)" + kNested1001 + "}"), 400},
      {"body too large", WithBody("POST /message HTTP/1.1\r\n", std::string(1024 * 1024 + 1, ' ')), 413},
      {"announced body too large",
       "POST /replies HTTP/1.1\r\n{host}Expect: 100-continue\r\nContent-Length: 50000000\r\n\r\n", 413},
      {"chunked body", "POST /message HTTP/1.1\r\n{host}Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       411},
      {"no length", "POST /message HTTP/1.1\r\n{host}\r\n" + validMessage, 411},
      {"bad length", "POST /message HTTP/1.1\r\n{host}Content-Length: -1\r\n\r\n", 400},
      {"head too large", "GET /journal HTTP/1.1\r\n{host}X-Fill: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"malformed request line", "HELLO\r\n\r\n", 400},
      {"unknown resource", WithBody("GET /secrets HTTP/1.1\r\n", ""), 404},
      {"unknown resource with a body", WithBody("POST /secrets HTTP/1.1\r\n", "{"), 404},
      {"wrong method with a body", WithBody("POST /journal HTTP/1.1\r\n", "{"), 405},
      {"wrong method", WithBody("DELETE /replies HTTP/1.1\r\n", ""), 405},
      {"bad journal query", WithBody("GET /journal?since=abc HTTP/1.1\r\n", ""), 400},
      {"from a web page", WithBody("POST /message HTTP/1.1\r\nOrigin: http://menu.example\r\n", validMessage), 403},
      {"from a web page to the listener", WithBody("POST /listener HTTP/1.1\r\nOrigin: null\r\n", validListener), 403},
      {"rebound host name", WithBody("POST /message HTTP/1.1\r\nHost: menu.example:18048\r\n", validMessage), 403},
  };
  const std::string hostLine = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  for (const BadRequest& bad : cases) {
    // Requests that bring their own Host line get no placeholder line; all others get the loopback
    // host with this port.
    std::string bytes = Replace(bad.bytes, "{host}", bad.bytes.find("Host:") == std::string::npos ? hostLine : "");
    HttpAnswer answer = HttpRaw(port_, bytes);
    EXPECT_EQ(answer.status, bad.status) << bad.what << ": " << answer.body;
    // Every refusal carries an error text in its JSON body.
    EXPECT_FALSE(answer.json["error"].asString().empty()) << bad.what;
  }

  // The reply table must be unchanged, byte for byte.
  EXPECT_EQ(Call("GET", "/replies").body, repliesBefore);
  Json::Value entries = Journal();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["command"], "before");
  // The pause gives a stray message or listener call time to arrive before the check that none
  // did.
  Sleep(200);
  EXPECT_TRUE(window_.Messages().empty());
  EXPECT_TRUE(listener.Calls().empty());
}

// A peer that sends `first`, then one byte of `dribble` every 200 ms for up to 12 s, and notes when the
// server answered (ended its side) and when it ended the connection (a send fails).
struct SlowPeer {
  const char* what;
  std::string first;  // "{host}" stands for the Host header line
  char dribble;       // 0: sends nothing more
  int status;         // expected; 0: none
  uint64_t answeredWithinMs;
};

struct SlowPeerResult {
  HttpAnswer answer;
  uint64_t answeredMs = UINT64_MAX;
  uint64_t endedMs = UINT64_MAX;
};

// Runs for up to 12 s. Until an answer arrives it reads for up to 200 ms per step. A dribbling
// peer sends one byte per step until a send fails, sleeping 200 ms per step once answered.
SlowPeerResult PlaySlowPeer(uint16_t port, const SlowPeer& peer) {
  SlowPeerResult result;
  HeldConnection connection(port);
  const uint64_t start = GetTickCount64();
  connection.Send(Replace(peer.first, "{host}", "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"));
  while (GetTickCount64() - start < 12000 && result.endedMs == UINT64_MAX) {
    if (result.answeredMs == UINT64_MAX && connection.ReadUntilEnd(200)) {
      result.answeredMs = GetTickCount64() - start;
      result.answer = connection.Answer();
    }
    // A silent peer sends nothing that could fail, so its end is taken as its answer time.
    if (result.answeredMs != UINT64_MAX && peer.dribble == 0) result.endedMs = result.answeredMs;
    if (peer.dribble != 0 && !connection.Send(std::string(1, peer.dribble))) result.endedMs = GetTickCount64() - start;
    if (result.answeredMs != UINT64_MAX) Sleep(200);
  }
  return result;
}

// Four peers run at once. Slow heads and bodies get 408, more body after an announced 413 is
// answered within 1 s, and a silent peer gets no status but is ended within 6.5 s.
TEST_F(DispatchModuleTest, SlowPeersAreAnsweredAndEndedByTheirDeadlines) {
  const SlowPeer peers[] = {
      {"head at 5 bytes a second", "GET /journal HTTP/1.1\r\nX-Slow: ", 'a', 408, 6500},
      {"body at 5 bytes a second", "PUT /replies HTTP/1.1\r\n{host}Content-Length: 1000\r\n\r\n{", ' ', 408, 6500},
      {"more body after a 413", "POST /replies HTTP/1.1\r\n{host}Content-Length: 50000000\r\n\r\n", ' ', 413, 1000},
      {"silent", "", 0, 0, 6500},
  };
  // Each thread writes only its own index, and the results are read only after every join.
  std::vector<SlowPeerResult> results(std::size(peers));
  std::vector<std::thread> players;
  for (size_t i = 0; i < std::size(peers); ++i) {
    players.emplace_back([&, i] { results[i] = PlaySlowPeer(port_, peers[i]); });
  }
  for (std::thread& player : players) player.join();
  for (size_t i = 0; i < std::size(peers); ++i) {
    const SlowPeerResult& result = results[i];
    EXPECT_EQ(result.answer.status, peers[i].status) << peers[i].what << ": " << result.answer.body;
    EXPECT_LE(result.answeredMs, peers[i].answeredWithinMs) << peers[i].what;
    // after the answer the server reads on for at most a second, then ends the connection
    if (result.answeredMs != UINT64_MAX) {
      EXPECT_LE(result.endedMs, result.answeredMs + 2500) << peers[i].what;
    }
  }
}

// 70 silent and 4 slow connections are held open, yet each of three normal requests gets 200
// within 1.5 s.
TEST_F(DispatchModuleTest, ANormalClientIsServedAtOnceWhileSlowPeersHoldConnections) {
  std::vector<std::unique_ptr<HeldConnection>> held;
  for (int i = 0; i < 70; ++i) held.push_back(std::make_unique<HeldConnection>(port_));  // silent
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<HeldConnection>(port_));
    // Odd i send half a head; even i send a head with the first byte of a 9-byte body. Neither
    // sends a Host line.
    held.back()->Send(i % 2 ? "GET /journal HTTP/1.1\r\nX-Slow: a"
                            : "PUT /replies HTTP/1.1\r\nContent-Length: 9\r\n\r\n{");
  }
  for (const auto& connection : held) ASSERT_TRUE(connection->Connected());
  // The pause gives the server time to take up every held connection before the timed requests.
  Sleep(300);
  for (int i = 0; i < 3; ++i) {
    const uint64_t start = GetTickCount64();
    HttpAnswer answer = Call("GET", "/journal");
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_LT(GetTickCount64() - start, 1500u) << "request " << i;
  }
}

// A connection waiting for 99 more body bytes must not hold up UnInitHttpServer. The stop takes
// under 1 s, and the peer sees the end with no answer, status 0.
TEST_F(DispatchModuleTest, StoppingTheServerEndsAConnectionInProgressAtOnce) {
  HeldConnection slow(port_);
  ASSERT_TRUE(slow.Send("POST /message HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"));
  Sleep(300);
  const uint64_t start = GetTickCount64();
  UnInitHttpServer();
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_TRUE(slow.ReadUntilEnd(1000));
  EXPECT_EQ(slow.Answer().status, 0);
}

}  // namespace
