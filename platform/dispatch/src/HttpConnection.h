// One connection of the control server: read a request within its deadline, answer, end gracefully.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <string>

#include "HttpWire.h"

namespace dispatch {

// Lives on the server's thread, owned by the server's connection list. The socket is non-blocking; the
// server waits until it is readable (WantsToWrite false) or writable (true), or the deadline has come.
class HttpConnection {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Overall time for the request's head and body, for writing the answer, and for draining afterwards.
  static constexpr uint64_t kRequestDeadlineMs = 5000;
  static constexpr uint64_t kWriteDeadlineMs = 5000;
  static constexpr uint64_t kDrainDeadlineMs = 1000;
  static constexpr size_t kMaxDrainBytes = 1024 * 1024;

  HttpConnection(SOCKET socket, uint64_t now);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  SOCKET Socket() const { return socket_; }
  bool WantsToWrite() const { return phase_ == Phase::kWriting; }
  uint64_t Deadline() const { return deadline_; }
  bool Ended() const { return phase_ == Phase::kEnded; }

  // Does what the socket allows now: reads, runs the handler once the request is whole, writes, drains.
  // Past the deadline a request begun gets 408, anything else is ended.
  void Advance(uint64_t now, const Handler& handler);

 private:
  enum class Phase { kReading, kWriting, kDraining, kEnded };

  void Read(uint64_t now, const Handler& handler);
  void Answer(uint64_t now, const HttpResponse& response);
  void Write(uint64_t now);
  void Drain();
  void End();

  SOCKET socket_;
  Phase phase_ = Phase::kReading;
  uint64_t deadline_;
  HttpRequestReader reader_;
  std::string output_;
  size_t written_ = 0;
  size_t drained_ = 0;
};

}  // namespace dispatch
