// The client's process-wide logger and its log statement. Every process started from the program file appends
// to the day file in the folder "log" beside it, named after the program file.
//   CLIENT_LOG("SupportBq :%d", value);   ->  "... INFO  [SystemInfo.cpp:41:IsSupportBq] SupportBq :1"
#pragma once

#include <windows.h>

#include "LogSite.h"
#include "LogWriter.h"

// Created on the first call (the first line of wWinMain, before other threads exist) and kept until the
// process ends; null only when memory was short.
LogWriter* GetLogger();
void CreateAppLogger(LogWriter** holder);
// The module that holds the calling code: in the client, the program file.
HMODULE GetThisModuleHandle();

#define CLIENT_LOG(fmt, ...)                                                                \
  do {                                                                                      \
    static constexpr auto clientLogFunction_ = ::qvlog::QualifiedName(__PRETTY_FUNCTION__); \
    CLIENT_LOG_AS(clientLogFunction_.text, fmt, ##__VA_ARGS__);                             \
  } while (0)

// A line that names the given function instead of the one that writes it: the helpers of a function whose
// lines are to read as its own.
#define CLIENT_LOG_AS(function, fmt, ...)                                                                             \
  do {                                                                                                                \
    static constexpr const char* clientLogUnit_ = ::qvlog::SourceUnit(__FILE__);                                      \
    LogWriterPrint(GetLogger(), kLogInfo, "[%s:%d:%s] " fmt "\n", clientLogUnit_, __LINE__, function, ##__VA_ARGS__); \
  } while (0)
