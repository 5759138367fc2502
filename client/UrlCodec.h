// Percent-encoding of narrow texts byte by byte, and its decoding.
#pragma once

#include <string>

// 0 to 15 -> '0'..'9', 'A'..'F'.
char HexDigitChar(unsigned value);
// '0'..'9' -> 0..9; letters of either case -> 10..35 (base-36 values); any other byte -> 0.
unsigned HexDigitValue(unsigned char byte);

// Letters, digits and "-._~" stay, a blank becomes spaceText, any other byte becomes %XX.
std::string UrlEncodeChar(unsigned char byte, const std::string& spaceText);
std::string UrlEncode(const std::string& text, const std::string& spaceText);

// '+' -> blank, %xy -> one byte; a position past the end reads as NUL. Never fails.
std::string UrlDecode(const std::string& text);
std::string UrlDecodeStr(const std::string& text);
std::string UrlUnescape(const std::string& text);

// %xy with two hex digits -> one byte; a '%' without them stands for itself, as does '+'. Never fails.
std::string PercentDecode(const std::string& text);
