// A small HTTP/1.1 server on a loopback address for tests: one connection at a time, each answered by the next
// scripted reply (the last one repeats) and closed; every request is recorded with its arrival time. When the
// replies name paths, a request gets the reply of its path (query left out) instead, or 404.
#pragma once

#include <winsock2.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long a held reply waits at most for the server's Release: longer than any test holds a page or waits for a
// peer, short of the test program's own time limit.
constexpr DWORD kHeldReplyLimitMs = 60000;

struct HttpReply {
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // extra header lines without line breaks
  int delayMs = 0;                   // wait before answering
  std::string path;                  // answers only requests for this path
  bool held = false;                 // answered only once the server is told to Release
};

struct HttpRequest {
  std::string text;  // request line and headers
  std::chrono::steady_clock::time_point arrival;
  std::string Header(const std::string& name) const;  // the value, or empty
  std::string Path() const;                           // the request line's path, query left out
};

// Lives on the test's thread; owns its accept thread, which it stops and joins on destruction.
class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::vector<HttpReply> replies);
  // On a fixed port (a menu server's 8048) at a loopback address of its own: addresses are tried from a random
  // start until one binds, so servers of tests running side by side never meet.
  LocalHttpServer(std::vector<HttpReply> replies, int port);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  const std::string& Address() const { return m_address; }
  std::string Url(const std::string& path) const;
  std::vector<HttpRequest> Requests() const;
  // True once a request for path has come, within timeoutMs.
  bool WaitForRequest(const std::string& path, DWORD timeoutMs) const;
  // Lets the held replies go, now and from then on.
  void Release();

 private:
  bool Bind(const std::string& address, int port);
  void Serve();
  void Answer(SOCKET connection);
  HttpReply ReplyTo(const HttpRequest& request);

  SOCKET m_listener = INVALID_SOCKET;
  std::string m_address = "127.0.0.1";
  int m_port = 0;
  std::vector<HttpReply> m_replies;
  size_t m_next = 0;
  mutable std::mutex m_mutex;
  std::vector<HttpRequest> m_requests;
  HANDLE m_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread m_thread;
};

constexpr char kMenuPagePath[] = "/tessel_v5/index.html";
// The cafe's menu server of a test: page as kMenuPagePath (UTF-8 HTML), and the replies of further
// paths, on the fixed port 8048 at a loopback address of its own, which is written into the cafe's settings as
// ServerIpAddress. A held page is answered only after Release, so that a test sees the client before its page
// starts loading.
std::unique_ptr<LocalHttpServer> StartMenuServer(const std::string& page, bool held = false,
                                                 std::vector<HttpReply> otherPaths = {});
// How long a test may look at the client while its page is held: well within the engine's 30 s limit for a
// fetch, after which it loads an error page.
constexpr DWORD kHeldPageLookMs = 10000;
