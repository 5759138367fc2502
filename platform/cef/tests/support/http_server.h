// A local HTTP/1.1 server for the stand-in's tests and for tests of its users: pages by path, on a loopback
// address of the test's choice, so that one test can serve pages from two hosts.
#pragma once

#include <cstdint>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cef_test {

// A server on `address` (127.0.0.1 unless given; any address of 127.0.0.0/8 is loopback) at a free port
// (Connection: close). Lives on its own threads; owned by the test.
class HttpServer {
 public:
  struct Response {
    int status = 200;
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::string> headers;  // extra "Name: value" lines
    int delay_ms = 0;
    bool never_answer = false;
  };
  explicit HttpServer(const std::string& address = "127.0.0.1");
  ~HttpServer();
  void Route(const std::string& path, Response response);
  std::string Url(const std::string& path) const;  // "http://<address>:<port><path>"
  std::vector<std::string> Requests();             // request lines, with a "Cookie:" value appended when sent
  int port() const { return port_; }

 private:
  void Serve(uintptr_t client);
  void ServeConnection(uintptr_t client);
  const std::string address_;
  uintptr_t listener_;
  int port_ = 0;
  std::thread accept_thread_;
  std::mutex lock_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::set<uintptr_t> clients_;  // connections being served
  std::condition_variable idle_;
  bool stopping_ = false;
};

// A page of one loopback host holding a frame of another (127.0.0.2), as a menu page holds a frame of another
// site: the frame's script runs as soon as the frame has come, the page's own script is an external one that comes
// `page_script_delay_ms` late. Lives on its servers' threads; owned by the test.
class PageWithForeignFrame {
 public:
  PageWithForeignFrame(const std::string& frame_script, const std::string& page_script, int page_script_delay_ms);
  std::string Url() const { return page_.Url("/page.html"); }

 private:
  HttpServer page_;
  HttpServer frame_{"127.0.0.2"};
};

}  // namespace cef_test
