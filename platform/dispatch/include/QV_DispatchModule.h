// Interface of the dispatch module QV_DispatchModule.dll: the local HTTP server and the request channels
// that launch and update games and serve cafe, user and system information. Texts are narrow texts in the
// ANSI code page, passed by value; the CheckData record goes by reference.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#ifdef QV_DISPATCH_BUILD
#define QV_DISPATCH_API __declspec(dllexport)
#else
#define QV_DISPATCH_API __declspec(dllimport)
#endif

// The signature that goes with every request: the low 32 bits of the Unix time and 32 upper-case hex digits
// of the MD5 over the four time bytes and the shared key. Its layout is part of the module's interface.
struct CheckData {
  uint32_t time = 0;
  std::string sign;
};

// Implemented by the client's main window; the module calls it on a thread of its own to call a page
// function with one text argument in the browser whose id is the decimal text (browser 1 when empty).
class ILogicTaskListener {
 public:
  virtual void OnLogicTask(std::string function, std::string argument, std::string browserIdText) = 0;
};

QV_DISPATCH_API void InitHttpServer();
QV_DISPATCH_API void UnInitHttpServer();
QV_DISPATCH_API bool RegisterModule(ILogicTaskListener* listener);
QV_DISPATCH_API void UnRegisterModule();
QV_DISPATCH_API void SetUIThreadWnd(HWND wnd);
QV_DISPATCH_API std::string SendMsg(std::string channel, std::string command, CheckData& check, std::string data);
QV_DISPATCH_API bool PostMsg(std::string channel, std::string command, CheckData& check, std::string data);
