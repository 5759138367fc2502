/*
 * Parses URL text into a Url, writes it back, and resolves references against a base, working by
 * hand on wide strings. ParseUrl trims whitespace, turns drive and UNC paths into file URLs, and
 * splits the rest into parts, lower-casing scheme and host and normalizing the path. CanonicalUrl
 * and ResolveUrl build on ParseUrl and SerializeUrl, and FileUrlToPath reverses a file URL through
 * PercentDecode.
 */
#include "src/common/url_util.h"

#include <cwctype>
#include <vector>

#include "include/internal/cef_string.h"

namespace cefimpl {
namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The -1 for other schemes matches only a port never set, so the check in ParseUrl then changes
// nothing.
int DefaultPort(const std::wstring& scheme) {
  if (scheme == L"http" || scheme == L"ws") return 80;
  if (scheme == L"https" || scheme == L"wss") return 443;
  if (scheme == L"ftp") return 21;
  return -1;
}

// Needs a slash or backslash after the drive colon: "C:x" is no path and later parses as a URL
// with scheme "c".
bool IsWindowsPath(const std::wstring& t) {
  return (t.size() >= 3 && std::iswalpha(t[0]) && t[1] == L':' && (t[2] == L'\\' || t[2] == L'/')) ||
         (t.size() >= 2 && t[0] == L'\\' && t[1] == L'\\');
}

// Escapes what may not stand in a URL path as it is.
std::wstring EscapePath(const std::wstring& path) {
  std::wstring out;
  for (wchar_t c : path) {
    if (c == L' ' || c == L'"' || c == L'<' || c == L'>' || c == L'`' || c == L'{' || c == L'}' || c < 0x20) {
      wchar_t buf[4];
      // Only ASCII characters are escaped, so the low byte is the whole value: a space becomes
      // "%20".
      swprintf(buf, 4, L"%%%02X", static_cast<unsigned>(c) & 0xFF);
      out += buf;
    } else {
      out.push_back(c == L'\\' ? L'/' : c);
    }
  }
  return out;
}

// Drops "." segments, lets ".." pop the segment before it (nothing at the root) and keeps empty
// inner segments: "/a/b/../c" gives "/a/c", "/a//b" stays, "/a/b/.." gives "/a/".
std::wstring RemoveDotSegments(const std::wstring& path) {
  std::vector<std::wstring> out;
  size_t i = 0;
  bool trailing_slash = false;
  while (i <= path.size()) {
    size_t j = path.find(L'/', i);
    if (j == std::wstring::npos) j = path.size();
    std::wstring seg = path.substr(i, j - i);
    trailing_slash = (j == path.size() - 1) || ((seg == L"." || seg == L"..") && j >= path.size());
    if (seg == L"..") {
      if (!out.empty()) out.pop_back();
    } else if (seg != L"." && !(seg.empty() && i != 0 && j == path.size())) {
      if (!(seg.empty() && i == 0)) out.push_back(seg);
    }
    i = j + 1;
  }
  std::wstring result;
  for (const auto& seg : out) result += L"/" + seg;
  if (result.empty() || trailing_slash) result += L"/";
  return result;
}

}  // namespace

bool ParseUrl(const std::wstring& input, Url* url) {
  std::wstring text = input;
  while (!text.empty() && std::iswspace(text.front())) text.erase(text.begin());
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  if (text.empty()) return false;
  *url = Url{};
  if (IsWindowsPath(text)) {
    url->scheme = L"file";
    if (text[0] == L'\\') {  // UNC: \\server\share\x
      std::wstring rest = text.substr(2);
      size_t slash = rest.find_first_of(L"\\/");
      // The host is lower-cased; a bare "\\server" with no share gets the path "/".
      url->host = Lower(rest.substr(0, slash));
      url->path = slash == std::wstring::npos ? L"/" : EscapePath(rest.substr(slash));
    } else {
      url->path = L"/" + EscapePath(text);
    }
    return true;
  }
  size_t colon = text.find(L':');
  if (colon == std::wstring::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!(std::iswalnum(text[i]) || text[i] == L'+' || text[i] == L'-' || text[i] == L'.')) return false;
  url->scheme = Lower(text.substr(0, colon));
  std::wstring rest = text.substr(colon + 1);
  // The fragment is split off first, so a '?' after the '#' stays in the fragment.
  size_t hash = rest.find(L'#');
  if (hash != std::wstring::npos) {
    url->fragment = rest.substr(hash + 1), url->has_fragment = true;
    rest.erase(hash);
  }
  bool special = url->scheme == L"http" || url->scheme == L"https" || url->scheme == L"file" || url->scheme == L"ftp" ||
                 url->scheme == L"ws" || url->scheme == L"wss";
  // The query stays inside the opaque text: "about:blank?x" gives opaque "blank?x".
  if (!special && rest.compare(0, 2, L"//") != 0) {
    url->hierarchical = false;
    url->opaque = rest;
    return true;
  }
  size_t q = rest.find(L'?');
  if (q != std::wstring::npos) {
    url->query = rest.substr(q + 1), url->has_query = true;
    rest.erase(q);
  }
  for (wchar_t& c : rest)
    if (c == L'\\') c = L'/';
  size_t start = 0;
  while (start < rest.size() && rest[start] == L'/') ++start;
  if (url->scheme == L"file") {
    // file:///C:/x, file://host/share/x, file:/C:/x
    if (start >= 3 || start == 1) {
      url->path = L"/" + rest.substr(start);
    } else {
      size_t slash = rest.find(L'/', start);
      url->host = Lower(rest.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
      if (url->host == L"localhost") url->host.clear();
      url->path = slash == std::wstring::npos ? L"/" : rest.substr(slash);
    }
    url->path = RemoveDotSegments(EscapePath(url->path));
    return true;
  }
  size_t slash = rest.find(L'/', start);
  std::wstring authority = rest.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
  size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  size_t port_colon = authority.rfind(L':');
  if (port_colon != std::wstring::npos && authority.find(L']') == std::wstring::npos) {
    std::wstring port = authority.substr(port_colon + 1);
    authority.erase(port_colon);
    // Digits only and at most five of them, so stoi cannot overflow before the 65535 check;
    // "host:" with nothing after keeps the port at -1.
    if (!port.empty()) {
      for (wchar_t c : port)
        if (!std::iswdigit(c)) return false;
      if (port.size() > 5) return false;
      url->port = std::stoi(port);
      if (url->port > 65535) return false;
    }
  }
  url->host = Lower(authority);
  if (url->host.empty()) return false;
  if (url->port == DefaultPort(url->scheme)) url->port = -1;
  url->path = slash == std::wstring::npos ? L"/" : RemoveDotSegments(EscapePath(rest.substr(slash)));
  return true;
}

std::wstring SerializeUrl(const Url& url) {
  std::wstring out = url.scheme + L":";
  if (!url.hierarchical) {
    out += url.opaque;
  } else {
    out += L"//" + url.host;
    if (url.port >= 0) out += L":" + std::to_wstring(url.port);
    out += url.path;
    if (url.has_query) out += L"?" + url.query;
  }
  if (url.has_fragment) out += L"#" + url.fragment;
  return out;
}

std::wstring CanonicalUrl(const std::wstring& text) {
  Url url;
  return ParseUrl(text, &url) ? SerializeUrl(url) : std::wstring();
}

// A reference is absolute only when a colon comes before any '/', '?' or '#' and it parses;
// "a/b:c" is relative, and so is such a reference that fails to parse.
std::wstring ResolveUrl(const std::wstring& base_text, const std::wstring& reference) {
  std::wstring ref = reference;
  while (!ref.empty() && std::iswspace(ref.front())) ref.erase(ref.begin());
  while (!ref.empty() && std::iswspace(ref.back())) ref.pop_back();
  Url parsed;
  size_t colon = ref.find(L':');
  size_t first_delim = ref.find_first_of(L"/?#");
  if (colon != std::wstring::npos && (first_delim == std::wstring::npos || colon < first_delim) &&
      ParseUrl(ref, &parsed))
    return SerializeUrl(parsed);
  Url base;
  if (!ParseUrl(base_text, &base) || !base.hierarchical) return std::wstring();
  Url out = base;
  out.has_fragment = false, out.fragment.clear();
  // A reference such as "//cdn/x.js" takes only the base's scheme.
  if (ref.compare(0, 2, L"//") == 0) return CanonicalUrl(base.scheme + L":" + ref);
  size_t hash = ref.find(L'#');
  std::wstring fragment;
  bool has_fragment = hash != std::wstring::npos;
  if (has_fragment) fragment = ref.substr(hash + 1), ref.erase(hash);
  size_t q = ref.find(L'?');
  bool has_query = q != std::wstring::npos;
  std::wstring query = has_query ? ref.substr(q + 1) : std::wstring();
  if (has_query) ref.erase(q);
  if (!ref.empty()) {
    // A relative path replaces the base's last segment: base "/a/b.html" with "../c.html" gives
    // "/a/../c.html", then "/c.html".
    std::wstring path = ref[0] == L'/' ? ref : base.path.substr(0, base.path.rfind(L'/') + 1) + ref;
    out.path = RemoveDotSegments(EscapePath(path));
    out.has_query = has_query, out.query = query;
  } else if (has_query) {
    out.has_query = true, out.query = query;
  }
  out.has_fragment = has_fragment, out.fragment = fragment;
  return SerializeUrl(out);
}

// Escaped bytes and the UTF-8 of plain runs go into one byte string, which is decoded as UTF-8 at
// the end, so "%C3%A9" yields one character.
std::wstring PercentDecode(const std::wstring& text) {
  std::string bytes;
  std::wstring plain;  // characters between escapes, converted in runs so surrogate pairs stay together
  auto flush = [&] {
    bytes += CefString(plain).ToString();
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 2 < text.size() && std::iswxdigit(text[i + 1]) && std::iswxdigit(text[i + 2])) {
      flush();
      bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      plain.push_back(text[i]);
    }
  }
  flush();
  return CefString(bytes).ToWString();
}

std::wstring FileUrlToPath(const Url& url) {
  std::wstring path = PercentDecode(url.path);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // A host makes a UNC path: host "server" and path "/share/x" give "\\server\share\x".
  if (!url.host.empty()) return L"\\\\" + url.host + path;
  if (path.size() >= 3 && path[0] == L'\\' && path[2] == L':') path.erase(0, 1);  // \C:\x -> C:\x
  return path;
}

}  // namespace cefimpl
