// UTF-16 string type of the stand-in. CefString owns its text, or refers to a cef_string_t that lives in a
// settings or window-info structure, so that `CefString(&settings.locale) = "zh-CN"` writes into the structure.
#pragma once

#include <cstddef>
#include <string>

typedef wchar_t char16;

typedef struct _cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;
typedef cef_string_utf16_t cef_string_t;

// Frees the text of a structure string and leaves it empty.
void cef_string_clear(cef_string_t* str);
// Replaces the text of a structure string with a copy of [src, src + length).
void cef_string_set(const char16* src, size_t length, cef_string_t* output);

// Lives on any thread; owned by value (or refers to a structure string owned elsewhere).
class CefString {
 public:
  CefString();
  CefString(const CefString& other);
  CefString(CefString&& other) noexcept;
  CefString(const std::string& utf8);
  CefString(const char* utf8);
  CefString(const std::wstring& text);
  CefString(const wchar_t* text);
  CefString(const std::u16string& text);
  CefString(const char16_t* text);
  // Refers to `src` without owning it; writes through this object change the structure.
  CefString(const cef_string_t* src);
  ~CefString();

  CefString& operator=(const CefString& other);
  CefString& operator=(CefString&& other) noexcept;
  CefString& operator=(const std::string& utf8) {
    FromString(utf8);
    return *this;
  }
  CefString& operator=(const char* utf8) {
    FromString(utf8 ? std::string(utf8) : std::string());
    return *this;
  }
  CefString& operator=(const std::wstring& text) {
    FromWString(text);
    return *this;
  }
  CefString& operator=(const wchar_t* text) {
    FromWString(text ? std::wstring(text) : std::wstring());
    return *this;
  }
  CefString& operator=(const std::u16string& text) {
    FromString16(text);
    return *this;
  }

  const char16* c_str() const;
  size_t length() const;
  size_t size() const { return length(); }
  bool empty() const { return length() == 0; }
  void clear();
  int compare(const CefString& other) const;

  std::string ToString() const;  // UTF-8
  std::wstring ToWString() const;
  std::u16string ToString16() const;
  bool FromString(const std::string& utf8);
  bool FromWString(const std::wstring& text);
  bool FromString16(const std::u16string& text);
  bool FromASCII(const char* text);

  operator std::string() const { return ToString(); }
  operator std::wstring() const { return ToWString(); }

  const cef_string_t* GetStruct() const { return string_; }
  cef_string_t* GetWritableStruct();

 private:
  void Assign(const char16* text, size_t length);
  cef_string_t* string_ = nullptr;
  bool owner_ = false;
};

inline bool operator==(const CefString& a, const CefString& b) { return a.compare(b) == 0; }
inline bool operator!=(const CefString& a, const CefString& b) { return a.compare(b) != 0; }
inline bool operator<(const CefString& a, const CefString& b) { return a.compare(b) < 0; }
inline bool operator>(const CefString& a, const CefString& b) { return a.compare(b) > 0; }
inline bool operator<=(const CefString& a, const CefString& b) { return a.compare(b) <= 0; }
inline bool operator>=(const CefString& a, const CefString& b) { return a.compare(b) >= 0; }
