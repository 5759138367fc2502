/*
 * Sends each script-engine report to the process log at the matching severity and, when a test has
 * set one, to a watcher function. A fatal engine failure is logged and then aborts the process.
 */
#include "src/v8/engine_log.h"

#include <cstdlib>

#include "include/base/cef_logging.h"
#include "include/internal/cef_string.h"

namespace cefimpl {
namespace {

// A function-local static, so the watcher exists on first use whatever the static initialisation
// order. It stays empty until a test sets one.
std::function<void(ScriptMessageLevel, const std::wstring&)>& Watcher() {
  static std::function<void(ScriptMessageLevel, const std::wstring&)> watcher;
  return watcher;
}

}  // namespace

void ReportScriptMessage(ScriptMessageLevel level, const std::wstring& text) {
  const std::string line = CefString(text).ToString();
  switch (level) {
    case ScriptMessageLevel::kInfo:
      LOG(INFO) << line;
      break;
    case ScriptMessageLevel::kWarning:
      LOG(WARNING) << line;
      break;
    case ScriptMessageLevel::kError:
      LOG(ERROR) << line;
      break;
  }
  // The watcher runs after the log write and gets the original UTF-16 text, not the converted log
  // line.
  if (Watcher()) Watcher()(level, text);
}

void EngineFatal(const char* what) {
  LOG(FATAL) << "script engine: " << what;
  std::abort();  // LOG(FATAL) does not come back; this keeps the compiler sure of it
}

void SetScriptMessageWatcherForTesting(std::function<void(ScriptMessageLevel, const std::wstring&)> watcher) {
  Watcher() = std::move(watcher);
}

}  // namespace cefimpl
