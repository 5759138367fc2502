// Pages for the browsers under test: HTML files in a folder of the test process, addressed by file URL.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

// The folder of this process's pages, made on first use.
inline std::wstring PageFolder() {
  static std::wstring folder = [] {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring path = std::wstring(base) + L"wintest." + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

// Writes the page and answers its file URL ("file:///C:/.../name").
inline std::wstring WritePage(const std::wstring& name, const std::string& html) {
  const std::wstring path = PageFolder() + L"\\" + name;
  std::ofstream(path.c_str(), std::ios::binary) << html;
  std::wstring url = L"file:///" + path;
  for (wchar_t& c : url)
    if (c == L'\\') c = L'/';
  return url;
}

inline std::string Utf8Of(const std::wstring& text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}
