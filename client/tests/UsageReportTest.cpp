/*
 * Tests the reporting path of statistics: settings give a block name and CRC start read once per
 * process, ReadReportConfig copies the configuration another process publishes in a named
 * shared-memory block, BuildReportRecord lays out a record whose CRC starts from that value, and
 * the senders pass it to the window class named in the configuration. A StatReceiver run by the
 * test publishes the block and collects what arrives, and Parse reads each record back at fixed
 * offsets. Each test first creates TestStatSettings so reports go to the test's block with the
 * test's CRC start.
 */
#include "UsageReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <regex>

#include "Crc32.h"
#include "StatReceiver.h"
#include "StatSettingsOfTest.h"

namespace {

constexpr char kTestBlock[] = "VornStatTestBlock";
constexpr uint32_t kTestCrcStart = 0x1234ABCD;

// The settings of a test whose reports go to the test's block with the test's CRC start; on the test's stack.
class TestStatSettings : public StatSettingsOfTest {
 public:
  // The wide name must equal kTestBlock, which Receiver and the block tests use in narrow form.
  TestStatSettings() : StatSettingsOfTest(L"VornStatTestBlock", kTestCrcStart) {}
};

// The byte-by-byte rule, one bit at a time, with no tables.
uint32_t ReferenceCrc(const void* bytes, size_t count, uint32_t c) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    c ^= p[i];
    // Reflected CRC-32 with polynomial 0xEDB88320: shift right one bit and fold the polynomial in
    // when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  // Only the result is inverted and the start is used as given, so a start of 0xFFFFFFFF gives the
  // usual CRC-32.
  return ~c;
}

// One record as Parse reads it; crcRight tells whether the stored CRC matches the reference over
// every byte after the first 8.
struct ParsedRecord {
  uint32_t size = 0, crc = 0;
  int32_t first = 0, second = 0;
  std::string name, data;
  bool crcRight = false;
};

// Layout read here: size at 0, CRC at 4, two ints at 8 and 12, four zero bytes at 16, the name as
// a C string in a 128-byte field from 20, and the data from 148 up to its first NUL, so the record
// must hold at least 148 bytes.
ParsedRecord Parse(const std::string& record) {
  ParsedRecord parsed;
  memcpy(&parsed.size, record.data(), 4);
  memcpy(&parsed.crc, record.data() + 4, 4);
  memcpy(&parsed.first, record.data() + 8, 4);
  memcpy(&parsed.second, record.data() + 12, 4);
  parsed.name = record.c_str() + 20;
  parsed.data = record.c_str() + 148;
  // The CRC runs from offset 8 to the record's end, the four trailing zero bytes included, with
  // the test's start value.
  parsed.crcRight = parsed.crc == ReferenceCrc(record.data() + 8, record.size() - 8, kTestCrcStart);
  return parsed;
}

// A block published by the test itself under a name, with its mapping size and its total size field.
class PublishedBlock {
 public:
  // Maps a pagefile-backed block of mapped bytes under name and writes a configuration into it:
  // the size field at 0, flags 1 at 8, receiver class "SomeReceiver" at 12 and longest data 77 at
  // 272, after the class's 260-byte field; the rest stays zero as a new mapping starts zeroed.
  PublishedBlock(const std::string& name, uint32_t mapped, uint32_t sizeField) {
    m_block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, mapped, name.c_str());
    m_view = static_cast<uint8_t*>(MapViewOfFile(m_block, FILE_MAP_WRITE, 0, 0, mapped));
    memcpy(m_view, &sizeField, 4);
    const uint32_t flags = 1, longest = 77;
    memcpy(m_view + 8, &flags, 4);
    strcpy(reinterpret_cast<char*>(m_view + 12), "SomeReceiver");
    memcpy(m_view + 272, &longest, 4);
  }
  // Unmapping and closing the only handle removes the named block, so each loop case starts with
  // no block.
  ~PublishedBlock() {
    UnmapViewOfFile(m_view);
    CloseHandle(m_block);
  }
  uint8_t* View() { return m_view; }

 private:
  HANDLE m_block = nullptr;
  uint8_t* m_view = nullptr;
};

// Each test passes its own window class, and the receiver publishes under the "Global\" form of
// the test's block.
StatReceiverOptions Receiver(const char* windowClass) {
  StatReceiverOptions options;
  options.block = std::string("Global\\") + kTestBlock;
  options.windowClass = windowClass;
  return options;
}

}  // namespace

TEST(Crc32, SixteenBytesPerStepMatchesTheByteRuleForEveryLengthAndAlignment) {
  // The tables must be built before Crc32Slice16 runs.
  InitCrc32Table();
  const char check[] = "123456789";
  EXPECT_EQ(Crc32Slice16(check, 9, 0xFFFFFFFF), 0xCBF43926u) << "the standard check value";
  // A fixed seed makes a failure repeat with the same bytes.
  std::mt19937 random(7);
  // Three spare bytes let a 4096-byte run start at each offset from 0 to 2, so unaligned starts
  // are covered.
  std::vector<uint8_t> bytes(4096 + 3);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (uint32_t start : {0u, 0xFFFFFFFFu, kTestCrcStart}) {
    for (size_t offset = 0; offset < 3; ++offset) {
      // Lengths sit on both sides of the 16-byte step and its multiples so the tail after the last
      // full step is tested.
      for (size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 144, 1000, 4096}) {
        EXPECT_EQ(Crc32Slice16(bytes.data() + offset, count, start), ReferenceCrc(bytes.data() + offset, count, start))
            << start << " " << offset << " " << count;
      }
    }
  }
}

TEST(StatReportSettings, DefaultsWhenMissingOrMalformed) {
  struct Case {
    const wchar_t* name;  // null: value removed
    DWORD crcStart;       // 0: value removed
    std::string expectedName;
    uint32_t expectedStart;
  };
  const std::wstring longName(260 - 7, L'n');  // one byte too long with "Global\" and the NUL
  // A missing, empty or too long name falls back to the default name; a crcStart of 0 removes the
  // value, which gives the default start.
  const Case cases[] = {
      {nullptr, 0, "VornStatReport", 0x5D7C3A19},
      {L"OtherBlock", 0xA5A5A5A5, "OtherBlock", 0xA5A5A5A5},
      {longName.c_str(), 0, "VornStatReport", 0x5D7C3A19},
      {L"", 0, "VornStatReport", 0x5D7C3A19},
  };
  const StatSettingsOfTest settings(nullptr);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteStatReportSettings(c.name, c.crcStart));
    // Read afresh for each case, unlike StatReportSettingsOfProcess.
    const StatReportSettings read = ReadStatReportSettings();
    EXPECT_EQ(read.blockName, c.expectedName);
    EXPECT_EQ(read.crcStart, c.expectedStart);
  }
}

TEST(StatReportSettings, ReadOnceAtTheFirstReportAndKeptForTheProcess) {
  const TestStatSettings settings;
  EXPECT_EQ(StatReportSettingsOfProcess().blockName, kTestBlock);
  ASSERT_TRUE(WriteStatReportSettings(L"OtherBlock", 0xA5A5A5A5));
  // The value read at the first call is kept, so the later write to the settings is not seen.
  EXPECT_EQ(StatReportSettingsOfProcess().blockName, kTestBlock) << "kept once read";
  EXPECT_EQ(StatReportSettingsOfProcess().crcStart, kTestCrcStart);
}

TEST(ReadReportConfig, NoBlockGivesNothingAndNothingIsSent) {
  const TestStatSettings settings;
  EXPECT_EQ(ReadReportConfig(), nullptr);
  // With no block under either name no configuration exists, so SendStatReport returns false.
  EXPECT_FALSE(SendStatReport("tessel_menu_click", "x", 1, 0));
}

TEST(ReadReportConfig, BlockUnderEitherNameAndItsSizeRules) {
  const TestStatSettings settings;
  struct Case {
    std::string name;
    uint32_t mapped, sizeField;
    size_t expectedCopy;  // 0: no configuration
  };
  const std::string global = std::string("Global\\") + kTestBlock;
  // The block is found under either name; a size field below 276 or above the mapped size gives
  // null; the copy is the size field less 8 and at most 8196 bytes, so 276 gives 268, 9000 gives
  // 8196, and 1000 in a 4096-byte mapping gives 992.
  const Case cases[] = {
      {global, 276, 276, 268},    {kTestBlock, 276, 276, 268}, {global, 276, 275, 0},     {global, 300, 5000, 0},
      {global, 8204, 8204, 8196}, {global, 9000, 9000, 8196},  {global, 4096, 1000, 992},
  };
  for (const Case& c : cases) {
    PublishedBlock block(c.name, c.mapped, c.sizeField);
    StatReportConfigPtr config = ReadReportConfig();
    if (c.expectedCopy == 0) {
      EXPECT_EQ(config, nullptr) << c.name << " " << c.sizeField;
      continue;
    }
    ASSERT_NE(config, nullptr) << c.name << " " << c.sizeField;
    // LocalSize measures the copy's block, so it must come from LocalAlloc with exactly that size.
    EXPECT_EQ(LocalSize(config.get()), c.expectedCopy) << c.sizeField;
    // The copy starts at the block's offset 8, so flags, receiverClass and longestData come from
    // 8, 12 and 272.
    EXPECT_EQ(config->flags, 1u);
    EXPECT_STREQ(config->receiverClass, "SomeReceiver");
    EXPECT_EQ(config->longestData, 77u);
  }
}

TEST(ReadReportConfig, ReceiverClassEndsInsideItsField) {
  const TestStatSettings settings;
  PublishedBlock block(kTestBlock, 4096, 4096);
  memset(block.View() + 12, 'A', 260 + 4 + 100);  // no NUL in the field, nor right after it
  StatReportConfigPtr config = ReadReportConfig();
  ASSERT_NE(config, nullptr);
  // The copy writes a NUL into the field's last byte, so the class stays within its 260-byte
  // field.
  EXPECT_EQ(strlen(config->receiverClass), 259u);
}

TEST(BuildReportRecord, LayoutAndCrcOfTheBody) {
  const TestStatSettings settings;
  struct Case {
    std::string name, data;
    std::string expectedName;
  };
  const Case cases[] = {
      {"tessel_menu_click", "", "tessel_menu_click"},
      {"e", "time_act=1&action=2", "e"},
      {std::string(200, 'n'), std::string(3000, 'd'), std::string(127, 'n')},
  };
  for (const Case& c : cases) {
    // The two ints go to offsets 8 and 12 as given, the negative one included.
    StatReportRecordPtr record = BuildReportRecord(c.name, c.data, 1, -7);
    ASSERT_NE(record, nullptr);
    // A 148-byte header plus the data plus four trailing zero bytes; 19 bytes of data give 171.
    const uint32_t size = c.data.size() + 152;
    const std::string bytes(reinterpret_cast<const char*>(record.get()), size);
    const ParsedRecord parsed = Parse(bytes);
    EXPECT_EQ(parsed.size, size);
    EXPECT_TRUE(parsed.crcRight) << "covers " << size - 8 << " bytes";
    EXPECT_EQ(parsed.first, 1);
    EXPECT_EQ(parsed.second, -7);
    EXPECT_EQ(bytes.substr(16, 4), std::string(4, '\0'));
    EXPECT_EQ(parsed.name, c.expectedName);
    // A name shorter than the field is padded with zeros to its 128 bytes; a 200-byte name is cut
    // to 127 while 3000 bytes of data are kept whole.
    EXPECT_EQ(bytes.substr(20 + parsed.name.size(), 128 - parsed.name.size()),
              std::string(128 - parsed.name.size(), '\0'));
    EXPECT_EQ(bytes.substr(148, c.data.size()), c.data);
    EXPECT_EQ(bytes.substr(148 + c.data.size()), std::string(4, '\0'));
  }
}

TEST(SendReportRecord, RefusesWithoutSwitchReceiverOrRoom) {
  const TestStatSettings settings;
  StatReceiverOptions options = Receiver("VornStatRefuse");
  // The receiver publishes a longest data of 10, so 10 bytes is the most a record may carry.
  options.longest = 10;
  StatReceiver receiver(options);
  ASSERT_TRUE(receiver.Ready()) << "the statistics stand-in's window: " << receiver.WhyNotReady();
  StatReportConfigPtr config = ReadReportConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->longestData, 10u);

  EXPECT_FALSE(SendReportRecord(nullptr, "e", "x", 1, 0));
  EXPECT_FALSE(SendReportRecord(config.get(), "e", std::string(11, 'x'), 1, 0)) << "one byte over the limit";
  EXPECT_TRUE(SendReportRecord(config.get(), "e", std::string(10, 'x'), 1, 0)) << "exactly the limit";
  // Only bit 0 of flags turns sending on; 2 leaves it clear.
  config->flags = 2;
  EXPECT_FALSE(SendReportRecord(config.get(), "e", "x", 1, 0)) << "bit 0 clear";
  config->flags = 1;
  // With no window of that class the send fails.
  strcpy(config->receiverClass, "NoSuchReceiverClass");
  EXPECT_FALSE(SendReportRecord(config.get(), "e", "x", 1, 0));

  // Of the five sends, only the one at the limit reaches the receiver.
  const auto records = receiver.Records(1, 5000);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Parse(records[0]).data, std::string(10, 'x'));
}

TEST(SendStatReport, SwitchedOffBlockSendsNothing) {
  const TestStatSettings settings;
  StatReceiverOptions options = Receiver("VornStatOff");
  // The published flags are 0, so SendStatReport finds sending off and nothing arrives.
  options.flags = 0;
  StatReceiver receiver(options);
  ASSERT_TRUE(receiver.Ready()) << "the statistics stand-in's window: " << receiver.WhyNotReady();
  EXPECT_FALSE(SendStatReport("tessel_menu_click", "x", 1, 0));
  EXPECT_TRUE(receiver.Records().empty());
}

TEST(SendStatReport, MenuActionsAndPageViewsArriveWithTheRightCrc) {
  const TestStatSettings settings;
  StatReceiver receiver(Receiver("VornStatEvents"));
  ASSERT_TRUE(receiver.Ready()) << "the statistics stand-in's window: " << receiver.WhyNotReady();
  const auto before = std::chrono::system_clock::now();
  // Each menu action sends one tessel_menu_click record carrying the time, action, type and the
  // reason in UTF-8.
  ReportMenuAction(1, 1, L"\u4E3B\u9009\u5355\u5C55\u793A");        // 主选单展示
  ReportMenuAction(2, 6, L"\u4E3B\u9009\u5355\u6700\u5C0F\u5316");  // 主选单最小化
  MiniMenuPageView view;
  view.uid = "u42";
  view.clientVersion = "5.1.0.7";
  view.pageVersion = "1.0.3";
  view.pageEditionName = "summer";
  // The query sent is returned, with page version and edition name joined by "_".
  EXPECT_EQ(ReportMiniMenuPageView(view),
            "uid=u42&clientversion=5.1.0.7&pageversion=1.0.3_summer&event_type=0&dt=0&event_reason=0");
  // A hidden page gives event_type 1 and dt the milliseconds since it was shown.
  view.shown = false;
  view.msSinceShown = 61234;
  EXPECT_EQ(ReportMiniMenuPageView(view),
            "uid=u42&clientversion=5.1.0.7&pageversion=1.0.3_summer&event_type=1&dt=61234&event_reason=3")
      << "hide reason 0 is reported as 3";
  view.hideReason = 2;
  view.uid.clear();
  EXPECT_EQ(ReportMiniMenuPageView(view),
            "uid=&clientversion=5.1.0.7&pageversion=1.0.3_summer&event_type=1&dt=61234&event_reason=2");

  // Two menu actions and three page views give five records, checked in send order.
  const auto records = receiver.Records(5, 5000);
  ASSERT_EQ(records.size(), 5u);
  for (const std::string& record : records) EXPECT_TRUE(Parse(record).crcRight);

  const ParsedRecord shown = Parse(records[0]);
  EXPECT_EQ(shown.name, "tessel_menu_click");
  EXPECT_EQ(shown.first, 1);
  EXPECT_EQ(shown.second, 0);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(shown.data, match, std::regex("time_act=(\\d+)&action=1&type=1&reason=(.*)&ref=1")))
      << shown.data;
  EXPECT_EQ(match[2].str(), "\xE4\xB8\xBB\xE9\x80\x89\xE5\x8D\x95\xE5\xB1\x95\xE7\xA4\xBA") << "UTF-8";
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
  // time_act is milliseconds since the epoch and must lie within 5 seconds of the time taken
  // before sending.
  EXPECT_NEAR(static_cast<double>(std::stoll(match[1].str())), static_cast<double>(ms), 5000.0);
  EXPECT_NE(Parse(records[1]).data.find("&action=2&type=6&reason="), std::string::npos);

  const ParsedRecord pageView = Parse(records[2]);
  EXPECT_EQ(pageView.name, "tessel_mini_menu_pv");
  EXPECT_EQ(pageView.first, 0);
  EXPECT_EQ(pageView.second, 0);
}

TEST(SendStatReport, HungReceiverCostsTheSenderAtMostHalfASecond) {
  const TestStatSettings settings;
  StatReceiverOptions options = Receiver("VornStatHung");
  options.holdAnswers = true;  // answered only as the receiver goes, after the check
  StatReceiver receiver(options);
  ASSERT_TRUE(receiver.Ready()) << "the statistics stand-in's window: " << receiver.WhyNotReady();
  const auto start = std::chrono::steady_clock::now();
  // The send counts as done although no answer comes, because the sender stops waiting after about
  // half a second.
  EXPECT_TRUE(SendStatReport("tessel_menu_click", "slow", 1, 0)) << "counts as sent";
  const auto spentMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // At least 450 ms shows the sender did wait for the answer before going on.
  EXPECT_GE(spentMs, 450);
  // A sender that waited for the answer would be held here for a minute.
  EXPECT_LT(spentMs, 1500);
}
