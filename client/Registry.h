// Registry access of the client. use64View picks the registry view when the process runs under WOW64; a
// 64-bit process always uses its native view. Failures are reported by the result only, never logged.
#pragma once

#include <windows.h>

#include <string>

// The text of a value of any type, up to its first NUL; true also for a value without data.
bool RegReadString(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& text,
                   bool use64View);
// At most 4 bytes into value, which keeps its old content on failure.
bool RegReadDword(HKEY root, const std::wstring& subKey, const std::wstring& valueName, DWORD& value, bool use64View);
// Creates the key when missing and writes a REG_SZ value, its terminating NUL included.
bool RegWriteString(HKEY root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text,
                    bool use64View, bool volatileKey);
// The key opens with full access.
bool RegKeyExists(HKEY root, const std::wstring& subKey, bool use64View);
bool RegCreateKeyPath(HKEY root, const std::wstring& subKey, bool use64View, bool volatileKey);
