// One resource request of a page (its document, a sub-frame's document or a script) through the client's
// resource-request handler on the IO thread: GetResourceRequestHandler, OnBeforeResourceLoad (RV_CANCEL
// honoured), OnResourceRedirect per redirect, OnResourceLoadComplete at the end; the fetch itself runs on a
// worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "src/browser/browser_impl.h"
#include "src/browser/fetcher.h"
#include "src/browser/request_impl.h"

namespace cefimpl {

// Lives on the UI and IO threads; owned by shared pointers (its requester's and its own pending steps').
class ResourceLoader : public std::enable_shared_from_this<ResourceLoader> {
 public:
  struct Params {
    CefRefPtr<BrowserImpl> browser;
    CefRefPtr<FrameImpl> frame;
    std::wstring url;
    cef_resource_type_t type = RT_MAIN_FRAME;
    uint32 transition = TT_EXPLICIT;
    std::wstring referrer;
    bool is_navigation = true;
    // UI thread: a navigation is redirected to `new_url`; true cancels it (the load then fails with -3).
    std::function<bool(const std::wstring& new_url)> on_redirect;
    // UI thread: the answer, or an error; `url` is the final URL.
    std::function<void(const std::wstring& url, FetchResult result)> on_done;
  };

  // UI thread.
  static std::shared_ptr<ResourceLoader> Start(Params params);
  // UI thread: on_done will not be called.
  void Cancel();

 private:
  explicit ResourceLoader(Params params) : params_(std::move(params)) {}
  void BeforeLoad();                             // IO
  void Fetch();                                  // IO
  void OnFetched(FetchResult result);            // IO
  void Redirected(const std::wstring& new_url);  // IO
  void Complete(FetchResult result);             // IO
  CefRefPtr<ResponseImpl> MakeResponse(const FetchResult& result);

  Params params_;
  CefRefPtr<RequestImpl> request_;
  CefRefPtr<CefResourceRequestHandler> handler_;  // IO thread
  std::atomic<bool> cancelled_{false};
  std::mutex job_lock_;
  std::shared_ptr<FetchJob> job_;
  int redirects_ = 0;
};

}  // namespace cefimpl
