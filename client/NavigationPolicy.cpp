#include "NavigationPolicy.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>

#include "CodePage.h"
#include "UrlCodec.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t length = wcslen(prefix);
  return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && _wcsnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool AllDigits(const std::wstring& text) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    if (!iswdigit(c)) return false;
  }
  return true;
}

// "user:pass@host:port" -> host, port. A bracketed IPv6 host keeps its brackets.
void SplitAuthority(std::wstring authority, ParsedUrl& parsed) {
  size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  size_t colon = authority.rfind(L':');
  size_t bracket = authority.rfind(L']');
  if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
    parsed.port = authority.substr(colon + 1);
    authority.erase(colon);
  }
  parsed.host = authority;
}

// host matches entry exactly or ends in "." + entry.
bool HostMatches(const std::wstring& host, const std::wstring& entry) {
  if (entry.empty() || host.size() < entry.size()) return false;
  if (host.size() == entry.size()) return EqualNoCase(host, entry);
  size_t start = host.size() - entry.size();
  return host[start - 1] == L'.' && EqualNoCase(host.substr(start), entry);
}

bool EntryMatches(const ParsedUrl& url, const std::wstring& entry, const TrustRules& rules) {
  size_t colon = entry.rfind(L':');
  if (colon == std::wstring::npos) return HostMatches(url.host, entry);
  std::wstring port = entry.substr(colon + 1);
  if (!AllDigits(port) || url.port != port) return false;
  // ":port" alone stands for the menu server.
  return colon == 0 ? !rules.menuServer.empty() && EqualNoCase(url.host, rules.menuServer)
                    : HostMatches(url.host, entry.substr(0, colon));
}

std::wstring WithBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// Windows file names: the same without regard to case.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

ParsedUrl ParseUrl(const std::wstring& url) {
  ParsedUrl parsed;
  if (StartsWithNoCase(url, L"file://")) {
    parsed.kind = kUrlFile;
    std::wstring path = url.substr(0, url.find(L'?'));
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) slash = path.rfind(L'\\');
    if (slash != std::wstring::npos && slash + 1 < path.size()) parsed.fileName = path.substr(slash + 1);
    return parsed;
  }
  size_t schemeLength = 0;
  if (StartsWithNoCase(url, L"http://")) {
    parsed.kind = kUrlHttp;
    schemeLength = 7;
  } else if (StartsWithNoCase(url, L"https://")) {
    parsed.kind = kUrlHttps;
    schemeLength = 8;
  } else {
    return parsed;
  }
  // The authority ends where the browser ends it; an address that never closes it keeps an empty host.
  size_t end = url.find_first_of(L"/?#\\", schemeLength);
  if (end != std::wstring::npos) SplitAuthority(url.substr(schemeLength, end - schemeLength), parsed);
  return parsed;
}

bool IsTrustedHost(const ParsedUrl& url, const TrustRules& rules) {
  if ((url.kind != kUrlHttp && url.kind != kUrlHttps) || url.host.empty()) return false;
  for (const std::wstring& entry : rules.hosts) {
    if (EntryMatches(url, entry, rules)) return true;
  }
  return false;
}

namespace {

// A file address of "error.html" or "mini_error.html" (ParseUrl's file name, exactly) right in programFolder,
// with or without a query, and without a host. The folder is percent-decoded (UTF-8; a '%' that starts no
// escape is a character of the folder's name) and compared without regard to case and slash form. A folder
// with a control byte in it names no folder of the program: the conversion would end at a NUL, and the rest
// would go unseen.
bool IsProgramErrorPage(const std::wstring& url, const std::wstring& programFolder) {
  const ParsedUrl parsed = ParseUrl(url);
  if (programFolder.empty() || parsed.kind != kUrlFile ||
      (parsed.fileName != L"error.html" && parsed.fileName != L"mini_error.html"))
    return false;
  // "file:///" and then the folder: a local path, neither a host nor a share.
  const size_t folderStart = wcslen(L"file:///");
  const std::wstring path = url.substr(0, url.find(L'?'));
  if (path.size() <= folderStart + parsed.fileName.size() || path[folderStart - 1] != L'/' ||
      path[folderStart] == L'/' || path[folderStart] == L'\\')
    return false;
  const std::string decoded =
      PercentDecode(WideToUtf8(path.substr(folderStart, path.size() - parsed.fileName.size() - folderStart)));
  if (std::any_of(decoded.begin(), decoded.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) return false;
  std::wstring folder;
  return Utf8ToWide(decoded, folder) && SamePath(WithBackslashes(folder), WithBackslashes(programFolder));
}

}  // namespace

NavigationVerdict DecideNavigation(const Navigation& navigation, bool childWindowAlive, const TrustRules& rules) {
  if (!childWindowAlive || !navigation.frameName.empty()) return NavigationVerdict::kAllow;
  if (IsProgramErrorPage(navigation.url, rules.programFolder)) return NavigationVerdict::kAllow;
  if (IsTrustedHost(ParseUrl(navigation.url), rules)) return NavigationVerdict::kAllow;
  if (navigation.referrer.empty() || navigation.origin.find(navigation.url) == std::wstring::npos)
    return NavigationVerdict::kCancelAndLocation;
  return NavigationVerdict::kCancel;
}

namespace {

// Opens with the system's handlers for real; one per process, used on CEF's UI thread.
class RealSystemShell : public ISystemShell {
 public:
  INT_PTR Open(const std::wstring& url) override {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  }
  void OpenWith(const std::wstring& program, const std::wstring& parameters) override {
    SHELLEXECUTEINFOW info = {sizeof(info)};
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"Open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
  }
};

// One argument on a command line: in quotes, with any quote inside percent-encoded as in addresses.
std::wstring QuotedArgument(const std::wstring& url) {
  std::wstring quoted = L"\"";
  for (wchar_t c : url) quoted += c == L'"' ? std::wstring(L"%22") : std::wstring(1, c);
  return quoted + L"\"";
}

}  // namespace

ISystemShell& SystemShell() {
  static RealSystemShell shell;
  return shell;
}

bool OpenInSystemBrowser(const std::wstring& url, ISystemShell& shell) {
  int kind = ParseUrl(url).kind;
  if (kind != kUrlHttp && kind != kUrlHttps) return false;
  if (static_cast<int32_t>(shell.Open(url)) <= 32) shell.OpenWith(L"iexplore.exe", QuotedArgument(url));
  return true;
}
