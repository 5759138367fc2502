#include "HttpServer.h"

#include <ws2tcpip.h>

#include "SentMessagePump.h"

namespace dispatch {

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(uint16_t port, std::string& error) {
  if (Running()) return true;
  WSADATA wsa;
  if (int fault = WSAStartup(MAKEWORD(2, 2), &wsa)) {
    error = "WSAStartup failed: " + std::to_string(fault);
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL exclusive = TRUE;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Exclusive use, so that no other program can take the port over while we hold it.
  if (listener_ == INVALID_SOCKET ||
      setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof(exclusive)) != 0 ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, SOMAXCONN) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": error " + std::to_string(WSAGetLastError());
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
    WSACleanup();
    return false;
  }
  stopping_ = false;
  finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this] {
    Serve();
    SetEvent(finished_);
  });
  return true;
}

void HttpServer::Stop() {
  if (!Running()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    closesocket(listener_);
    if (client_ != INVALID_SOCKET) shutdown(client_, SD_BOTH);
  }
  WaitPumpingSentMessages(finished_);
  thread_.join();
  CloseHandle(finished_);
  finished_ = nullptr;
  listener_ = INVALID_SOCKET;
  WSACleanup();
}

void HttpServer::Serve() {
  for (;;) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        if (client != INVALID_SOCKET) closesocket(client);
        return;
      }
      client_ = client;
    }
    if (client == INVALID_SOCKET) {
      Sleep(10);  // a failing accept must not spin
      continue;
    }
    HttpRequest request;
    HttpResponse response;
    if (ReadHttpRequest(client, request, response)) response = handler_(request);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      client_ = INVALID_SOCKET;
    }
    WriteHttpResponseAndClose(client, response);
  }
}

}  // namespace dispatch
