/*
 * Pure rules for the main window: its size and place for a screen width and display scale, what
 * the launch command line asks for, and the menu page addresses and shortcut request built from
 * the cafe's settings. TableSize picks one of three sizes by screen width. BaseWindowRect centres
 * that size at 100 percent, and ScaleRectCenteredBy then scales it about its centre, while
 * EnforcedWindowSize scales thresholds and size together. HomePageUrl builds on ServerPageUrl.
 * Nothing here keeps state, and only CafeSetting touches the registry.
 */
#include "MainWndLayout.h"

#include "ClientRegistryKeys.h"
#include "ClientSettings.h"
#include "CommandLine.h"
#include "Registry.h"

namespace {

// Truncates toward zero after a floating division: ScaledBy(1482, 125) is 1852.5, giving 1852.
int ScaledBy(int value, int dpiPercent) { return static_cast<int>(value * dpiPercent / 100.0); }

// The window size for the screen width, the width thresholds scaled by the display scale.
SIZE TableSize(int screenWidth, int dpiPercent) {
  struct Row {
    int minimumWidth;
    SIZE size;
  };
  // Rows run from the widest threshold down, and the first match wins; the 0 row catches every
  // non-negative width. At 125 percent a 1920-wide screen fails 2100, passes 1600 and gets
  // 1266x760.
  static constexpr Row kRows[] = {{1680, {1482, 902}}, {1280, {1266, 760}}, {0, {1024, 710}}};
  for (const Row& row : kRows)
    if (screenWidth >= ScaledBy(row.minimumWidth, dpiPercent)) return row.size;
  // Reached only for a negative width, which no row matches.
  return kRows[2].size;
}

}  // namespace

RECT BaseWindowRect(int screenWidth, int screenHeight) {
  // Always the unscaled table: 1920x1080 gives 1482x902 at left 219, top 89.
  const SIZE size = TableSize(screenWidth, 100);
  RECT rect;
  rect.left = (screenWidth - size.cx) / 2;
  rect.top = (screenHeight - size.cy) / 2;
  // A screen smaller than the table, say 1024x600, gives top -55, clamped to 0, so the rectangle
  // runs past the bottom edge.
  if (rect.left < 0) rect.left = 0;
  if (rect.top < 0) rect.top = 0;
  rect.right = rect.left + size.cx;
  rect.bottom = rect.top + size.cy;
  return rect;
}

RECT ScaleRectCenteredBy(const RECT& rect, int dpiPercent) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int scaledWidth = ScaledBy(width, dpiPercent);
  const int scaledHeight = ScaledBy(height, dpiPercent);
  RECT scaled;
  // Half the growth goes to each side: 1482x902 at (219,89) and 125 percent becomes 1852x1127 at
  // (34,-23).
  scaled.left = rect.left - (scaledWidth - width) / 2;
  scaled.top = rect.top - (scaledHeight - height) / 2;
  scaled.right = scaled.left + scaledWidth;
  scaled.bottom = scaled.top + scaledHeight;
  return scaled;
}

LaunchScan ScanLaunchText(const std::wstring& commandLine) {
  LaunchScan scan;
  scan.launchArg = commandLine;
  // Found anywhere in the text, not only as a whole switch; "abc ssgamerun" keeps "abc" as the
  // launch argument.
  const size_t at = commandLine.find(L"ssgamerun");
  if (at != std::wstring::npos) {
    // The character before the switch is its separator; at the very start there is no argument at all.
    scan.launchArg = at == 0 ? std::wstring() : commandLine.substr(0, at - 1);
    scan.gameWithoutMenu = true;
    scan.silent = true;
  }
  if (commandLine.find(L"preload") != std::wstring::npos ||
      commandLine.find(L"ForceRestartSilent") != std::wstring::npos)
    scan.silent = true;
  return scan;
}

std::wstring CafeSetting(const wchar_t* name) {
  std::wstring text;
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, text, true);
  return text;
}

std::wstring HomePageUrl(const std::wstring& serverIp, const std::wstring& netbarId, const std::wstring& oemId,
                         bool supportBq, const std::wstring& productVersion) {
  if (serverIp.empty()) return L"https://" + PublicMenuHost() + L"/tessel_v5/index.html";
  std::wstring query;
  // Joins parts with '&' and no leading one; a netbarId of "7" alone gives "gid=7&usessl=1", since
  // usessl=1 always comes last.
  auto add = [&query](const std::wstring& part) { query += (query.empty() ? L"" : L"&") + part; };
  if (!netbarId.empty()) add(L"gid=" + netbarId);
  if (!oemId.empty()) add(L"oemid=" + oemId);
  if (supportBq) add(L"support=bramli");
  if (!productVersion.empty()) add(L"ver=" + productVersion);
  add(L"usessl=1");
  return ServerPageUrl(serverIp) + L"?" + query;
}

std::wstring ServerPageUrl(const std::wstring& serverIp) {
  return L"http://" + (serverIp.empty() ? std::wstring(L"127.0.0.1") : serverIp) + L":8048/tessel_v5/index.html";
}

std::wstring ShortcutCommand(const std::string& launchArgument) {
  // The decrypted bytes are widened one by one, as the argument's own switches are single-byte texts.
  std::wstring widened;
  for (unsigned char byte : launchArgument) widened += static_cast<wchar_t>(byte);
  const CCommandLine switches(widened);
  // Without a shortcut switch the result is empty, whatever else the argument holds.
  if (!switches.HasSwitch(L"shortcut")) return std::wstring();
  std::wstring command = L"opt=shortcut&addr=" + switches.GetSwitchValue(L"shortcut");
  const std::wstring param = switches.GetSwitchValue(L"param");
  if (!param.empty()) command += L"&param=" + param;
  return command;
}

SIZE EnforcedWindowSize(int screenWidth, int dpi) {
  const SIZE base = TableSize(screenWidth, dpi);
  // A 1366-wide screen at 125 percent fails both scaled thresholds, falls to the last row and gets
  // 1280x887.
  return {ScaledBy(base.cx, dpi), ScaledBy(base.cy, dpi)};
}
