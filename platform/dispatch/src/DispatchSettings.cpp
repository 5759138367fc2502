/*
 * Reads the check-data key and the HTTP port from HKLM, keeping each default when its value is
 * missing or fails its check.
 */
#include "DispatchSettings.h"

#include <windows.h>

#include <cwchar>

namespace dispatch {
namespace {

bool IsUsableKey(const std::wstring& key) {
  // The key must have the default key's length (sizeof less its terminator) and consist only of
  // printable ASCII, 0x20 to 0x7E.
  if (key.size() != sizeof(kDefaultCheckDataKey) - 1) return false;
  for (wchar_t c : key) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

DispatchSettings ReadDispatchSettings() {
  DispatchSettings settings;
  HKEY key = nullptr;
  // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit registry view too.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return settings;
  }

  // Read as the client reads it: any value type, the text up to its first NUL.
  wchar_t text[64] = {};
  // The buffer is offered one wchar_t short, so its last element stays zero and the text always
  // ends in a NUL, even when the stored value has none.
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, kCheckDataKeyValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
          ERROR_SUCCESS &&
      IsUsableKey(text)) {
    // Narrowing each wide character to char keeps the text intact, because IsUsableKey admitted
    // only ASCII.
    settings.checkDataKey.assign(text, text + wcslen(text));
  }

  DWORD port = 0;
  size = sizeof(port);
  if (RegQueryValueExW(key, kPortValue, nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && port >= 1 && port <= 65535) {
    settings.port = static_cast<uint16_t>(port);
  }
  RegCloseKey(key);
  return settings;
}

}  // namespace dispatch
