// Fetching one URL without following redirects: http:// and https:// through libcurl (cookies in a shared
// store), file:// from the file system, data: and about:blank in place. Runs on a worker thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cefimpl {

struct FetchRequest {
  std::wstring url;  // canonical
  std::wstring method = L"GET";
  std::wstring referrer;
  std::multimap<std::wstring, std::wstring> headers;
};

struct FetchResult {
  int error = 0;   // a net error code (cef_errorcode_t); 0 when an answer came
  int status = 0;  // HTTP status; 200 for file: and data:, 0 for about:
  std::wstring status_text;
  std::wstring mime_type;  // without parameters
  std::wstring charset;
  std::multimap<std::wstring, std::wstring> headers;
  std::string body;
  std::wstring redirect_url;  // resolved Location of a 3xx answer, empty otherwise
};

// Lives on any thread; owned by shared pointers (the requester's and the worker's).
class FetchJob : public std::enable_shared_from_this<FetchJob> {
 public:
  using Done = std::function<void(FetchResult)>;  // called once, on the worker thread

  static std::shared_ptr<FetchJob> Start(FetchRequest request, Done done);
  // The fetch ends soon with ERR_ABORTED (unless it has already ended).
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  explicit FetchJob(FetchRequest request) : request_(std::move(request)) {}
  void Run(Done done);
  FetchResult FetchHttp();
  FetchResult FetchFile();
  FetchResult FetchData();

  FetchRequest request_;
  std::atomic<bool> cancelled_{false};
};

// The network as the tests may bend it (see testing/cef_testing.h). Thread-safe.
struct NetworkConditions {
  std::atomic<bool> service_down{false};  // every request ends with ERR_ABORTED
  std::atomic<int> forced_error{0};       // every http(s) request ends with this error
  std::atomic<bool> stalled{false};       // requests wait (until released or cancelled)
  std::atomic<int> timeout_ms{30000};     // connect and transfer limit of http(s) requests
  std::atomic<bool> ignore_certificate_errors{false};
  // The --proxy-server switch; direct connections without it.
  void SetProxyServer(const std::wstring& proxy) {
    std::lock_guard<std::mutex> lock(proxy_lock);
    proxy_server = proxy;
  }
  std::wstring ProxyServer() {
    std::lock_guard<std::mutex> lock(proxy_lock);
    return proxy_server;
  }

 private:
  std::mutex proxy_lock;
  std::wstring proxy_server;
};
NetworkConditions& Network();

// The cookie store of http(s) fetches, kept in the cache folder's "Cookies" file (its Netscape-format lines,
// encrypted for the current user).
void InitCookieStore(const std::wstring& cookie_file);
// The store's cookies, one Netscape-format line each.
std::vector<std::string> CookieLines();
// Writes the store; true when it was written (false without a cache folder).
bool FlushCookieStore();
int CookieFlushCount();
std::wstring CookieFilePath();

std::wstring MimeTypeForPath(const std::wstring& path);

}  // namespace cefimpl
