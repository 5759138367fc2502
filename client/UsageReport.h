// Usage events for the cafe's statistics program on the same machine. The program publishes a named
// shared-memory block (reporting switch, receiver window class, longest data text); each event goes to that
// window as one WM_COPYDATA record carrying a CRC-32 of its body.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// The client's copy of the block from its offset 8 on; LocalAlloc'ed, at most kStatReportConfigMaxSize bytes.
struct StatReportConfig {
  uint32_t flags;  // bit 0: reporting on
  char receiverClass[260];
  uint32_t longestData;  // bytes
};
constexpr uint32_t kStatReportBlockMinSize = 276;  // the block must hold every field read above
constexpr size_t kStatReportConfigMaxSize = 8196;

// A record for a data text of n bytes is n + kStatReportRecordOverhead bytes: header, name, text, NUL, padding.
struct StatReportRecordHeader {
  uint32_t size;
  uint32_t crc;  // of the record from offset 8 to its end
  int32_t first;
  int32_t second;
  uint32_t reserved;
  char eventName[128];
};
constexpr uint32_t kStatReportRecordOverhead = sizeof(StatReportRecordHeader) + 4;

// What the client shares with the statistics program: the block's name ("StatReportBlockName", REG_SZ) and the
// CRC's starting value ("StatReportCrcStart", REG_DWORD) under the client's key; development defaults when a value
// is missing or malformed.
struct StatReportSettings {
  std::string blockName;  // ANSI code page
  uint32_t crcStart;
};
StatReportSettings ReadStatReportSettings();
// Read at the process's first report, under g_reportLock, and kept for the process.
const StatReportSettings& StatReportSettingsOfProcess();
// The next report reads the settings afresh: for tests, which change them between reports.
void ForgetStatReportSettings();

struct LocalMemoryFree {
  void operator()(void* memory) const { LocalFree(memory); }
};
using StatReportConfigPtr = std::unique_ptr<StatReportConfig, LocalMemoryFree>;
using StatReportRecordPtr = std::unique_ptr<uint8_t[]>;

// Reports run on the main thread and on CEF's UI thread at once; each call works on its own copies.
// Null when no block is published (under "Global\" + name, then the bare name) or it is too small.
StatReportConfigPtr ReadReportConfig();
// False when reporting is off, the text is too long, no receiver window exists or no record could be made;
// true once sent, also when the receiver did not answer within 500 ms.
bool SendReportRecord(const StatReportConfig* config, const std::string& eventName, const std::string& data,
                      int32_t first, int32_t second);
// Null when memory is short or the text cannot fit a record.
StatReportRecordPtr BuildReportRecord(const std::string& eventName, const std::string& data, int32_t first,
                                      int32_t second);
bool SendStatReport(const std::string& eventName, const std::string& data, int32_t first, int32_t second);

// "tessel_menu_click": the menu was shown, closed, minimised or an update started; the result is not looked at.
void ReportMenuAction(unsigned action, unsigned type, const std::wstring& reason);

// "tessel_mini_menu_pv": the assistant bar was shown or hidden. Returns the data line it sent, for the caller's log.
struct MiniMenuPageView {
  std::string uid;            // empty without user information
  std::string clientVersion;  // as the assistant bar keeps it
  std::string pageVersion;    // the page's version and edition name, joined here by "_"
  std::string pageEditionName;
  bool shown = true;
  int64_t msSinceShown = 0;  // hidden only
  int hideReason = 0;        // hidden only; 0 is reported as 3
};
std::string ReportMiniMenuPageView(const MiniMenuPageView& view);
