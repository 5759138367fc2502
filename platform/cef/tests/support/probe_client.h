// The browser side of ProbeApp's pages: records what the renderer reports, answers its posts, and notes the
// browser's life, its console and the end of its renderer.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "include/cef_client.h"

namespace cefimpl {
namespace testing {

// Handlers run on CEF's UI thread; the waits on the test's thread. Owned by references (CEF's and the test's).
class ProbeClient : public CefClient,
                    public CefDisplayHandler,
                    public CefLifeSpanHandler,
                    public CefRenderHandler,
                    public CefRequestHandler {
 public:
  struct Report {
    std::string key;
    CefRefPtr<CefListValue> values;  // the report's values after its key
    std::wstring frame_name;
    bool main_frame = false;
  };
  struct Console {
    cef_log_severity_t level;
    std::wstring message, source;
    int line;
  };

  // A post whose first value is the text "hold" gets no reply until ReleaseHeldPost.
  static constexpr const char* kHold = "hold";

  CefRefPtr<CefBrowser> WaitForBrowser(int timeout_ms = 20000);
  // Takes the first report named `key` (waiting for it); null when none came in time.
  std::optional<Report> TakeReport(const std::string& key, int timeout_ms = 20000);
  bool HasReport(const std::string& key);
  // Takes the first post (waiting for it): its callback id and values.
  std::optional<Report> TakePost(int timeout_ms = 20000);
  // Answers the oldest held post now.
  bool ReleaseHeldPost();
  bool WaitForTermination(int timeout_ms = 20000);
  bool WaitForClose(int timeout_ms = 20000);
  std::vector<Console> ConsoleMessages();

  // Sends `name` with `values` to the browser's renderer through its main frame.
  void SendToRenderer(const std::string& name, CefRefPtr<CefListValue> values);

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level, const CefString& message,
                        const CefString& source, int line) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override { rect = CefRect(0, 0, 320, 240); }
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty_rects, const void* buffer,
               int width, int height) override {}
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

 private:
  struct HeldPost {
    CefRefPtr<CefFrame> frame;
    CefRefPtr<CefProcessMessage> reply;
  };
  template <typename Predicate>
  bool WaitUntil(int timeout_ms, Predicate done);
  static std::optional<Report> TakeFrom(std::deque<Report>& queue, const std::string& key);

  std::mutex lock_;
  std::condition_variable changed_;
  CefRefPtr<CefBrowser> browser_;
  bool closed_ = false;
  int terminations_ = 0;
  std::deque<Report> reports_;
  std::deque<Report> posts_;
  std::deque<HeldPost> held_;
  std::vector<Console> console_;

  IMPLEMENT_REFCOUNTING(ProbeClient);
};

}  // namespace testing
}  // namespace cefimpl
