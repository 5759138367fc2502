// Where the script engine reports: page console output, script errors and its own failure.
#pragma once

#include <functional>
#include <string>

namespace cefimpl {

enum class ScriptMessageLevel { kInfo, kWarning, kError };

// Writes one line to the process's log ("CONSOLE: ..." for console output, "Uncaught ..." for errors).
void ReportScriptMessage(ScriptMessageLevel level, const std::wstring& text);

// Ends the process: the engine cannot go on.
[[noreturn]] void EngineFatal(const char* what);

// Tests watch the engine's reports here; an empty function removes the watcher. Renderer thread.
void SetScriptMessageWatcherForTesting(std::function<void(ScriptMessageLevel, const std::wstring&)> watcher);

}  // namespace cefimpl
