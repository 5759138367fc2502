/*
 * Tests the scale lookups of QvCefSdk against fake display functions that DpiHelper calls through
 * its replaceable Api() table, and once against the real system. SetUp installs the fakes and a
 * handler that captures log lines. Each test fills the global FakeDisplay and calls get_dpi,
 * get_dpi_ex, get_dpi_from_monitor or get_dpi_from_monitor_ex. It then checks the answers and what
 * the fakes recorded, such as which adapter and source were asked and how many screen contexts
 * were released. TearDown puts the system functions back, so later tests read the real display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>

#include "DpiHelper.h"
#include "LibraryLogger.h"

namespace {

// The answer for one display source: the status the device-info fake returns and the minimum,
// current and maximum steps it writes after the request header.
struct FakeSource {
  LONG result;
  int32_t minimum;
  int32_t current;
  int32_t maximum;
};

// What the fake system functions answer; monitor n is the handle n + 1, a negative factor fails its query.
struct FakeDisplay {
  // Statuses of the two display-configuration fakes, so a test can fail either call on its own.
  LONG sizesResult = ERROR_SUCCESS;
  LONG queryResult = ERROR_SUCCESS;
  std::vector<DISPLAYCONFIG_PATH_INFO> paths;
  std::map<UINT32, FakeSource> sources;
  std::vector<std::pair<LONG, UINT32>> requests;  // adapter low part, source id
  bool noScreenDC = false;
  std::vector<int> monitorFactors;
  int releasedDCs = 0;
};
// Shared by all fakes and tests; SetUp resets it to these defaults before each test.
FakeDisplay g_display;
// An opaque non-null handle that the fakes only compare and never use; ReleaseDC must get back
// exactly this value.
HDC const kScreenDC = reinterpret_cast<HDC>(0x5C);

LONG WINAPI FakeBufferSizes(UINT32 flags, UINT32* pathCount, UINT32* modeCount) {
  EXPECT_EQ(flags, static_cast<UINT32>(QDC_ONLY_ACTIVE_PATHS));
  *pathCount = static_cast<UINT32>(g_display.paths.size());
  *modeCount = 2 * *pathCount;
  return g_display.sizesResult;
}

LONG WINAPI FakeQuery(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                      DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* topology) {
  EXPECT_EQ(topology, nullptr);
  // The caller must size its path buffer from FakeBufferSizes before querying. The topology
  // argument must be null because only active paths are asked for.
  EXPECT_EQ(*pathCount, g_display.paths.size());
  std::copy(g_display.paths.begin(), g_display.paths.end(), paths);
  *modeCount = 0;
  return g_display.queryResult;
}

// Records each request, then answers from g_display.sources by source id. An unknown id fails with
// ERROR_INVALID_PARAMETER and writes nothing.
LONG WINAPI FakeDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* header) {
  EXPECT_EQ(static_cast<int>(header->type), -3);
  // 32 bytes is the 20-byte header (type, size, LUID, id) plus three 32-bit steps, which the fake
  // writes right after the header.
  EXPECT_EQ(header->size, 32u);
  g_display.requests.emplace_back(header->adapterId.LowPart, header->id);
  auto found = g_display.sources.find(header->id);
  if (found == g_display.sources.end()) return ERROR_INVALID_PARAMETER;
  int32_t* steps = reinterpret_cast<int32_t*>(header + 1);
  steps[0] = found->second.minimum;
  steps[1] = found->second.current;
  steps[2] = found->second.maximum;
  return found->second.result;
}

HDC WINAPI FakeGetDC(HWND window) {
  EXPECT_EQ(window, nullptr);
  return g_display.noScreenDC ? nullptr : kScreenDC;
}

int WINAPI FakeReleaseDC(HWND window, HDC dc) {
  EXPECT_EQ(dc, kScreenDC);
  ++g_display.releasedDCs;
  return 1;
}

BOOL WINAPI FakeEnumMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  EXPECT_EQ(dc, kScreenDC);
  EXPECT_EQ(clip, nullptr);
  RECT area{0, 0, 1920, 1080};
  for (size_t i = 0; i < g_display.monitorFactors.size(); ++i) {
    // Enumeration returns FALSE as soon as the callback returns FALSE.
    if (!proc(reinterpret_cast<HMONITOR>(i + 1), dc, &area, data)) return FALSE;
  }
  return TRUE;
}

HRESULT WINAPI FakeScaleFactor(HMONITOR monitor, DEVICE_SCALE_FACTOR* factor) {
  // Maps the handle back to its index; at() throws for a handle never handed out, so a stray
  // handle fails the test.
  int value = g_display.monitorFactors.at(reinterpret_cast<size_t>(monitor) - 1);
  if (value < 0) return E_INVALIDARG;
  *factor = static_cast<DEVICE_SCALE_FACTOR>(value);
  return S_OK;
}

// Builds an active path whose source and target carry different adapters and ids, so the tests can
// tell which ones DpiHelper puts in its device-info request.
DISPLAYCONFIG_PATH_INFO PathOf(LONG adapter, UINT32 source) {
  DISPLAYCONFIG_PATH_INFO path{};
  path.targetInfo.adapterId.LowPart = adapter;
  path.sourceInfo.adapterId.LowPart = adapter + 100;  // the query must use the target's adapter
  path.sourceInfo.id = source;
  // The target id is kept 200 apart from the source id, so a request made with the target id finds
  // no source.
  path.targetInfo.id = source + 200;
  return path;
}

std::vector<std::string> g_logged;
// Keeps each line the library's logger emits, at its given length, so tests can count and match
// them.
void Capture(int level, const char* text, int length) { g_logged.emplace_back(text, length); }

class DpiHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_display = FakeDisplay{};
    // The brace order follows the table's member order; every display call goes through these
    // fakes until TearDown.
    DpiHelper::Api() = {FakeBufferSizes, FakeQuery,        FakeDeviceInfo, FakeGetDC,
                        FakeReleaseDC,   FakeEnumMonitors, FakeScaleFactor};
    GetLogger()->handler = Capture;
    g_logged.clear();
  }
  void TearDown() override {
    // Both the table and the logger handler are process-wide, so they are restored for the system
    // test below.
    DpiHelper::Api() = DpiHelper::SystemFunctions();
    GetLogger()->handler = nullptr;
  }
  // Source 0 on adapter 10 reports -2/1/6 and source 1 on adapter 11 reports 0/1/4; the tests
  // below expect these as 175 and 125.
  static void TwoPaths() {
    g_display.paths = {PathOf(10, 0), PathOf(11, 1)};
    g_display.sources[0] = {ERROR_SUCCESS, -2, 1, 6};
    g_display.sources[1] = {ERROR_SUCCESS, 0, 1, 4};
  }
};

TEST_F(DpiHelperTest, SourceScaleStepsMapToTheTable) {
  struct Case {
    FakeSource source;
    DpiHelper::DpiScale expected;
  };
  // Expected values are read as minimum, maximum, current, recommended and valid, against the
  // steps 100, 125, ..., 500. A minimum of -2 puts the recommended step at index 2 (150), so
  // current 1 is index 3 (175) and maximum 6 is index 8 (350). An index outside 0..11 or a failed
  // request gives an all-default scale.
  const Case cases[] = {
      {{ERROR_SUCCESS, -2, 1, 6}, {100, 350, 175, 150, true}},
      {{ERROR_SUCCESS, -2, -5, 6}, {100, 350, 100, 150, true}},  // below its minimum: read at the minimum
      {{ERROR_SUCCESS, -1, 5, 2}, {100, 175, 175, 125, true}},   // above its maximum: read at the maximum
      {{ERROR_SUCCESS, 0, 0, 11}, {100, 500, 100, 100, true}},   // the whole table
      {{ERROR_SUCCESS, 0, 0, 12}, {}},                           // past the table
      {{ERROR_SUCCESS, 1, 0, -2}, {}},                           // maximum below the table
      {{ERROR_SUCCESS, 8, 0, 1}, {}},                            // current past the table
      {{ERROR_SUCCESS, -20, -15, -10}, {}},                      // recommended past the table
      {{ERROR_SUCCESS, -12, 0, -1}, {}},                         // recommended one past the table
      {{ERROR_SUCCESS, INT32_MIN, INT32_MIN, INT32_MIN}, {}},    // a base far outside the table
      {{ERROR_SUCCESS, INT32_MIN, 0, INT32_MAX}, {}},
      {{ERROR_GEN_FAILURE, -2, 1, 6}, {}},  // the request failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.result << " " << c.source.minimum << "/" << c.source.current << "/"
                                    << c.source.maximum);
    // Source 7 is reused for each case; requests is cleared so the check below sees exactly one
    // request per call.
    g_display.sources[7] = c.source;
    g_display.requests.clear();
    DpiHelper::DpiScale scale = DpiHelper::GetDpiScaleForSource(LUID{42, 0}, 7);
    EXPECT_EQ(scale.minimum, c.expected.minimum);
    EXPECT_EQ(scale.maximum, c.expected.maximum);
    EXPECT_EQ(scale.current, c.expected.current);
    EXPECT_EQ(scale.recommended, c.expected.recommended);
    EXPECT_EQ(scale.valid, c.expected.valid);
    // The request carries the LUID's low part and the source id exactly as given.
    EXPECT_EQ(g_display.requests, (std::vector<std::pair<LONG, UINT32>>{{42, 7}}));
  }
}

TEST_F(DpiHelperTest, DisplayPathsFillTheBufferUpToTheirNumber) {
  TwoPaths();
  int scales[4] = {-7, -7, -7, -7};
  // Returns the first path's scale and writes one entry per path up to the count, leaving the rest
  // of the buffer untouched.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 4), 175);
  EXPECT_EQ(scales[0], 175);
  EXPECT_EQ(scales[1], 125);
  EXPECT_EQ(scales[2], -7);
  EXPECT_EQ(scales[3], -7);
  EXPECT_EQ(g_display.requests, (std::vector<std::pair<LONG, UINT32>>{{10, 0}, {11, 1}}));

  EXPECT_EQ(QvCefSdk::get_dpi(), 175);
  // A null buffer or a zero count writes nothing and returns the number of active paths instead of
  // a scale.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(nullptr, 0), 2);
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 0), 2);
  EXPECT_TRUE(g_logged.empty());
}

TEST_F(DpiHelperTest, NegativeCountWritesNothing) {
  TwoPaths();
  int scales[1] = {42};
  // A negative count makes no request. It returns the first element if that is nonzero, else 100,
  // and leaves the element unwritten.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, -1), 42);
  scales[0] = 0;
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, -1), 100);
  EXPECT_EQ(scales[0], 0);
  EXPECT_TRUE(g_display.requests.empty());
}

TEST_F(DpiHelperTest, SourceWithoutAnswerCountsAs100) {
  TwoPaths();
  g_display.sources.erase(0);
  int scales[2] = {};
  // With no answer for source 0 the device-info fake fails, so the first path counts as 100 while
  // the second still reads 125.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 2), 100);
  EXPECT_EQ(scales[1], 125);
}

TEST_F(DpiHelperTest, NoActivePath) {
  int scales[1] = {0};
  // With no active path the count reports 1. A call with a buffer falls back to 100, or to a
  // nonzero first element, as with a negative count.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(nullptr, 0), 1);
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 1), 100);
  scales[0] = 42;
  EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 1), 42);
}

TEST_F(DpiHelperTest, FailedDisplayQueryAnswers100AndLogs) {
  const std::pair<LONG, LONG> failures[] = {{ERROR_NOT_SUPPORTED, ERROR_SUCCESS},
                                            {ERROR_SUCCESS, ERROR_INSUFFICIENT_BUFFER}};
  // The three calls below log three lines, and the first must match this pattern naming get_dpi_ex
  // in QvCefSdk.cpp.
  const std::regex line(R"(.* INFO  \[\d+\]-\[QvCefSdk\.cpp:\d+:QvCefSdk::get_dpi_ex\] )"
                        R"(DpiHelper::GetPathsAndModes\(\) failed\n)");
  // One case fails the size request, the other the path query.
  for (const auto& [sizes, query] : failures) {
    SCOPED_TRACE(testing::Message() << sizes << " " << query);
    TwoPaths();
    g_display.sizesResult = sizes;
    g_display.queryResult = query;
    g_logged.clear();
    int scales[2] = {-7, -7};
    EXPECT_EQ(QvCefSdk::get_dpi_ex(scales, 2), 100);
    // On failure only the first element is written, with 100, and the count drops to 1.
    EXPECT_EQ(scales[0], 100);
    EXPECT_EQ(scales[1], -7);
    EXPECT_EQ(QvCefSdk::get_dpi_ex(nullptr, 0), 1);
    EXPECT_EQ(QvCefSdk::get_dpi(), 100);
    ASSERT_EQ(g_logged.size(), 3u);
    EXPECT_TRUE(std::regex_match(g_logged[0], line)) << g_logged[0];
  }
}

TEST_F(DpiHelperTest, MonitorFactors) {
  struct Case {
    std::vector<int> factors;
    int first;
    int count;
  };
  // A list of only zero factors, or no monitors at all, falls back to 100 with a count of 1.
  const Case cases[] = {
      {{150}, 150, 1},     {{0, 125, 200}, 125, 2},  // a factor of 0 is left out
      {{-1, 140}, 140, 1},                           // so is a monitor whose query fails
      {{0, 0}, 100, 1},    {{}, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.factors));
    g_display.monitorFactors = c.factors;
    g_display.releasedDCs = 0;
    EXPECT_EQ(QvCefSdk::get_dpi_from_monitor(), c.first);
    EXPECT_EQ(QvCefSdk::get_dpi_from_monitor_ex(nullptr, 0), c.count);
    int scales[4] = {-7, -7, -7, -7};
    // A negative count writes nothing but still returns the number of usable monitors.
    EXPECT_EQ(QvCefSdk::get_dpi_from_monitor_ex(scales, -3), c.count);
    EXPECT_EQ(scales[0], -7);
    EXPECT_EQ(QvCefSdk::get_dpi_from_monitor_ex(scales, 4), c.first);
    // Exactly count entries are written; for {0, 125, 200} that is two of the four slots.
    EXPECT_EQ(std::count(scales, scales + 4, -7), 4 - c.count);
    // Each of the four calls takes the screen context once and releases it, giving four releases
    // per case.
    EXPECT_EQ(g_display.releasedDCs, 4);
  }
  EXPECT_TRUE(g_logged.empty());
}

TEST_F(DpiHelperTest, NoScreenContextAnswers100) {
  g_display.noScreenDC = true;
  g_display.monitorFactors = {150, 200};
  EXPECT_EQ(QvCefSdk::get_dpi_from_monitor(), 100);
  // Without a screen context nothing is enumerated or released, and the answers fall back to 100
  // and a count of 1.
  EXPECT_EQ(QvCefSdk::get_dpi_from_monitor_ex(nullptr, 0), 1);
  EXPECT_EQ(g_display.releasedDCs, 0);
}

// Appends each monitor handle to the vector passed through the LPARAM.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM monitors) {
  reinterpret_cast<std::vector<HMONITOR>*>(monitors)->push_back(monitor);
  return TRUE;
}

// The real system functions: the answers match what the system itself reports.
TEST(DpiHelperSystemTest, RealDisplayAnswers) {
  UINT32 pathCount = 0;
  UINT32 modeCount = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount));
  // The library reports the active path count, or 1 when there are none, as it does under the
  // fakes.
  EXPECT_EQ(QvCefSdk::get_dpi_ex(nullptr, 0), pathCount == 0 ? 1 : static_cast<int>(pathCount));
  const int steps[] = {100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500};
  // These are the scale steps DpiHelper maps onto; get_dpi must answer one of them.
  EXPECT_NE(std::end(steps), std::find(std::begin(steps), std::end(steps), QvCefSdk::get_dpi())) << "a table step";

  std::vector<HMONITOR> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  ASSERT_FALSE(monitors.empty());
  std::vector<int> factors;
  for (HMONITOR monitor : monitors) {
    DEVICE_SCALE_FACTOR factor = DEVICE_SCALE_FACTOR_INVALID;
    GetScaleFactorForMonitor(monitor, &factor);
    // Monitors whose query leaves the factor invalid are skipped, just as the library leaves out
    // failing monitors under the fakes.
    if (factor != DEVICE_SCALE_FACTOR_INVALID) factors.push_back(factor);
  }
  ASSERT_FALSE(factors.empty()) << "the system reports a scale factor";
  EXPECT_EQ(QvCefSdk::get_dpi_from_monitor(), factors[0]);
  EXPECT_EQ(QvCefSdk::get_dpi_from_monitor_ex(nullptr, 0), static_cast<int>(factors.size()));
}

}  // namespace
