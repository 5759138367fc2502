/*
 * Turns a thrown script value into a ScriptError, and that into a CefV8Exception or a log line.
 * ReadScriptError reads lineNumber and fileName through ProtectedGet, so a getter that throws
 * cannot escape. It then falls back to the "(line N)" text of the message and, when given the
 * source, cuts out the failing line. The string helpers convert between CefString's UTF-16 and the
 * engine's encoding through Utf16ToEngine and EngineToUtf16.
 */
#include "src/v8/script_error.h"

#include <cwchar>

#include "src/v8/duk_stack_guard.h"
#include "src/v8/engine_log.h"
#include "src/v8/engine_string.h"

namespace cefimpl {
namespace {

// Lives on the renderer thread; shared by the native code that caught it.
class ExceptionImpl : public CefV8Exception {
 public:
  // Holds its own copy of the error, so it does not depend on the engine stack once it is made.
  explicit ExceptionImpl(const ScriptError& error) : error_(error) {}

  CefString GetMessage() override { return error_.message; }
  CefString GetSourceLine() override { return error_.source_line; }
  CefString GetScriptResourceName() override { return error_.resource; }
  int GetLineNumber() override { return error_.line; }
  // Positions and columns are not tracked and always read as 0.
  int GetStartPosition() override { return 0; }
  int GetEndPosition() override { return 0; }
  int GetStartColumn() override { return 0; }
  int GetEndColumn() override { return 0; }

 private:
  const ScriptError error_;
  IMPLEMENT_REFCOUNTING(ExceptionImpl);
};

// Runs inside duk_safe_call with the object at -2 and the key on top; duk_get_prop replaces the
// key with the value, which is the one result.
duk_ret_t GetOperation(duk_context* ctx, void*) {
  duk_get_prop(ctx, -2);
  return 1;
}

// Syntax errors carry their line only in the message: "... (line 3)" or "... (line 3, end of input)".
int LineFromMessage(const std::wstring& text) {
  const size_t at = text.rfind(L"(line ");
  return at == std::wstring::npos ? 0 : static_cast<int>(std::wcstol(text.c_str() + at + 6, nullptr, 10));
}

std::wstring LineOf(const std::wstring& source, int line) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) {
    start = source.find(L'\n', start);
    if (start == std::wstring::npos) return std::wstring();
    ++start;
  }
  const size_t end = source.find(L'\n', start);
  std::wstring text = source.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // With CRLF line ends a carriage return is left at the end, so it is removed.
  if (!text.empty() && text.back() == L'\r') text.pop_back();
  return text;
}

}  // namespace

bool ProtectedGet(duk_context* ctx, duk_idx_t object) {
  // Normalized first, because the dup below shifts every negative index.
  object = duk_normalize_index(ctx, object);
  duk_dup(ctx, object);
  // The stack now holds object then key, the two arguments the safe call consumes; on failure its
  // single result is the thrown error.
  duk_swap_top(ctx, -2);
  return duk_safe_call(ctx, GetOperation, nullptr, 2, 1) == DUK_EXEC_SUCCESS;
}

void PushEngineString(duk_context* ctx, const CefString& text) {
  const std::string bytes = Utf16ToEngine(text.c_str(), text.length());
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

CefString ReadEngineString(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, index, &length);
  return bytes ? CefString(EngineToUtf16(bytes, length)) : CefString();
}

ScriptError ReadScriptError(duk_context* ctx, duk_idx_t index, const std::wstring& fallback_resource,
                            const std::wstring& source) {
  ScriptError error;
  error.resource = fallback_resource;
  DukStackGuard guard(ctx);
  // Works on a copy, so the value at `index` stays where it was.
  duk_dup(ctx, index);
  const duk_idx_t thrown = duk_get_top_index(ctx);
  if (duk_is_error(ctx, thrown)) {
    duk_push_string(ctx, "lineNumber");
    // A lineNumber that is missing or not a number leaves line at 0; the pop drops the value or
    // the lookup's error.
    if (ProtectedGet(ctx, thrown) && duk_is_number(ctx, -1)) error.line = duk_get_int(ctx, -1);
    duk_pop(ctx);
    duk_push_string(ctx, "fileName");
    // An empty or non-string fileName keeps the fallback resource.
    if (ProtectedGet(ctx, thrown) && duk_is_string(ctx, -1) && duk_get_length(ctx, -1) > 0)
      error.resource = ReadEngineString(ctx, -1).ToWString();
    duk_pop(ctx);
  }
  duk_dup(ctx, thrown);
  // Converts in place and catches any error the conversion throws, so the message text is always a
  // string.
  duk_safe_to_string(ctx, -1);
  const std::wstring text = ReadEngineString(ctx, -1).ToWString();
  // The message is used for the line only when no lineNumber was read, as with syntax errors.
  if (error.line == 0) error.line = LineFromMessage(text);
  error.message = L"Uncaught " + text;
  // An unknown line (0) or an empty source leaves source_line empty.
  if (error.line > 0 && !source.empty()) error.source_line = LineOf(source, error.line);
  return error;
}

CefRefPtr<CefV8Exception> MakeException(const ScriptError& error) { return new ExceptionImpl(error); }

void LogScriptError(const ScriptError& error) {
  ReportScriptMessage(ScriptMessageLevel::kError,
                      error.message + L", source: " + error.resource + L" (" + std::to_wstring(error.line) + L")");
}

}  // namespace cefimpl
