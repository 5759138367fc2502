// The seat's user from "tmp\userinfo.ini" beside the program: missing parts, the "undefined" token, long values
// and a file that changes between two reads.
#include "UserInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// GetModuleFileNameW with a null module gives the test program's own path, so the file sits in tmp
// beside it.
fs::path UserInfoFile() {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return fs::path(program).parent_path() / "tmp" / "userinfo.ini";
}

class UserInfo : public testing::Test {
 protected:
  // Removing the whole tmp directory before and after each test keeps one test's file out of the
  // next.
  void SetUp() override { fs::remove_all(UserInfoFile().parent_path()); }
  void TearDown() override { fs::remove_all(UserInfoFile().parent_path()); }

  static void Write(const std::string& text) {
    fs::create_directories(UserInfoFile().parent_path());
    // Binary mode keeps the "\r\n" line ends exactly as written.
    std::ofstream(UserInfoFile(), std::ios::binary) << text;
  }
};

struct Read {
  bool known;
  std::string uid;
  std::string token;
};

Read ReadNow() {
  Read read;
  // Both outputs start as "stale", so each case shows that ReadUserInfo overwrites them, with
  // empty text where nothing is read.
  read.uid = "stale";
  read.token = "stale";
  read.known = ReadUserInfo(read.uid, read.token);
  return read;
}

}  // namespace

TEST_F(UserInfo, MissingOrIncompleteFilesGiveEmptyTexts) {
  struct Case {
    const char* name;
    const char* file;  // null: no file at all
    bool known;
    const char* uid;
    const char* token;
  } cases[] = {
      {"no file", nullptr, false, "", ""},
      {"no section", "[Other]\r\nuid=7\r\ntoken=t\r\n", false, "", ""},
      {"no keys", "[UserInfo]\r\nname=x\r\n", false, "", ""},
      {"uid only", "[UserInfo]\r\nuid=1001\r\n", false, "1001", ""},
      {"token only", "[UserInfo]\r\ntoken=abc\r\n", false, "", "abc"},
      {"empty values", "[UserInfo]\r\nuid=\r\ntoken=\r\n", false, "", ""},
      {"undefined token", "[UserInfo]\r\nuid=1001\r\ntoken=undefined\r\n", false, "1001", ""},
      {"token Undefined is a token", "[UserInfo]\r\nuid=1001\r\ntoken=Undefined\r\n", true, "1001", "Undefined"},
      {"both", "[UserInfo]\r\nuid=1001\r\ntoken=abc\r\n", true, "1001", "abc"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, because the fixture only cleans up around the whole test.
    fs::remove_all(UserInfoFile().parent_path());
    if (c.file) Write(c.file);
    const Read read = ReadNow();
    EXPECT_EQ(read.known, c.known) << c.name;
    EXPECT_EQ(read.uid, c.uid) << c.name;
    EXPECT_EQ(read.token, c.token) << c.name;
  }
}

TEST_F(UserInfo, ValuesLongerThan511BytesAreCut) {
  const std::string uid(600, 'u');
  const std::string token(600, 't');
  Write("[UserInfo]\r\nuid=" + uid + "\r\ntoken=" + token + "\r\n");
  const Read read = ReadNow();
  EXPECT_TRUE(read.known);
  // Each value keeps its first 511 bytes and known stays true.
  EXPECT_EQ(read.uid, uid.substr(0, 511));
  EXPECT_EQ(read.token, token.substr(0, 511));
}

TEST_F(UserInfo, AChangedFileIsReadAnewEachTime) {
  Write("[UserInfo]\r\nuid=first\r\ntoken=a\r\n");
  EXPECT_EQ(ReadNow().uid, "first");
  Write("[UserInfo]\r\nuid=second\r\ntoken=b\r\n");
  EXPECT_EQ(ReadNow().uid, "second");
  // Once the file is removed the uid comes back empty, so no earlier read is kept.
  fs::remove(UserInfoFile());
  EXPECT_EQ(ReadNow().uid, "");
}

TEST_F(UserInfo, ReadIniStringFallsBackToTheDefaultOnlyWhenNothingIsRead) {
  Write("[S]\r\nset=value\r\nempty=\r\n");
  const std::string path = UserInfoFile().string();
  std::string out;
  ReadIniString("S", "set", path, "fallback", out);
  EXPECT_EQ(out, "value");
  // An empty value counts as nothing read, so the default is used, the same as for a missing key.
  ReadIniString("S", "empty", path, "fallback", out);
  EXPECT_EQ(out, "fallback");
  ReadIniString("S", "missing", path, "fallback", out);
  EXPECT_EQ(out, "fallback");
  // A missing file with an empty default gives empty text, replacing the "fallback" left in out.
  ReadIniString("S", "missing", path + ".absent", "", out);
  EXPECT_EQ(out, "");
}
