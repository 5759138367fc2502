#include "LoopbackHttp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

namespace {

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
  if (!reader->parse(answer.body.data(), answer.body.data() + answer.body.size(), &answer.json, &faults)) {
    answer.json = Json::Value();
  }
  return answer;
}

}  // namespace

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

HttpAnswer HttpRaw(uint16_t port, const std::string& bytes) {
  UseWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  DWORD timeoutMs = 10000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
  sockaddr_in address = Loopback(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    return HttpAnswer();
  }
  // The server may answer and stop reading before all is sent (a refused body); the answer still counts.
  for (size_t sent = 0; sent < bytes.size();) {
    int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string received;
  char buffer[8192];
  int n = 0;
  while ((n = recv(s, buffer, sizeof(buffer), 0)) > 0) received.append(buffer, static_cast<size_t>(n));
  closesocket(s);
  return ParseAnswer(received);
}

HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                    const std::string& headers) {
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                        headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return HttpRaw(port, request);
}

std::string JsonBody(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}
