/*
 * Implements CefCommandLine for Windows. Text is split either from UTF-8 argv or by
 * CommandLineToArgvW, and each entry after the program goes through ParseArg. ParseArg files a
 * switch in two places: argv_ keeps it as given, in order, to rebuild the line, and switches_
 * keeps its lower-cased name with its last value for lookups. Plain arguments, and everything
 * after a bare "--", go to arguments_. A read-only line ignores every mutator; the process-wide
 * line is built once from the process's own command line and then frozen.
 */
#include "include/cef_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace {

// Chromium's switch prefixes on Windows.
size_t SwitchPrefixLength(const std::wstring& arg) {
  // "--x" gives 2, "-x" and "/x" give 1; anything else is a plain argument.
  if (arg.compare(0, 2, L"--") == 0) return 2;
  if (!arg.empty() && (arg[0] == L'-' || arg[0] == L'/')) return 1;
  return 0;
}

std::wstring LowerAscii(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

// Quotes one argument by the rules CommandLineToArgvW reads back.
std::wstring QuoteArg(const std::wstring& arg) {
  // An argument is left bare when it is non-empty and free of space, tab and quote; an empty
  // argument becomes "" so it survives as one entry.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled and one more escapes the
    // quote, so a"b becomes "a\"b".
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

// Lives on any thread (callers serialise); owned by references.
class CommandLineImpl : public CefCommandLine {
 public:
  explicit CommandLineImpl(bool read_only = false) : read_only_(read_only) {}

  void Freeze() { read_only_ = true; }
  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefCommandLine> Copy() override {
    // The copy is writable whatever this line's read-only state.
    CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
    copy->program_ = program_;
    copy->argv_ = argv_;
    copy->switches_ = switches_;
    copy->arguments_ = arguments_;
    return copy;
  }
  void InitFromArgv(int argc, const char* const* argv) override {
    if (read_only_) return;
    Clear();
    for (int i = 0; i < argc; ++i) {
      if (i == 0)
        program_ = CefString(argv[0]).ToWString();
      else
        ParseArg(CefString(argv[i]).ToWString());
    }
  }
  void InitFromString(const CefString& command_line) override {
    if (read_only_) return;
    Clear();
    std::wstring text = command_line.ToWString();
    // Returns early on empty text, because CommandLineToArgvW would otherwise report the
    // executable's path as the program.
    if (text.empty()) return;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(text.c_str(), &argc);
    if (!argv) return;
    for (int i = 0; i < argc; ++i) {
      if (i == 0)
        program_ = argv[0];
      else
        ParseArg(argv[i]);
    }
    LocalFree(argv);
  }
  void Reset() override {
    if (!read_only_) Clear();
  }
  void GetArgv(std::vector<CefString>& argv) override {
    argv.clear();
    argv.push_back(program_);
    for (const auto& a : argv_) argv.push_back(a);
    // Switches are emitted before arguments, whatever their original interleaving.
    for (const auto& a : arguments_) argv.push_back(a);
  }
  CefString GetCommandLineString() override {
    std::wstring out = QuoteArg(program_);
    // Only a switch's value is quoted, so --path=a b becomes --path="a b" and the name stays bare.
    for (const auto& a : argv_) out += L" " + QuoteSwitch(a);
    for (const auto& a : arguments_) out += L" " + QuoteArg(a);
    return out;
  }
  CefString GetProgram() override { return program_; }
  void SetProgram(const CefString& program) override {
    if (!read_only_) program_ = program.ToWString();
  }
  bool HasSwitches() override { return !switches_.empty(); }
  bool HasSwitch(const CefString& name) override { return Find(name) != switches_.end(); }
  CefString GetSwitchValue(const CefString& name) override {
    auto it = Find(name);
    return it == switches_.end() ? CefString() : CefString(it->second);
  }
  void GetSwitches(SwitchMap& switches) override {
    switches.clear();
    for (const auto& s : switches_) switches[s.first] = s.second;
  }
  void AppendSwitch(const CefString& name) override { AppendSwitchWithValue(name, CefString()); }
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    if (read_only_) return;
    std::wstring given = name.ToWString();
    // The name is normalised as in Find: prefix stripped and ASCII lower-cased. A name that is
    // only a prefix is ignored.
    std::wstring key = LowerAscii(given.substr(SwitchPrefixLength(given)));
    if (key.empty()) return;
    SetSwitch(key, value.ToWString());
    // A name given with a prefix keeps it; otherwise "--" is added, and any value follows after
    // '='.
    std::wstring arg = SwitchPrefixLength(given) ? given : L"--" + given;
    if (!value.empty()) arg += L"=" + value.ToWString();
    argv_.push_back(arg);
  }
  bool HasArguments() override { return !arguments_.empty(); }
  void GetArguments(ArgumentList& arguments) override { arguments.assign(arguments_.begin(), arguments_.end()); }
  void AppendArgument(const CefString& argument) override {
    if (!read_only_) arguments_.push_back(argument.ToWString());
  }
  void PrependWrapper(const CefString& wrapper) override {
    if (read_only_ || wrapper.empty()) return;
    // The old program becomes the first entry of argv_, so it follows the wrapper in GetArgv and
    // in the rebuilt line, but it is not a switch.
    argv_.insert(argv_.begin(), program_);
    program_ = wrapper.ToWString();
  }

 private:
  using SwitchList = std::vector<std::pair<std::wstring, std::wstring>>;

  static std::wstring QuoteSwitch(const std::wstring& arg) {
    size_t eq = arg.find(L'=');
    if (eq == std::wstring::npos) return QuoteArg(arg);
    std::wstring value = arg.substr(eq + 1);
    return arg.substr(0, eq + 1) + (value.find_first_of(L" \t\"") == std::wstring::npos ? value : QuoteArg(value));
  }
  void Clear() {
    program_.clear(), argv_.clear(), switches_.clear(), arguments_.clear();
    switches_ended_ = false;
  }
  void ParseArg(const std::wstring& arg) {
    // Only the first bare "--" ends switches; later ones are plain arguments.
    if (!switches_ended_ && arg == L"--") {
      switches_ended_ = true;
      return;
    }
    size_t prefix = switches_ended_ ? 0 : SwitchPrefixLength(arg);
    // A lone prefix such as "-" is an argument, not an empty switch.
    if (prefix == 0 || prefix == arg.size()) {
      arguments_.push_back(arg);
      return;
    }
    std::wstring body = arg.substr(prefix);
    size_t eq = body.find(L'=');
    // --Foo=Bar stores foo with Bar; --Foo stores foo with an empty value, the same as --Foo=
    // would.
    std::wstring key = LowerAscii(body.substr(0, eq));
    SetSwitch(key, eq == std::wstring::npos ? std::wstring() : body.substr(eq + 1));
    argv_.push_back(arg);
  }
  void SetSwitch(const std::wstring& key, const std::wstring& value) {
    // A linear search keeps the switch at the position of its first appearance, while a repeat
    // overwrites its value.
    for (auto& s : switches_) {
      if (s.first == key) {
        s.second = value;
        return;
      }
    }
    switches_.emplace_back(key, value);
  }
  SwitchList::iterator Find(const CefString& name) {
    std::wstring given = name.ToWString();
    std::wstring key = LowerAscii(given.substr(SwitchPrefixLength(given)));
    return std::find_if(switches_.begin(), switches_.end(), [&](const auto& s) { return s.first == key; });
  }

  bool read_only_;
  bool switches_ended_ = false;
  std::wstring program_;
  std::vector<std::wstring> argv_;  // switches as given, in order
  SwitchList switches_;             // name -> last value, in order of first appearance
  std::vector<std::wstring> arguments_;
  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CommandLineImpl(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  // Made once and never released: sub-process start-up and shut-down read it at any time.
  static CommandLineImpl* global = [] {
    auto* line = new CommandLineImpl();
    // The extra reference keeps the object alive for good.
    line->AddRef();
    line->InitFromString(GetCommandLineW());
    // Frozen only after InitFromString, which does nothing on a read-only line.
    line->Freeze();
    return line;
  }();
  return global;
}
