// The control requests of the module's HTTP server: the journal, the reply table, listener calls and
// main-window messages. Every faulty request gets a 4xx answer and changes nothing.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "HttpWire.h"
#include "ListenerWorker.h"
#include "ReplyTable.h"
#include "RequestJournal.h"

namespace dispatch {

// Runs on the HTTP server's thread; owned by the module state, like everything it reaches.
class ControlApi {
 public:
  ControlApi(RequestJournal& journal, ReplyTable& replies, ListenerWorker& listener,
             const std::atomic<HWND>& window, std::wstring replyFile);

  HttpResponse Handle(const HttpRequest& request) const;

 private:
  HttpResponse GetJournal(const std::string& query) const;
  HttpResponse ClearJournal() const;
  HttpResponse GetReplies() const;
  HttpResponse SetReply(const std::string& body) const;
  HttpResponse CallListener(const std::string& body) const;
  HttpResponse SendWindowMessage(const std::string& body) const;

  RequestJournal& journal_;
  ReplyTable& replies_;
  ListenerWorker& listener_;
  const std::atomic<HWND>& window_;
  const std::wstring replyFile_;
};

}  // namespace dispatch
