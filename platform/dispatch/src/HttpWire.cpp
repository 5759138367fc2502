/*
 * Parses one HTTP request as its bytes arrive and formats the answer. Add buffers bytes until the
 * blank line after the head. ReadHead then parses the request line and headers, checks the framing
 * and limits, and strips the head so received_ holds only body bytes. CheckBody compares those
 * bytes with the Content-Length. The reader leaves kNeedMore once, for kComplete or kFault; a
 * fault carries a ready JSON error response.
 */
#include "HttpWire.h"

#include <cctype>

#include "JsonText.h"

namespace dispatch {
namespace {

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

std::string Lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Exactly two spaces split the line. "GET /a?b=1 HTTP/1.1" gives method "GET", path "/a" and query
// "b=1", while "GET /a b HTTP/1.1" is refused. Without '?' the whole target is the path.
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
    // A line that starts with a space or tab, or has no name before its colon, is refused.
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t') {
      error = "malformed header line";
      return false;
    }
    std::string name = Lower(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    // A repeated header is accepted only with the same value; names are compared after lowering.
    auto [it, inserted] = request.headers.emplace(name, value);
    if (!inserted && it->second != value) {
      error = "header \"" + name + "\" is given twice";
      return false;
    }
  }
  return true;
}

bool ParseContentLength(const std::string& text, size_t& length) {
  // Accepts one to twelve decimal digits with no sign or blanks; ReadHead checks the size limit
  // afterwards.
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

HttpRequestReader::State HttpRequestReader::Refuse(int status, const std::string& text) {
  fault_ = ErrorResponse(status, text);
  return state_ = State::kFault;
}

HttpRequestReader::State HttpRequestReader::Add(const char* data, size_t size) {
  // Once complete or faulted, further bytes are ignored and the final state is returned again.
  if (state_ != State::kNeedMore) return state_;
  received_.append(data, size);
  if (!headDone_) return ReadHead();
  return CheckBody();
}

HttpRequestReader::State HttpRequestReader::ReadHead() {
  const size_t headEnd = received_.find("\r\n\r\n");
  // Before the head's end arrives, the whole buffer must stay within the limit; after it, only the
  // head counts. Example: a head of exactly 16384 bytes passes.
  if (headEnd == std::string::npos ? received_.size() > kMaxHeaderBytes : headEnd > kMaxHeaderBytes) {
    return Refuse(431, "the request head is larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
  }
  if (headEnd == std::string::npos) return state_;
  headDone_ = true;

  std::string error;
  if (!ParseHead(received_.substr(0, headEnd), request_, error)) return Refuse(400, error);
  if (request_.headers.count("transfer-encoding")) {
    return Refuse(411, "send the body with a Content-Length, not a transfer coding");
  }
  auto lengthHeader = request_.headers.find("content-length");
  // Without a Content-Length, methods other than POST and PUT get an empty body, because length_
  // stays 0.
  if (lengthHeader == request_.headers.end()) {
    if (request_.method == "POST" || request_.method == "PUT") return Refuse(411, "a Content-Length is required");
  } else if (!ParseContentLength(lengthHeader->second, length_)) {
    return Refuse(400, "malformed Content-Length");
  }
  if (length_ > kMaxBodyBytes) {
    return Refuse(413, "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
  }
  // Drops the head and its four-byte CRLFCRLF, leaving only the body bytes already received.
  received_.erase(0, headEnd + 4);
  auto expect = request_.headers.find("expect");
  // A 100 Continue is due only when the body did not fully arrive with the head; the value is
  // matched case-insensitively.
  continueDue_ =
      expect != request_.headers.end() && Lower(expect->second) == "100-continue" && received_.size() < length_;
  return CheckBody();
}

HttpRequestReader::State HttpRequestReader::CheckBody() {
  // There is one request per connection, so bytes beyond the body are a fault. Example:
  // Content-Length 5 with 7 bytes received gives 400.
  if (received_.size() > length_) return Refuse(400, "more bytes than the Content-Length");
  if (received_.size() < length_) return state_;
  request_.body = std::move(received_);
  return state_ = State::kComplete;
}

void HttpRequestReader::EndOfInput(const std::string& what) {
  if (state_ != State::kNeedMore) return;
  // A peer that sent nothing gets no answer: status 0 means end without a response.
  if (!headDone_ && received_.empty()) {
    fault_ = HttpResponse{0, ""};
    state_ = State::kFault;
    return;
  }
  Refuse(408, (headDone_ ? "the body " : "the request head ") + what);
}

bool HttpRequestReader::TakeContinue() {
  // The flag is cleared on every call, so this is true at most once, and never after the request
  // completed or faulted.
  const bool due = continueDue_ && state_ == State::kNeedMore;
  continueDue_ = false;
  return due;
}

std::string FormatHttpResponse(const HttpResponse& response) {
  return "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) +
         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
         std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body;
}

}  // namespace dispatch
