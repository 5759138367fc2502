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

// Sends the bytes as they stand and reads the answer until the server closes; interim 100 answers are skipped.
HttpAnswer HttpRaw(uint16_t port, const std::string& bytes);

// A well-formed request with a Content-Length body; `headers` are extra lines, each ending in "\r\n".
HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& path,
                    const std::string& body = std::string(), const std::string& headers = std::string());

// Writes a JSON value as request body text.
std::string JsonBody(const Json::Value& value);
