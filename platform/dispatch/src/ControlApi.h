// The control requests of the module's HTTP server: the journal, the reply table, listener calls and
// main-window messages. Every faulty request gets a 4xx answer and changes nothing.
#pragma once

#include <windows.h>

#include <json/json.h>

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
  ControlApi(RequestJournal& journal, ReplyTable& replies, ListenerWorker& listener, const std::atomic<HWND>& window,
             std::wstring replyFile);

  HttpResponse Handle(const HttpRequest& request) const;

 private:
  using Handler = HttpResponse (ControlApi::*)(const HttpRequest& request, const Json::Value& body) const;
  struct Route {
    const char* path;
    const char* method;
    bool takesQuery;
    bool takesBody;  // a JSON body, parsed before the handler runs
    Handler handler;
  };
  static const Route kRoutes[];

  HttpResponse GetJournal(const HttpRequest& request, const Json::Value& body) const;
  HttpResponse ClearJournal(const HttpRequest& request, const Json::Value& body) const;
  HttpResponse GetReplies(const HttpRequest& request, const Json::Value& body) const;
  HttpResponse SetReply(const HttpRequest& request, const Json::Value& body) const;
  HttpResponse CallListener(const HttpRequest& request, const Json::Value& body) const;
  HttpResponse SendWindowMessage(const HttpRequest& request, const Json::Value& body) const;

  RequestJournal& journal_;
  ReplyTable& replies_;
  ListenerWorker& listener_;
  const std::atomic<HWND>& window_;
  const std::wstring replyFile_;
};

}  // namespace dispatch
