/*
 * Reads each outside-site setting from the client's key and checks it with its own validator,
 * returning the built-in default when the value is absent or fails. The trusted host list's
 * default is built around the current public menu host. That default is then split exactly like a
 * stored list.
 */
#include "ClientSettings.h"

#include <windows.h>

#include <algorithm>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "Registry.h"

namespace {

constexpr wchar_t kDefaultPublicMenuHost[] = L"menu.vornmenu.test";
// Around the public menu site's host, which is the setting's own.
constexpr wchar_t kDefaultTrustedHostsBefore[] = L":8048;devtools;";
constexpr wchar_t kDefaultTrustedHostsAfter[] =
    L";pages.vornmenu.test;vorntest.test;vornmenu.test;vorn.test;sibling-app.test;partner-site.test";
constexpr wchar_t kDefaultCloudDriveSiteUrl[] = L"https://drive.vornmenu.test/";
constexpr wchar_t kDefaultProductSiteUrl[] = L"https://www.vornmenu.test/";

bool IsHostChar(wchar_t c) {
  // Checks characters only, not structure, so ':' may appear anywhere and "a..b" passes.
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' ||
         c == L':';
}

bool IsHostText(const std::wstring& text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsHostChar); }

bool IsHttpsUrl(const std::wstring& text) {
  constexpr wchar_t kScheme[] = L"https://";
  constexpr size_t kSchemeLength = sizeof(kScheme) / sizeof(kScheme[0]) - 1;
  return text.size() > kSchemeLength && _wcsnicmp(text.c_str(), kScheme, kSchemeLength) == 0 &&
         std::none_of(text.begin(), text.end(), [](wchar_t c) { return c <= L' '; });
}

// The value when it is present and passes the check, else the default; a value that fails is logged by name.
std::wstring ReadChecked(const wchar_t* name, const wchar_t* fallback, bool (*isValid)(const std::wstring&)) {
  std::wstring text;
  // A value that is missing or unreadable goes straight to the default without a log line.
  if (!RegReadString(HKEY_LOCAL_MACHINE, kClientKey, name, text, true)) return fallback;
  if (isValid(text)) return text;
  CLIENT_LOG("%s is malformed, the default is used", WideToAnsiStr(name).c_str());
  return fallback;
}

std::vector<std::wstring> SplitHostList(const std::wstring& text) {
  std::vector<std::wstring> hosts;
  size_t begin = 0;
  // The "<=" lets the piece after the last ';' be taken. For example, "a;;b;" gives {a, b},
  // because empty pieces are skipped; an empty text gives no hosts.
  while (begin <= text.size()) {
    size_t end = text.find(L';', begin);
    if (end == std::wstring::npos) end = text.size();
    if (end > begin) hosts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return hosts;
}

bool IsHostList(const std::wstring& text) {
  const std::vector<std::wstring> hosts = SplitHostList(text);
  return !hosts.empty() && std::all_of(hosts.begin(), hosts.end(), IsHostText);
}

}  // namespace

std::wstring PublicMenuHost() { return ReadChecked(L"PublicMenuHost", kDefaultPublicMenuHost, IsHostText); }

std::vector<std::wstring> TrustedNavigationHosts() {
  // With the default host this is ":8048;devtools;menu.vornmenu.test;pages.vornmenu.test;…", and
  // ":8048" passes as a host entry.
  const std::wstring fallback = kDefaultTrustedHostsBefore + PublicMenuHost() + kDefaultTrustedHostsAfter;
  return SplitHostList(ReadChecked(L"TrustedNavigationHosts", fallback.c_str(), IsHostList));
}

std::wstring CloudDriveSiteUrl() { return ReadChecked(L"CloudDriveSiteUrl", kDefaultCloudDriveSiteUrl, IsHttpsUrl); }

std::wstring ProductSiteUrl() { return ReadChecked(L"ProductSiteUrl", kDefaultProductSiteUrl, IsHttpsUrl); }
