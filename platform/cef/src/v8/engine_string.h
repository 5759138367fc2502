// Text conversion between CEF's UTF-16 and the script engine's internal form.
#pragma once

#include <string>

namespace cefimpl {

// The engine keeps ECMAScript strings as CESU-8: every UTF-16 code unit, surrogate halves included, becomes its
// own 1-3 byte sequence, so any UTF-16 text (unpaired surrogates too) survives the round trip unchanged.
std::string Utf16ToEngine(const wchar_t* text, size_t length);
inline std::string Utf16ToEngine(const std::wstring& text) { return Utf16ToEngine(text.data(), text.size()); }

// Reads engine bytes back into UTF-16. A 4-byte sequence (a code point the engine made from C data) becomes a
// surrogate pair; bytes that form no sequence become U+FFFD.
std::wstring EngineToUtf16(const char* bytes, size_t length);

}  // namespace cefimpl
