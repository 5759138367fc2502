/*
 * Scans extension source byte by byte. Strings, comments and regular-expression literals are
 * copied whole. Each identifier is checked for the form `native function NAME ( ) ;`: a match is
 * replaced by a generated function and its name recorded, and everything else is copied unchanged.
 * previous_ holds the last non-space byte copied, the one cue for telling a regex from a division.
 */
#include "src/v8/native_declarations.h"

#include <cstring>

namespace cefimpl {
namespace {

bool IsIdentifierByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A '/' after one of these (or at the start) opens a regular expression rather than dividing.
bool RegexMayFollow(char previous) { return previous == 0 || std::strchr("(,=:[!&|?{};+-*%<>~^", previous); }

class Rewriter {
 public:
  Rewriter(const std::string& code, int extension, const char* dispatcher, std::set<std::string>* names)
      : code_(code), extension_(extension), dispatcher_(dispatcher), names_(names) {}

  std::string Run() {
    while (pos_ < code_.size()) {
      const char c = code_[pos_];
      if (c == '"' || c == '\'') {
        CopyQuoted(c);
      } else if (c == '/' && Peek(1) == '/') {
        // A line comment is copied with its newline.
        CopyUntil("\n");
      } else if (c == '/' && Peek(1) == '*') {
        CopyUntil("*/");
      } else if (c == '/' && RegexMayFollow(previous_)) {
        CopyRegex();
      } else if (IsIdentifierByte(c)) {
        Identifier();
      } else {
        Copy(1);
      }
    }
    return out_;
  }

 private:
  char Peek(size_t ahead) const { return pos_ + ahead < code_.size() ? code_[pos_ + ahead] : 0; }

  void Copy(size_t n) {
    out_.append(code_, pos_, n);
    for (size_t i = 0; i < n; ++i)
      if (!IsSpace(code_[pos_ + i])) previous_ = code_[pos_ + i];
    pos_ += n;
  }

  void CopyQuoted(char quote) {
    size_t end = pos_ + 1;
    while (end < code_.size() && code_[end] != quote && code_[end] != '\n') end += code_[end] == '\\' ? 2 : 1;
    Copy(std::min(end + 1, code_.size()) - pos_);
  }

  void CopyRegex() {
    size_t end = pos_ + 1;
    bool in_class = false;
    // A '/' inside [...] does not close the literal, e.g. /[/]/. Flags after the closing slash are
    // copied later as identifier bytes.
    while (end < code_.size() && code_[end] != '\n' && (in_class || code_[end] != '/')) {
      if (code_[end] == '[') in_class = true;
      if (code_[end] == ']') in_class = false;
      end += code_[end] == '\\' ? 2 : 1;
    }
    Copy(std::min(end + 1, code_.size()) - pos_);
  }

  void CopyUntil(const char* terminator) {
    const size_t found = code_.find(terminator, pos_ + 2);
    const size_t end = found == std::string::npos ? code_.size() : found + std::strlen(terminator);
    const char keep = previous_;  // a comment does not change what a '/' after it means
    Copy(end - pos_);
    previous_ = keep;
  }

  std::string ReadIdentifier(size_t& at) const {
    const size_t start = at;
    while (at < code_.size() && IsIdentifierByte(code_[at])) ++at;
    return code_.substr(start, at - start);
  }

  // Skips white space from `at`, counting the line breaks it passes.
  void SkipSpace(size_t& at, int& line_breaks) const {
    for (; at < code_.size() && IsSpace(code_[at]); ++at)
      if (code_[at] == '\n') ++line_breaks;
  }

  bool Expect(size_t& at, int& line_breaks, char c) const {
    SkipSpace(at, line_breaks);
    if (at >= code_.size() || code_[at] != c) return false;
    ++at;
    return true;
  }

  void Identifier() {
    size_t at = pos_;
    const std::string word = ReadIdentifier(at);
    int line_breaks = 0;
    std::string name;
    // The comma operator advances `at` inside the condition. If any step fails, pos_ is unchanged
    // and only the first word is copied.
    if (word == "native" && (SkipSpace(at, line_breaks), ReadIdentifier(at) == "function") &&
        (SkipSpace(at, line_breaks), !(name = ReadIdentifier(at)).empty()) && Expect(at, line_breaks, '(') &&
        Expect(at, line_breaks, ')') && Expect(at, line_breaks, ';')) {
      // Example: extension 2 declaring `native function foo();` gives `function foo(){return
      // __cefNativeCall(2,"foo",this,arguments);}`.
      out_ += "function " + name + "(){return " + dispatcher_ + "(" + std::to_string(extension_) + ",\"" + name +
              "\",this,arguments);}";
      // The declaration's line breaks are appended after the generated one-line function.
      out_.append(line_breaks, '\n');
      names_->insert(name);
      pos_ = at;
      // ';' so that a '/' right after the declaration starts a regex, as it would after the
      // original statement.
      previous_ = ';';
      return;
    }
    // The whole word is copied, not one byte, so a word such as `xnative` is not rescanned from
    // inside.
    Copy(word.size());
  }

  const std::string& code_;
  const int extension_;
  const std::string dispatcher_;
  std::set<std::string>* const names_;
  std::string out_;
  size_t pos_ = 0;
  char previous_ = 0;
};

}  // namespace

std::string RewriteNativeDeclarations(const std::string& code, int extension, const char* dispatcher,
                                      std::set<std::string>* names) {
  return Rewriter(code, extension, dispatcher, names).Run();
}

}  // namespace cefimpl
