/*
 * Backs the CEF logging calls. Each message gets a prefix of process and thread ids, local month,
 * day and time to the millisecond, severity, source file name and line. It is then written under
 * one mutex to stderr and, when a file is configured, appended to that file. LogMessage collects
 * text in its stream and logs it from its destructor; a fatal entry ends the process once it is
 * written.
 */
#include "include/base/cef_logging.h"

#include <windows.h>

#include <share.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "src/common/logging.h"

namespace {

// Heap-allocated and never freed: other threads may log while the process exits.
struct LogState {
  std::mutex lock;
  std::wstring file;
  int min_severity = cef::logging::LOG_INFO;
};
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

const char* SeverityName(int severity) {
  switch (severity) {
    case cef::logging::LOG_INFO:
      return "INFO";
    case cef::logging::LOG_WARNING:
      return "WARNING";
    case cef::logging::LOG_ERROR:
      return "ERROR";
    default:
      // Any other value at or above LOG_FATAL is FATAL; everything else, verbose levels included,
      // is labelled VERBOSE1.
      return severity >= cef::logging::LOG_FATAL ? "FATAL" : "VERBOSE1";
  }
}

const char* BaseName(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

[[noreturn]] void EndProcessAfterFatal() {
  // As Chromium does: a breakpoint the process's crash handler sees, then a trap should it return.
  __debugbreak();
  __builtin_trap();
}

}  // namespace

namespace cefimpl {

void ConfigureLogging(const std::wstring& log_file, int min_severity) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.file = log_file;
  s.min_severity = min_severity;
}

std::wstring LogFilePath() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.file;
}

}  // namespace cefimpl

int cef_get_min_log_level() { return State().min_severity; }

int cef_get_vlog_level(const char*, size_t) { return 0; }

void cef_log(const char* file, int line, int severity, const char* message) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char prefix[160];
  snprintf(prefix, sizeof prefix, "[%lu:%lu:%02d%02d/%02d%02d%02d.%03d:%s:%s(%d)] ", GetCurrentProcessId(),
           GetCurrentThreadId(), t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
           SeverityName(severity), BaseName(file ? file : ""), line);
  std::string entry = std::string(prefix) + (message ? message : "") + "\n";
  LogState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    fputs(entry.c_str(), stderr);
    fflush(stderr);
    if (!s.file.empty()) {
      // The file is opened for each entry in append mode with no sharing denied, so other
      // processes can log to it between entries; a failed open just skips the file.
      if (FILE* f = _wfsopen(s.file.c_str(), L"ab", _SH_DENYNO)) {
        fputs(entry.c_str(), f);
        fclose(f);
      }
    }
  }
  // Runs after the lock is released, so the entry is fully written first.
  if (severity >= cef::logging::LOG_FATAL) EndProcessAfterFatal();
}

namespace cef {
namespace logging {

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::LogMessage(const char* file, int line, const char* failed_condition)
    : file_(file), line_(line), severity_(LOG_FATAL) {
  stream_ << "Check failed: " << failed_condition << ". ";
}

LogMessage::~LogMessage() { cef_log(file_, line_, severity_, stream_.str().c_str()); }

}  // namespace logging
}  // namespace cef
