/*
 * Checks that ReadCheckDataKey and ReadLaunchArgKey return the registry values set through the
 * ClientKeyTest fixture, fall back to fixed development keys when a value is absent or malformed,
 * and keep rejected values out of the log.
 */
#include "SharedKeys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "ClientKeyFixture.h"
#include "LogCapture.h"

namespace {

class SharedKeysTest : public ClientKeyTest {};

TEST_F(SharedKeysTest, DevelopmentDefaultsWhenMissing) {
  EXPECT_EQ(ReadCheckDataKey(), "Vn7Qk2Lm9X");
  EXPECT_EQ(ReadLaunchArgKey(), "\xBF\xAA\xB7\xA2\xB2\xE2\xCA\xD4");  // 开发测试 in GBK
}

TEST_F(SharedKeysTest, ReadsTheSettings) {
  Set(L"CheckDataKey", L"a~ !Z09xyz");
  Set(L"LaunchArgKey", L"\u6E38\u620F\u83DC\u5355");  // 游戏菜单
  EXPECT_EQ(ReadCheckDataKey(), "a~ !Z09xyz");
  EXPECT_EQ(ReadLaunchArgKey(), "\xD3\xCE\xCF\xB7\xB2\xCB\xB5\xA5");
}

TEST_F(SharedKeysTest, MalformedValuesCountAsMissing) {
  LogCapture capture;
  // Each breaks one rule of ten printable ASCII characters: five characters, eleven, a tab among
  // ten, and ten with non-ASCII letters.
  for (const std::wstring& bad : {std::wstring(L"short"), std::wstring(L"elevenchars"), std::wstring(L"tab\there12"),
                                  std::wstring(L"\u00E9\u00E9\u00E9\u00E9\u00E9abcde")}) {
    Set(L"CheckDataKey", bad);
    EXPECT_EQ(ReadCheckDataKey(), "Vn7Qk2Lm9X");
  }
  // Each is a value that is not 8 bytes in GBK: one character short, one character extra, or
  // characters other than the accepted kind.
  for (const std::wstring& bad :
       {std::wstring(L"\u6E38\u620F\u83DC"), std::wstring(L"\u6E38\u620F\u83DC\u5355!"),
        std::wstring(L"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"), std::wstring(L"\U0001F600\U0001F600")}) {
    Set(L"LaunchArgKey", bad);
    EXPECT_EQ(ReadLaunchArgKey(), "\xBF\xAA\xB7\xA2\xB2\xE2\xCA\xD4");
  }
  EXPECT_EQ(LogCapture::Find("elevenchars"), "");  // the value itself stays out of the log
}

}  // namespace
