/*
 * Implements the four conversions through two helpers that call the Windows conversion functions
 * twice: once to learn the size, once to fill a buffer of that size. The OrEmpty forms wrap the
 * boolean forms and turn a failure into an empty text.
 */
#include "StringConv.h"

#include <windows.h>

#include <vector>

namespace {

// The input is read up to its first zero (length -1), so the counts include the terminating zero.
bool Narrow(UINT codePage, const std::wstring& in, std::string& out) {
  // The sizing call counts the terminating zero, so n is never 1 short. For L"ab" in UTF-8, n is
  // 3: two bytes and the zero. A zero answer means the conversion failed.
  int n = WideCharToMultiByte(codePage, 0, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n == 0) return false;
  std::vector<char> buffer(n, '\0');
  if (WideCharToMultiByte(codePage, 0, in.c_str(), -1, buffer.data(), n, nullptr, nullptr) != n) return false;
  // Assignment from the buffer stops at its first zero, so the terminator never enters out.
  out = buffer.data();
  return true;
}

bool Widen(UINT codePage, const std::string& in, std::wstring& out) {
  int n = MultiByteToWideChar(codePage, 0, in.c_str(), -1, nullptr, 0);
  if (n == 0) return false;
  std::vector<wchar_t> buffer(n, L'\0');
  if (MultiByteToWideChar(codePage, 0, in.c_str(), -1, buffer.data(), n) != n) return false;
  out = buffer.data();
  return true;
}

template <typename Out, typename In>
Out OrEmpty(bool (*convert)(const In&, Out&), const In& in) {
  Out out;
  // A failed conversion yields a freshly made empty value, whatever convert did to out.
  return convert(in, out) ? out : Out();
}

}  // namespace

bool WideToAnsi(const std::wstring& in, std::string& out) { return Narrow(CP_ACP, in, out); }
bool AnsiToWide(const std::string& in, std::wstring& out) { return Widen(CP_ACP, in, out); }
bool WideToUtf8(const std::wstring& in, std::string& out) { return Narrow(CP_UTF8, in, out); }
bool Utf8ToWide(const std::string& in, std::wstring& out) { return Widen(CP_UTF8, in, out); }

std::string WideToAnsiOrEmpty(const std::wstring& in) { return OrEmpty(WideToAnsi, in); }
std::wstring AnsiToWideOrEmpty(const std::string& in) { return OrEmpty(AnsiToWide, in); }
std::string WideToUtf8OrEmpty(const std::wstring& in) { return OrEmpty(WideToUtf8, in); }
std::wstring Utf8ToWideOrEmpty(const std::string& in) { return OrEmpty(Utf8ToWide, in); }
