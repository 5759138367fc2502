// Clock and file helpers for the logger tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LogWriter.h"

// Milliseconds since 1970 of a local date and time.
inline int64_t LocalMs(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<int64_t>(_mktime64(&t)) * 1000 + ms;
}

constexpr int64_t kDayMs = 86400 * 1000LL;

// The test clock every logger of the test process reads once FakeClock is installed.
inline int64_t g_fakeNow = 0;
inline int64_t FakeClock() { return g_fakeNow; }

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string DayFileOf(LogWriter* record, int64_t ms) {
  char name[256];
  LogWriterDailyName(record, ms / 1000, name, sizeof name);
  return name;
}
