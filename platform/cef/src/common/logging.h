// Where the CEF log goes: always stderr, and the log file once one is configured (CefInitialize, or the
// --log-file switch of a sub-process).
#pragma once

#include <string>

namespace cefimpl {

void ConfigureLogging(const std::wstring& log_file, int min_severity);
std::wstring LogFilePath();

}  // namespace cefimpl
