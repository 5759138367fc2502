// One HTTP/1.1 exchange: a request with a Content-Length body, a JSON answer, close.
#pragma once

#include <map>
#include <string>

namespace dispatch {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string query;                           // after '?', without it
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string body;  // JSON
};

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr size_t kMaxBodyBytes = 1024 * 1024;

// Takes the bytes of one request as they arrive: the head, then a body of its Content-Length. Lives on the
// server's thread, one per connection.
class HttpRequestReader {
 public:
  enum class State { kNeedMore, kComplete, kFault };

  State Add(const char* data, size_t size);
  // The peer stopped sending, or its time is up: a request begun is a fault (408), else there is nothing to answer.
  void EndOfInput(const std::string& what);

  State Current() const { return state_; }
  const HttpRequest& Request() const { return request_; }
  // The answer to send for a fault; status 0 for none (nothing had arrived).
  const HttpResponse& Fault() const { return fault_; }
  // True once, when the head asked for "100 Continue" and its body is still to come.
  bool TakeContinue();

 private:
  State Refuse(int status, const std::string& text);
  State ReadHead();
  State CheckBody();

  State state_ = State::kNeedMore;
  std::string received_;
  bool headDone_ = false;
  size_t length_ = 0;
  bool continueDue_ = false;
  HttpRequest request_;
  HttpResponse fault_;
};

// The whole answer on the wire, "Connection: close".
std::string FormatHttpResponse(const HttpResponse& response);

// {"error": text} with the given status.
HttpResponse ErrorResponse(int status, const std::string& text);

}  // namespace dispatch
