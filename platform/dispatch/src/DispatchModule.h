// The module's whole state behind the seven exported functions.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "ControlApi.h"
#include "DispatchSettings.h"
#include "HttpServer.h"
#include "ListenerWorker.h"
#include "QV_DispatchModule.h"
#include "ReplyTable.h"
#include "RequestJournal.h"

namespace dispatch {

// One per process, made at the first call of an export and never destroyed (threads may still run when
// the process ends). Its operations come from the client's main thread and CEF's UI thread; none of them
// waits for a window.
class DispatchModule {
 public:
  explicit DispatchModule(std::wstring replyFile);

  // Reads the settings and the reply file again, then starts the server.
  void InitHttpServer();
  void UnInitHttpServer();
  bool RegisterModule(ILogicTaskListener* listener);
  void UnRegisterModule();
  void SetUIThreadWnd(HWND window);
  std::string SendMsg(const std::string& channel, const std::string& command, const CheckData& check,
                      const std::string& data);
  bool PostMsg(const std::string& channel, const std::string& command, const CheckData& check, const std::string& data);

 private:
  void LoadSettings();
  void Journal(const char* call, const std::string& channel, const std::string& command, const CheckData& check,
               bool verified, const std::string& data, const std::string* reply);
  bool Verify(const CheckData& check);

  const std::wstring replyFile_;
  std::mutex settingsMutex_;
  DispatchSettings settings_;
  RequestJournal journal_;
  ReplyTable replies_;
  ListenerWorker listener_;
  std::atomic<HWND> window_{nullptr};
  ControlApi api_;
  HttpServer server_;
};

}  // namespace dispatch
