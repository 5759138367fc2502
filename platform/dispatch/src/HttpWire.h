// One HTTP/1.1 exchange on a connected socket: a request with a Content-Length body, a JSON answer, close.
#pragma once

#include <winsock2.h>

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

// False when no request can be served; `fault` is then the answer to send, or status 0 for none (the peer
// went away before it sent anything).
bool ReadHttpRequest(SOCKET socket, HttpRequest& request, HttpResponse& fault);

// Sends the answer and ends the connection gracefully, so that the peer reads the answer even when it sent
// a body that was never read.
void WriteHttpResponseAndClose(SOCKET socket, const HttpResponse& response);

// {"error": text} with the given status.
HttpResponse ErrorResponse(int status, const std::string& text);

}  // namespace dispatch
