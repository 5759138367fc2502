// A small HTTP client over real loopback sockets, for talking to the module's control server in tests.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

struct HttpAnswer {
  int status = 0;  // 0: no answer came
  std::string body;
  Json::Value json;  // null when the body is no JSON
};

// A port that was free a moment ago on 127.0.0.1.
uint16_t FreeLoopbackPort();

// A connection that the test holds open, to play a slow or silent peer. Lives on one test thread.
class HeldConnection {
 public:
  explicit HeldConnection(uint16_t port);
  ~HeldConnection();
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;

  bool Connected() const;
  // False once the server has ended the connection (or it never connected).
  bool Send(const std::string& bytes);
  // Reads for up to `waitMs`; true when the server has ended its side, with all it answered in Answer().
  bool ReadUntilEnd(unsigned long waitMs);
  HttpAnswer Answer() const;

 private:
  uintptr_t socket_;
  std::string received_;
};

// Sends the bytes as they stand and reads the answer until the server closes; interim 100 answers are skipped.
HttpAnswer HttpRaw(uint16_t port, const std::string& bytes);

// A well-formed request with a Content-Length body; `headers` are extra lines, each ending in "\r\n".
HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& path,
                    const std::string& body = std::string(), const std::string& headers = std::string());

// Writes a JSON value as request body text.
std::string JsonBody(const Json::Value& value);
