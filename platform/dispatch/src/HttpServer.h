// The module's local HTTP server: bound to 127.0.0.1 only; requests are read side by side, each within its
// deadline, and handled one after the other.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpConnection.h"
#include "HttpWire.h"

namespace dispatch {

// Start and Stop on the thread that initialises the module; the handler and every connection live on the
// server's own thread. Owned by the module state.
class HttpServer {
 public:
  using Handler = HttpConnection::Handler;

  // One socket set holds them with the listener and the wake socket; one more ends the oldest.
  static constexpr size_t kMaxConnections = FD_SETSIZE - 2;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool Start(uint16_t port, std::string& error);
  // Ends every connection at once and returns when the server's thread has ended; messages sent to the
  // caller's windows meanwhile (a window message the server is delivering) are handled.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  bool OpenSockets(uint16_t port);
  void CloseSockets();
  void Serve();
  void Accept(uint64_t now);
  timeval WaitTime(uint64_t now) const;

  const Handler handler_;
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET wake_ = INVALID_SOCKET;                              // a datagram to itself wakes the server to stop
  HANDLE finished_ = nullptr;                                 // set when Serve has returned
  std::vector<std::unique_ptr<HttpConnection>> connections_;  // the server's thread only, oldest first
  std::thread thread_;
};

}  // namespace dispatch
