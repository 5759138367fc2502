/*
 * Tests the LogWriter C API with the fake clock pinned to a local 2024-03-01 09:05:07.042. Each
 * test gets a fresh record whose base name is app inside a temporary folder, so its lines land in
 * app.20240301.log. The cases cover defaults, base-name cutting, format directives, level
 * filtering, truncation to the buffer, purging of old day files, the size cap, retrying a file
 * that cannot be opened, and concurrent writers. TearDown destroys the record and removes the fake
 * clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

#include "LogTestSupport.h"
#include "LogWriter.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_captured;
void Capture(int level, const char* text, int length) { g_captured.emplace_back(text, length); }

class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is installed before the record is created, so every line in a test sees this time
    // until g_fakeNow changes.
    g_fakeNow = LocalMs(2024, 3, 1, 9, 5, 7, 42);
    LogWriterSetClock(FakeClock);
    record_ = LogWriterCreate();
    ASSERT_NE(record_, nullptr);
    LogWriterSetFile(record_, (dir_ / "app.log").c_str());
    g_captured.clear();
  }
  void TearDown() override {
    LogWriterDestroy(record_);
    LogWriterSetClock(nullptr);
  }
  std::string Today() const { return DayFileOf(record_, g_fakeNow); }
  std::string DaysAgo(int days) const { return DayFileOf(record_, g_fakeNow - days * kDayMs); }

  TempDir dir_;
  LogWriter* record_ = nullptr;
};

TEST_F(LogWriterTest, DefaultsAndDayFileName) {
  EXPECT_EQ(record_->bufferSize, 16384);
  EXPECT_EQ(record_->level, 2);
  EXPECT_STREQ(record_->format, "%y-%m-%d %H:%M:%S.%z %L %s");
  EXPECT_EQ(record_->maxFileSize, 16777216u);
  EXPECT_EQ(record_->remainDays, 1);
  EXPECT_EQ(record_->flush, 1);
  EXPECT_EQ(record_->checkCountdown, -1);
  EXPECT_EQ(record_->openTime, 0);
  // The base name loses its .log, and the day file adds the date as yyyymmdd followed by .log
  // again.
  EXPECT_EQ(Today(), dir_ / "app.20240301.log");
}

TEST_F(LogWriterTest, SetFileCutsOnlyAnExactLogExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\x\\QvCefSdk.log", "C:\\x\\QvCefSdk"},
      {"C:\\x\\a.log.txt", "C:\\x\\a.log.txt"},
      {"C:\\x\\a.LOG", "C:\\x\\a.LOG"},
      {"C:\\x.log\\name", "C:\\x.log\\name"},
  };
  // Only a trailing lowercase .log on the whole string is cut; another case, another extension, or
  // .log on a folder stays.
  for (const auto& [name, base] : cases) {
    LogWriterSetFile(record_, name);
    EXPECT_STREQ(record_->baseName, base) << name;
  }
  // A 400-character name is cut to 255 characters.
  std::string longName(400, 'n');
  LogWriterSetFile(record_, longName.c_str());
  EXPECT_EQ(std::strlen(record_->baseName), 255u);
}

TEST_F(LogWriterTest, FormatDirectives) {
  struct Case {
    const char* format;
    int level;
    int colour;
    const char* line;
  };
  // The empty format falls back to the default. %L is the level name padded to five and %l one
  // letter. %z gives three millisecond digits and %Z six, and %% a percent sign. An unknown or
  // trailing % adds nothing, and a level outside the names gives empty text. Colour wraps the line
  // in escape codes, and level 0 gets only the closing one.
  const Case cases[] = {
      {"%y-%m-%d %H:%M:%S.%z %L %s", 2, 0, "2024-03-01 09:05:07.042 INFO  msg 7"},
      {"", 3, 0, "2024-03-01 09:05:07.042 WARN  msg 7"},
      {"%Z|%l|%%|%q|%s|%", 4, 0, "042000|E|%||msg 7|"},
      {"[%L][%l]%s", 9, 0, "[][]msg 7"},
      {"%L %s", 1, 0, "DEBUG msg 7"},
      {"%L%s", 5, 1, "\033[41;37mFATALmsg 7\033[0m"},
      {"%s", 0, 1, "msg 7\033[0m"},
      {"%s|%s", 2, 0, "msg 7|msg 7"},
  };
  // A handler takes every line, so nothing reaches the day file, as checked at the end.
  record_->handler = Capture;
  // Level 0 lets every case through, including lines at levels 0 and 1.
  record_->level = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::strcpy(record_->format, c.format);
    record_->colour = c.colour;
    // The return value is the length of the finished line.
    EXPECT_EQ(LogWriterPrint(record_, c.level, "msg %d", 7), static_cast<int>(std::strlen(c.line)));
    ASSERT_FALSE(g_captured.empty());
    EXPECT_EQ(g_captured.back(), c.line);
  }
  EXPECT_FALSE(fs::exists(Today()));
}

TEST_F(LogWriterTest, LineBelowLevelIsDropped) {
  // The default level is 2, so a level-1 line returns kLogDropped without creating the file; a
  // null record returns -1.
  EXPECT_EQ(LogWriterPrint(record_, 1, "debug"), kLogDropped);
  EXPECT_FALSE(fs::exists(Today()));
  EXPECT_EQ(LogWriterPrint(nullptr, 2, "no record"), -1);
}

TEST_F(LogWriterTest, LineGoesToTodaysFile) {
  int length = LogWriterPrint(record_, 2, "[%d] hello %s\n", 12, "world");
  const std::string expected = "2024-03-01 09:05:07.042 INFO  [12] hello world\n";
  EXPECT_EQ(length, static_cast<int>(expected.size()));
  EXPECT_EQ(ReadWholeFile(Today()), expected);
  // path holds the day file once it has been opened.
  EXPECT_EQ(record_->path, Today());
}

TEST_F(LogWriterTest, LongMessageIsCutToTheBuffer) {
  std::string message(20000, 'x');
  // 20000 bytes plus the prefix overflow the 16384-byte buffer. The line is cut to 16383 bytes,
  // loses its newline and still ends in x.
  EXPECT_EQ(LogWriterPrint(record_, 2, "%s\n", message.c_str()), 16383);
  std::string written = ReadWholeFile(Today());
  ASSERT_EQ(written.size(), 16383u);
  EXPECT_EQ(written.back(), 'x');
  EXPECT_EQ(written.compare(0, 30, "2024-03-01 09:05:07.042 INFO  "), 0);
}

TEST(PutDecimalDigitsTest, PadsAndCuts) {
  char out[8] = {};
  // Writes exactly the given number of digits: short values are padded with zeros and long ones
  // keep their lowest digits, so 123456 in three gives 456.
  EXPECT_EQ(PutDecimalDigits(7, out, 4), 4);
  EXPECT_STREQ(out, "0007");
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(PutDecimalDigits(123456, out, 3), 3);
  EXPECT_STREQ(out, "456");
}

// Day files of the last 40 days exist; the first line of a process purges according to remainDays.
TEST_F(LogWriterTest, FirstLinePurgesOldDayFiles) {
  struct Case {
    int remainDays;
    int firstDeleted;  // 0: none
    int lastDeleted;
  };
  // remainDays 1 and 5 delete from that day back to day 30; -1 keeps everything; 35 deletes day 35
  // only.
  const Case cases[] = {{1, 1, 30}, {5, 5, 30}, {-1, 0, 0}, {35, 35, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remainDays);
    for (int d = 0; d <= 40; ++d) std::ofstream(DaysAgo(d)) << "old\n";
    // A new record stands for a new process, so its first line is the one that purges.
    LogWriter* record = LogWriterCreate();
    LogWriterSetFile(record, record_->baseName);
    record->remainDays = c.remainDays;
    LogWriterPrint(record, 2, "first\n");
    LogWriterDestroy(record);
    for (int d = 0; d <= 40; ++d) {
      bool deleted = c.firstDeleted != 0 && d >= c.firstDeleted && d <= c.lastDeleted;
      EXPECT_EQ(fs::exists(DaysAgo(d)), !deleted) << d << " days ago";
    }
    EXPECT_EQ(SplitLines(ReadWholeFile(Today())).back(), "2024-03-01 09:05:07.042 INFO  first");
    // Empties the folder so that each case starts from the same 41 files.
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
  }
}

TEST_F(LogWriterTest, LineAfterMidnightMovesToTheNewDayAndDeletesTheOld) {
  // Leap day just before midnight; 200 ms later it is the next day.
  g_fakeNow = LocalMs(2024, 2, 29, 23, 59, 59, 900);
  const std::string leapDay = Today();
  LogWriterPrint(record_, 2, "before\n");
  ASSERT_TRUE(fs::exists(leapDay));

  g_fakeNow = LocalMs(2024, 3, 1, 0, 0, 0, 100);
  LogWriterPrint(record_, 2, "after\n");
  // With the default remainDays of 1, crossing midnight deletes the previous day's file.
  EXPECT_FALSE(fs::exists(leapDay));
  EXPECT_EQ(Today(), dir_ / "app.20240301.log");
  EXPECT_EQ(ReadWholeFile(Today()), "2024-03-01 00:00:00.100 INFO  after\n");

  // Same day again: the file stays open and nothing more is purged.
  std::ofstream(DaysAgo(1)) << "restored";
  g_fakeNow += 3600 * 1000;
  LogWriterPrint(record_, 2, "later\n");
  EXPECT_TRUE(fs::exists(DaysAgo(1)));
  EXPECT_EQ(SplitLines(ReadWholeFile(Today())).size(), 2u);

  // Idle over two midnights: both earlier days go.
  g_fakeNow += 2 * kDayMs;
  LogWriterPrint(record_, 2, "two days on\n");
  EXPECT_FALSE(fs::exists(DaysAgo(1)));
  EXPECT_FALSE(fs::exists(DaysAgo(2)));
  // The leap-day file recreated above is now three days back and is kept.
  EXPECT_TRUE(fs::exists(DaysAgo(3)));
  EXPECT_TRUE(fs::exists(Today()));
}

TEST_F(LogWriterTest, OversizedFileIsEmptiedAtTheFirstLine) {
  // The cap is 16777216 bytes. At one byte over, the file is emptied before the first line; at
  // exactly the cap, the line is appended.
  const std::pair<uintmax_t, bool> cases[] = {{16777217, true}, {16777216, false}};
  for (const auto& [size, emptied] : cases) {
    SCOPED_TRACE(size);
    // Each case recreates today's file at the given size before a new record writes its first
    // line.
    std::ofstream(Today(), std::ios::binary | std::ios::trunc).close();
    fs::resize_file(Today(), size);
    LogWriter* record = LogWriterCreate();
    LogWriterSetFile(record, record_->baseName);
    int length = LogWriterPrint(record, 2, "line\n");
    LogWriterDestroy(record);
    EXPECT_EQ(fs::file_size(Today()), emptied ? length : size + length);
  }
}

// With a small cap the file is emptied again and again but never grows past cap + one buffer.
TEST_F(LogWriterTest, FileStaysNearItsCap) {
  // Each line is 30 prefix bytes, 900 message bytes and a newline, 931 in all. So 1000 lines come
  // to about 931000 bytes and must wrap several times under a 100000 cap.
  record_->maxFileSize = 100000;
  const std::string message(900, 'm');
  int emptied = 0;
  uintmax_t previous = 0;
  for (int i = 0; i < 1000; ++i) {
    LogWriterPrint(record_, 2, "%s\n", message.c_str());
    uintmax_t size = fs::file_size(Today());
    // The file may pass the cap by at most one line, which the buffer limits to bufferSize - 1
    // bytes.
    ASSERT_LE(size, record_->maxFileSize + record_->bufferSize - 1) << "line " << i;
    // A drop in size means the file was emptied.
    if (size < previous) ++emptied;
    previous = size;
  }
  EXPECT_GE(emptied, 5);
}

TEST_F(LogWriterTest, UnopenableFileLosesTheLineAndIsRetried) {
  // The folder named in the base does not exist, so the day file cannot be opened.
  LogWriterSetFile(record_, (dir_ / "missing\\app").c_str());
  // The line is still formatted and its length returned, but the line is lost and file stays null.
  EXPECT_GT(LogWriterPrint(record_, 2, "lost\n"), 0);
  EXPECT_EQ(record_->file, nullptr);
  fs::create_directory(dir_ / "missing");
  // Once the folder exists, the next line opens the file, which then holds only this line.
  LogWriterPrint(record_, 2, "kept\n");
  EXPECT_EQ(ReadWholeFile(DayFileOf(record_, g_fakeNow)), "2024-03-01 09:05:07.042 INFO  kept\n");
}

TEST_F(LogWriterTest, ThreadsNeverInterleaveLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads share one record; afterwards every line must be whole and each thread's line
    // numbers in order.
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) LogWriterPrint(record_, 2, "thread %d line %d %s\n", t, i, "payload");
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::string> lines = SplitLines(ReadWholeFile(Today()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  const std::regex shape(R"(2024-03-01 09:05:07\.042 INFO  thread (\d) line (\d+) payload)");
  int next[kThreads] = {};
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);
  }
}

}  // namespace
