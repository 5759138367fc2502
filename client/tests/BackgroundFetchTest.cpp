/*
 * Tests two background tasks that run on worker threads and report to a window: the notice reader
 * `_getNoticeBardata` and the settings fetch `_getMiniXCfg`. The notice reader looks through a
 * list of file locations in repeated passes. The settings fetch gets a reply over HTTP and turns
 * its JSON into window messages. Each test runs its task through BoundedWorker, with a
 * MessageRecorder window as the target and a LogCapture active, and then checks both the recorded
 * messages and the log lines the task wrote. The notice tests work in a temp folder named after
 * the process; the settings tests serve scripted replies from a LocalHttpServer and clear the cafe
 * settings key around each test.
 */
#include "BackgroundFetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BoundedWorker.h"
#include "ClientRegistryKeys.h"
#include "CurlHttpGet.h"
#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "MessageRecorder.h"
#include "NoticeFile.h"
#include "Registry.h"
#include "Windows/MainWndMessages.h"

namespace {

namespace fs = std::filesystem;

// A folder of notice files of its own; removed with the test.
class NoticeFolder {
 public:
  NoticeFolder() {
    // The process id in the name keeps test processes running at the same time apart; remove_all
    // first drops anything an earlier process with the same id left.
    m_folder = fs::temp_directory_path() / ("vorn-notice-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  ~NoticeFolder() {
    // ReadOnlyNoticeShows leaves a read-only file in the folder, so each entry's attributes are
    // overwritten before the removal.
    for (const auto& entry : fs::directory_iterator(m_folder)) SetFileAttributesW(entry.path().c_str(), 0x80);
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  std::string Path(const std::string& name) const { return (m_folder / name).string(); }
  static void Write(const std::string& path, const std::string& bytes) {
    // Binary mode writes NUL bytes and line ends unchanged, and the temporary stream closes at the
    // end of the statement, so the file is complete before any reader starts.
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  fs::path m_folder;
};

// The notice the reader sends, and the lines it logged.
struct NoticeRun {
  // False when no WM_NETBAR_NOTICE_DATAREADY reached the recorder.
  bool sent = false;
  std::string text;
  // Log lines of the reader's open attempts: one for each location it tried, over all passes.
  int opens = 0;
};

// Runs the reader with source on a worker and calls whileRunning on the test thread while the
// reader works; the reader then gets up to 20 s to end.
NoticeRun RunNoticeReader(const NoticeSource& source, const std::function<void()>& whileRunning = nullptr) {
  LogCapture capture;
  MessageRecorder recorder({WM_NETBAR_NOTICE_DATAREADY});
  EXPECT_NE(recorder.Window(), nullptr) << "the recorder's window could not be made";
  // The window and the source are captured by copy, so a reader left running after a time-out uses
  // nothing of this frame.
  BoundedWorker reader([window = recorder.Window(), source] { _getNoticeBardata(window, source); });
  if (whileRunning) whileRunning();
  // Await pumps by default, so a message posted just before the reader ended is in Messages by the
  // time they are read.
  EXPECT_TRUE(reader.Await("the notice reader", 20000));
  NoticeRun run;
  run.sent = !recorder.Messages().empty();
  if (run.sent) {
    EXPECT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].message, WM_NETBAR_NOTICE_DATAREADY);
    EXPECT_NE(recorder.Messages()[0].wParam, 0u);
    run.text = recorder.Messages()[0].text;
  }
  // Counted after Await, once every attempt has been logged.
  run.opens = static_cast<int>(LogCapture::Count(":_getNoticeBardata] NetNoticeWnd OpenFile:"));
  return run;
}

}  // namespace

// Every case has a missing location before the real file, with 3 passes of 10 ms. Whatever the
// bytes are, they must arrive unchanged and after exactly two opens.
TEST(NoticeReader, SendsTheFileAsItStandsWhateverItHolds) {
  NoticeFolder folder;
  std::string huge(25000, 'x');
  huge.front() = '{';
  // 3 * 1024 * 1024 + 17 = 3145745 bytes, just past a MiB boundary.
  std::string bigger(3 * 1024 * 1024 + 17, 'y');
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"array root", "[]"},
      {"truncated", "{\"title\":\"\xE9\x80\x9A\xE7\x9F\xA5\",\"cont"},
      {"25000 bytes, three chunks", huge},
      {"exactly one chunk", std::string(10240, 'z')},
      {"above 3 MiB", bigger},
      {"NUL bytes inside", std::string("{\0\"a\":1}", 8)},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Path("notice.json");
    NoticeFolder::Write(path, c.bytes);
    const NoticeRun run = RunNoticeReader({{folder.Path("missing.json"), path}, 3, 10});
    ASSERT_TRUE(run.sent) << c.what;
    EXPECT_EQ(run.text.size(), c.bytes.size()) << c.what;
    // Comparing with == inside EXPECT_TRUE makes a failure print only the case name, rather than
    // both texts of up to 3 MiB.
    EXPECT_TRUE(run.text == c.bytes) << c.what;
    EXPECT_EQ(run.opens, 2) << c.what << ": the missing one, then the file, in the first pass";
  }
}

TEST(NoticeReader, ReadOnlyNoticeShows) {
  NoticeFolder folder;
  const std::string path = folder.Path("notice.json");
  NoticeFolder::Write(path, "{\"ok\":1}");
  // The reader must still open a file it is only allowed to read; the folder's destructor deals
  // with the attribute.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const NoticeRun run = RunNoticeReader({{path}, 2, 10});
  EXPECT_EQ(run.text, "{\"ok\":1}");
}

TEST(NoticeReader, NoNoticeAfterEveryPassSendsAnEmptyText) {
  NoticeFolder folder;
  const auto start = std::chrono::steady_clock::now();
  // Two missing locations, 4 passes, 50 ms: 2 × 4 = 8 opens. Four waits of 50 ms come to 200 ms,
  // and the bound of 190 leaves room for timer slack.
  const NoticeRun run = RunNoticeReader({{folder.Path("a.json"), folder.Path("b.json")}, 4, 50});
  ASSERT_TRUE(run.sent);
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(run.opens, 8);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190)) << "a wait after each pass";
}

TEST(NoticeReader, AnEmptyFileEndsThePassAndTheNextLocationIsNotTried) {
  NoticeFolder folder;
  NoticeFolder::Write(folder.Path("empty.json"), "");
  NoticeFolder::Write(folder.Path("full.json"), "{}");
  // Across 2 passes, only empty.json is opened each time (2 opens), and the empty text is sent
  // although full.json exists.
  const NoticeRun run = RunNoticeReader({{folder.Path("empty.json"), folder.Path("full.json")}, 2, 10});
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(run.opens, 2);
}

TEST(NoticeReader, WaitsForTheFileToAppear) {
  NoticeFolder folder;
  const std::string path = folder.Path("late.json");
  // 10 s of looking, far longer than the write below takes after the reader's first look on a busy machine.
  constexpr int kPasses = 100;
  const NoticeRun run = RunNoticeReader({{path}, kPasses, 100}, [&] {
    // After the reader's first look, however late its thread starts on a busy machine.
    const DWORD start = GetTickCount();
    // The trailing comma matches this exact path. Polling the log keeps the write after the
    // reader's first failed look.
    while (LogCapture::Find("NetNoticeWnd OpenFile:" + path + ",").empty()) {
      if (GetTickCount() - start > 10000) {
        ADD_FAILURE() << "the reader did not look for " << path << " within 10 s";
        break;
      }
      Sleep(10);
    }
    NoticeFolder::Write(path, "{\"late\":true}");
  });
  EXPECT_EQ(run.text, "{\"late\":true}");
  // At least the failed look and the successful one, and fewer than kPasses, so the reader stopped
  // as soon as the file was there.
  EXPECT_GE(run.opens, 2);
  EXPECT_LT(run.opens, kPasses);
}

TEST(NoticeReader, TheThreadReadsTheSecondDefaultLocation) {
  // The reader is expected to return this text from the default location NoticeFile::kPath.
  const NoticeFile notice("{\"from\":\"appdata\"}");
  LogCapture capture;
  MessageRecorder recorder({WM_NETBAR_NOTICE_DATAREADY});
  ASSERT_NE(recorder.Window(), nullptr) << "the recorder's window could not be made";
  // The overload without a source reads its default locations.
  BoundedWorker thread([window = recorder.Window()] { _getNoticeBardata(window); });
  ASSERT_TRUE(thread.Await("the notice thread", 20000));
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].text, "{\"from\":\"appdata\"}");
  // Each default location's attempt is logged with an errcode field, both the D: path and kPath.
  EXPECT_NE(LogCapture::Find("NetNoticeWnd OpenFile:D:\\sysset\\notice.json,errcode:"), "");
  EXPECT_NE(LogCapture::Find("NetNoticeWnd OpenFile:" + std::string(NoticeFile::kPath) + ",errcode:"), "");
}

namespace {

// Each test starts and ends without the cafe's settings.
class MiniSettingsFetch : public ::testing::Test {
 protected:
  // The fetch uses curl, so curl's global state is set up once for the suite and torn down after
  // it.
  static void SetUpTestSuite() { CurlGlobalInit(); }
  static void TearDownTestSuite() { CurlGlobalCleanup(); }
  // Deleting the whole key before and after means MiniSettingsAddress never sees values from
  // another test; a missing key is not checked for.
  void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCafeSettingsKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCafeSettingsKey); }

  // Runs the fetch on a worker thread and collects what it posted once it has ended.
  std::vector<RecordedMessage> Fetch(const std::string& address) {
    MessageRecorder recorder;
    EXPECT_NE(recorder.Window(), nullptr) << "the recorder's window could not be made";
    // The address is copied into the task so it outlives this frame if the fetch overruns.
    BoundedWorker fetch([window = recorder.Window(), address] { _getMiniXCfg(window, address); });
    EXPECT_TRUE(fetch.Await("the settings fetch", 60000));
    return recorder.Messages();
  }
};

// An expected message: only the message, wParam and lParam are compared, and any text a recorded
// message carries is ignored.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const RecordedMessage& m) const {
    return message == m.message && wParam == m.wParam && lParam == m.lParam;
  }
};

}  // namespace

// Each case gives the server's replies in order, the posts expected in order, and a log line the
// fetch must write. From the table: "SUCCESS", "success" and "Success" all pass the status check,
// "failed" and a number do not, and a position given as text or fractional numbers post nothing.
TEST_F(MiniSettingsFetch, ServerAnswersTable) {
  const std::string good =
      "{\"status\":\"SUCCESS\",\"data\":{\"position\":2,\"desktop_icon_show_status\":0,\"show_status\":1}}";
  struct Case {
    const char* what;
    std::vector<HttpReply> replies;
    std::vector<Posted> posted;
    std::string logLine;
  };
  const Case cases[] = {
      {"404 then 200: only the successful body is parsed",
       {{404, "<html>not found</html>"}, {200, good}},
       {{WM_XMINICFG_SET, 0, 0}, {WM_MINIWIN_SHOW, 1, 0}},
       "_getMiniXCfg ret:0 data:" + good},
      {"array root", {{200, "[]"}}, {}, "_getMiniXCfg parse json failed"},
      {"garbage", {{200, "<html>oops"}}, {}, "_getMiniXCfg parse json failed"},
      {"empty body", {{200, ""}}, {}, "_getMiniXCfg parse json failed"},
      {"nested deeper than the reader takes",
       {{200, std::string(1001, '[') + std::string(1001, ']')}},
       {},
       "_getMiniXCfg parse json failed"},
      {"always 404", {{404, "no"}}, {}, "_getMiniXCfg ret:22 data:no"},
      {"status failed",
       {{200, "{\"status\":\"failed\",\"data\":{\"show_status\":1}}"}},
       {},
       "_getMiniXCfg parse status not success"},
      {"status not a text", {{200, "{\"status\":1,\"data\":{}}"}}, {}, "_getMiniXCfg parse status not success"},
      {"data not an object",
       {{200, "{\"status\":\"success\",\"data\":[1]}"}},
       {},
       "_getMiniXCfg parse status not success"},
      {"position as a text, show 0",
       {{200,
         "{\"status\":\"success\",\"data\":{\"position\":\"2\",\"desktop_icon_show_status\":1,"
         "\"show_status\":0}}"}},
       {},
       "_getMiniXCfg WM_MINIWIN_SHOW"},
      {"top edge with a link, no show member",
       {{200, "{\"status\":\"Success\",\"data\":{\"position\":1,\"desktop_icon_show_status\":3}}"}},
       {{WM_XMINICFG_SET, 1, 1}},
       "_getMiniXCfg WM_XMINICFG_SET"},
      {"fractional numbers are not integers",
       {{200,
         "{\"status\":\"success\",\"data\":{\"position\":2.5,\"desktop_icon_show_status\":1,"
         "\"show_status\":1.5}}"}},
       {},
       "_getMiniXCfg exit"},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    // A fresh capture and server per case, so Find sees only this case's lines and the replies
    // start from the first one.
    LocalHttpServer server(c.replies);
    const auto messages = Fetch(server.Url("/tessel_v5/api/mini/config?gid=7"));
    ASSERT_EQ(messages.size(), c.posted.size()) << c.what;
    // Order counts: a post at the wrong position fails even when the same set was posted.
    for (size_t i = 0; i < messages.size(); ++i) EXPECT_TRUE(c.posted[i] == messages[i]) << c.what << " " << i;
    EXPECT_NE(LogCapture::Find(":_getMiniXCfg] " + c.logLine), "") << c.what;
    // Every path, failed ones included, ends by logging the same exit line.
    EXPECT_NE(LogCapture::Find(":_getMiniXCfg] _getMiniXCfg exit"), "") << c.what;
  }
}

TEST_F(MiniSettingsFetch, NoServerListening) {
  LogCapture capture;
  std::string address;
  {
    // The server ends with the block, so the address names a port where nothing listens; the fetch
    // logs ret:22 with empty data.
    LocalHttpServer gone({{200, "{}"}});
    address = gone.Url("/");
  }
  EXPECT_TRUE(Fetch(address).empty());
  EXPECT_NE(LogCapture::Find(":_getMiniXCfg] _getMiniXCfg ret:22 data:\n"), "");
}

TEST_F(MiniSettingsFetch, AddressFromTheCafeSettingsAndTheThreadWithAnEmptyHost) {
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ServerIpAddress", L"10.0.0.5", true, false));
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"NetbarId", L"4711", true, false));
  EXPECT_EQ(MiniSettingsAddress(), "http://10.0.0.5:8048/tessel_v5/api/mini/config?gid=4711");

  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ServerIpAddress", L"", true, false));
  // An empty host still yields an address, just with nothing before the port, and the fetch made
  // from it fails with ret:22.
  EXPECT_EQ(MiniSettingsAddress(), "http://:8048/tessel_v5/api/mini/config?gid=4711");
  LogCapture capture;
  MessageRecorder recorder;
  ASSERT_NE(recorder.Window(), nullptr) << "the recorder's window could not be made";
  BoundedWorker thread([window = recorder.Window()] { _getMiniXCfg(window); });
  ASSERT_TRUE(thread.Await("the settings thread", 60000));
  // Pumping 50 ms more catches a post that arrives late, before the check that nothing came.
  MessageRecorder::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(recorder.Messages().empty());
  // The start line logs the target window's handle as a decimal number.
  EXPECT_NE(LogCapture::Find(":_getMiniXCfg] _getMiniXCfg start lparams:" +
                             std::to_string(reinterpret_cast<intptr_t>(recorder.Window()))),
            "");
  EXPECT_NE(LogCapture::Find("_getMiniXCfg ret:22"), "");
}
