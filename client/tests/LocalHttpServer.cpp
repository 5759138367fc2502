/*
 * Implements the test HTTP server. A constructor binds a listening socket on a loopback address
 * and starts Serve on its own thread. Serve accepts one connection at a time, reads up to the
 * blank line that ends the headers, records the request and picks its reply under m_mutex, then
 * writes the reply and closes. Held replies block in Answer until Release sets the manual-reset
 * event. The destructor releases, closes the listener so that accept fails and Serve returns, then
 * joins.
 */
#include "LocalHttpServer.h"

#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "../ClientRegistryKeys.h"

namespace {

// Receive and send timeout set on each accepted connection.
constexpr DWORD kConnectionIdleLimitMs = 30000;

// Reason phrase of the status line; any status not listed gets the generic word "Status".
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

// The key starts with CRLF, so the request line never matches and names must match exactly, case
// included, with one space. For "GET / HTTP/1.1\r\nHost: a\r\n\r\n", Header("Host") gives "a".
std::string HttpRequest::Header(const std::string& name) const {
  const std::string key = "\r\n" + name + ": ";
  const size_t start = text.find(key);
  if (start == std::string::npos) return std::string();
  const size_t valueStart = start + key.size();
  return text.substr(valueStart, text.find("\r\n", valueStart) - valueStart);
}

// Takes from after the first space up to the next space or '?': "GET /x?y=1 HTTP/1.1" gives "/x".
std::string HttpRequest::Path() const {
  // "GET /path?query HTTP/1.1"
  const size_t start = text.find(' ') + 1;
  return text.substr(start, text.find_first_of(" ?", start) - start);
}

LocalHttpServer::LocalHttpServer(std::vector<HttpReply> replies) : m_replies(std::move(replies)) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_TRUE(Bind(m_address, 0)) << "no port free on " << m_address;  // 0: any free port
  m_thread = std::thread(&LocalHttpServer::Serve, this);
}

LocalHttpServer::LocalHttpServer(std::vector<HttpReply> replies, int port) : m_replies(std::move(replies)) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // Seeded from the performance counter and the process id, so processes started together begin at
  // different addresses.
  uint32_t next = static_cast<uint32_t>(counter.QuadPart) ^ (GetCurrentProcessId() << 16);
  bool bound = false;
  for (int attempt = 0; attempt < 100 && !bound; ++attempt) {
    next = next * 1664525u + 1013904223u;
    const std::string address = "127." + std::to_string(1 + (next >> 24) % 250) + "." +
                                std::to_string((next >> 16) & 0xFF) + "." + std::to_string(2 + (next >> 8) % 250);
    bound = Bind(address, port);
  }
  EXPECT_TRUE(bound) << "port " << port << " is taken on every loopback address tried";
  m_thread = std::thread(&LocalHttpServer::Serve, this);
}

// Release comes first so that a held Answer stops waiting. Closing the listener makes accept fail
// so Serve returns, and the event is closed only after the join, once no thread waits on it.
LocalHttpServer::~LocalHttpServer() {
  Release();
  closesocket(m_listener);  // ends the blocking accept
  m_thread.join();
  CloseHandle(m_released);
  WSACleanup();
}

bool LocalHttpServer::Bind(const std::string& address, int port) {
  // A retry closes the previous failed listener before making a new one.
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in socketAddress = {};
  socketAddress.sin_family = AF_INET;
  EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr), 1) << address;
  socketAddress.sin_port = htons(static_cast<u_short>(port));
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)) != 0 ||
      listen(m_listener, 8) != 0)
    return false;
  int length = sizeof(socketAddress);
  // Reads back the port the system chose when port was 0. m_address and m_port change only on
  // success.
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&socketAddress), &length);
  m_address = address;
  m_port = ntohs(socketAddress.sin_port);
  return true;
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

bool LocalHttpServer::WaitForRequest(const std::string& path, DWORD timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Polls a copy of the requests every 50 ms. The requests are checked before the deadline, so
    // one that arrived just before it still counts.
    for (const HttpRequest& request : Requests())
      if (request.Path() == path) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(50);
  }
}

// The event is manual-reset and never reset, so every later held reply is answered at once.
void LocalHttpServer::Release() { SetEvent(m_released); }

// Returns a copy under the lock, because the Serve thread appends concurrently.
std::vector<HttpRequest> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_requests;
}

// Connections are answered one after another, so a held reply also delays every later connection
// until Release.
void LocalHttpServer::Serve() {
  for (;;) {
    const SOCKET connection = accept(m_listener, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return;
    // A peer that goes silent must not hold the accept thread, and with it the server's end.
    const DWORD idleMs = kConnectionIdleLimitMs;
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&idleMs), sizeof(idleMs));
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&idleMs), sizeof(idleMs));
    Answer(connection);
    closesocket(connection);
  }
}

HttpReply LocalHttpServer::ReplyTo(const HttpRequest& request) {
  // Runs under m_mutex. When the first reply has no path, replies go out in order and the last one
  // repeats: with two replies, requests 1, 2 and 3 get replies 0, 1 and 1. Otherwise a request is
  // matched by path, and an unmatched one gets a 404 with an empty body.
  if (m_replies.empty() || m_replies.front().path.empty()) return m_replies[std::min(m_next++, m_replies.size() - 1)];
  const std::string path = request.Path();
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
  // Reads only up to the end of the headers. If the peer closes or times out first, the request is
  // neither recorded nor answered.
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
  // After kHeldReplyLimitMs without Release, the test fails but the reply is still sent, so the
  // client is not left hanging.
  if (reply.held && WaitForSingleObject(m_released, kHeldReplyLimitMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the held reply to " << request.Path() << " on " << Url("") << " was not released within "
                  << kHeldReplyLimitMs / 1000 << " s; answered now";
  }
  if (reply.delayMs > 0) Sleep(reply.delayMs);
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonText(reply.status) + "\r\n";
  for (const std::string& header : reply.headers) answer += header + "\r\n";
  // Content-Length and Connection: close let the client find the body's end. shutdown sends the
  // end of stream before Serve closes the socket.
  answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  send(connection, answer.data(), static_cast<int>(answer.size()), 0);
  shutdown(connection, SD_SEND);
}

// The menu reply is appended last. It carries a path, so on its own it puts the server in path
// mode.
std::unique_ptr<LocalHttpServer> StartMenuServer(const std::string& page, bool held,
                                                 std::vector<HttpReply> otherPaths) {
  HttpReply reply;
  reply.path = kMenuPagePath;
  reply.body = page;
  reply.held = held;
  reply.headers = {"Content-Type: text/html; charset=utf-8"};
  otherPaths.push_back(reply);
  auto server = std::make_unique<LocalHttpServer>(std::move(otherPaths), 8048);
  // Widens byte by byte, which is exact for the ASCII dotted address. The registry size counts the
  // terminating null.
  const std::wstring address(server->Address().begin(), server->Address().end());
  EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ServerIpAddress", REG_SZ, address.c_str(),
                            static_cast<DWORD>((address.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  return server;
}
