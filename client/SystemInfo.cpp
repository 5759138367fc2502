/*
 * Answers small system and settings queries; the program's file version, the "SupportBq" flag and
 * the computer name are cached in process globals after their first read, and
 * ForgetSystemInfoCaches resets all three. The desktop type and product version are read afresh on
 * every call.
 */
#include "SystemInfo.h"

#include <windows.h>

#include <atomic>
#include <vector>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "Registry.h"
#include "Wow64.h"

namespace {

std::string g_computerName;
std::string g_ownFileVersion;
// 0 while unread, else 1 + the value's truth.
std::atomic<int> g_supportBq{0};

}  // namespace

void ForgetSystemInfoCaches() {
  g_computerName.clear();
  g_ownFileVersion.clear();
  g_supportBq = 0;
}

std::string GetProductVersion() {
  std::wstring version;
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ProductVersion", version, true);
  // The read's result is ignored: a missing value leaves version empty, so the answer is empty.
  return WideToAnsiOrEmpty(version);
}

std::string GetOwnFileVersion() {
  std::string& cache = g_ownFileVersion;
  // An empty cache means unread or failed, so a failed lookup is retried on every call.
  if (!cache.empty()) return cache;
  char path[2048] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  const DWORD size = GetFileVersionInfoSizeA(path, nullptr);
  if (size == 0) return cache;
  std::vector<char> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (!GetFileVersionInfoA(path, 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || !info) {
    return cache;
  }
  char text[64];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
           HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  cache = text;
  return cache;
}

bool IsSupportBq() {
  if (g_supportBq == 0) {
    DWORD value = 0;
    // A failed read leaves value at 0, so a missing setting counts as false and is cached as such.
    RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"SupportBq", value, true);
    CLIENT_LOG("SupportBq :%d", static_cast<int>(value));
    // For example a stored 5 gives 1 + 1 = 2, which answers true; 0 gives 1, false.
    g_supportBq = 1 + (value != 0);
  }
  return g_supportBq == 2;
}

bool GetComputerNameCached(std::string& name) {
  if (g_computerName.empty()) {
    // A name longer than 15 characters makes the query fail; the cache stays empty and the
    // function still returns true with an empty name.
    char buffer[16] = {};
    DWORD size = sizeof(buffer);
    if (GetComputerNameA(buffer, &size)) g_computerName = buffer;
  }
  name = g_computerName;
  return true;
}

int GetDesktopType() {
  // Without the desktop window the registry is not read at all.
  if (!FindWindowW(L"QV_MsDesktop", nullptr)) return 1;
  HKEY key = nullptr;
  // The 64-bit view is asked for only under WOW64; elsewhere the native view is used.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Ketterby", 0, KEY_READ | (IsWow64() ? KEY_WOW64_64KEY : 0), &key) !=
      ERROR_SUCCESS) {
    return 1;
  }
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, L"Farnlow", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    // A failed read counts as 0, that is type 1.
    value = 0;
  }
  RegCloseKey(key);
  return value != 0 ? 2 : 1;
}
