// The main window's private messages that the dispatch module posts or sends to the SetUIThreadWnd window,
// and the heap records that travel with them; the client includes this header instead of declaring them again.
// A posted record belongs to the window once the post succeeded; the window frees it with delete.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace dispatch {

constexpr UINT kMainWndMessageBase = WM_USER + 5000;

constexpr UINT WM_SSGAMERUN_REQUEST = kMainWndMessageBase + 15;         // posted: new[] command / new[] channel
constexpr UINT WM_SHOWMAINWINDOW = kMainWndMessageBase + 16;            // posted: wParam 0, 1 navigate, 2 to front
constexpr UINT WM_FORCE_RESTART = kMainWndMessageBase + 19;             // posted
constexpr UINT WM_UPDATE_GAME = kMainWndMessageBase + 20;               // posted: GameEvent*
constexpr UINT WM_UPDATE_GAME_ERROR = kMainWndMessageBase + 21;         // posted: GameEvent*
constexpr UINT WM_RUN_BKGAME = kMainWndMessageBase + 23;                // posted: GameEvent* / error flag
constexpr UINT WM_GAME_ERROR = kMainWndMessageBase + 25;                // posted: GameEvent* / type flag
constexpr UINT WM_GET_BROWSER_ID = kMainWndMessageBase + 26;            // sent
constexpr UINT WM_MINIWIN_SHOW = kMainWndMessageBase + 29;              // posted
constexpr UINT WM_MINIWIN_HIDE = kMainWndMessageBase + 30;              // posted
constexpr UINT WM_QUERY_INTERFACE_CALLBACK = kMainWndMessageBase + 32;  // posted: QueryInterfaceReply*
constexpr UINT WM_PIPE_NOT_EXIST = kMainWndMessageBase + 33;            // posted
constexpr UINT WM_PIPE_READY = kMainWndMessageBase + 34;                // posted
constexpr UINT WM_CHECK_BROWSER_READY = kMainWndMessageBase + 35;       // sent: lent game text / shortcut flag

// Made with new by the module, deleted by the main window.
struct GameEvent {
  std::string name;
  std::string param;
  std::string from;
  std::string showid;
  std::string guid;
  std::string task_id;
};

// Made with new by the module, deleted by the main window. The COM headers define `interface` as a macro;
// a reader of the field includes this header last or undefines the macro first.
#pragma push_macro("interface")
#undef interface
struct QueryInterfaceReply {
  int32_t browserId = 0;
  bool isSupport = false;
  std::string task_id;
  std::string interface;
};
#pragma pop_macro("interface")

}  // namespace dispatch
