#include "LocalHttpServer.h"

#include <ws2tcpip.h>

#include <gtest/gtest.h>

namespace {

const char* ReasonText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  const std::string key = "\r\n" + name + ": ";
  const size_t start = text.find(key);
  if (start == std::string::npos) return std::string();
  const size_t valueStart = start + key.size();
  return text.substr(valueStart, text.find("\r\n", valueStart) - valueStart);
}

LocalHttpServer::LocalHttpServer(std::vector<HttpReply> replies)
    : LocalHttpServer(std::move(replies), "127.0.0.1", 0) {}

LocalHttpServer::LocalHttpServer(std::vector<HttpReply> replies, const std::string& host, int port)
    : m_address(host), m_replies(std::move(replies)) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  EXPECT_EQ(inet_pton(AF_INET, host.c_str(), &address.sin_addr), 1) << host;
  address.sin_port = htons(static_cast<u_short>(port));  // 0: any free port
  EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(listen(m_listener, 8), 0);
  int length = sizeof(address);
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_thread = std::thread(&LocalHttpServer::Serve, this);
}

LocalHttpServer::~LocalHttpServer() {
  closesocket(m_listener);  // ends the blocking accept
  m_thread.join();
  WSACleanup();
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::vector<HttpRequest> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_requests;
}

void LocalHttpServer::Serve() {
  for (;;) {
    const SOCKET connection = accept(m_listener, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return;
    Answer(connection);
    closesocket(connection);
  }
}

HttpReply LocalHttpServer::ReplyTo(const HttpRequest& request) {
  if (m_replies.empty() || m_replies.front().path.empty()) return m_replies[std::min(m_next++, m_replies.size() - 1)];
  // "GET /path?query HTTP/1.1"
  const size_t start = request.text.find(' ') + 1;
  const std::string path = request.text.substr(start, request.text.find_first_of(" ?", start) - start);
  for (const HttpReply& reply : m_replies) {
    if (reply.path == path) return reply;
  }
  HttpReply missing;
  missing.status = 404;
  return missing;
}

void LocalHttpServer::Answer(SOCKET connection) {
  HttpRequest request;
  char chunk[4096];
  while (request.text.find("\r\n\r\n") == std::string::npos) {
    const int got = recv(connection, chunk, sizeof(chunk), 0);
    if (got <= 0) return;
    request.text.append(chunk, got);
  }
  request.arrival = std::chrono::steady_clock::now();
  HttpReply reply;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_requests.push_back(request);
    reply = ReplyTo(request);
  }
  if (reply.delayMs > 0) Sleep(reply.delayMs);
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonText(reply.status) + "\r\n";
  for (const std::string& header : reply.headers) answer += header + "\r\n";
  answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  send(connection, answer.data(), static_cast<int>(answer.size()), 0);
  shutdown(connection, SD_SEND);
}
