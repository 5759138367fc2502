/*
 * Serves HTTP on a chosen loopback address at a port the system picks. One accept thread hands
 * each connection to a detached thread. That thread reads the headers, logs the request line and
 * its cookie, looks up an exact-path route and answers with Connection: close. Routes, the request
 * log and the set of open connections are shared under lock_. The destructor sets stopping_, wakes
 * accept with a connection of its own, joins the accept thread, then shuts down the open
 * connections and waits for the set to empty.
 */
#include "support/http_server.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "src/common/detached_thread.h"

namespace cef_test {

namespace {

// The server's threads would go on using it: what cannot end in time ends the program, saying what it waited for.
[[noreturn]] void AbortWaitingFor(const char* what) {
  std::fprintf(stderr, "test HTTP server: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

HttpServer::HttpServer(const std::string& listen_address) : address_(listen_address) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(address_.c_str());
  // The zeroed address has port 0, so bind takes a free port, which getsockname then reads back.
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(s, 16);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = s;
  accept_thread_ = std::thread([this] {
    for (;;) {
      SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      {
        std::lock_guard<std::mutex> lock(lock_);
        // stopping_ is checked under the lock the destructor sets it with, so any connection
        // accepted after that, including the wake connection, is closed unserved and the thread
        // ends.
        if (stopping_) {
          closesocket(client);
          return;
        }
        // The client is registered before its thread starts, so the destructor always sees it.
        clients_.insert(client);
      }
      cefimpl::StartDetachedThread([this, client] { Serve(client); });
    }
  });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stopping_ = true;
  }
  // Wake the blocked accept with a connection of our own (closing the socket alone does not under Wine).
  SOCKET wake = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(address_.c_str());
  address.sin_port = htons(static_cast<u_short>(port_));
  // A refused wake connection would leave the accept thread blocked forever.
  if (connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    AbortWaitingFor("the connection that wakes the accepting thread was refused");
  accept_thread_.join();
  closesocket(wake);
  closesocket(static_cast<SOCKET>(listener_));
  // The connection threads use this object: end their connections and wait for them.
  std::unique_lock<std::mutex> lock(lock_);
  // Shutting down both directions makes the blocked recv calls in the connection threads return,
  // so those threads finish.
  for (uintptr_t c : clients_) shutdown(static_cast<SOCKET>(c), SD_BOTH);
  // Waiting releases the lock, so Serve can erase its client and notify.
  if (!idle_.wait_for(lock, std::chrono::seconds(10), [this] { return clients_.empty(); }))
    AbortWaitingFor("its connections did not end within 10 s");
}

void HttpServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(lock_);
  routes_[path] = response;
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::Requests() {
  std::lock_guard<std::mutex> lock(lock_);
  return requests_;
}

void HttpServer::Serve(uintptr_t handle) {
  ServeConnection(handle);
  closesocket(static_cast<SOCKET>(handle));
  std::lock_guard<std::mutex> lock(lock_);
  clients_.erase(handle);
  idle_.notify_all();
}

void HttpServer::ServeConnection(uintptr_t handle) {
  SOCKET client = static_cast<SOCKET>(handle);
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until the peer closes. A request body is
  // not read.
  while (request.find("\r\n\r\n") == std::string::npos) {
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  std::string line = request.substr(0, request.find("\r\n"));
  // For the line "GET /page.html HTTP/1.1", the path taken between the two spaces is "/page.html",
  // query included, so routes match exactly.
  std::string path = line.substr(line.find(' ') + 1);
  path = path.substr(0, path.find(' '));
  std::string cookie;
  size_t c = request.find("\r\nCookie: ");
  // The value starts 10 characters after the match, the length of "\r\nCookie: ". Searching from c
  // + 2 skips the match's own line break, so "\r\nCookie: a=1\r\n" gives "a=1".
  if (c != std::string::npos) cookie = request.substr(c + 10, request.find("\r\n", c + 2) - c - 10);
  Response response;
  bool found;
  {
    std::lock_guard<std::mutex> lock(lock_);
    requests_.push_back(line + (cookie.empty() ? "" : " Cookie: " + cookie));
    found = routes_.count(path) > 0;
    if (found) response = routes_[path];
  }
  if (!found) response.status = 404, response.body = "<html><body>not found</body></html>";
  // The server reads and discards until the peer closes or the destructor shuts the connection
  // down, and never replies.
  if (response.never_answer) {
    while (recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    return;
  }
  if (response.delay_ms) Sleep(static_cast<DWORD>(response.delay_ms));
  std::ostringstream out;
  out << "HTTP/1.1 " << response.status << " Status\r\nContent-Type: " << response.content_type
      << "\r\nContent-Length: " << response.body.size() << "\r\nConnection: close\r\n";
  for (const auto& h : response.headers) out << h << "\r\n";
  out << "\r\n" << response.body;
  std::string text = out.str();
  send(client, text.data(), static_cast<int>(text.size()), 0);
  // Closing the sending side, then draining until the peer closes, lets the client read the whole
  // response before the socket goes away.
  shutdown(client, SD_SEND);
  while (recv(client, buffer, sizeof buffer, 0) > 0) {
  }
}

PageWithForeignFrame::PageWithForeignFrame(const std::string& frame_script, const std::string& page_script,
                                           int page_script_delay_ms) {
  frame_.Route("/frame.html",
               {200, "text/html", "<html><body>frame<script>\n" + frame_script + "\n</script></body></html>"});
  page_.Route("/page.html", {200, "text/html",
                             "<html><body>page<iframe src=\"" + frame_.Url("/frame.html") +
                                 "\"></iframe><script src=\"/page.js\"></script></body></html>"});
  HttpServer::Response script{200, "text/javascript", page_script};
  script.delay_ms = page_script_delay_ms;
  // Only the external page script is delayed; the page and the frame are answered at once.
  page_.Route("/page.js", script);
}

}  // namespace cef_test
