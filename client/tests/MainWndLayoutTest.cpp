/*
 * Checks the client's window layout and launch helpers against fixed tables. The cases cover the
 * main window's base rectangle for a screen size and its scaling about its centre, the flags read
 * from a command line, the home and server page addresses built from the cafe settings, and the
 * page request made from a shortcut argument. Each helper is called directly with literal inputs,
 * so no window or process is involved.
 */
#include "MainWndLayout.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// One screen size with its display scale as a percentage (100 leaves the rectangle as it is), the
// rectangle expected for that screen, and that rectangle after scaling.
struct SizeCase {
  int screenWidth, screenHeight, dpi;
  RECT base, scaled;
};

TEST(MainWndLayout, SizeFollowsTheScreenWidthAndTheDisplayScale) {
  // Scaling keeps the centre and multiplies width and height by dpi/100, rounding down. For
  // 1600x900 the base is 1266 by 760, centred on 800,450; at 125 it becomes 1582 by 950, so left
  // is 800 - 791 = 9 and top is 450 - 475 = -25. Scaled rectangles may run off the screen, and an
  // 800x600 screen gets a 1024 by 710 rectangle at the origin.
  const SizeCase cases[] = {
      {1920, 1080, 100, {219, 89, 1701, 991}, {219, 89, 1701, 991}},
      {1600, 900, 125, {167, 70, 1433, 830}, {9, -25, 1591, 925}},
      {800, 600, 100, {0, 0, 1024, 710}, {0, 0, 1024, 710}},
      {1680, 1050, 100, {99, 74, 1581, 976}, {99, 74, 1581, 976}},
      {1679, 1050, 150, {206, 145, 1472, 905}, {-110, -45, 1789, 1095}},
      {1280, 1024, 75, {7, 132, 1273, 892}, {165, 227, 1114, 797}},
  };
  for (const SizeCase& c : cases) {
    const RECT base = BaseWindowRect(c.screenWidth, c.screenHeight);
    // The message prints the rectangle actually computed, so a failing case shows both sides.
    EXPECT_TRUE(EqualRect(&base, &c.base)) << c.screenWidth << "x" << c.screenHeight << ": " << base.left << ","
                                           << base.top << "," << base.right << "," << base.bottom;
    // Scaled from the computed base, not the expected one, so a wrong base shows up here too.
    const RECT scaled = ScaleRectCenteredBy(base, c.dpi);
    EXPECT_TRUE(EqualRect(&scaled, &c.scaled)) << c.screenWidth << " at " << c.dpi << "%: " << scaled.left << ","
                                               << scaled.top << "," << scaled.right << "," << scaled.bottom;
  }
}

// Only the lowercase word ssgamerun turns on the game-without-menu mode. The launch argument is
// then the text before it, without the space, and whatever follows is dropped. preload and
// -ForceRestartSilent are silent without that mode, and any other text, uppercase SSGAMERUN
// included, is kept whole as the argument.
TEST(MainWndLayout, LaunchScanOfTheCommandLine) {
  struct Case {
    const wchar_t* commandLine;
    const wchar_t* launchArg;
    bool gameWithoutMenu, silent;
  } cases[] = {
      {L"abc ssgamerun", L"abc", true, true},
      {L"ssgamerun", L"", true, true},
      {L"ssgamerun abc", L"", true, true},
      {L"preload", L"preload", false, true},
      {L"-ForceRestartSilent", L"-ForceRestartSilent", false, true},
      {L"-mini", L"-mini", false, false},
      {L"abc SSGAMERUN", L"abc SSGAMERUN", false, false},
      {L"", L"", false, false},
  };
  for (const Case& c : cases) {
    const LaunchScan scan = ScanLaunchText(c.commandLine);
    EXPECT_EQ(scan.launchArg, c.launchArg) << testing::PrintToString(std::wstring(c.commandLine));
    EXPECT_EQ(scan.gameWithoutMenu, c.gameWithoutMenu) << testing::PrintToString(std::wstring(c.commandLine));
    EXPECT_EQ(scan.silent, c.silent) << testing::PrintToString(std::wstring(c.commandLine));
  }
}

TEST(MainWndLayout, HomePageFromTheCafesSettings) {
  // Clears the client's stored settings first, so the addresses come only from the arguments
  // given.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
  // The arguments are the server, the group id, the oem id, a flag and a version. Empty ids and an
  // empty version leave their parameters out, and an oem id with the flag set adds oemid and
  // support. usessl=1 ends each local address here, and an empty server ignores everything else
  // and gives the fixed public https page.
  EXPECT_EQ(HomePageUrl(L"10.0.0.5", L"88", L"", false, L"5.1"),
            L"http://10.0.0.5:8048/tessel_v5/index.html?gid=88&ver=5.1&usessl=1");
  EXPECT_EQ(HomePageUrl(L"10.0.0.5", L"88", L"7", true, L"5.1"),
            L"http://10.0.0.5:8048/tessel_v5/index.html?gid=88&oemid=7&support=bramli&ver=5.1&usessl=1");
  EXPECT_EQ(HomePageUrl(L"10.0.0.5", L"", L"", false, L""), L"http://10.0.0.5:8048/tessel_v5/index.html?usessl=1");
  EXPECT_EQ(HomePageUrl(L"", L"88", L"7", true, L"5.1"), L"https://menu.vornmenu.test/tessel_v5/index.html");
  EXPECT_EQ(ServerPageUrl(L""), L"http://127.0.0.1:8048/tessel_v5/index.html");
  EXPECT_EQ(ServerPageUrl(L"10.0.0.5"), L"http://10.0.0.5:8048/tessel_v5/index.html");
}

TEST(MainWndLayout, ShortcutRequestOfTheLaunchArgument) {
  // The -shortcut: value becomes addr and a following -param: value becomes param. A bare -param
  // adds nothing, and text without -shortcut: gives an empty request.
  EXPECT_EQ(ShortcutCommand("-shortcut:game1"), L"opt=shortcut&addr=game1");
  EXPECT_EQ(ShortcutCommand("-shortcut:game1 -param:x=1"), L"opt=shortcut&addr=game1&param=x=1");
  EXPECT_EQ(ShortcutCommand("-shortcut:game1 -param"), L"opt=shortcut&addr=game1");
  EXPECT_EQ(ShortcutCommand("-param:x"), L"");
  EXPECT_EQ(ShortcutCommand(""), L"");
  // Bytes above 0x7F are carried one by one.
  EXPECT_EQ(ShortcutCommand("-shortcut:\xD3\xCE"), std::wstring(L"opt=shortcut&addr=") + L"\u00D3\u00CE");
}

}  // namespace
