#include "CheckDataSigner.h"

#include <gtest/gtest.h>

namespace dispatch {
namespace {

struct SignCase {
  uint32_t time;
  const char* key;
  const char* sign;  // MD5 of the time bytes and the key up to the first zero byte
};

class SignCheckTimeTest : public testing::TestWithParam<SignCase> {};

TEST_P(SignCheckTimeTest, MatchesTheClientsDigest) {
  EXPECT_EQ(SignCheckTime(GetParam().time, GetParam().key), GetParam().sign);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroBytesShortenTheHashedText, SignCheckTimeTest,
    testing::Values(SignCase{0x65A1B2C3, "Vn7Qk2Lm9X", "3FBF3B052B8364E60B23076922234821"},    // all 14 bytes
                    SignCase{0x65A1B2C3, "AbCdEfGhIj", "1FAD90A7CF785F4442F733B55F4D8CA5"},    // the key counts
                    SignCase{0x65A1B200, "Vn7Qk2Lm9X", "D41D8CD98F00B204E9800998ECF8427E"},    // empty text
                    SignCase{0x65A100C3, "Vn7Qk2Lm9X", "D78276F56F8EC8D4F8CCA375E4534366"},    // one byte
                    SignCase{0x6500B2C3, "Vn7Qk2Lm9X", "925F86F0505E537E957A060EC04CA514"},    // two bytes
                    SignCase{0x00A1B2C3, "Vn7Qk2Lm9X", "5EFFCBDC59940A1B96240D901A2C2008"}));  // three bytes

TEST(IsCheckDataValidTest, AcceptsOnlyTheExactSignOfItsTime) {
  CheckData check;
  check.time = 0x65A1B2C3;
  check.sign = "3FBF3B052B8364E60B23076922234821";
  EXPECT_TRUE(IsCheckDataValid(check, "Vn7Qk2Lm9X"));
  EXPECT_FALSE(IsCheckDataValid(check, "AbCdEfGhIj"));

  CheckData lowerCase = check;
  lowerCase.sign = "3fbf3b052b8364e60b23076922234821";
  EXPECT_FALSE(IsCheckDataValid(lowerCase, "Vn7Qk2Lm9X"));

  CheckData otherTime = check;
  otherTime.time += 1;
  EXPECT_FALSE(IsCheckDataValid(otherTime, "Vn7Qk2Lm9X"));

  EXPECT_FALSE(IsCheckDataValid(CheckData(), "Vn7Qk2Lm9X"));  // never filled in
}

}  // namespace
}  // namespace dispatch
