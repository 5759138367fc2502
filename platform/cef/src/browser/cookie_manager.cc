/*
 * Serves one process-wide cookie manager and one global request context, each created on first use
 * and kept alive by an extra reference that is never released. Flushing goes through the fetchers'
 * cookie store, and completion callbacks are posted to the UI thread.
 */
#include "include/cef_cookie.h"
#include "include/cef_request_context.h"

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_process.h"
#include "src/browser/fetcher.h"

namespace {

// If the task cannot be posted to the UI thread, the callback runs at once on the calling thread
// instead.
void Complete(CefRefPtr<CefCompletionCallback> callback) {
  if (!callback) return;
  if (!CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<CefCompletionCallback> c) { c->OnComplete(); }, callback)))
    callback->OnComplete();
}

// Lives on any thread; owned by references. The store itself is the fetchers' (src/browser/fetcher.cc).
class CookieManagerImpl : public CefCookieManager {
 public:
  bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
    cefimpl::FlushCookieStore();
    Complete(callback);
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(CookieManagerImpl);
};

// Lives on any thread; owned by references.
class GlobalRequestContext : public CefRequestContext {
 public:
  bool IsGlobal() override { return true; }

 private:
  IMPLEMENT_REFCOUNTING(GlobalRequestContext);
};

}  // namespace

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback> callback) {
  static CefCookieManager* manager = [] {
    auto* m = new CookieManagerImpl();
    m->AddRef();  // one for the process, never released
    return m;
  }();
  // Nothing has to load, so the callback is completed right away.
  Complete(callback);
  return manager;
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  static CefRequestContext* context = [] {
    auto* c = new GlobalRequestContext();
    c->AddRef();
    return c;
  }();
  return context;
}
