/*
 * Tests the default replies. LoadDefaultReplies merges a JSON file over the built-in list; a
 * missing file leaves the built-in list with no fault, and a faulty file leaves it with a fault
 * text. ReplyTable answers a request by channel, command and data. Each fixture test writes a file
 * in the temp folder, loads it, and checks the answers through a fresh ReplyTable. The plain
 * ReplyTable tests cover replacement by Set and the preference of an entry whose data matches over
 * one without data.
 */
#include "DefaultReplies.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace dispatch {
namespace {

class DefaultRepliesTest : public testing::Test {
 protected:
  // A fixed name in the temp folder, deleted before and after each test so that no file left by an
  // earlier run is read.
  void SetUp() override {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"dispatch-replies-test.json";
    DeleteFileW(path_.c_str());
  }
  void TearDown() override { DeleteFileW(path_.c_str()); }

  void Write(const std::string& content) {
    // Binary mode writes the bytes unchanged, so the UTF-8 in the raw strings reaches the loader
    // as written.
    std::ofstream file(std::filesystem::path(path_), std::ios::binary);
    file << content;
  }

  std::string ReplyOf(const std::vector<ReplyEntry>& replies, const std::string& channel, const std::string& command,
                      const std::string& data = "") {
    ReplyTable table;
    // The fault text given to Reset is empty, since only the lookup matters here.
    table.Reset(replies, "");
    return table.Find(channel, command, data);
  }

  std::wstring path_;
};

TEST_F(DefaultRepliesTest, WithoutAFileTheBuiltInRepliesServeTheClient) {
  std::string error;
  std::vector<ReplyEntry> replies = LoadDefaultReplies(path_, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(replies.size(), BuiltInReplies().size());
  EXPECT_EQ(ReplyOf(replies, "CpmInfo", "CheckLogInfoList"), "");  // open nothing
  EXPECT_EQ(ReplyOf(replies, "SysInfo", "opt=getclientversion"), "1.0.0.1");
  Json::Value netBar;
  // The net-bar reply must parse as a JSON object, not merely be non-empty text.
  EXPECT_TRUE(Json::Reader().parse(ReplyOf(replies, "SysInfo", "opt=getnetbarinfo"), netBar));
  EXPECT_TRUE(netBar.isObject());
}

TEST_F(DefaultRepliesTest, TheFileOverridesAndAddsReplies) {
  Write(R"({"replies": [
    {"channel": "SysInfo", "command": "opt=getclientversion", "reply": "2.0"},
    {"channel": "SysInfo", "command": "opt=getnetbarinfo", "reply": {"netbar_name": "网吧", "id": 7}},
    {"channel": "GameInfo", "command": "fafa", "reply": "网吧"},
    {"channel": "CpmInfo", "command": "CheckLogInfoList", "data": "http://a.example/", "reply": "http://a.example/"}]})");
  std::string error;
  std::vector<ReplyEntry> replies = LoadDefaultReplies(path_, error);
  EXPECT_EQ(error, "");
  // Two of the four file entries replace built-in ones with the same channel and command. The
  // other two, the fafa entry and the CheckLogInfoList entry with data, are new, so the count
  // grows by 2.
  EXPECT_EQ(replies.size(), BuiltInReplies().size() + 2);
  EXPECT_EQ(ReplyOf(replies, "SysInfo", "opt=getclientversion"), "2.0");
  EXPECT_EQ(ReplyOf(replies, "CpmInfo", "CheckLogInfoList", "http://a.example/"), "http://a.example/");
  EXPECT_EQ(ReplyOf(replies, "CpmInfo", "CheckLogInfoList", "http://b.example/"), "");
  EXPECT_EQ(ReplyOf(replies, "SysInfo", "opt=getnetbarinfo"), R"({"id":7,"netbar_name":"\u7f51\u5427"})");
  char ansi[16] = {};
  // A text reply comes back in the ANSI code page, so the expected value is converted the same
  // way.
  WideCharToMultiByte(CP_ACP, 0, L"网吧", -1, ansi, sizeof(ansi), nullptr, nullptr);
  EXPECT_EQ(ReplyOf(replies, "GameInfo", "fafa"), ansi);
}

// Deeper than the JSON reader's stack limit of 1000 levels.
const std::string kNested1001 = std::string(1001, '[') + std::string(1001, ']');

struct FaultyFile {
  std::string content;
  const char* fault;  // a part of the fault text
};

// Reuses the temp-file fixture, with one faulty file per parameter.
class FaultyReplyFileTest : public DefaultRepliesTest, public testing::WithParamInterface<FaultyFile> {};

// Any fault leaves exactly the built-in entries, including the built-in client version, and names
// the cause in error.
TEST_P(FaultyReplyFileTest, KeepsTheBuiltInRepliesAndSaysWhy) {
  Write(GetParam().content);
  std::string error;
  std::vector<ReplyEntry> replies = LoadDefaultReplies(path_, error);
  EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
  EXPECT_EQ(ReplyOf(replies, "SysInfo", "opt=getclientversion"), "1.0.0.1");
  EXPECT_EQ(replies.size(), BuiltInReplies().size());
}

// Cases cover unparsable text, a wrong top-level or replies type, an unknown member, faulty
// entries and nesting past the reader's limit. Each is recognised by part of its fault text.
// "reply 1" names the second entry, because entries are counted from 0.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyReplyFileTest,
    testing::Values(FaultyFile{"", "malformed JSON"}, FaultyFile{R"({"replies": [)", "malformed JSON"},
                    FaultyFile{R"([])", "must be a JSON object"}, FaultyFile{R"({"replies": {}})", "must be an array"},
                    FaultyFile{R"({"replies": [], "comment": 1})", "unknown member \"comment\""},
                    // one faulty entry spoils the whole file, also the good entry before it
                    FaultyFile{R"({"replies": [{"channel": "SysInfo", "command": "opt=getclientversion", "reply": "2"},
                                   {"channel": 1, "command": "b", "reply": "c"}]})",
                               "reply 1: \"channel\" must be a text"},
                    FaultyFile{R"({"replies": [{"channel": "a", "command": "b", "reply": null}]})",
                               "\"reply\" is missing"},
                    FaultyFile{R"({"replies": [{"channel": "a", "command": "b", "data": 1, "reply": "c"}]})",
                               "\"data\" must be a text"},
                    FaultyFile{kNested1001, "malformed JSON"},
                    FaultyFile{R"({"replies": [{"channel": "a", "command": "b", "reply": )" + kNested1001 + "}]}",
                               "malformed JSON"}));

// Set replaces the entry with the same channel and command, or adds one. Lookup is case-sensitive,
// and an entry set without data answers whatever data the request carries. Here one entry is
// replaced and one added, hence +1.
TEST(ReplyTableTest, SetReplacesOneReplyAndUnknownRequestsGetNothing) {
  ReplyTable table;
  table.Reset(BuiltInReplies(), "a fault");
  EXPECT_EQ(table.DefaultsFault(), "a fault");
  table.Set({"SysInfo", "opt=getclientversion", "3.0"});
  table.Set({"GameInfo", "SetWnd", "ok"});
  EXPECT_EQ(table.Find("SysInfo", "opt=getclientversion", ""), "3.0");
  EXPECT_EQ(table.Find("GameInfo", "SetWnd", "any data"), "ok");
  EXPECT_EQ(table.Find("GameInfo", "setwnd", ""), "");
  EXPECT_EQ(table.Find("UserInfo", "SetWnd", ""), "");
  EXPECT_EQ(table.All().size(), BuiltInReplies().size() + 1);
}

TEST(ReplyTableTest, AnEntryForTheRequestDataGoesBeforeTheOneWithout) {
  ReplyTable table;
  table.Reset(BuiltInReplies(), "");
  table.Set({"CpmInfo", "CheckLogInfoList", "http://allowed.example/", std::string("http://allowed.example/")});
  table.Set({"CpmInfo", "CheckLogInfoList", "", std::string("http://refused.example/")});
  table.Set({"CpmInfo", "CheckLogInfoList", "http://empty.example/", std::string()});  // for requests without data
  struct Case {
    const char* data;
    const char* reply;
  };
  // Data must match exactly, trailing slash included. A request whose data matches no entry gets
  // the built-in entry without data, whose reply is empty.
  const Case cases[] = {
      {"http://allowed.example/", "http://allowed.example/"},
      {"http://refused.example/", ""},
      {"", "http://empty.example/"},
      {"http://other.example/", ""},  // the entry without data
      {"http://allowed.example", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Find("CpmInfo", "CheckLogInfoList", c.data), c.reply) << c.data;
  // Replaces the built-in entry without data, so every other address now gets this reply, while
  // entries with data still win for their own addresses.
  table.Set({"CpmInfo", "CheckLogInfoList", "http://any.example/"});
  EXPECT_EQ(table.Find("CpmInfo", "CheckLogInfoList", "http://other.example/"), "http://any.example/");
  EXPECT_EQ(table.Find("CpmInfo", "CheckLogInfoList", "http://refused.example/"), "");
  EXPECT_EQ(table.Find("CpmInfo", "CheckLogInfoList", "http://allowed.example/"), "http://allowed.example/");
  // Three entries with data were added and the entry without data was only replaced, hence +3.
  EXPECT_EQ(table.All().size(), BuiltInReplies().size() + 3);
}

}  // namespace
}  // namespace dispatch
