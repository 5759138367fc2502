// Conversions between UTF-16 and narrow texts in the ANSI code page or UTF-8. The boolean forms leave the output
// untouched on failure; the OrEmpty forms answer an empty text instead. Unmappable characters and invalid input
// are replaced by the system's default, which still counts as success. An embedded zero ends the input.
#pragma once

#include <string>

bool WideToAnsi(const std::wstring& in, std::string& out);
bool AnsiToWide(const std::string& in, std::wstring& out);
bool WideToUtf8(const std::wstring& in, std::string& out);
bool Utf8ToWide(const std::string& in, std::wstring& out);

std::string WideToAnsiOrEmpty(const std::wstring& in);
std::wstring AnsiToWideOrEmpty(const std::string& in);
std::string WideToUtf8OrEmpty(const std::wstring& in);
std::wstring Utf8ToWideOrEmpty(const std::string& in);
