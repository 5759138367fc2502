/*
 * Checks the hex helpers, UrlEncode and the decoders: encoding keeps letters, digits and "-._~"
 * and writes other bytes as "%" with two upper-case hex digits or the caller's text for a blank;
 * three decoder names share one case table, and PercentDecode is checked apart.
 */
#include "UrlCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlCodec, HexDigits) {
  EXPECT_EQ(HexDigitChar(0), '0');
  EXPECT_EQ(HexDigitChar(10), 'A');
  EXPECT_EQ(HexDigitChar(15), 'F');
  EXPECT_EQ(HexDigitValue('9'), 9u);
  EXPECT_EQ(HexDigitValue('a'), 10u);
  EXPECT_EQ(HexDigitValue('F'), 15u);
  // HexDigitValue runs on past F through the alphabet, so 'G' gives 16 and 'z' 35, while other
  // characters and bytes above 0x7F give 0.
  EXPECT_EQ(HexDigitValue('G'), 16u);
  EXPECT_EQ(HexDigitValue('z'), 35u);
  EXPECT_EQ(HexDigitValue('%'), 0u);
  EXPECT_EQ(HexDigitValue(0xC3), 0u);
}

TEST(UrlCodec, EncodesUtf8BytesAndBlanks) {
  EXPECT_EQ(UrlEncode("a b/\xC3\xA9", "%20"), "a%20b%2F%C3%A9");
  EXPECT_EQ(UrlEncode("Az09-._~", "%20"), "Az09-._~");
  EXPECT_EQ(UrlEncode("a b", "+"), "a+b");
  EXPECT_EQ(UrlEncodeChar(0x80, "%20"), "%80");
  EXPECT_EQ(UrlEncode(std::string("\0", 1), "%20"), "%00");
}

struct DecodeCase {
  std::string text;
  std::string decoded;
};

class UrlDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UrlDecoding, AllThreeNamesAgree) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(UrlDecode(c.text), c.decoded);
  EXPECT_EQ(UrlDecodeStr(c.text), c.decoded);
  EXPECT_EQ(UrlUnescape(c.text), c.decoded);
}

// These decoders always take the two characters after "%": "%4" at the end reads 4 and the NUL as
// 0, giving 0x40; "%zz" gives 35*16+35 = 595, kept in a byte as 0x53; a lone "%" gives a NUL byte.
INSTANTIATE_TEST_SUITE_P(Cases, UrlDecoding,
                         ::testing::Values(DecodeCase{"a%20b+c", "a b c"}, DecodeCase{"%41%4", "\x41\x40"},
                                           DecodeCase{"%zz", "\x53"}, DecodeCase{"x%", std::string("x\0", 2)},
                                           DecodeCase{"%C3%a9", "\xC3\xA9"}, DecodeCase{"", ""}));

TEST(UrlCodec, PercentDecodingLeavesAPercentThatStartsNoEscape) {
  // Unlike the table above, "+" stays "+" and escapes are read in either case.
  EXPECT_EQ(PercentDecode("50%25OFF%2f%C3%a9"), "50%OFF/\xC3\xA9");
  EXPECT_EQ(PercentDecode("50%OFF a+b"), "50%OFF a+b");
  // A "%" not followed by two hex digits is copied as is: "%4" before "%41", and the trailing "%".
  EXPECT_EQ(PercentDecode("%4%41%"), "%4A%");
  EXPECT_EQ(PercentDecode("x%4"), "x%4");
}

}  // namespace
