// The development key is logged once per process, whatever the number of reads; the test starts as a process that
// has read no key.
#include <windows.h>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SharedKeys.h"

namespace {

const wchar_t kKey[] = L"SOFTWARE\\VornMenu";

TEST(SharedKeysLogTest, EachReasonForTheDevelopmentKeyIsLoggedOncePerProcess) {
  ForgetLoggedKeyReasons();  // as a process that has read no key yet
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
  LogCapture capture;
  for (int i = 0; i < 3; ++i) {
    ReadCheckDataKey();
    ReadLaunchArgKey();
  }
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"CheckDataKey", REG_SZ, L"short", sizeof(L"short"));
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"LaunchArgKey", REG_SZ, L"short", sizeof(L"short"));
  for (int i = 0; i < 3; ++i) {
    ReadCheckDataKey();
    ReadLaunchArgKey();
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);

  const char* const lines[] = {
      ":ReadCheckDataKey] CheckDataKey is not set, the development key is in use\n",
      ":ReadLaunchArgKey] LaunchArgKey is not set, the development key is in use\n",
      ":ReadCheckDataKey] CheckDataKey is not 10 printable ASCII characters, the development key is in use\n",
      ":ReadLaunchArgKey] LaunchArgKey is not 8 bytes in GBK, the development key is in use\n",
  };
  for (const char* line : lines) EXPECT_EQ(LogCapture::Count(line), 1u) << line;
  EXPECT_EQ(LogCapture::Lines().size(), std::size(lines));
  EXPECT_EQ(LogCapture::Count("short"), 0u);  // the value stays out of the log
}

}  // namespace
