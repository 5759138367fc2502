// The main window's size for a screen and a display scale, and the texts it derives from the cafe's settings:
// pure functions, so that the rules are checked without a window.
#pragma once

#include <windows.h>

#include <string>

// The table size for the screen width, centred on the screen (negative offsets clamp to 0).
RECT BaseWindowRect(int screenWidth, int screenHeight);
// The rectangle grown or shrunk about its centre to dpiPercent; it may get negative coordinates.
RECT ScaleRectCenteredBy(const RECT& rect, int dpiPercent);
// The only size the main window may take: the table size for the screen width, with the width thresholds and
// the size both scaled by the display scale dpi (percent).
SIZE EnforcedWindowSize(int screenWidth, int dpi);

// What the raw command line says about the start: the launch argument before "ssgamerun" (empty when the switch
// opens the line), a start straight to the game without the menu, a start that keeps the window hidden.
struct LaunchScan {
  std::wstring launchArg;
  bool gameWithoutMenu = false;
  bool silent = false;
};
LaunchScan ScanLaunchText(const std::wstring& commandLine);

// A REG_SZ value of the cafe's settings, read now; empty when missing.
std::wstring CafeSetting(const wchar_t* name);

// The cafe's menu page with its query; the public menu page when serverIp is empty.
std::wstring HomePageUrl(const std::wstring& serverIp, const std::wstring& netbarId, const std::wstring& oemId,
                         bool supportBq, const std::wstring& productVersion);
// The page the dispatch module and the assistant bar are given: the server's menu page without a query.
std::wstring ServerPageUrl(const std::wstring& serverIp);
// The "SysInfo" shortcut request that a decrypted launch argument asks for; empty when it asks for none.
std::wstring ShortcutCommand(const std::string& launchArgument);
