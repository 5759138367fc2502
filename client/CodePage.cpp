/*
 * Does every conversion with the two Win32 converters in two calls: one sizes the buffer, counting
 * the NUL, and one fills it. The named public forms only choose a code page for the bool helpers.
 * The text forms wrap those helpers and turn failure into an empty text. The thread code page
 * forms return heap buffers, which are null only when even the lone-NUL allocation fails.
 */
#include "CodePage.h"

#include <windows.h>

#include <new>
#include <vector>

namespace {

// Sizes include the terminating NUL; a conversion that writes fewer units than it asked for has failed.
bool NarrowToWide(UINT codePage, const std::string& in, std::wstring& out) {
  const int size = MultiByteToWideChar(codePage, 0, in.c_str(), -1, nullptr, 0);
  // A result of 0 means failure; an empty input still gives 1, for its NUL.
  if (size == 0) return false;
  std::vector<wchar_t> buffer(size, L'\0');
  if (MultiByteToWideChar(codePage, 0, in.c_str(), -1, buffer.data(), size) != size) return false;
  out.assign(buffer.data());
  return true;
}

bool WideToNarrow(UINT codePage, const std::wstring& in, std::string& out) {
  const int size = WideCharToMultiByte(codePage, 0, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size == 0) return false;
  std::vector<char> buffer(size, '\0');
  if (WideCharToMultiByte(codePage, 0, in.c_str(), -1, buffer.data(), size, nullptr, nullptr) != size) return false;
  out.assign(buffer.data());
  return true;
}

std::wstring NarrowToWideOrEmpty(UINT codePage, const std::string& in) {
  std::wstring out;
  // An empty input and a failed conversion both give an empty text, so callers cannot tell them
  // apart.
  return NarrowToWide(codePage, in, out) ? out : std::wstring();
}

std::string WideToNarrowOrEmpty(UINT codePage, const std::wstring& in) {
  std::string out;
  return WideToNarrow(codePage, in, out) ? out : std::string();
}

template <typename Char>
std::unique_ptr<Char[]> LoneNul() {
  // With nothrow, an allocation failure returns null instead of throwing.
  std::unique_ptr<Char[]> buffer(new (std::nothrow) Char[1]);
  if (buffer) buffer[0] = 0;
  return buffer;
}

}  // namespace

bool WideToAnsi(const std::wstring& wide, std::string& ansi) { return WideToNarrow(CP_ACP, wide, ansi); }
std::string WideToAnsiOrEmpty(const std::wstring& wide) { return WideToNarrowOrEmpty(CP_ACP, wide); }
std::string WideToAnsiStr(const std::wstring& wide) { return WideToAnsiOrEmpty(wide); }

bool Utf8ToWide(const std::string& utf8, std::wstring& wide) { return NarrowToWide(CP_UTF8, utf8, wide); }
std::wstring Utf8ToWideStr(const std::string& utf8) { return NarrowToWideOrEmpty(CP_UTF8, utf8); }

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi) {
  std::wstring wide;
  // The UTF-16 text in the middle is discarded; ansi changes only when both steps succeed.
  return Utf8ToWide(utf8, wide) && WideToAnsi(wide, ansi);
}

std::string Utf8ToAnsiOrEmpty(const std::string& utf8) {
  std::string ansi;
  return Utf8ToAnsi(utf8, ansi) ? ansi : std::string();
}

std::string Utf8ToAnsiStr(const std::string& utf8) { return Utf8ToAnsiOrEmpty(utf8); }

bool AnsiToWideStr(const std::string& ansi, std::wstring& wide) { return NarrowToWide(CP_ACP, ansi, wide); }
std::wstring AnsiToWide(const std::string& ansi) { return NarrowToWideOrEmpty(CP_ACP, ansi); }

bool WideToUtf8Str(const std::wstring& wide, std::string& utf8) { return WideToNarrow(CP_UTF8, wide, utf8); }
std::string WideToUtf8(const std::wstring& wide) { return WideToNarrowOrEmpty(CP_UTF8, wide); }

std::string WideToFileApiAnsi(const std::wstring& wide) {
  // The code page is chosen from the process's file-API setting at the moment of the call.
  return WideToNarrowOrEmpty(AreFileApisANSI() ? CP_ACP : CP_OEMCP, wide);
}

std::string WideToFileApiAnsiStr(const std::wstring& wide) { return WideToFileApiAnsi(wide); }

std::unique_ptr<wchar_t[]> ThreadAcpToWideAlloc(const std::string& text) {
  const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (size == 0) return LoneNul<wchar_t>();
  // The "()" zero-fills the buffer, so it holds a NUL-terminated text whatever the second
  // conversion call does.
  std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[size]());
  if (!buffer) return LoneNul<wchar_t>();
  MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, buffer.get(), size);
  return buffer;
}

std::unique_ptr<char[]> WideToThreadAcpAlloc(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size == 0) return LoneNul<char>();
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]());
  if (!buffer) return LoneNul<char>();
  WideCharToMultiByte(CP_THREAD_ACP, 0, wide.c_str(), -1, buffer.get(), size, nullptr, nullptr);
  return buffer;
}

std::string WideToThreadAcp(const std::wstring& wide) {
  const auto buffer = WideToThreadAcpAlloc(wide);
  // A null buffer gives an empty text; otherwise the text is copied up to its first NUL.
  return buffer ? std::string(buffer.get()) : std::string();
}

std::wstring ThreadAcpToWide(const std::string& text) {
  const auto buffer = ThreadAcpToWideAlloc(text);
  return buffer ? std::wstring(buffer.get()) : std::wstring();
}
