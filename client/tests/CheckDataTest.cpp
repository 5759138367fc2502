/*
 * Checks the MD5 helper against known digests, then the check-time signature, then the filling of
 * a check record. Md5Hex hashes a whole string in one Hash call and reads its hex digest, and
 * Pattern builds inputs whose every byte depends on its position. The signature tests compare
 * SignCheckTime with fixed digests. The FillCheckData test runs on the fixture that removes the
 * client's registry key, so the key it uses comes first from a missing value and then from one
 * written by Set.
 */
#include "CheckDataSigner.h"
#include "Md5.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ClientKeyFixture.h"

namespace {

// A failed Hash marks the test failed without stopping it, and the digest is read either way; the
// expected strings show it as upper-case hex.
std::string Md5Hex(const std::string& bytes) {
  CMd5 md5;
  EXPECT_TRUE(md5.Hash(bytes.data(), bytes.size()));
  return md5.HexDigest();
}

// Bytes that differ from block to block, so that a chunk handled twice or skipped shows.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  // Each byte is (i * 7 + 3) mod 256, so the sequence repeats only every 256 bytes: bytes 0, 1 and
  // 2 are 3, 10 and 17, and byte 37 is 262 mod 256 = 6.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

TEST(Md5, Rfc1321TestSuite) {
  EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Hex("a"), "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
  EXPECT_EQ(Md5Hex("abcdefghijklmnopqrstuvwxyz"), "C3FCD3D76192E4007DFB496CCA67E13B");
  EXPECT_EQ(Md5Hex("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            "D174AB98D277D9F5A5611C2C9F419D9F");
  EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
}

// The lengths sit on both sides of 56 and 64, where the padded message needs one MD5 block or two
// (55 + 1 pad byte + 8 length bytes = 64). They also sit on both sides of 1984 and 3968, which the
// name ties to chunk edges, and 5000 runs past both.
TEST(Md5, LengthsAroundBlockAndChunkEdges) {
  struct Case {
    size_t length;
    const char* digest;
  };
  for (const Case& c :
       {Case{55, "52C0E574E1198DE5FE3F8F11440DCB1B"}, Case{56, "46C9907FC908EE68B1E7B8E71286A518"},
        Case{63, "A62F6D59E837867693F042F5B8F5A236"}, Case{64, "7160B8FB5E9E4023D549C3971FBAEEAD"},
        Case{1983, "A94091905895DF38B8629B213B13CF28"}, Case{1984, "38BF3F7D9271578F21E1298AC583C0E8"},
        Case{3968, "64B03B96650B7DEDF732059E6C25B718"}, Case{5000, "33D9712CC5EB0BF18A41ED54A908E412"}}) {
    EXPECT_EQ(Md5Hex(Pattern(c.length)), c.digest) << c.length;
  }
}

// A second Hash on the same object must give the digest of its own input alone, here that of "a",
// so Hash starts from a fresh state instead of adding to the earlier "abc".
TEST(Md5, HashRestartsTheState) {
  CMd5 md5;
  md5.Hash("abc", 3);
  md5.Hash("a", 1);
  EXPECT_STREQ(md5.HexDigest(), "0CC175B9C0F1B6A831C399E269772661");
}

TEST(SignCheckTime, HashesUpToTheFirstZeroByte) {
  struct Case {
    uint32_t time;
    const char* sign;
  };
  // The 0x65A1B200 digest equals the empty-string digest in Rfc1321TestSuite. This shows that
  // nothing at all, not even the key, is hashed once the zero byte is met.
  for (const Case& c : {Case{0x65A1B2C3, "3FBF3B052B8364E60B23076922234821"},     // 4 time bytes + 10 key bytes
                        Case{0x65A1B200, "D41D8CD98F00B204E9800998ECF8427E"},     // lowest byte 0: the empty text
                        Case{0x65A100C3, "D78276F56F8EC8D4F8CCA375E4534366"},     // one byte
                        Case{0x6500B2C3, "925F86F0505E537E957A060EC04CA514"},     // two bytes
                        Case{0x00A1B2C3, "5EFFCBDC59940A1B96240D901A2C2008"}}) {  // three bytes
    EXPECT_EQ(SignCheckTime(c.time, "Vn7Qk2Lm9X"), c.sign) << std::hex << c.time;
  }
}

class FillCheckDataTest : public ClientKeyTest {};

TEST_F(FillCheckDataTest, SignsTheCurrentTimeWithTheSharedKey) {
  CheckData check;
  EXPECT_EQ(check.time, 0u);
  EXPECT_TRUE(check.sign.empty());
  // The clock is read as 64-bit seconds and cut to 32 bits, the width of check.time, so before and
  // after bracket the stored value.
  const uint32_t before = static_cast<uint32_t>(_time64(nullptr));
  FillCheckData(check);
  const uint32_t after = static_cast<uint32_t>(_time64(nullptr));
  EXPECT_GE(check.time, before);
  EXPECT_LE(check.time, after);  // the clock read around the call, however long a busy machine holds the test
  EXPECT_EQ(check.sign, SignCheckTime(check.time, "Vn7Qk2Lm9X"));

  const std::wstring key = L"0123456789";
  // Writing the value changes the signature at the next call, so FillCheckData reads the key on
  // each call rather than keeping the first one it saw.
  Set(L"CheckDataKey", key);
  FillCheckData(check);
  EXPECT_EQ(check.sign, SignCheckTime(check.time, "0123456789"));
  // 32 characters: the 16 bytes of an MD5 digest written as hex.
  EXPECT_EQ(check.sign.size(), 32u);
}

}  // namespace
