// Runs with the ANSI code page 936, as on the target machines.
#include "CodePage.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// One UTF-16 unit that becomes two ANSI bytes and three UTF-8 bytes, so every conversion below
// changes the length.
const std::wstring kZhong = L"\u4E2D";  // 中
const std::string kZhongGbk = "\xD6\xD0";
const std::string kZhongUtf8 = "\xE4\xB8\xAD";

// The ANSI expectations in the other tests hold only under code page 936, so on any other machine
// this test is the one to read first.
TEST(CodePage, RunsUnderTheChineseAnsiCodePage) { ASSERT_EQ(GetACP(), 936u); }

TEST(CodePage, ConvertsBetweenTheThreeEncodings) {
  EXPECT_EQ(WideToAnsiOrEmpty(kZhong), kZhongGbk);
  EXPECT_EQ(WideToAnsiStr(kZhong), kZhongGbk);
  EXPECT_EQ(AnsiToWide(kZhongGbk), kZhong);
  EXPECT_EQ(WideToUtf8(kZhong), kZhongUtf8);
  EXPECT_EQ(Utf8ToWideStr(kZhongUtf8), kZhong);
  EXPECT_EQ(Utf8ToAnsiOrEmpty(kZhongUtf8), kZhongGbk);
  EXPECT_EQ(Utf8ToAnsiStr(kZhongUtf8), kZhongGbk);
  EXPECT_EQ(WideToFileApiAnsi(kZhong), kZhongGbk);
  EXPECT_EQ(WideToThreadAcp(kZhong), kZhongGbk);
  EXPECT_EQ(ThreadAcpToWide(kZhongGbk), kZhong);
}

TEST(CodePage, BoolFormsReportSuccessAndEmptyInputIsFine) {
  std::string narrow = "old";
  std::wstring wide = L"old";
  // The bool forms overwrite their output, so "old" must be gone even when the input is empty.
  EXPECT_TRUE(WideToAnsi(L"", narrow));
  EXPECT_EQ(narrow, "");
  EXPECT_TRUE(AnsiToWideStr("", wide));
  EXPECT_EQ(wide, L"");
  EXPECT_TRUE(WideToUtf8Str(kZhong, narrow));
  EXPECT_EQ(narrow, kZhongUtf8);
  EXPECT_TRUE(Utf8ToWide(kZhongUtf8, wide));
  EXPECT_EQ(wide, kZhong);
  EXPECT_TRUE(Utf8ToAnsi(kZhongUtf8, narrow));
  EXPECT_EQ(narrow, kZhongGbk);
}

TEST(CodePage, StopsAtTheFirstNul) {
  // Input is taken as ending at its first NUL, so the "cd" after the embedded zero never reaches
  // the output.
  const std::wstring withNul(L"ab\0cd", 5);
  EXPECT_EQ(WideToAnsiOrEmpty(withNul), "ab");
  EXPECT_EQ(WideToUtf8(withNul), "ab");
  EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), L"ab");
}

TEST(CodePage, ThreadBuffersEndWithNul) {
  const auto wide = ThreadAcpToWideAlloc(kZhongGbk);
  ASSERT_TRUE(wide);
  EXPECT_EQ(std::wstring(wide.get()), kZhong);
  // Even an empty input gives a buffer that holds the terminating zero.
  const auto empty = WideToThreadAcpAlloc(L"");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty[0], '\0');
}

}  // namespace
