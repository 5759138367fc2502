// The name part of today's day file of a program's log ("name.YYYYMMDD.log"), for tests that read it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  snprintf(text, sizeof(text), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  return text;
}
