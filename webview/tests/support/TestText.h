// Text conversions and small Win32 helpers of the test programs.
#pragma once

#include <windows.h>

#include <string>

std::string Utf8Of(const wchar_t* text);
std::wstring WideOfUtf8(const std::string& text);
// Registers a window class of this program once per process.
void RegisterTestWindowClass(const wchar_t* name, WNDPROC procedure);
