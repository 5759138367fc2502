// Daily-file logger shared by the library and the client: one file a day, capped in size, old day files purged,
// appended to by every process that loads the module.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

using LogHandler = void (*)(int level, const char* text, int length);

// One logger of a module; any thread may log through it, `lock` serialises the lines. Owned by whoever created
// it (each module keeps one for the life of the process).
struct LogWriter {
  LogHandler handler;  // when set, finished lines go here instead of the file
  int32_t bufferSize;
  char* buffer;    // the line is built here, under the lock
  int32_t level;   // lines below this level are dropped
  int32_t colour;  // non-zero: lines are wrapped in the level's terminal colour
  char format[64];
  char baseName[256];    // path of the day files without date and extension
  uint64_t maxFileSize;  // a file found larger is emptied
  int32_t remainDays;    // day files this old and older are deleted; negative keeps all
  int32_t flush;         // flush after every line
  FILE* file;
  char path[256];          // the open day file
  int64_t openTime;        // seconds since 1970 when the day file was opened; 0 = never
  int32_t checkCountdown;  // writes left before the next size check
  CRITICAL_SECTION lock;
};

constexpr int kLogDebug = 1;
constexpr int kLogInfo = 2;
constexpr int kLogWarn = 3;
constexpr int kLogError = 4;
constexpr int kLogFatal = 5;

// Returns -10 from LogWriterPrint for a line below the record's level.
constexpr int kLogDropped = -10;

// A new record with the defaults, or null when memory is short.
LogWriter* LogWriterCreate();
// Defaults, line buffer, base name "zvlog" and lock; false when the line buffer cannot be had.
bool LogWriterInit(LogWriter* record);
// Closes the day file and frees the record; for records that do not live until the process ends.
void LogWriterDestroy(LogWriter* record);
void LogWriterSetFile(LogWriter* record, const char* name);
void LogWriterDailyName(LogWriter* record, int64_t time, char* out, size_t outSize);
FILE* LogWriterOpenFile(LogWriter* record);
void LogWriterWrite(LogWriter* record, const char* text, int length);
// The length of the line written; kLogDropped below the record's level; -1 without a record.
int LogWriterPrint(LogWriter* record, int level, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));
int PutDecimalDigits(unsigned value, char* out, int width);

// Milliseconds since 1970 (UTC). Every logger of the process reads the time through this clock; tests replace
// it to cross days and midnights. Null restores the system clock.
using LogClock = int64_t (*)();
void LogWriterSetClock(LogClock clock);
