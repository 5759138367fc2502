/*
 * Carries one resource load through the client's handler, one hop at a time. Start, on the UI
 * thread, builds a frozen request and posts BeforeLoad to the IO thread. BeforeLoad lets the
 * handler edit or cancel the request, or pause it behind a LoadCallback. Fetch runs the transfer
 * on a worker and returns its result to OnFetched on the IO thread. A redirect passes through
 * OnResourceRedirect and, for navigations, an on_redirect check on the UI thread, then Redirected
 * starts the next hop with a cloned request. Complete reports to the handler and posts on_done to
 * the UI thread. Every step first checks cancelled_.
 */
#include "src/browser/resource_loader.h"

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"

namespace cefimpl {
namespace {

// Twenty redirects are followed. The twenty-first makes redirects_ 21, which exceeds the limit and
// fails the load.
constexpr int kMaxRedirects = 20;

// The continuation of an OnBeforeResourceLoad answered RV_CONTINUE_ASYNC. Lives on any thread; owned by the
// client's references.
class LoadCallback : public CefCallback {
 public:
  LoadCallback(std::function<void()> go, std::function<void()> stop) : go_(std::move(go)), stop_(std::move(stop)) {}
  void Continue() override { Run(true); }
  void Cancel() override { Run(false); }

 private:
  // done_ is tested and set under the lock, so only the first Continue or Cancel takes effect. The
  // chosen step is posted to the IO thread outside the lock, whatever thread the client called
  // from.
  void Run(bool proceed) {
    std::function<void()> f;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (done_) return;
      done_ = true;
      f = proceed ? go_ : stop_;
    }
    CefPostTask(TID_IO, base::BindOnce([](std::function<void()> g) { g(); }, f));
  }
  std::mutex lock_;
  bool done_ = false;
  std::function<void()> go_, stop_;
  IMPLEMENT_REFCOUNTING(LoadCallback);
};

}  // namespace

std::shared_ptr<ResourceLoader> ResourceLoader::Start(Params params) {
  std::shared_ptr<ResourceLoader> loader(new ResourceLoader(std::move(params)));
  loader->request_ = new RequestImpl();
  loader->request_->Init(loader->params_.url, loader->params_.type,
                         static_cast<cef_transition_type_t>(loader->params_.transition), loader->params_.referrer);
  loader->request_->SetReadOnly(true);
  // If the post fails, on_done runs right away on the calling thread with ERR_ABORTED, before
  // Start returns.
  if (!CefPostTask(TID_IO, base::BindOnce(&ResourceLoader::BeforeLoad, loader))) {
    FetchResult aborted;
    aborted.error = ERR_ABORTED;
    loader->params_.on_done(loader->params_.url, aborted);
  }
  return loader;
}

void ResourceLoader::Cancel() {
  // The flag is set before the lock is taken. Either this call sees job_, or Fetch sees the flag
  // after it has started the job under the same lock.
  cancelled_ = true;
  std::lock_guard<std::mutex> lock(job_lock_);
  if (job_) job_->Cancel();
}

void ResourceLoader::BeforeLoad() {
  if (cancelled_) return;
  CefRefPtr<CefBrowser> browser = params_.browser.get();
  CefRefPtr<CefFrame> frame = params_.frame.get();
  CefRefPtr<CefClient> client = params_.browser->GetClient();
  CefRefPtr<CefRequestHandler> request_handler = client ? client->GetRequestHandler() : nullptr;
  // The handler is asked for only once. A null answer leads to asking again at the next redirect
  // hop.
  if (!handler_ && request_handler) {
    bool disable_default_handling = false;
    handler_ = request_handler->GetResourceRequestHandler(browser, frame, request_.get(), params_.is_navigation, false,
                                                          params_.referrer, disable_default_handling);
  }
  cef_return_value_t answer = RV_CONTINUE;
  if (handler_) {
    // The callback's steps hold only a weak pointer, so a callback the client keeps does not keep
    // the loader alive. Once the loader is gone, they do nothing.
    std::weak_ptr<ResourceLoader> weak = shared_from_this();
    CefRefPtr<CefCallback> callback = new LoadCallback(
        [weak] {
          if (auto self = weak.lock()) self->Fetch();
        },
        [weak] {
          FetchResult aborted;
          aborted.error = ERR_ABORTED;
          if (auto self = weak.lock()) self->Complete(aborted);
        });
    // The request can be written only during OnBeforeResourceLoad. Edits made after it returns,
    // such as before an asynchronous Continue, are dropped.
    request_->SetReadOnly(false);
    answer = handler_->OnBeforeResourceLoad(browser, frame, request_.get(), callback);
    request_->SetReadOnly(true);
  }
  // RV_CONTINUE_ASYNC takes neither branch, and the load waits for the callback.
  if (answer == RV_CANCEL) {
    FetchResult aborted;
    aborted.error = ERR_ABORTED;
    Complete(aborted);
  } else if (answer == RV_CONTINUE) {
    Fetch();
  }
}

void ResourceLoader::Fetch() {
  if (cancelled_) return;
  FetchRequest fetch;
  // The fetch reads back from request_, so any changes the handler made to the URL, method or
  // headers apply.
  fetch.url = request_->GetURL().ToWString();
  fetch.method = request_->GetMethod().ToWString();
  fetch.referrer = request_->GetReferrerURL().ToWString();
  CefRequest::HeaderMap headers;
  request_->GetHeaderMap(headers);
  for (const auto& h : headers) fetch.headers.emplace(h.first.ToWString(), h.second.ToWString());
  std::shared_ptr<ResourceLoader> self = shared_from_this();
  std::lock_guard<std::mutex> lock(job_lock_);
  job_ = FetchJob::Start(fetch, [self](FetchResult result) {
    // The job's callback holds a strong pointer, which keeps the loader alive until the result is
    // handled on the IO thread.
    CefPostTask(TID_IO, base::BindOnce(&ResourceLoader::OnFetched, self, std::move(result)));
  });
  // Catches a Cancel that set the flag after the check at the top of Fetch but before the job
  // existed.
  if (cancelled_) job_->Cancel();
}

void ResourceLoader::OnFetched(FetchResult result) {
  if (cancelled_) return;
  // An error, or any answer without a redirect URL, ends the load.
  if (result.error != 0 || result.redirect_url.empty()) {
    Complete(std::move(result));
    return;
  }
  if (++redirects_ > kMaxRedirects) {
    FetchResult failed;
    failed.error = ERR_TOO_MANY_REDIRECTS;
    Complete(failed);
    return;
  }
  // OnResourceRedirect receives new_url by reference, so the handler can change the redirect
  // target.
  CefString new_url = result.redirect_url;
  if (handler_) {
    CefRefPtr<ResponseImpl> response = MakeResponse(result);
    handler_->OnResourceRedirect(params_.browser.get(), params_.frame.get(), request_.get(), response.get(), new_url);
  }
  std::wstring target = new_url.ToWString();
  // Sub-resources, and navigations without on_redirect, follow the redirect on the IO thread
  // without a UI round trip.
  if (!params_.is_navigation || !params_.on_redirect) {
    Redirected(target);
    return;
  }
  std::shared_ptr<ResourceLoader> self = shared_from_this();
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::shared_ptr<ResourceLoader> loader, std::wstring url) {
                            if (loader->cancelled_) return;
                            // A true answer aborts the load. The result then returns to the IO
                            // thread, because Redirected and Complete run there.
                            bool cancel = loader->params_.on_redirect(url);
                            CefPostTask(TID_IO, base::BindOnce(
                                                    [](std::shared_ptr<ResourceLoader> l, std::wstring u, bool c) {
                                                      if (!c) {
                                                        l->Redirected(u);
                                                        return;
                                                      }
                                                      FetchResult aborted;
                                                      aborted.error = ERR_ABORTED;
                                                      l->Complete(aborted);
                                                    },
                                                    loader, url, cancel));
                          },
                          self, target));
}

void ResourceLoader::Redirected(const std::wstring& new_url) {
  if (cancelled_) return;
  CefRefPtr<RequestImpl> next = request_->Clone();
  // Every hop keeps the original referrer and adds TT_SERVER_REDIRECT_FLAG to the original
  // transition. BeforeLoad then runs so the handler sees each hop.
  next->Init(new_url, params_.type, static_cast<cef_transition_type_t>(params_.transition | TT_SERVER_REDIRECT_FLAG),
             params_.referrer);
  next->SetReadOnly(true);
  request_ = next;
  BeforeLoad();
}

CefRefPtr<ResponseImpl> ResourceLoader::MakeResponse(const FetchResult& result) {
  // Filled in while still writable, then frozen. Its URL is the current hop's request URL.
  CefRefPtr<ResponseImpl> response = new ResponseImpl();
  response->SetStatus(result.status);
  response->SetStatusText(result.status_text);
  response->SetMimeType(result.mime_type);
  response->SetCharset(result.charset);
  response->SetError(static_cast<cef_errorcode_t>(result.error));
  response->SetURL(request_->GetURL());
  CefResponse::HeaderMap headers;
  for (const auto& h : result.headers) headers.emplace(h.first, h.second);
  response->SetHeaderMap(headers);
  response->SetReadOnly(true);
  return response;
}

void ResourceLoader::Complete(FetchResult result) {
  // A load that succeeded after being cancelled is reported as aborted. For example, error 0
  // becomes ERR_ABORTED and maps to UR_CANCELED, while any other nonzero error maps to UR_FAILED.
  if (cancelled_ && result.error == 0) result.error = ERR_ABORTED;
  if (handler_) {
    cef_urlrequest_status_t status =
        result.error == 0 ? UR_SUCCESS : (result.error == ERR_ABORTED ? UR_CANCELED : UR_FAILED);
    handler_->OnResourceLoadComplete(params_.browser.get(), params_.frame.get(), request_.get(),
                                     MakeResponse(result).get(), status, static_cast<int64>(result.body.size()));
  }
  // The handler is told even about a cancelled load, but on_done is not called.
  if (cancelled_) return;
  std::shared_ptr<ResourceLoader> self = shared_from_this();
  std::wstring url = request_->GetURL().ToWString();
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::shared_ptr<ResourceLoader> loader, std::wstring u, FetchResult r) {
                            // Checked again on the UI thread, because Cancel may have run while
                            // this task was pending.
                            if (!loader->cancelled_) loader->params_.on_done(u, std::move(r));
                          },
                          self, url, std::move(result)));
}

}  // namespace cefimpl
