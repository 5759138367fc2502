/*
 * Parses the argument text into a switch table by scanning for '-' or '/' marks; each name ends at
 * a blank, ':' or '='. Names are lower-cased by the ASCII rule both when stored and when looked
 * up, so lookups ignore case. The first occurrence of a name wins.
 */
#include "CommandLine.h"

namespace {

// Only 'A' to 'Z' change: switch names are compared by the ASCII rule.
std::wstring AsciiLower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

}  // namespace

CCommandLine::CCommandLine(const std::wstring& argumentText) : m_argumentText(argumentText) {
  if (!argumentText.empty()) Parse(argumentText);
}

void CCommandLine::Store(const std::wstring& name, const std::wstring& value) {
  if (name.empty()) return;
  m_switches.emplace(AsciiLower(name), value);  // emplace keeps an existing entry
}

void CCommandLine::Parse(const std::wstring& argumentText) {
  m_switches.clear();
  m_argumentText = argumentText;
  const std::wstring& text = m_argumentText;
  const size_t end = text.size();
  size_t cursor = 0;
  while (cursor < end) {
    const size_t mark = text.find_first_of(L"-/", cursor);
    // A lone mark at the very end stops parsing. Any '-' counts as a mark, even inside a word, so
    // "a-b" yields switch "b".
    if (mark == std::wstring::npos || mark + 1 >= end) return;
    const size_t nameStart = mark + 1;
    const size_t delimiter = text.find_first_of(L" :=", nameStart);
    if (delimiter == std::wstring::npos) {
      Store(text.substr(nameStart), std::wstring());
      return;
    }
    const std::wstring name = text.substr(nameStart, delimiter - nameStart);
    // A blank after the name, or a ':' or '=' that ends the text, stores the switch with an empty
    // value.
    if (text[delimiter] == L' ' || delimiter + 1 == end) {
      Store(name, std::wstring());
      cursor = delimiter + 1;
      continue;
    }
    size_t valueStart = delimiter + 1;
    wchar_t terminator = L' ';
    // A quote right after the separator runs the value to the next quote, so "/p=\"a b\" -q" gives
    // p = "a b" and q with an empty value.
    if (text[valueStart] == L'"') {
      ++valueStart;
      terminator = L'"';
    }
    const size_t valueEnd = text.find(terminator, valueStart);
    // An unclosed quote, or a value with no blank after it, takes the rest of the text.
    if (valueEnd == std::wstring::npos) {
      Store(name, text.substr(valueStart));
      return;
    }
    Store(name, text.substr(valueStart, valueEnd - valueStart));
    cursor = valueEnd + 1;
  }
}

std::map<std::wstring, std::wstring>::const_iterator CCommandLine::FindSwitch(const std::wstring& name) const {
  return m_switches.find(AsciiLower(name));
}

bool CCommandLine::HasSwitch(const std::wstring& name) const { return FindSwitch(name) != m_switches.end(); }

std::wstring CCommandLine::GetSwitchValue(const std::wstring& name) const {
  const auto found = FindSwitch(name);
  return found == m_switches.end() ? std::wstring() : found->second;
}
