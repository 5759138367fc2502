/*
 * Converts texts between code pages by way of UTF-16. Each direction is one MultiByteToWideChar
 * pass into wide text and one WideCharToMultiByte pass out of it, and each call runs twice: first
 * to size the buffer, then to fill it. A failed step gives an empty text or false. An empty input
 * converts to an empty text and succeeds.
 */
#include "AnsiText.h"

#include <windows.h>

namespace dispatch {
namespace {

bool ToWide(UINT codePage, DWORD flags, const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  // A sizing result of zero or less means the conversion failed. With MB_ERR_INVALID_CHARS, this
  // is where an invalid UTF-8 sequence ends the conversion.
  int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.resize(length);
  return MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), length) ==
         length;
}

bool FromWide(UINT codePage, const std::wstring& wide, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  // The lossy-character flag may only be asked for in code pages other than UTF-8.
  BOOL lossy = FALSE;
  // When the target is CP_ACP and the ANSI code page is itself UTF-8, the flag is left out as
  // well.
  BOOL* lossyOut = codePage == CP_UTF8 || GetACP() == CP_UTF8 ? nullptr : &lossy;
  int length =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, lossyOut);
  // If the target code page would have to substitute any character, the whole conversion fails
  // rather than write a replacement.
  if (length <= 0 || lossy) return false;
  text.resize(length);
  return WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                             nullptr) == length;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::wstring wide;
  std::string utf8;
  if (!ToWide(CP_ACP, 0, ansi, wide) || !FromWide(CP_UTF8, wide, utf8)) return std::string();
  return utf8;
}

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi) {
  std::wstring wide;
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide) && FromWide(CP_ACP, wide, ansi);
}

std::string WideToUtf8(const std::wstring& wide) {
  std::string utf8;
  return FromWide(CP_UTF8, wide, utf8) ? utf8 : std::string();
}

}  // namespace dispatch
