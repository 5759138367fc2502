// LOG(severity) << ..., CHECK(condition), DCHECK, NOTREACHED. A failed CHECK writes
// "Check failed: <expression>. " and ends the process; so does LOG(FATAL).
#pragma once

#include <sstream>
#include <string>

#include "include/internal/cef_logging_internal.h"

namespace cef {
namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
const LogSeverity LOG_NUM_SEVERITIES = 4;
#ifdef NDEBUG
// DFATAL ends the process only in builds without NDEBUG; otherwise it logs as an error.
const LogSeverity LOG_DFATAL = LOG_ERROR;
#else
const LogSeverity LOG_DFATAL = LOG_FATAL;
#endif

// One log entry being built; written when destroyed. Lives on the stack of the logging statement.
class LogMessage {
 public:
  // Ordinary entry at the given severity.
  LogMessage(const char* file, int line, LogSeverity severity);
  // Entry for a failed CHECK, which carries the condition's text.
  LogMessage(const char* file, int line, const char* failed_condition);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  // Text streamed here is written out by the destructor.
  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// Its & binds more loosely than <<, so every << applies to the stream first. Its void result also
// makes both arms of the ?: in CEF_LAZY_STREAM void.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

// Entries below the minimum level are never built.
inline bool LogIsOn(LogSeverity severity) { return severity >= cef_get_min_log_level(); }

}  // namespace logging
}  // namespace cef

// When the condition is false, neither the LogMessage nor any << operand is evaluated, so the
// arguments of a disabled log have no side effects.
#define CEF_LAZY_STREAM(stream, condition) !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)
#define CEF_LOG_SEVERITY_INFO ::cef::logging::LOG_INFO
#define CEF_LOG_SEVERITY_WARNING ::cef::logging::LOG_WARNING
#define CEF_LOG_SEVERITY_ERROR ::cef::logging::LOG_ERROR
#define CEF_LOG_SEVERITY_FATAL ::cef::logging::LOG_FATAL
#define CEF_LOG_SEVERITY_DFATAL ::cef::logging::LOG_DFATAL
#define CEF_LOG_SEVERITY_VERBOSE ::cef::logging::LOG_VERBOSE
// <windows.h> defines ERROR as 0, so LOG(ERROR) after it arrives here as severity 0.
#define CEF_LOG_SEVERITY_0 CEF_LOG_SEVERITY_ERROR

#define LOG_IS_ON(severity) ::cef::logging::LogIsOn(CEF_LOG_SEVERITY_##severity)
#define LOG(severity)                                                                                   \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, CEF_LOG_SEVERITY_##severity).stream(), \
                  LOG_IS_ON(severity))
#define LOG_IF(severity, condition)                                                                     \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, CEF_LOG_SEVERITY_##severity).stream(), \
                  LOG_IS_ON(severity) && (condition))
// Level n maps to severity -n, so VLOG(1) equals LOG_VERBOSE and shows only when the minimum level
// is -1 or lower.
#define VLOG(level)                                                                  \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, -(level)).stream(), \
                  -(level) >= cef_get_min_log_level())
// The condition is evaluated once, and the message is built only when it fails; #condition
// supplies its text.
#define CHECK(condition) \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), !(condition))
// Only the expression's text is reported, not the operand values.
#define CHECK_EQ(a, b) CHECK((a) == (b))
#define CHECK_NE(a, b) CHECK((a) != (b))
#define CHECK_LT(a, b) CHECK((a) < (b))
#define CHECK_LE(a, b) CHECK((a) <= (b))
#define CHECK_GT(a, b) CHECK((a) > (b))
#define CHECK_GE(a, b) CHECK((a) >= (b))

#ifdef NDEBUG
#define DCHECK_IS_ON() 0
#define DLOG(severity) \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, CEF_LOG_SEVERITY_##severity).stream(), false)
// The condition still has to compile, but "false &&" short-circuits, so it is never evaluated in
// NDEBUG builds.
#define DCHECK(condition) \
  CEF_LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), false && !(condition))
#else
#define DCHECK_IS_ON() 1
#define DLOG(severity) LOG(severity)
#define DCHECK(condition) CHECK(condition)
#endif
#define DCHECK_EQ(a, b) DCHECK((a) == (b))
#define DCHECK_NE(a, b) DCHECK((a) != (b))
#define DCHECK_LT(a, b) DCHECK((a) < (b))
#define DCHECK_LE(a, b) DCHECK((a) <= (b))
#define DCHECK_GT(a, b) DCHECK((a) > (b))
#define DCHECK_GE(a, b) DCHECK((a) >= (b))
// Has an effect only in builds without NDEBUG.
#define NOTREACHED() DCHECK(false)
// Logs at error level with the function name and carries on.
#define NOTIMPLEMENTED() LOG(ERROR) << "Not implemented reached in " << __func__
