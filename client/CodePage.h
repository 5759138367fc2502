// Conversions between UTF-16, the ANSI code page, UTF-8 and the thread's code page. Inputs are read up to
// their first NUL. The bool forms leave the out text unchanged on failure; the text forms give an empty text.
#pragma once

#include <memory>
#include <string>

bool WideToAnsi(const std::wstring& wide, std::string& ansi);
std::string WideToAnsiOrEmpty(const std::wstring& wide);
std::string WideToAnsiStr(const std::wstring& wide);

bool Utf8ToWide(const std::string& utf8, std::wstring& wide);
std::wstring Utf8ToWideStr(const std::string& utf8);

// UTF-8 through UTF-16 to the ANSI code page; false when either step fails.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);
std::string Utf8ToAnsiOrEmpty(const std::string& utf8);
std::string Utf8ToAnsiStr(const std::string& utf8);

bool AnsiToWideStr(const std::string& ansi, std::wstring& wide);
std::wstring AnsiToWide(const std::string& ansi);

bool WideToUtf8Str(const std::wstring& wide, std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

// The code page of the file functions: ANSI unless SetFileApisToOEM was called.
std::string WideToFileApiAnsi(const std::wstring& wide);
std::string WideToFileApiAnsiStr(const std::wstring& wide);

// Thread code page buffers; a lone NUL when the conversion gives nothing or memory runs out.
std::unique_ptr<wchar_t[]> ThreadAcpToWideAlloc(const std::string& text);
std::unique_ptr<char[]> WideToThreadAcpAlloc(const std::wstring& wide);
std::string WideToThreadAcp(const std::wstring& wide);
std::wstring ThreadAcpToWide(const std::string& text);
