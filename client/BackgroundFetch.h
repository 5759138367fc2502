// The main window's two short worker threads: the cafe's notice file and the assistant bar's settings. Each
// takes the main window's handle as its only argument, reports by window messages, owns nothing that outlives
// it and ends by itself; its starter closes the thread handle at once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Where and how long the notice reader looks for the notice file.
struct NoticeSource {
  std::vector<std::string> paths;  // tried in order in each pass
  int passes;
  DWORD waitMs;  // after a pass that found no text
};
// "D:\sysset\notice.json", then "C:\Program Files (x86)\Vorn\appdata\notice.json"; 21 passes, 5 s apart.
NoticeSource DefaultNoticeSource();

// Thread procedures for CreateThread; the argument is the main window's HWND. Both return 0.
// Sends WM_NETBAR_NOTICE_DATAREADY with the notice text lent for the send (empty when none was found).
DWORD WINAPI _getNoticeBardata(LPVOID mainWnd);
// Fetches the settings from the cafe's menu service and posts WM_XMINICFG_SET and WM_MINIWIN_SHOW.
DWORD WINAPI _getMiniXCfg(LPVOID mainWnd);

// The same work against another source or address (the thread procedures use the defaults).
DWORD _getNoticeBardata(HWND mainWnd, const NoticeSource& source);
DWORD _getMiniXCfg(HWND mainWnd, const std::string& address);

// "http://" + ServerIpAddress + ":8048/tessel_v5/api/mini/config?gid=" + NetbarId, from the cafe's settings.
std::string MiniSettingsAddress();

// libcurl write callback: appends the bytes to the std::string sink when there is one; always consumes them.
size_t MiniCfgWriteCallback(char* data, size_t size, size_t count, void* sink);
