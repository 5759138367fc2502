/*
 * Test helpers that speak HTTP/1.1 to a server on the loopback address over Winsock. HttpCall
 * builds a request with Host and Content-Length headers. HttpRaw sends raw bytes over a
 * HeldConnection, reads until the peer closes or a timeout passes, and parses what came back.
 * ParseAnswer skips interim 100 answers and reads the body as JSON. Winsock is started once, on
 * first use by any entry point.
 */
#include "LoopbackHttp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

namespace {

// Started through a function-local static, with no destructor, so Winsock stays started for the
// rest of the process.
struct WinsockUser {
  WinsockUser() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
  }
};

void UseWinsock() { static WinsockUser user; }

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

HttpAnswer ParseAnswer(std::string received) {
  HttpAnswer answer;
  // Loops so each interim answer is dropped; for example, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1
  // 200 OK\r\n\r\n{}" yields status 200 and body "{}". Without a complete head, the default answer
  // is returned.
  for (;;) {
    size_t headEnd = received.find("\r\n\r\n");
    if (received.compare(0, 9, "HTTP/1.1 ") != 0 || headEnd == std::string::npos) return answer;
    int status = std::atoi(received.c_str() + 9);
    if (status == 100) {
      received.erase(0, headEnd + 4);
      continue;
    }
    answer.status = status;
    answer.body = received.substr(headEnd + 4);
    break;
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string faults;
  // A body that is not valid JSON leaves json null rather than half-filled.
  if (!reader->parse(answer.body.data(), answer.body.data() + answer.body.size(), &answer.json, &faults)) {
    answer.json = Json::Value();
  }
  return answer;
}

}  // namespace

// Port 0 lets the system pick a free port. The socket closes at once, so the port is only likely
// to still be free when it is used.
uint16_t FreeLoopbackPort() {
  UseWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = Loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int length = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  return ntohs(address.sin_port);
}

HeldConnection::HeldConnection(uint16_t port) {
  UseWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = Loopback(port);
  // A failed connect leaves socket_ as INVALID_SOCKET, which every other member checks.
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    s = INVALID_SOCKET;
  }
  socket_ = s;
}

HeldConnection::~HeldConnection() {
  if (Connected()) closesocket(socket_);
}

bool HeldConnection::Connected() const { return socket_ != INVALID_SOCKET; }

bool HeldConnection::Send(const std::string& bytes) {
  for (size_t sent = 0; Connected() && sent < bytes.size();) {
    int n = send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return Connected();
}

// Returns false only when waitMs passed without the peer closing. It returns true on close, on any
// other error, or when not connected. Bytes accumulate in received_ across calls.
bool HeldConnection::ReadUntilEnd(unsigned long waitMs) {
  if (!Connected()) return true;
  DWORD timeoutMs = waitMs;
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
  char buffer[8192];
  for (;;) {
    int n = recv(socket_, buffer, sizeof(buffer), 0);
    if (n > 0) {
      received_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    return n == 0 || WSAGetLastError() != WSAETIMEDOUT;
  }
}

HttpAnswer HeldConnection::Answer() const { return ParseAnswer(received_); }

HttpAnswer HttpRaw(uint16_t port, const std::string& bytes) {
  HeldConnection connection(port);
  // The server may answer and stop reading before all is sent (a refused body); the answer still counts.
  connection.Send(bytes);
  connection.ReadUntilEnd(10000);
  return connection.Answer();
}

HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                    const std::string& headers) {
  // The caller's headers go between Host and Content-Length, so each one must end in \r\n.
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                        headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return HttpRaw(port, request);
}

std::string JsonBody(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Produces compact output, with non-ASCII text written as UTF-8 rather than escaped.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}
