#include "HttpWire.h"

#include <cctype>

#include "JsonText.h"

namespace dispatch {
namespace {

constexpr DWORD kReceiveTimeoutMs = 5000;
constexpr DWORD kDrainTimeoutMs = 1000;
constexpr size_t kMaxDrainBytes = 8 * 1024 * 1024;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 202:
      return "Accepted";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

void SetReceiveTimeout(SOCKET socket, DWORD ms) {
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
}

bool SendAll(SOCKET socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool ParseRequestLine(const std::string& line, HttpRequest& request) {
  size_t first = line.find(' ');
  size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos) return false;
  request.method = line.substr(0, first);
  std::string target = line.substr(first + 1, second - first - 1);
  std::string version = line.substr(second + 1);
  if (request.method.empty() || target.empty() || target[0] != '/') return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  return true;
}

// Fills the request line and headers from the header block (without its closing empty line).
bool ParseHead(const std::string& head, HttpRequest& request, std::string& error) {
  size_t lineEnd = head.find("\r\n");
  if (!ParseRequestLine(head.substr(0, lineEnd), request)) {
    error = "malformed request line";
    return false;
  }
  while (lineEnd != std::string::npos) {
    size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t') {
      error = "malformed header line";
      return false;
    }
    std::string name = Lower(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    auto [it, inserted] = request.headers.emplace(name, value);
    if (!inserted && it->second != value) {
      error = "header \"" + name + "\" is given twice";
      return false;
    }
  }
  return true;
}

bool ParseContentLength(const std::string& text, size_t& length) {
  if (text.empty() || text.size() > 12) return false;
  length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

}  // namespace

HttpResponse ErrorResponse(int status, const std::string& text) {
  Json::Value body(Json::objectValue);
  body["error"] = text;
  return {status, WriteReadableJson(body)};
}

bool ReadHttpRequest(SOCKET socket, HttpRequest& request, HttpResponse& fault) {
  SetReceiveTimeout(socket, kReceiveTimeoutMs);
  std::string received;
  size_t headEnd = std::string::npos;
  char buffer[8192];
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (received.size() > kMaxHeaderBytes) {
      fault = ErrorResponse(431, "the request head is larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
      return false;
    }
    int n = recv(socket, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      fault = received.empty() ? HttpResponse{0, ""} : ErrorResponse(408, "the request head did not arrive");
      return false;
    }
    received.append(buffer, static_cast<size_t>(n));
  }
  if (headEnd > kMaxHeaderBytes) {
    fault = ErrorResponse(431, "the request head is larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
    return false;
  }

  std::string error;
  if (!ParseHead(received.substr(0, headEnd), request, error)) {
    fault = ErrorResponse(400, error);
    return false;
  }
  if (request.headers.count("transfer-encoding")) {
    fault = ErrorResponse(411, "send the body with a Content-Length, not a transfer coding");
    return false;
  }
  size_t length = 0;
  auto lengthHeader = request.headers.find("content-length");
  if (lengthHeader == request.headers.end()) {
    if (request.method == "POST" || request.method == "PUT") {
      fault = ErrorResponse(411, "a Content-Length is required");
      return false;
    }
  } else if (!ParseContentLength(lengthHeader->second, length)) {
    fault = ErrorResponse(400, "malformed Content-Length");
    return false;
  }
  if (length > kMaxBodyBytes) {
    fault = ErrorResponse(413, "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
    return false;
  }

  request.body = received.substr(headEnd + 4);
  auto expect = request.headers.find("expect");
  if (expect != request.headers.end() && Lower(expect->second) == "100-continue" && request.body.size() < length) {
    SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  while (request.body.size() < length) {
    int n = recv(socket, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      fault = ErrorResponse(408, "the body did not arrive");
      return false;
    }
    request.body.append(buffer, static_cast<size_t>(n));
  }
  if (request.body.size() > length) {
    fault = ErrorResponse(400, "more bytes than the Content-Length");
    return false;
  }
  return true;
}

void WriteHttpResponseAndClose(SOCKET socket, const HttpResponse& response) {
  if (response.status != 0) {
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) +
        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(response.body.size()) +
        "\r\nConnection: close\r\n\r\n";
    SendAll(socket, head + response.body);
  }
  shutdown(socket, SD_SEND);
  SetReceiveTimeout(socket, kDrainTimeoutMs);
  char buffer[8192];
  size_t drained = 0;
  int n = 0;
  while (drained < kMaxDrainBytes && (n = recv(socket, buffer, sizeof(buffer), 0)) > 0) drained += n;
  closesocket(socket);
}

}  // namespace dispatch
