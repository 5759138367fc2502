/*
 * Holds wide text in a std::wstring and gives it a string interface with int indices. Null
 * pointers are read as empty text throughout. Positions out of range give L'\0', -1 or an empty
 * result instead of throwing. Format measures the output first, then writes it into a buffer of
 * exactly that size.
 */
#include "duikit/UIString.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>

namespace DUIKIT_NAMESPACE {

CDuiString::CDuiString() = default;
CDuiString::CDuiString(LPCTSTR text) : m_text(text ? text : L"") {}
// A negative length takes the whole text. Otherwise copying stops at the first NUL within length,
// so (L"abc", 2) gives "ab" and (L"ab", 5) also gives "ab". A null text leaves the string empty.
CDuiString::CDuiString(LPCTSTR text, int length) {
  if (!text) return;
  m_text = length < 0 ? std::wstring(text) : std::wstring(text, wcsnlen(text, static_cast<size_t>(length)));
}
CDuiString::CDuiString(TCHAR ch) : m_text(1, ch) {}

int CDuiString::GetLength() const { return static_cast<int>(m_text.size()); }
bool CDuiString::IsEmpty() const { return m_text.empty(); }
void CDuiString::Empty() { m_text.clear(); }
LPCTSTR CDuiString::GetData() const { return m_text.c_str(); }
CDuiString::operator LPCTSTR() const { return m_text.c_str(); }
// Any index out of range, including a negative one, yields L'\0' rather than throwing.
TCHAR CDuiString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_text[static_cast<size_t>(index)] : L'\0';
}
TCHAR CDuiString::operator[](int index) const { return GetAt(index); }

CDuiString& CDuiString::operator=(LPCTSTR text) {
  m_text = text ? text : L"";
  return *this;
}
CDuiString& CDuiString::operator=(TCHAR ch) {
  m_text.assign(1, ch);
  return *this;
}
CDuiString& CDuiString::operator+=(LPCTSTR text) {
  if (text) m_text += text;
  return *this;
}
CDuiString& CDuiString::operator+=(const CDuiString& text) {
  m_text += text.m_text;
  return *this;
}
CDuiString& CDuiString::operator+=(TCHAR ch) {
  m_text += ch;
  return *this;
}
CDuiString CDuiString::operator+(LPCTSTR text) const {
  CDuiString out(*this);
  out += text;
  return out;
}
CDuiString CDuiString::operator+(const CDuiString& text) const {
  CDuiString out(*this);
  out += text;
  return out;
}

bool CDuiString::operator==(LPCTSTR text) const { return Compare(text) == 0; }
bool CDuiString::operator!=(LPCTSTR text) const { return Compare(text) != 0; }
bool CDuiString::operator<(LPCTSTR text) const { return Compare(text) < 0; }
// A null argument compares as empty text, so an empty string compares equal to nullptr.
int CDuiString::Compare(LPCTSTR text) const { return std::wcscmp(m_text.c_str(), text ? text : L""); }
int CDuiString::CompareNoCase(LPCTSTR text) const { return _wcsicmp(m_text.c_str(), text ? text : L""); }

int CDuiString::Find(TCHAR ch, int start) const {
  // A start equal to the length is allowed, and a character is then never found; a negative start
  // or one past the end gives -1.
  if (start < 0 || start > GetLength()) return -1;
  size_t at = m_text.find(ch, static_cast<size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}
int CDuiString::Find(LPCTSTR text, int start) const {
  if (!text || start < 0 || start > GetLength()) return -1;
  size_t at = m_text.find(text, static_cast<size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}
int CDuiString::ReverseFind(TCHAR ch) const {
  size_t at = m_text.rfind(ch);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}
CDuiString CDuiString::Left(int length) const { return Mid(0, length); }
// A negative start is treated as 0, and a negative length runs to the end. For "window", Mid(2, 3)
// is "ndo" and Mid(4) is "ow".
CDuiString CDuiString::Mid(int start, int length) const {
  if (start < 0) start = 0;
  if (start >= GetLength() || length == 0) return CDuiString();
  size_t count = length < 0 ? std::wstring::npos : static_cast<size_t>(length);
  return CDuiString(m_text.substr(static_cast<size_t>(start), count).c_str());
}
// Counts from the end through Mid: "window".Right(3) is Mid(3), which is "dow". A length at or
// past the size returns a copy of the whole text.
CDuiString CDuiString::Right(int length) const {
  if (length <= 0) return CDuiString();
  return length >= GetLength() ? *this : Mid(GetLength() - length);
}
int CDuiString::Replace(LPCTSTR from, LPCTSTR to) {
  // An empty pattern would match at every position without end, so it replaces nothing and returns
  // 0.
  if (!from || !*from) return 0;
  std::wstring replacement = to ? to : L"";
  size_t fromLen = std::wcslen(from);
  int count = 0;
  // Each search resumes just past the inserted text, so a replacement that contains the pattern is
  // not scanned again. "aa" with "a" replaced by "ab" becomes "abab" with a count of 2.
  for (size_t at = m_text.find(from); at != std::wstring::npos; at = m_text.find(from, at + replacement.size())) {
    m_text.replace(at, fromLen, replacement);
    ++count;
  }
  return count;
}
void CDuiString::MakeLower() {
  // Lowers each wchar_t separately with towlower, which follows the C runtime's current locale.
  for (auto& c : m_text) c = static_cast<wchar_t>(std::towlower(c));
}

int CDuiString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // Measuring consumes a va_list, so the length is taken from a copy and args stays unread for the
  // real write.
  va_copy(measure, args);
  int length = _vscwprintf(format, measure);
  va_end(measure);
  // When the runtime cannot measure the format, the string is left empty and -1 is returned.
  if (length < 0) {
    va_end(args);
    m_text.clear();
    return -1;
  }
  // One extra slot holds the terminator the formatter writes; the resize below drops it, so the
  // string's length equals the returned count.
  std::wstring out(static_cast<size_t>(length) + 1, L'\0');
  // The runtime's own formatter: "%s" is a wide text here, as the kit's users expect of a TCHAR format.
  _vsnwprintf(&out[0], out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(length));
  m_text.swap(out);
  return length;
}

}  // namespace DUIKIT_NAMESPACE
