// The name part of today's day file of a program's log ("name.YYYYMMDD.log"), and the times of its lines, for tests
// that read it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  snprintf(text, sizeof(text), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  return text;
}

// When a line ("YYYY-MM-DD hh:mm:ss.mmm LEVEL [...] text") was written, in milliseconds of the writer's local clock;
// 0 for a line that does not begin with a time. Steps timed so leave out how late the test came to read them.
inline ULONGLONG LineTimeMs(const std::string& line) {
  SYSTEMTIME time{};
  FILETIME file{};
  if (sscanf(line.c_str(), "%4hu-%2hu-%2hu %2hu:%2hu:%2hu.%3hu", &time.wYear, &time.wMonth, &time.wDay, &time.wHour,
             &time.wMinute, &time.wSecond, &time.wMilliseconds) != 7 ||
      !SystemTimeToFileTime(&time, &file))
    return 0;
  return ((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

// The times of the lines of a day file's text that hold part, in their order.
inline std::vector<ULONGLONG> LineTimesWith(const std::string& text, const std::string& part) {
  std::vector<ULONGLONG> times;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) times.push_back(LineTimeMs(line));
  return times;
}
