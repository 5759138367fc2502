/*
 * Converts text between UTF-16 and the engine's bytes. The encoder turns each 16-bit unit into one
 * to three bytes on its own. The decoder rebuilds sequences of up to four bytes, splits code
 * points above U+FFFF into surrogate pairs and replaces malformed bytes with U+FFFD.
 */
#include "src/v8/engine_string.h"

static_assert(sizeof(wchar_t) == 2, "CEF strings are UTF-16");

namespace cefimpl {

std::string Utf16ToEngine(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // Read through unsigned short so the unit is 0..0xFFFF whatever the signedness of wchar_t;
    // e.g. 0xD83D becomes 0xED 0xA0 0xBD.
    const unsigned unit = static_cast<unsigned short>(text[i]);
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Length of the sequence that starts with `lead`, or 0 when it cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 0;
}

}  // namespace

std::wstring EngineToUtf16(const char* bytes, size_t length) {
  std::wstring out;
  out.reserve(length);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    const size_t n = SequenceLength(p[i]);
    // A sequence counts only if it fits in the remaining bytes and every continuation byte is
    // 10xxxxxx; otherwise only the lead byte is replaced and decoding resumes at the next byte.
    bool complete = n != 0 && i + n <= length;
    for (size_t k = 1; complete && k < n; ++k) complete = (p[i + k] & 0xC0) == 0x80;
    if (!complete) {
      out += kReplacement;
      ++i;
      continue;
    }
    // 0x7F >> n keeps the lead byte's payload bits: mask 0x1F for n=2, 0x0F for n=3, 0x07 for n=4.
    unsigned long cp = n == 1 ? p[i] : p[i] & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    i += n;
    if (cp < 0x10000) {
      out += static_cast<wchar_t>(cp);
    } else if (cp <= 0x10FFFF) {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 =
      // 0xDE00.
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += kReplacement;
    }
  }
  return out;
}

}  // namespace cefimpl
