/*
 * Implements CefString on top of the C struct cef_string_t, whose buffer carries its own
 * destructor. A CefString either owns a heap struct, allocated on first write, or views a caller's
 * struct without owning it. Every write goes through Assign, which copies the text into a fresh
 * buffer with cef_string_set. UTF-8 is converted to wide characters on the way in and back on the
 * way out; wide and UTF-16 text is copied as is.
 */
#include "include/internal/cef_string.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

void FreeText(char16* str) { delete[] str; }

std::wstring Utf8ToWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call measures the wide length and the second fills a string of exactly that size; no
  // terminator is counted because an explicit length is passed.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string WideToUtf8(const char16* text, size_t length) {
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

void cef_string_clear(cef_string_t* str) {
  if (!str) return;
  // Frees only through the struct's own dtor, then zeroes str, length and dtor, so a second clear
  // does nothing.
  if (str->dtor && str->str) str->dtor(str->str);
  *str = cef_string_t{};
}

void cef_string_set(const char16* src, size_t length, cef_string_t* output) {
  // The new buffer is built before output is cleared, so src may point into output's own buffer. A
  // null src or zero length leaves an empty struct with no buffer.
  cef_string_t copy{};
  if (src && length > 0) {
    copy.str = new char16[length + 1];
    std::memcpy(copy.str, src, length * sizeof(char16));
    copy.str[length] = 0;
    copy.length = length;
    copy.dtor = FreeText;
  }
  cef_string_clear(output);
  *output = copy;
}

CefString::CefString() = default;
CefString::CefString(const CefString& other) { Assign(other.c_str(), other.length()); }
CefString::CefString(CefString&& other) noexcept {
  // Only an owned struct can be taken; a viewed one belongs to someone else, so its text is copied
  // instead. A source that is taken is left empty.
  if (other.owner_) {
    string_ = other.string_, owner_ = true;
    other.string_ = nullptr, other.owner_ = false;
  } else {
    Assign(other.c_str(), other.length());
  }
}
CefString::CefString(const std::string& utf8) { FromString(utf8); }
CefString::CefString(const char* utf8) { FromString(utf8 ? std::string(utf8) : std::string()); }
CefString::CefString(const std::wstring& text) { FromWString(text); }
CefString::CefString(const wchar_t* text) {
  if (text) Assign(text, wcslen(text));
}
CefString::CefString(const std::u16string& text) { FromString16(text); }
CefString::CefString(const char16_t* text) {
  if (text) FromString16(std::u16string(text));
}
// Views src without owning it: later assignments write into src itself, and the destructor leaves
// it alone.
CefString::CefString(const cef_string_t* src) : string_(const_cast<cef_string_t*>(src)), owner_(false) {}

CefString::~CefString() {
  if (owner_) {
    cef_string_clear(string_);
    delete string_;
  }
}

CefString& CefString::operator=(const CefString& other) {
  if (&other != this) {
    // The text is copied out before Assign rewrites this object's struct, which may be the very
    // struct other views.
    std::wstring copy(other.c_str(), other.length());
    Assign(copy.data(), copy.size());
  }
  return *this;
}

CefString& CefString::operator=(CefString&& other) noexcept {
  if (&other == this) return *this;
  if (owner_ && other.owner_) {
    // Both sides still own a struct afterwards; this object's old one is freed by other's
    // destructor.
    std::swap(string_, other.string_);
  } else {
    std::wstring copy(other.c_str(), other.length());
    Assign(copy.data(), copy.size());
  }
  return *this;
}

const char16* CefString::c_str() const { return string_ && string_->str ? string_->str : L""; }

size_t CefString::length() const { return string_ ? string_->length : 0; }

void CefString::clear() {
  if (string_) cef_string_clear(string_);
}

int CefString::compare(const CefString& other) const {
  size_t a = length(), b = other.length();
  // Compares the common prefix first, then the shorter string sorts first: "ab" against "abc"
  // gives -1.
  int r = wmemcmp(c_str(), other.c_str(), a < b ? a : b);
  if (r != 0) return r < 0 ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::string CefString::ToString() const { return WideToUtf8(c_str(), length()); }
std::wstring CefString::ToWString() const { return std::wstring(c_str(), length()); }
std::u16string CefString::ToString16() const {
  return std::u16string(reinterpret_cast<const char16_t*>(c_str()), length());
}

bool CefString::FromString(const std::string& utf8) {
  std::wstring wide = Utf8ToWide(utf8);
  Assign(wide.data(), wide.size());
  return true;
}
bool CefString::FromWString(const std::wstring& text) {
  Assign(text.data(), text.size());
  return true;
}
bool CefString::FromString16(const std::u16string& text) {
  Assign(reinterpret_cast<const char16*>(text.data()), text.size());
  return true;
}
bool CefString::FromASCII(const char* text) { return FromString(text ? std::string(text) : std::string()); }

cef_string_t* CefString::GetWritableStruct() {
  // Allocated on first write and owned from then on.
  if (!string_) {
    string_ = new cef_string_t{};
    owner_ = true;
  }
  return string_;
}

void CefString::Assign(const char16* text, size_t length) { cef_string_set(text, length, GetWritableStruct()); }
