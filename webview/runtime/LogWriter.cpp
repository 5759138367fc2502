/*
 * Formats log lines and appends them to one file per local day. LogWriterPrint builds each line in
 * the record's buffer under its critical section, then hands it to the handler or to
 * LogWriterWrite. LogWriterWrite obtains the file from LogWriterOpenFile, which starts a new day
 * file when the local day changes, purges old ones and checks the size every so many writes. It
 * then appends under a byte lock shared across processes. The clock is a process-wide function
 * pointer, and the UTC offset used for day boundaries is recomputed by each LogWriterCreate.
 */
#include "LogWriter.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// A line holds at most 16383 characters. The same size divides the room left in the file when
// counting writes between size checks.
constexpr int32_t kDefaultBufferSize = 16384;
// 16 MiB.
constexpr uint64_t kDefaultMaxFileSize = 16777216;
constexpr int64_t kSecondsPerDay = 86400;
// With no day file open yet the purge looks this many days back.
constexpr int kFirstOpenPurgeDays = 30;
// %y writes four digits, %z three digits of milliseconds, and %L the padded level name.
constexpr char kDefaultFormat[] = "%y-%m-%d %H:%M:%S.%z %L %s";
constexpr char kColourReset[] = "\033[0m";

struct LevelText {
  const char* name;
  const char* colour;
};

// Indexed by level minus kLogDebug. The names are padded to five characters so that messages line
// up.
constexpr LevelText kLevels[] = {
    {"DEBUG", "\033[37m"}, {"INFO ", "\033[32m"},    {"WARN ", "\033[33m"},
    {"ERROR", "\033[31m"}, {"FATAL", "\033[41;37m"},
};

LevelText TextOfLevel(int level) {
  // An unknown level gets an empty name and no colour.
  if (level < kLogDebug || level > kLogFatal) return {"", ""};
  return kLevels[level - kLogDebug];
}

int64_t SystemClock() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;
  // FILETIME counts 100-ns ticks since 1601. Subtracting the ticks up to 1970 and dividing by
  // 10000 gives milliseconds since 1970.
  return static_cast<int64_t>((t.QuadPart - kFileTimeOf1970) / 10000);
}

// Atomic so that tests can swap the clock while other threads log. Only the pointer is shared, so
// relaxed ordering is enough.
std::atomic<LogClock> g_clock{SystemClock};

int64_t NowMilliseconds() { return g_clock.load(std::memory_order_relaxed)(); }

// Local minus UTC hour of one moment, in seconds; only used to find local day boundaries.
int32_t g_utcOffset = 0;

std::tm LocalTm(int64_t seconds) {
  __time64_t t = seconds;
  std::tm out{};
  _localtime64_s(&out, &t);
  return out;
}

void ComputeUtcOffset() {
  __time64_t now = NowMilliseconds() / 1000;
  std::tm local{}, utc{};
  _localtime64_s(&local, &now);
  _gmtime64_s(&utc, &now);
  g_utcOffset = (local.tm_hour - utc.tm_hour) * 3600;
}

// Example: with an offset of 3600, second 86399 gives (86399 + 3600) / 86400 = 1. That instant
// therefore falls on the next local day.
int64_t LocalDay(int64_t seconds) { return (seconds + g_utcOffset) / kSecondsPerDay; }

FILE* OpenForAppend(const char* path) {
  // Delete sharing lets any process purge a day file that another one still holds open.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // On success the descriptor owns the handle, so later failures close the descriptor, not the
  // handle.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "ab");
  if (!file) _close(fd);
  return file;
}

// Serialises the appends of every process that writes one day file: an append is a seek to the end and a
// write, which two processes could otherwise interleave and so overwrite each other's lines. Emptying the file
// happens under it too. It locks one byte far past any data, so readers of the file are never held up; where
// the file system has no locks, lines are written unlocked. Scoped to one append on the logging thread, inside
// the record's lock.
class CrossProcessAppendLock {
 public:
  explicit CrossProcessAppendLock(FILE* file) : handle_(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) {
    region_.OffsetHigh = 0x7FFFFFFF;
    // Without LOCKFILE_FAIL_IMMEDIATELY this waits for another process to release the byte. Any
    // other failure leaves locked_ false and nothing to unlock.
    locked_ = LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region_) != FALSE;
  }
  ~CrossProcessAppendLock() {
    if (locked_) UnlockFileEx(handle_, 0, 1, 0, &region_);
  }
  CrossProcessAppendLock(const CrossProcessAppendLock&) = delete;
  CrossProcessAppendLock& operator=(const CrossProcessAppendLock&) = delete;

 private:
  HANDLE handle_;
  OVERLAPPED region_{};
  bool locked_;
};

// A missing file makes DeleteFileA fail quietly.
void DeleteDayFile(LogWriter* record, int64_t time) {
  char name[256];
  LogWriterDailyName(record, time, name, sizeof name);
  DeleteFileA(name);
}

// days is the number of whole local days since the last open. Example: with remainDays 1, days 0
// deletes only yesterday's file. Days 3 deletes the files from 3, 2 and 1 days back, so days
// skipped while no process logged are still purged.
void PurgeDayFiles(LogWriter* record, int64_t now, int64_t days) {
  if (record->remainDays < 0) return;
  if (days < record->remainDays) {
    DeleteDayFile(record, now - record->remainDays * kSecondsPerDay);
    return;
  }
  for (int64_t d = days; d >= record->remainDays; --d) DeleteDayFile(record, now - d * kSecondsPerDay);
}

// Builds one line in the record's buffer; never writes past it and keeps one byte for the terminating zero.
// On the stack of one LogWriterPrint call, inside the record's lock.
class LineBuilder {
 public:
  LineBuilder(char* buffer, int32_t size) : buffer_(buffer), limit_(size - 1) {}

  void Put(const char* text, int length) {
    // Text beyond the limit is dropped silently.
    int n = std::min(length, limit_ - length_);
    std::memcpy(buffer_ + length_, text, n);
    length_ += n;
  }
  void Put(const char* text) { Put(text, static_cast<int>(std::strlen(text))); }
  void PutDigits(unsigned value, int width) {
    char digits[8];
    // The widths used are 2, 3, 4 and 6, which fit the 8-byte scratch.
    Put(digits, PutDecimalDigits(value, digits, width));
  }
  void PutFormatted(const char* format, va_list args) {
    // room counts the terminator. vsnprintf returns the untruncated length, so the gain is capped
    // at room - 1. A negative result adds nothing.
    int room = limit_ - length_ + 1;
    int n = std::vsnprintf(buffer_ + length_, room, format, args);
    if (n > 0) length_ += std::min(n, room - 1);
  }
  __attribute__((format(gnu_printf, 2, 3))) void PutPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
  }
  int Finish() {
    buffer_[length_] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  int limit_;
  int length_ = 0;
};

struct LineTime {
  std::tm local;
  unsigned millisecond;
};

void PutDirectives(LineBuilder& line, const char* directives, const LineTime& t, const char* levelName,
                   const char* format, va_list args) {
  // Characters other than directives are copied as they are. A trailing lone % ends the line, and
  // unknown directives write nothing.
  for (const char* p = directives; *p; ++p) {
    if (*p != '%') {
      line.Put(p, 1);
      continue;
    }
    if (!*++p) break;
    switch (*p) {
      case 'y':
        line.PutDigits(t.local.tm_year + 1900, 4);
        break;
      case 'm':
        line.PutDigits(t.local.tm_mon + 1, 2);
        break;
      case 'd':
        line.PutDigits(t.local.tm_mday, 2);
        break;
      case 'H':
        line.PutDigits(t.local.tm_hour, 2);
        break;
      case 'M':
        line.PutDigits(t.local.tm_min, 2);
        break;
      case 'S':
        line.PutDigits(t.local.tm_sec, 2);
        break;
      case 'z':
        line.PutDigits(t.millisecond, 3);
        break;
      case 'Z':
        // Milliseconds scaled to six digits, e.g. 123 becomes "123000".
        line.PutDigits(t.millisecond * 1000, 6);
        break;
      case 'l':
        // The level's first letter, or nothing for an unknown level.
        line.Put(levelName, levelName[0] ? 1 : 0);
        break;
      case 'L':
        line.Put(levelName);
        break;
      case 's': {
        va_list copy;
        // Each %s formats from a copy, so args never advances and a format may repeat %s.
        va_copy(copy, args);
        line.PutFormatted(format, copy);
        va_end(copy);
        break;
      }
      case '%':
        line.Put("%", 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void LogWriterSetClock(LogClock clock) { g_clock.store(clock ? clock : SystemClock, std::memory_order_relaxed); }

LogWriter* LogWriterCreate() {
  // Computed before the record exists, so the first day boundary already uses it.
  ComputeUtcOffset();
  LogWriter* record = new (std::nothrow) LogWriter{};
  if (record && !LogWriterInit(record)) {
    delete record;
    record = nullptr;
  }
  return record;
}

bool LogWriterInit(LogWriter* record) {
  char* buffer = new (std::nothrow) char[kDefaultBufferSize];
  if (!buffer) return false;
  record->handler = nullptr;
  record->bufferSize = kDefaultBufferSize;
  record->buffer = buffer;
  record->level = kLogInfo;
  record->colour = 0;
  std::strcpy(record->format, kDefaultFormat);
  record->maxFileSize = kDefaultMaxFileSize;
  record->remainDays = 1;
  record->flush = 1;
  record->file = nullptr;
  record->path[0] = '\0';
  record->openTime = 0;
  // Decremented to -2 on the first open, so the size is checked immediately.
  record->checkCountdown = -1;
  LogWriterSetFile(record, "zvlog");
  InitializeCriticalSection(&record->lock);
  return true;
}

void LogWriterDestroy(LogWriter* record) {
  if (record->file) std::fclose(record->file);
  DeleteCriticalSection(&record->lock);
  delete[] record->buffer;
  delete record;
}

void LogWriterSetFile(LogWriter* record, const char* name) {
  // Names longer than 255 characters are truncated. Only a final ".log" is stripped: "app.log"
  // becomes "app", while "app.txt" stays as it is.
  std::strncpy(record->baseName, name, sizeof record->baseName - 1);
  record->baseName[sizeof record->baseName - 1] = '\0';
  char* dot = std::strrchr(record->baseName, '.');
  if (dot && std::strcmp(dot, ".log") == 0) *dot = '\0';
}

void LogWriterDailyName(LogWriter* record, int64_t time, char* out, size_t outSize) {
  std::tm t = LocalTm(time);
  std::snprintf(out, outSize, "%s.%04d%02d%02d.log", record->baseName, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

FILE* LogWriterOpenFile(LogWriter* record) {
  int64_t now = NowMilliseconds() / 1000;
  // Compared in local day numbers, so a new day file starts at local midnight, not after 24 hours.
  int64_t days = record->openTime != 0 ? LocalDay(now) - LocalDay(record->openTime) : 0;
  if (!record->file || days > 0) {
    if (record->file) {
      std::fclose(record->file);
      record->file = nullptr;
    } else {
      // The first open of a record purges 30 days back, since nothing says when this process last
      // logged.
      days = kFirstOpenPurgeDays;
    }
    PurgeDayFiles(record, now, days);
    LogWriterDailyName(record, now, record->path, sizeof record->path);
    record->file = OpenForAppend(record->path);
    record->openTime = now;
  }
  if (!record->file) return nullptr;
  // Between size checks a write costs only this decrement.
  if (--record->checkCountdown >= 0) return record->file;

  CrossProcessAppendLock lock(record->file);
  std::fseek(record->file, 0, SEEK_END);
  int64_t size = _ftelli64(record->file);
  if (size > static_cast<int64_t>(record->maxFileSize)) {
    // Emptied in place, under the lock, so that no other process appends at the old end meanwhile.
    _chsize(_fileno(record->file), 0);
  } else {
    // Example: 16777216 - 1000000 = 15777216, divided by 16384 gives 962 writes. Each line is
    // shorter than the buffer, so this process's writes cannot pass the cap before the next check.
    record->checkCountdown = static_cast<int32_t>((record->maxFileSize - size) / record->bufferSize);
  }
  return record->file;
}

void LogWriterWrite(LogWriter* record, const char* text, int length) {
  FILE* file = LogWriterOpenFile(record);
  if (!file) return;
  CrossProcessAppendLock lock(file);
  std::fwrite(text, 1, length, file);
  // Flushed inside the lock, so the line reaches the file before another process may append.
  if (record->flush) std::fflush(file);
}

int LogWriterPrint(LogWriter* record, int level, const char* format, ...) {
  if (!record) return -1;
  // Dropped lines cost neither a clock read nor the lock.
  if (level < record->level) return kLogDropped;

  int64_t now = NowMilliseconds();
  // The time is taken before waiting for the lock, so the stamp is when the call was made.
  LineTime time{LocalTm(now / 1000), static_cast<unsigned>(now % 1000)};
  LevelText text = TextOfLevel(level);

  va_list args;
  va_start(args, format);
  EnterCriticalSection(&record->lock);
  LineBuilder line(record->buffer, record->bufferSize);
  if (record->colour) line.Put(text.colour);
  if (record->format[0]) {
    PutDirectives(line, record->format, time, text.name, format, args);
  } else {
    const std::tm& t = time.local;
    line.PutPrintf("%04d-%02d-%02d %02d:%02d:%02d.%03u %s ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                   t.tm_min, t.tm_sec, time.millisecond, text.name);
    line.PutFormatted(format, args);
  }
  if (record->colour) line.Put(kColourReset);
  int length = line.Finish();
  // The handler runs under the lock and receives the record's own buffer.
  if (record->handler) {
    record->handler(level, record->buffer, length);
  } else {
    LogWriterWrite(record, record->buffer, length);
  }
  LeaveCriticalSection(&record->lock);
  va_end(args);
  return length;
}

// Writes exactly width digits with no terminator: 7 at width 3 gives "007", and 12345 at width 3
// gives "345".
int PutDecimalDigits(unsigned value, char* out, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return width;
}
