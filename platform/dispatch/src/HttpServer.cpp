#include "HttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>

#include "SentMessagePump.h"

namespace dispatch {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Bind(SOCKET socket, uint16_t port) {
  sockaddr_in address = Loopback(port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// A datagram socket on a free loopback port, connected to itself.
SOCKET OpenWakeSocket() {
  // Binding to port 0, reading the chosen address back and connecting to it lets a send without an
  // address reach this same socket.
  SOCKET wake = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  int length = sizeof(address);
  u_long nonBlocking = 1;
  if (wake == INVALID_SOCKET || !Bind(wake, 0) ||
      getsockname(wake, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ioctlsocket(wake, FIONBIO, &nonBlocking) != 0) {
    if (wake != INVALID_SOCKET) closesocket(wake);
    return INVALID_SOCKET;
  }
  return wake;
}

}  // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(uint16_t port, std::string& error) {
  if (Running()) return true;
  WSADATA wsa;
  if (int fault = WSAStartup(MAKEWORD(2, 2), &wsa)) {
    error = "WSAStartup failed: " + std::to_string(fault);
    return false;
  }
  // CloseSockets closes whichever sockets were opened before the failing step.
  if (!OpenSockets(port)) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": error " + std::to_string(WSAGetLastError());
    CloseSockets();
    WSACleanup();
    return false;
  }
  // The thread sets this only after Serve returns, so Stop can wait on it while pumping messages
  // rather than block in join.
  finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this] {
    Serve();
    SetEvent(finished_);
  });
  return true;
}

bool HttpServer::OpenSockets(uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL exclusive = TRUE;
  u_long nonBlocking = 1;
  // Exclusive use, so that no other program can take the port over while we hold it.
  return listener_ != INVALID_SOCKET &&
         setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                    sizeof(exclusive)) == 0 &&
         Bind(listener_, port) && listen(listener_, SOMAXCONN) == 0 &&
         ioctlsocket(listener_, FIONBIO, &nonBlocking) == 0 && (wake_ = OpenWakeSocket()) != INVALID_SOCKET;
}

void HttpServer::CloseSockets() {
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  if (wake_ != INVALID_SOCKET) closesocket(wake_);
  listener_ = wake_ = INVALID_SOCKET;
}

// The wait handles messages sent to this thread, which the handler may be delivering, until Serve
// has returned. The join that follows then only waits for the thread to exit.
void HttpServer::Stop() {
  if (!Running()) return;
  send(wake_, "x", 1, 0);
  WaitPumpingSentMessages(finished_);
  thread_.join();
  CloseHandle(finished_);
  finished_ = nullptr;
  CloseSockets();
  WSACleanup();
}

void HttpServer::Serve() {
  for (;;) {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(wake_, &readable);
    FD_SET(listener_, &readable);
    for (const auto& connection : connections_) {
      FD_SET(connection->Socket(), connection->WantsToWrite() ? &writable : &readable);
    }
    // With no connections there is no deadline, so select waits until the listener or the wake
    // socket is readable.
    timeval wait = WaitTime(GetTickCount64());
    if (select(0, &readable, &writable, nullptr, connections_.empty() ? nullptr : &wait) == SOCKET_ERROR ||
        FD_ISSET(wake_, &readable)) {
      break;
    }
    const uint64_t now = GetTickCount64();
    // A connection whose socket is not ready still gets its turn: its deadline may have come.
    for (const auto& connection : connections_) connection->Advance(now, handler_);
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const auto& connection) { return connection->Ended(); }),
                       connections_.end());
    if (FD_ISSET(listener_, &readable)) Accept(now);
  }
  connections_.clear();  // ends every connection still open
}

void HttpServer::Accept(uint64_t now) {
  for (;;) {
    // The listener is non-blocking, so every pending connection is taken and the loop ends when
    // accept fails.
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    // A peer that holds its connection without finishing must not keep the next one out.
    if (connections_.size() >= kMaxConnections) connections_.erase(connections_.begin());
    connections_.push_back(std::make_unique<HttpConnection>(client, now));
    // Advanced at once so that a request already waiting is read; a connection that ends right
    // away is removed again.
    connections_.back()->Advance(now, handler_);
    if (connections_.back()->Ended()) connections_.pop_back();
  }
}

timeval HttpServer::WaitTime(uint64_t now) const {
  uint64_t next = UINT64_MAX;
  for (const auto& connection : connections_) next = std::min(next, connection->Deadline());
  // The wait is capped at 60 s. Example: earliest deadline 7500, now 5000 gives 2500 ms, that is
  // {2 s, 500000 µs}.
  const uint64_t ms = next <= now ? 0 : std::min<uint64_t>(next - now, 60000);
  return {static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
}

}  // namespace dispatch
