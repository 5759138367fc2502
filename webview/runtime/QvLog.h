// The library's log statement: an INFO line "[pid]-[file:line:function] text" in the library's day file.
//   QVLOG("navigate url[%s]", WideToAnsiOrEmpty(url).c_str());
// File and qualified function name are worked out at compile time.
#pragma once

#include <windows.h>

#include "LibraryLogger.h"
#include "LogSite.h"
#include "StringConv.h"

// As QVLOG, naming `unit` as the source file: for functions that log under another unit than their own file.
#define QVLOG_AS(unit, fmt, ...)                                                                                \
  do {                                                                                                          \
    static constexpr const char* qvlogUnit_ = ::qvlog::SourceUnit(unit);                                        \
    static constexpr auto qvlogFunction_ = ::qvlog::QualifiedName(__PRETTY_FUNCTION__);                         \
    LogWriterPrint(GetLogger(), kLogInfo, "[%d]-[%s:%d:%s] " fmt "\n", static_cast<int>(GetCurrentProcessId()), \
                   qvlogUnit_, __LINE__, qvlogFunction_.text, ##__VA_ARGS__);                                   \
  } while (0)

#define QVLOG(fmt, ...) QVLOG_AS(__FILE__, fmt, ##__VA_ARGS__)
