#include "SharedKeys.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "Registry.h"

namespace {

constexpr char kDefaultCheckDataKey[] = "Vn7Qk2Lm9X";
constexpr wchar_t kDefaultLaunchArgKey[] = L"\u5F00\u53D1\u6D4B\u8BD5";  // 开发测试
constexpr UINT kGbk = 936;

bool IsCheckDataKey(const std::wstring& text) {
  return text.size() == 10 && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x20 && c <= 0x7E; });
}

// The key's bytes in GBK whatever the system's code page; empty when it does not convert.
std::string ToGbk(const std::wstring& text) {
  const int size =
      WideCharToMultiByte(kGbk, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  BOOL lossy = FALSE;
  if (size == 0 ||
      WideCharToMultiByte(kGbk, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, &lossy) !=
          size ||
      lossy) {
    return std::string();
  }
  return bytes;
}

// Which reasons for the development key this process has logged, as the keys are read per request.
struct LoggedReasons {
  std::atomic<bool> missing{false}, malformed{false};
};
LoggedReasons g_checkDataKeyLogged, g_launchArgKeyLogged;

}  // namespace

void ForgetLoggedKeyReasons() {
  for (LoggedReasons* reasons : {&g_checkDataKeyLogged, &g_launchArgKeyLogged}) {
    reasons->missing = false;
    reasons->malformed = false;
  }
}

// The key's value is never logged; each reason is logged once per process.
std::string ReadCheckDataKey() {
  std::wstring text;
  if (!RegReadString(HKEY_LOCAL_MACHINE, kClientKey, L"CheckDataKey", text, true)) {
    if (!g_checkDataKeyLogged.missing.exchange(true))
      CLIENT_LOG("CheckDataKey is not set, the development key is in use");
    return kDefaultCheckDataKey;
  }
  if (!IsCheckDataKey(text)) {
    if (!g_checkDataKeyLogged.malformed.exchange(true)) {
      CLIENT_LOG("CheckDataKey is not 10 printable ASCII characters, the development key is in use");
    }
    return kDefaultCheckDataKey;
  }
  return std::string(text.begin(), text.end());
}

std::string ReadLaunchArgKey() {
  std::wstring text;
  if (!RegReadString(HKEY_LOCAL_MACHINE, kClientKey, L"LaunchArgKey", text, true)) {
    if (!g_launchArgKeyLogged.missing.exchange(true))
      CLIENT_LOG("LaunchArgKey is not set, the development key is in use");
    return ToGbk(kDefaultLaunchArgKey);
  }
  const std::string key = ToGbk(text);
  if (key.size() == 8) return key;
  if (!g_launchArgKeyLogged.malformed.exchange(true))
    CLIENT_LOG("LaunchArgKey is not 8 bytes in GBK, the development key is in use");
  return ToGbk(kDefaultLaunchArgKey);
}
