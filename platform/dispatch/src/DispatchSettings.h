// The module's settings under HKLM "SOFTWARE\VornMenu", with the development defaults.
#pragma once

#include <cstdint>
#include <string>

namespace dispatch {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\VornMenu";
constexpr wchar_t kCheckDataKeyValue[] = L"CheckDataKey";  // REG_SZ, 10 printable ASCII characters
constexpr wchar_t kPortValue[] = L"DispatchPort";          // REG_DWORD, 1 to 65535
constexpr char kDefaultCheckDataKey[] = "Vn7Qk2Lm9X";
constexpr uint16_t kDefaultPort = 18048;

struct DispatchSettings {
  std::string checkDataKey = kDefaultCheckDataKey;
  uint16_t port = kDefaultPort;
};

// A missing or unusable value leaves its default.
DispatchSettings ReadDispatchSettings();

}  // namespace dispatch
