// A windowless browser: the render-handler contract, painted frames, and closing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "tests/bare_timer.h"
#include "tests/test_support.h"

namespace cef_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kPaintMs = 20;  // what a layered window's update of a view frame takes

// When each of a series of frames began; written on the thread that paints them, read by the test.
class FrameStarts {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(lock_);
    starts_.push_back(Clock::now());
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(lock_);
    return starts_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    starts_.clear();
  }
  // Milliseconds between the starts of consecutive frames, sorted.
  std::vector<double> SortedGaps() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<double> gaps;
    for (size_t i = 1; i < starts_.size(); ++i)
      gaps.push_back(std::chrono::duration<double, std::milli>(starts_[i] - starts_[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    return gaps;
  }

 private:
  std::mutex lock_;
  std::vector<Clock::time_point> starts_;
};

// Takes as long over each view frame as a layered window's update does, and keeps when each one began; lives on
// the UI thread's calls, read by the test.
class SlowPaintClient : public RecordingClient {
 public:
  SlowPaintClient() : RecordingClient(true) {}
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty_rects, const void* buffer,
               int width, int height) override {
    if (type == PET_VIEW) view_starts.Add();
    Sleep(kPaintMs);
    RecordingClient::OnPaint(browser, type, dirty_rects, buffer, width, height);
  }

  FrameStarts view_starts;
};

// Frames at the view's rate on a thread of its own, each taking as long as a slow paint and waiting on a bare timer
// until a frame interval after its own start, as the view's ticks should: the cadence that this machine's timers
// keep right now, under the load the view's ticks meet at the same time, through none of the task loop's code (a
// loop that ran its delayed tasks late would slow a reference on it alike). Lives on the test's thread; its thread
// ends with it.
class ReferenceFrames {
 public:
  explicit ReferenceFrames(int interval_ms) : thread_([this, interval_ms] { Run(interval_ms); }) {}
  ~ReferenceFrames() {
    stop_ = true;
    thread_.join();
  }
  ReferenceFrames(const ReferenceFrames&) = delete;
  ReferenceFrames& operator=(const ReferenceFrames&) = delete;

  FrameStarts& starts() { return starts_; }

 private:
  void Run(int interval_ms) {
    BareTimer timer;
    while (!stop_) {
      const Clock::time_point began = Clock::now();
      starts_.Add();
      Sleep(kPaintMs);
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(began + std::chrono::milliseconds(interval_ms) - Clock::now());
      // A timer that does not fire leaves too few frames for the test.
      if (wait.count() > 0 && !timer.Wait(wait.count(), 5000)) return;
    }
  }

  std::atomic<bool> stop_{false};
  FrameStarts starts_;
  std::thread thread_;  // last, so that it starts once the rest exists
};

double LowerQuartile(const std::vector<double>& sorted) { return sorted[sorted.size() / 4]; }
double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

class WindowlessBrowser : public WindowlessBrowserTest {
 protected:
  void SetUp() override {
    server_.Route("/green", {200, "text/html",
                             "<html><head><title>Green</title></head><body style=\"background-color:#00ff00\">"
                             "Windowless page</body></html>"});
  }

  // Makes a change and waits for a view frame painted after it. The count is read before the change, since its
  // frame may be painted before this thread looks again, and no other would follow.
  template <typename Change>
  RecordingClient::Frame ViewFrameAfter(Change change) {
    int before = client_->view_frame().count;
    change();
    EXPECT_TRUE(WaitUntil([&] { return client_->view_frame().count > before; }));
    return client_->view_frame();
  }
};

TEST_F(WindowlessBrowser, PaintsTheViewSizeTimesTheScaleInBgraWithThePagesColours) {
  client_->view_rect = CefRect(0, 0, 400, 300);
  client_->device_scale = 1.5f;
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/green"));
  ASSERT_TRUE(browser);
  RecordingClient::Frame frame = ViewFrameAfter([&] { browser->GetHost()->Invalidate(PET_VIEW); });
  EXPECT_EQ(frame.width, 600);
  EXPECT_EQ(frame.height, 450);
  EXPECT_EQ(PixelAt(frame, 599, 449), RGB(0, 255, 0));
  EXPECT_EQ(frame.pixels[3], 0xFF);  // opaque, so premultiplied equals straight
  bool has_text = false;
  for (int y = 0; y < 60 && !has_text; ++y)
    for (int x = 0; x < 300 && !has_text; ++x) has_text = PixelAt(frame, x, y) != RGB(0, 255, 0);
  EXPECT_TRUE(has_text);
  // The screen info came pre-filled.
  EXPECT_GE(client_->Count("GetScreenInfo depth=24 component=8 scale=1"), 1);
}

TEST_F(WindowlessBrowser, FramesFollowInvalidateAndResizeOnlyWhileShown) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/green"));
  EXPECT_EQ(ViewFrameAfter([&] { browser->GetHost()->Invalidate(PET_VIEW); }).width, 800);
  client_->view_rect = CefRect(0, 0, 320, 200);
  RecordingClient::Frame resized = ViewFrameAfter([&] { browser->GetHost()->WasResized(); });
  EXPECT_EQ(resized.width, 320);
  EXPECT_EQ(resized.height, 200);
  client_->device_scale = 2.0f;
  EXPECT_EQ(ViewFrameAfter([&] { browser->GetHost()->NotifyScreenInfoChanged(); }).width, 640);
  // Hidden on the UI thread before the count is read, so that no frame painted before the hide can follow it.
  OnUI([&] { browser->GetHost()->WasHidden(true); });
  int count = client_->view_frame().count;
  browser->GetHost()->Invalidate(PET_VIEW);
  Sleep(300);
  EXPECT_EQ(client_->view_frame().count, count);
  EXPECT_GT(ViewFrameAfter([&] { browser->GetHost()->WasHidden(false); }).count, count);
}

TEST_F(WindowlessBrowser, ASlowPaintKeepsTheFrameRatesCadenceWhenTheViewChangesAfterEachFrame) {
  CefRefPtr<SlowPaintClient> slow = new SlowPaintClient;
  // A small view, so that drawing a frame takes next to nothing beside the paint, as the reference's frames do:
  // on a loaded machine drawing a large one takes time enough to make the frames late by itself.
  slow->view_rect = CefRect(0, 0, 200, 150);
  client_ = slow;
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/green"));
  ASSERT_TRUE(browser);
  const int interval_ms = 1000 / browser->GetHost()->GetWindowlessFrameRate();
  slow->view_starts.Clear();
  ReferenceFrames reference(interval_ms);
  // Changes come from another thread every few ms, so each frame is followed by a change made after it.
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop) {
      browser->GetHost()->Invalidate(PET_VIEW);
      Sleep(4);
    }
  });
  // Enough frames of both for their quartiles, however slowly a loaded machine hands them over.
  const DWORD began = GetTickCount();
  while ((slow->view_starts.Count() < 36 || reference.starts().Count() < 36) && GetTickCount() - began < 15000)
    Sleep(20);
  stop = true;
  changer.join();
  const std::vector<double> gaps = slow->view_starts.SortedGaps(), reference_gaps = reference.starts().SortedGaps();
  ASSERT_GE(gaps.size(), 10u);
  ASSERT_GE(reference_gaps.size(), 10u);
  // One frame a tick of the frame interval, not one per tick plus the paint's 20 ms, nor ticks that wait a further
  // timer interval (10 ms, twice the bound): judged by the lower quartile of the gaps against the reference's, since
  // load only ever lengthens gaps, in bursts that the two threads meet differently, while a late tick lengthens
  // every gap. On average never faster than the rate (single gaps vary with the time each frame takes to draw
  // before it is handed over).
  EXPECT_LE(LowerQuartile(gaps), LowerQuartile(reference_gaps) + 5.0)
      << "lower quartiles of the gaps (ms) of the view's frames and of the reference's";
  EXPECT_GE(Mean(gaps), interval_ms - 1.5);
}

TEST_F(WindowlessBrowser, CloseRunsDoCloseAndOnBeforeCloseAtOnce) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/green"));
  client_->Clear();
  std::vector<std::string> during;
  OnUI([&] {
    browser->GetHost()->CloseBrowser(true);
    during = client_->Texts();
  });
  std::string id = std::to_string(browser->GetIdentifier());
  EXPECT_EQ(during, (std::vector<std::string>{"DoClose id=" + id, "OnBeforeClose id=" + id}));
  browser->GetHost()->CloseBrowser(true);
  Sleep(100);
  EXPECT_EQ(client_->Count("DoClose"), 1);
}

TEST_F(WindowlessBrowser, CreationIsRefusedWithoutARenderHandler) {
  CefRefPtr<RecordingClient> windowed_client = new RecordingClient(false);
  CefWindowInfo info;
  info.SetAsWindowless(nullptr);
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(info, windowed_client.get(), "about:blank", CefBrowserSettings(), nullptr,
                                             nullptr));
  Sleep(200);
  EXPECT_TRUE(windowed_client->Events().empty());
}

TEST_F(WindowlessBrowser, DefaultFrameRateIsThirtyAndGetWindowHandleIsTheParent) {
  CefRefPtr<CefBrowser> browser = Open("about:blank");
  EXPECT_EQ(browser->GetHost()->GetWindowlessFrameRate(), 30);
  EXPECT_EQ(browser->GetHost()->GetWindowHandle(), nullptr);
  EXPECT_TRUE(browser->GetHost()->IsWindowRenderingDisabled());
}

}  // namespace
}  // namespace cef_test
