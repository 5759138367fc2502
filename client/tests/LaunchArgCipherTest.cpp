/*
 * Checks that DesDecryptBase64 turns Base64 text into the plain launch argument under kKey, passes
 * over characters outside the Base64 alphabet, and gives an empty text both for a block holding
 * only padding and for each bad input in the parameterized table.
 */
#include "LaunchArgCipher.h"

#include <gtest/gtest.h>

namespace {

// The development launch-argument key 开发测试 in GBK.
const std::string kKey = "\xBF\xAA\xB7\xA2\xB2\xE2\xCA\xD4";

TEST(DesDecryptBase64, DecryptsAPaddedLaunchArgument) {
  EXPECT_EQ(DesDecryptBase64("9diolttb+kj08z3AJMR/+GcN4wn9GXO3V9z6vONkyzVU2IavnyzQPw==", kKey),
            "-shortcut:C:\\Games\\a.exe -param:x");
}

// The same text as the first test with a space, CR and LF inserted must give the same argument, so
// whitespace inside the text is skipped, not treated as an error.
TEST(DesDecryptBase64, SkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(DesDecryptBase64("9dio lttb+kj0\r\n8z3AJMR/+GcN4wn9GXO3V9z6vONkyzVU2IavnyzQPw==", kKey),
            "-shortcut:C:\\Games\\a.exe -param:x");
}

// Empty text here is a real result, the same value the error cases give, so an empty return alone
// cannot tell the two apart.
TEST(DesDecryptBase64, PaddingOnlyBlockGivesEmptyText) { EXPECT_EQ(DesDecryptBase64("icr0y6zHAMU=", kKey), ""); }

struct BadInput {
  const char* why;
  std::string text;
  std::string key;
};

class DesDecryptBase64Errors : public ::testing::TestWithParam<BadInput> {};

// GetParam().why is streamed into the failure message so that a failing case names itself.
TEST_P(DesDecryptBase64Errors, GiveEmptyText) {
  EXPECT_EQ(DesDecryptBase64(GetParam().text, GetParam().key), "") << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesDecryptBase64Errors,
    ::testing::Values(BadInput{"not Base64 of a block", "hello world", kKey}, BadInput{"empty text", "", kKey},
                      BadInput{"invalid padding", "KlKSekg+ZeU=", kKey},
                      BadInput{"wrong key", "9diolttb+kj08z3AJMR/+GcN4wn9GXO3V9z6vONkyzVU2IavnyzQPw==", "12345678"},
                      BadInput{"short key", "icr0y6zHAMU=", "1234"}));

}  // namespace
