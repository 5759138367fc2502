/*
 * Sends usage events to the statistics program. Each report resolves the block name and CRC start
 * from the registry, once per process until forgotten. It then opens the named file mapping, reads
 * the leading size field and copies the configuration after the 8-byte header into a local buffer.
 * Next it finds the receiver window by class, builds a record whose CRC covers it from offset 8,
 * and sends it with a time-out. ReportMenuAction and ReportMiniMenuPageView format the data lines.
 */
#include "UsageReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "Crc32.h"
#include "Registry.h"
#include "SimpleLock.h"
#include "SystemInfo.h"

namespace {

// Guards the first-use preparation of the report client.
CSimpleLock g_reportLock;

// The settings the process's reports use, once read; one per process, read and written under g_reportLock.
struct ProcessStatSettings {
  StatReportSettings settings;
  bool read = false;
};

ProcessStatSettings& TheProcessStatSettings() {
  static ProcessStatSettings kept;
  return kept;
}

constexpr char kDefaultBlockName[] = "VornStatReport";
constexpr uint32_t kDefaultCrcStart = 0x5D7C3A19;
constexpr char kGlobalPrefix[] = "Global\\";
constexpr size_t kBlockNameLimit = 260;  // bytes with the prefix and the NUL
// The block starts with a uint32 total size, which ReadBlockSize reads; the configuration begins
// at this offset.
constexpr uint32_t kBlockHeaderSize = 8;
constexpr DWORD kSendTimeoutMs = 500;

// A name that fits the limit with the prefix; empty when it does not convert or does not fit.
std::string BlockNameFrom(const std::wstring& text) {
  const std::string name = WideToAnsiOrEmpty(text);
  // sizeof(kGlobalPrefix) counts the NUL, so "Global\" plus the name plus the NUL must fit in 260
  // bytes: a 252-byte name passes, and a 253-byte name is rejected.
  return name.size() + sizeof(kGlobalPrefix) > kBlockNameLimit ? std::string() : name;
}

HANDLE OpenBlock(const std::string& name) {
  const std::string global = kGlobalPrefix + name;
  HANDLE block = OpenFileMappingA(FILE_MAP_READ, FALSE, global.c_str());
  return block ? block : OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
}

uint32_t ReadBlockSize(HANDLE block) {
  uint32_t total = 0;
  // Maps only the 4-byte size field; a failed map leaves 0, which ReadReportConfig treats as too
  // small.
  if (const void* head = MapViewOfFile(block, FILE_MAP_READ, 0, 0, sizeof(total))) {
    memcpy(&total, head, sizeof(total));
    UnmapViewOfFile(head);
  }
  return total;
}

StatReportConfigPtr CopyConfig(HANDLE block, uint32_t total) {
  const auto* view = static_cast<const uint8_t*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, total));
  if (!view) return nullptr;
  // The only caller guarantees total is at least kStatReportBlockMinSize, so the subtraction
  // cannot wrap. The copy is capped: a total of 10000 copies 8196 bytes.
  const size_t size = std::min<size_t>(total - kBlockHeaderSize, kStatReportConfigMaxSize);
  StatReportConfigPtr config(static_cast<StatReportConfig*>(LocalAlloc(LPTR, size)));
  if (config) {
    memcpy(config.get(), view + kBlockHeaderSize, size);
    // the publisher's text is not trusted to end inside its field
    config->receiverClass[sizeof(config->receiverClass) - 1] = '\0';
  }
  UnmapViewOfFile(view);
  return config;
}

uint64_t MillisecondsSince1970() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;  // 100 ns since 1601
  // 116444736000000000 is the count of 100 ns units from 1601 to 1970; dividing by 10000 turns the
  // remainder into milliseconds.
  return (ticks - 116444736000000000ull) / 10000;
}

}  // namespace

StatReportSettings ReadStatReportSettings() {
  StatReportSettings settings{kDefaultBlockName, kDefaultCrcStart};
  std::wstring text;
  if (RegReadString(HKEY_LOCAL_MACHINE, kClientKey, L"StatReportBlockName", text, true)) {
    const std::string name = BlockNameFrom(text);
    if (!name.empty()) {
      settings.blockName = name;
    } else {
      CLIENT_LOG("StatReportBlockName is not a usable block name, the default is used");
    }
  }
  DWORD start = 0;
  if (RegReadDword(HKEY_LOCAL_MACHINE, kClientKey, L"StatReportCrcStart", start, true)) settings.crcStart = start;
  return settings;
}

const StatReportSettings& StatReportSettingsOfProcess() {
  ProcessStatSettings& kept = TheProcessStatSettings();
  // Checking and filling under one lock means reports that start together on both threads read the
  // registry only once.
  CAutoCritSec guard(g_reportLock);
  if (!kept.read) {
    kept.settings = ReadStatReportSettings();
    kept.read = true;
  }
  return kept.settings;
}

void ForgetStatReportSettings() {
  CAutoCritSec guard(g_reportLock);
  TheProcessStatSettings().read = false;
}

StatReportConfigPtr ReadReportConfig() {
  HANDLE block = OpenBlock(StatReportSettingsOfProcess().blockName);
  if (!block) return nullptr;
  const uint32_t total = ReadBlockSize(block);
  // A block smaller than kStatReportBlockMinSize, including a size of 0 from a failed map, yields
  // null.
  StatReportConfigPtr config = total >= kStatReportBlockMinSize ? CopyConfig(block, total) : nullptr;
  CloseHandle(block);
  return config;
}

StatReportRecordPtr BuildReportRecord(const std::string& eventName, const std::string& data, int32_t first,
                                      int32_t second) {
  // Rejects texts whose record size would overflow 32 bits, before that size is computed.
  if (data.size() > UINT32_MAX - kStatReportRecordOverhead) return nullptr;
  const uint32_t size = static_cast<uint32_t>(data.size()) + kStatReportRecordOverhead;
  // Value-initialised, so the reserved field, the rest of the name and the 4 bytes after the text
  // are zero; those bytes supply the NUL that ends the text.
  StatReportRecordPtr record(new (std::nothrow) uint8_t[size]());
  if (!record) return nullptr;
  auto* header = reinterpret_cast<StatReportRecordHeader*>(record.get());
  header->size = size;
  header->first = first;
  header->second = second;
  // At most 127 bytes are copied, and the zeroed buffer supplies the NUL, so longer names are cut.
  strncpy(header->eventName, eventName.c_str(), sizeof(header->eventName) - 1);
  memcpy(record.get() + sizeof(StatReportRecordHeader), data.data(), data.size());
  InitCrc32Table();
  // The CRC covers first, second, reserved, the name and the text, but not size and crc, which is
  // why crc can be written last.
  const size_t covered = offsetof(StatReportRecordHeader, first);
  header->crc = Crc32Slice16(record.get() + covered, size - covered, StatReportSettingsOfProcess().crcStart);
  return record;
}

bool SendReportRecord(const StatReportConfig* config, const std::string& eventName, const std::string& data,
                      int32_t first, int32_t second) {
  if (!config || !(config->flags & 1)) return false;
  // longestData limits the text alone, not the whole record.
  if (data.size() > config->longestData) return false;
  HWND receiver = FindWindowA(config->receiverClass, nullptr);
  if (!receiver) return false;
  StatReportRecordPtr record = BuildReportRecord(eventName, data, first, second);
  if (!record) return false;
  // dwData is 0, and cbData is the full record size taken from the header.
  COPYDATASTRUCT copy{0, reinterpret_cast<const StatReportRecordHeader*>(record.get())->size, record.get()};
  DWORD_PTR answer = 0;
  // a hung receiver costs at most the time-out: the record counts as sent either way
  SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                      &answer);
  return true;
}

// Reads the block afresh for every report, so a change to the switch, receiver or limit applies to
// the next event.
bool SendStatReport(const std::string& eventName, const std::string& data, int32_t first, int32_t second) {
  StatReportConfigPtr config = ReadReportConfig();
  return config && SendReportRecord(config.get(), eventName, data, first, second);
}

void ReportMenuAction(unsigned action, unsigned type, const std::wstring& reason) {
  char line[1024];
  // The reason goes in as UTF-8 without URL-encoding, and snprintf cuts any line longer than 1023
  // bytes.
  snprintf(line, sizeof(line), "time_act=%" PRIu64 "&action=%u&type=%u&reason=%s&ref=%u", MillisecondsSince1970(),
           action, type, WideToUtf8(reason).c_str(), static_cast<unsigned>(GetDesktopType()));
  SendStatReport("tessel_menu_click", line, 1, 0);
}

std::string ReportMiniMenuPageView(const MiniMenuPageView& view) {
  const std::string pageVersion = view.pageVersion + "_" + view.pageEditionName;
  const int64_t dt = view.shown ? 0 : view.msSinceShown;
  // A hide with reason 0 reports 3; a show always reports dt 0 and reason 0, whatever the other
  // fields hold.
  const int reason = view.shown ? 0 : (view.hideReason == 0 ? 3 : view.hideReason);
  const char format[] = "uid=%s&clientversion=%s&pageversion=%s&event_type=%d&dt=%" PRId64 "&event_reason=%d";
  const auto print = [&](char* buffer, size_t size) {
    return snprintf(buffer, size, format, view.uid.c_str(), view.clientVersion.c_str(), pageVersion.c_str(),
                    view.shown ? 0 : 1, dt, reason);
  };
  // The first call, with a null buffer, measures the text. The second writes into the string's own
  // buffer, where size()+1 lets snprintf put its NUL on the terminator the string already keeps. A
  // negative result from a failed format gives an empty line.
  std::string line(static_cast<size_t>(std::max(print(nullptr, 0), 0)), '\0');
  print(line.data(), line.size() + 1);
  SendStatReport("tessel_mini_menu_pv", line, 0, 0);
  return line;
}
