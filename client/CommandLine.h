// Switch parser of the program's argument text: -name:value, /name=value, -name.
#pragma once

#include <map>
#include <string>

// Lives on the thread that made it; owned by its creator (a local of the caller).
class CCommandLine {
 public:
  CCommandLine() = default;
  explicit CCommandLine(const std::wstring& argumentText);

  // Clears the table, keeps the text and fills the table from it.
  void Parse(const std::wstring& argumentText);

  bool HasSwitch(const std::wstring& name) const;
  // The switch's value, or an empty text when the switch was not given.
  std::wstring GetSwitchValue(const std::wstring& name) const;
  const std::wstring& GetArgumentText() const { return m_argumentText; }

 private:
  std::map<std::wstring, std::wstring>::const_iterator FindSwitch(const std::wstring& name) const;
  void Store(const std::wstring& name, const std::wstring& value);

  std::wstring m_argumentText;
  std::map<std::wstring, std::wstring> m_switches;  // lower-cased name -> value; the first occurrence wins
};
