/*
 * Checks the conversions between wide text, the ANSI code page and UTF-8. It covers both the forms
 * that fill an output and return success and the OrEmpty forms that return the result. The cases
 * are a round trip of Chinese text, empty input, an embedded zero, and characters or bytes that
 * cannot be converted.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "StringConv.h"

namespace {

// The target machines run the Chinese ANSI code page; the test runner selects it.
TEST(StringConvTest, RunsUnderCodePage936) { ASSERT_EQ(GetACP(), 936u); }

TEST(StringConvTest, ConvertsChineseBothWaysInBothEncodings) {
  const std::wstring wide = L"\u6E38\u620F\u52A9\u624B menu 1.0";  // 游戏助手
  const std::string gbk = "\xD3\xCE\xCF\xB7\xD6\xFA\xCA\xD6 menu 1.0";
  const std::string utf8 = "\xE6\xB8\xB8\xE6\x88\x8F\xE5\x8A\xA9\xE6\x89\x8B menu 1.0";
  std::string narrow;
  std::wstring back;
  EXPECT_TRUE(WideToAnsi(wide, narrow));
  EXPECT_EQ(narrow, gbk);
  EXPECT_TRUE(WideToUtf8(wide, narrow));
  EXPECT_EQ(narrow, utf8);
  EXPECT_TRUE(AnsiToWide(gbk, back));
  EXPECT_EQ(back, wide);
  EXPECT_TRUE(Utf8ToWide(utf8, back));
  EXPECT_EQ(back, wide);

  // The OrEmpty forms return the converted text directly.
  EXPECT_EQ(WideToAnsiOrEmpty(L"\u4E2D"), "\xD6\xD0");
  EXPECT_EQ(WideToUtf8OrEmpty(L"\u4E2D"), "\xE4\xB8\xAD");
  EXPECT_EQ(AnsiToWideOrEmpty("\xD6\xD0"), L"\u4E2D");
  EXPECT_EQ(Utf8ToWideOrEmpty("\xE4\xB8\xAD"), L"\u4E2D");
}

TEST(StringConvTest, EmptyInputGivesEmptyOutput) {
  // The outputs start non-empty, so the test shows they are replaced and not appended to.
  std::string narrow = "old";
  std::wstring wide = L"old";
  EXPECT_TRUE(WideToAnsi(L"", narrow));
  EXPECT_EQ(narrow, "");
  EXPECT_TRUE(AnsiToWide("", wide));
  EXPECT_EQ(wide, L"");
  narrow = "old";
  wide = L"old";
  EXPECT_TRUE(WideToUtf8(L"", narrow));
  EXPECT_EQ(narrow, "");
  EXPECT_TRUE(Utf8ToWide("", wide));
  EXPECT_EQ(wide, L"");
}

TEST(StringConvTest, EmbeddedZeroEndsTheInput) {
  // Both strings hold five characters; conversion stops at the zero and keeps ab.
  const std::wstring wide(L"ab\0cd", 5);
  const std::string narrow("ab\0cd", 5);
  EXPECT_EQ(WideToAnsiOrEmpty(wide), "ab");
  EXPECT_EQ(WideToUtf8OrEmpty(wide), "ab");
  EXPECT_EQ(AnsiToWideOrEmpty(narrow), L"ab");
  EXPECT_EQ(Utf8ToWideOrEmpty(narrow), L"ab");
}

TEST(StringConvTest, UnmappableAndInvalidInputIsReplacedNotReported) {
  std::string narrow;
  std::wstring wide;
  EXPECT_TRUE(WideToAnsi(L"a\u0E01b", narrow));  // a Thai letter has no place in code page 936
  EXPECT_EQ(narrow, "a?b");
  // Invalid UTF-8 becomes U+FFFD, and success is still reported.
  EXPECT_TRUE(
      Utf8ToWide("a\xFF"
                 "b",
                 wide));
  EXPECT_EQ(wide, L"a\uFFFDb");
  EXPECT_TRUE(AnsiToWide("a\x81", wide));  // a lead byte without its trail byte
  EXPECT_EQ(wide.substr(0, 1), L"a");
  // The lone lead byte still yields one wide character after the a.
  EXPECT_EQ(wide.size(), 2u);
}

}  // namespace
