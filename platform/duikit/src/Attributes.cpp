/*
 * Turns skin attribute text into colours, rectangles, sizes, integers, booleans, ordered
 * name/value lists and image specs, and converts text between UTF-8 and wide strings. ParseRect
 * and ParseSize share ParseInts, and ParseImage is built on ParseList, ParseRect and ParseInt. A
 * null input gives zeros, false or empty results throughout.
 */
#include "Attributes.h"

#include <cwctype>
#include <cwchar>

namespace DUIKIT_NAMESPACE {
namespace attr {

namespace {

// Reads up to `count` comma-separated integers; returns how many were read.
int ParseInts(LPCTSTR value, long* out, int count) {
  // n counts unreadable fields as well: "4,x,7" fills {4,0,7} and returns 3; a trailing comma ends
  // the loop, so "1,2," returns 2.
  int n = 0;
  const wchar_t* p = value ? value : L"";
  while (n < count && *p) {
    wchar_t* end = nullptr;
    long v = std::wcstol(p, &end, 10);
    // When nothing is readable, end equals p: the field becomes 0 and p stays put, and the skip to
    // the next comma below keeps the loop moving.
    out[n++] = end == p ? 0 : v;
    p = end == p ? p : end;
    while (*p && *p != L',') ++p;
    if (*p == L',') ++p;
  }
  return n;
}

void SkipBlanks(const wchar_t*& p) {
  while (*p && std::iswspace(*p)) ++p;
}

}  // namespace

DWORD ParseColor(LPCTSTR value) {
  if (!value) return 0;
  const wchar_t* p = value;
  while (*p == L' ') ++p;
  if (*p == L'#')
    ++p;
  else if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X'))
    p += 2;
  wchar_t* end = nullptr;
  unsigned long v = std::wcstoul(p, &end, 16);
  if (end == p) return 0;
  // Up to six digits get alpha FF ("#FF0000" gives 0xFFFF0000). Longer text keeps its own alpha,
  // and leading zeros count as digits, so "00FF0000" is fully transparent.
  return end - p <= 6 ? (0xFF000000u | v) : static_cast<DWORD>(v);
}

RECT ParseRect(LPCTSTR value) {
  long v[4] = {0, 0, 0, 0};
  ParseInts(value, v, 4);
  return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(LPCTSTR value) {
  long v[2] = {0, 0};
  ParseInts(value, v, 2);
  return SIZE{v[0], v[1]};
}

int ParseInt(LPCTSTR value) { return value ? static_cast<int>(std::wcstol(value, nullptr, 10)) : 0; }

// Only "true" in any case counts; "1" or "yes" give false.
bool ParseBool(LPCTSTR value) { return value && _wcsicmp(value, L"true") == 0; }

std::vector<std::pair<std::wstring, std::wstring>> ParseList(LPCTSTR list) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  const wchar_t* p = list ? list : L"";
  for (;;) {
    SkipBlanks(p);
    const wchar_t* nameStart = p;
    while (*p && *p != L'=' && !std::iswspace(*p)) ++p;
    std::wstring name(nameStart, p);
    SkipBlanks(p);
    // A broken pair ends parsing, and the pairs before it are kept: `a="1" b=2` yields only a.
    if (name.empty() || *p != L'=') break;
    ++p;
    SkipBlanks(p);
    wchar_t quote = *p;
    // Values must be quoted. The matching quote ends the value, so the other kind of quote may
    // appear inside it.
    if (quote != L'"' && quote != L'\'') break;
    const wchar_t* valueStart = ++p;
    while (*p && *p != quote) ++p;
    if (*p != quote) break;
    pairs.emplace_back(std::move(name), std::wstring(valueStart, p));
    ++p;
  }
  return pairs;
}

ImageSpec ParseImage(LPCTSTR value) {
  ImageSpec spec{L"", RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0}, 255};
  // Text without '=' is taken whole as the file name.
  if (!value || std::wcschr(value, L'=') == nullptr) {
    spec.file = value ? value : L"";
    return spec;
  }
  // Unknown names are ignored, and a repeated name overrides the earlier one.
  for (const auto& [name, v] : ParseList(value)) {
    if (name == L"file")
      spec.file = v;
    else if (name == L"source")
      spec.source = ParseRect(v.c_str());
    else if (name == L"dest")
      spec.dest = ParseRect(v.c_str());
    else if (name == L"fade")
      spec.fade = static_cast<BYTE>(ParseInt(v.c_str()));
  }
  return spec;
}

std::wstring Utf8ToWide(const char* text) {
  if (!text || !*text) return std::wstring();
  // n includes the terminator, so the string gets n-1 characters, and the converter's terminator
  // lands in the string's own terminator slot. A failed conversion (n of 0) gives an empty string.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
  return out;
}

std::string WideToUtf8(LPCTSTR text) {
  if (!text || !*text) return std::string();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace attr
}  // namespace DUIKIT_NAMESPACE
