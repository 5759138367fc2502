// The main window's private messages that the client's own threads and windows post or send to it, and the
// records that travel with them. The messages the dispatch module sends come from its own header.
// A posted record belongs to the main window once the post succeeded; a sent pointer is lent for the send.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "QV_DispatchMessages.h"

using dispatch::kMainWndMessageBase;

constexpr UINT WM_HOMEPAGE_LOADSTATE = kMainWndMessageBase + 11;       // posted: 1 loading, else failed
constexpr UINT WM_FC_CLOSE = kMainWndMessageBase + 13;                 // posted
constexpr UINT WM_JS_ASYN_COMMAND = kMainWndMessageBase + 14;          // posted: JsAsynCommand* (delete)
constexpr UINT WM_FC_INVOKE = kMainWndMessageBase + 17;                // posted: 1 with RECT* (delete), or 0
constexpr UINT WM_FC_SETLOADED = kMainWndMessageBase + 22;             // posted
constexpr UINT WM_EXECUTEJS_CALLBACK = kMainWndMessageBase + 24;       // posted: new[] text / browser id
constexpr UINT WM_FC_SET_PAGE_VERSION = kMainWndMessageBase + 27;      // posted: _strdup texts (free)
constexpr UINT WM_MINIWIN_ENABLE = kMainWndMessageBase + 31;           // posted: enable flag
constexpr UINT WM_TRAYICON_NOTIFY = kMainWndMessageBase + 36;          // the notification area's callback
constexpr UINT WM_XMINIWIN_CLIENT_REGINS = kMainWndMessageBase + 37;   // sent: lent ClientRegion[] / count
constexpr UINT WM_XMINICFG_SET = kMainWndMessageBase + 38;             // posted
constexpr UINT WM_SHOW_NETBAR_NOTICE = kMainWndMessageBase + 39;       // posted
constexpr UINT WM_OSRWEB_LOADEND = kMainWndMessageBase + 40;           // posted
constexpr UINT WM_NETBAR_NOTICE_DATAREADY = kMainWndMessageBase + 41;  // sent: lent notice text
constexpr UINT WM_MINIWIN_PAGE_INIT = kMainWndMessageBase + 42;        // posted: lParam browser id
constexpr UINT WM_FC_DATA_SEND = kMainWndMessageBase + 100;            // posted: std::string* (delete)
constexpr UINT WM_FC_SHELLRUN = kMainWndMessageBase + 101;             // posted: std::string* (delete)
constexpr UINT WM_FC_WINSTAT = kMainWndMessageBase + 102;              // posted
constexpr UINT WM_FC_DATA_SET = kMainWndMessageBase + 105;             // posted: std::string* (delete)
constexpr UINT WM_FC_OPEN_DEVTOOL = kMainWndMessageBase + 106;         // posted: 0 main, 1 bar, 2 notice

using dispatch::WM_CHECK_BROWSER_READY;
using dispatch::WM_FORCE_RESTART;
using dispatch::WM_GAME_ERROR;
using dispatch::WM_GET_BROWSER_ID;
using dispatch::WM_MINIWIN_HIDE;
using dispatch::WM_MINIWIN_SHOW;
using dispatch::WM_PIPE_NOT_EXIST;
using dispatch::WM_PIPE_READY;
using dispatch::WM_QUERY_INTERFACE_CALLBACK;
using dispatch::WM_RUN_BKGAME;
using dispatch::WM_SHOWMAINWINDOW;
using dispatch::WM_SSGAMERUN_REQUEST;
using dispatch::WM_UPDATE_GAME;
using dispatch::WM_UPDATE_GAME_ERROR;

// A page request forwarded to the dispatch module; made with new by the page bridge.
struct JsAsynCommand {
  std::string channel;
  std::string command;
  std::string browserIdText;
};

// One client region of the assistant bar in the page's pixels, before display scaling.
struct ClientRegion {
  std::string id;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
