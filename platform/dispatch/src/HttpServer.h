// The module's local HTTP server: bound to 127.0.0.1 only, one connection served at a time.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "HttpWire.h"

namespace dispatch {

// Start and Stop on the thread that initialises the module; the handler runs on the server's own thread.
// Owned by the module state.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool Start(uint16_t port, std::string& error);
  // Returns when the server's thread has ended; messages sent to the caller's windows meanwhile (a window
  // message the server is delivering) are handled.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Serve();

  const Handler handler_;
  SOCKET listener_ = INVALID_SOCKET;
  std::mutex mutex_;  // guards client_ and stopping_ against Stop
  SOCKET client_ = INVALID_SOCKET;
  bool stopping_ = false;
  HANDLE finished_ = nullptr;
  std::thread thread_;
};

}  // namespace dispatch
