/*
 * Encodes and decodes narrow texts byte by byte. UrlDecode maps '+' to a blank and always consumes
 * two characters after '%'. PercentDecode decodes '%' only when two hex digits follow and leaves
 * every other byte as it is. Both decoders rely on HexDigitValue.
 */
#include "UrlCodec.h"

#include <cctype>

char HexDigitChar(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }

unsigned HexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 10;
  return 0;
}

std::string UrlEncodeChar(unsigned char byte, const std::string& spaceText) {
  const bool alnum = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
  if (alnum || byte == '-' || byte == '.' || byte == '_' || byte == '~') return std::string(1, static_cast<char>(byte));
  if (byte == ' ') return spaceText;
  // Each nibble becomes one upper-case digit: 0xE4 gives "%E4", and '/' (0x2F) gives "%2F".
  return {'%', HexDigitChar(byte >> 4), HexDigitChar(byte & 0x0F)};
}

std::string UrlEncode(const std::string& text, const std::string& spaceText) {
  std::string encoded;
  for (const char c : text) encoded += UrlEncodeChar(static_cast<unsigned char>(c), spaceText);
  return encoded;
}

std::string UrlDecode(const std::string& text) {
  const auto at = [&text](size_t i) -> unsigned char { return i < text.size() ? text[i] : 0; };
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      // Non-hex bytes count as 0, and letters past F count from 16 up, masked to one byte: "%4G"
      // gives 4*16+16 = 0x50. A '%' at the very end gives a NUL.
      decoded += static_cast<char>((HexDigitValue(at(i + 1)) * 16 + HexDigitValue(at(i + 2))) & 0xFF);
      // Skips both digit positions even past the end; the loop condition then ends the walk.
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

std::string UrlDecodeStr(const std::string& text) { return UrlDecode(text); }
std::string UrlUnescape(const std::string& text) { return UrlDecode(text); }

std::string PercentDecode(const std::string& text) {
  const auto isHex = [&text](size_t i) {
    return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]));
  };
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && isHex(i + 1) && isHex(i + 2)) {
      // isxdigit keeps both values below 16, so the sum fits a byte: "%2f" gives '/'.
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}
