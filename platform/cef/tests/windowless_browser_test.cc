// A windowless browser: the render-handler contract, painted frames, and closing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "tests/test_support.h"

namespace cef_test {
namespace {

using Clock = std::chrono::steady_clock;

// Takes as long over each view frame as a layered window's update does, and keeps when each one began; lives on
// the UI thread's calls, read by the test after they stopped.
class SlowPaintClient : public RecordingClient {
 public:
  SlowPaintClient() : RecordingClient(true) {}
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty_rects, const void* buffer,
               int width, int height) override {
    if (type == PET_VIEW) {
      std::lock_guard<std::mutex> lock(starts_lock_);
      starts_.push_back(Clock::now());
    }
    Sleep(20);
    RecordingClient::OnPaint(browser, type, dirty_rects, buffer, width, height);
  }
  // Milliseconds between the starts of consecutive view frames, sorted.
  std::vector<double> SortedGaps() {
    std::lock_guard<std::mutex> lock(starts_lock_);
    std::vector<double> gaps;
    for (size_t i = 1; i < starts_.size(); ++i)
      gaps.push_back(std::chrono::duration<double, std::milli>(starts_[i] - starts_[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    return gaps;
  }
  size_t StartCount() {
    std::lock_guard<std::mutex> lock(starts_lock_);
    return starts_.size();
  }
  void ClearStarts() {
    std::lock_guard<std::mutex> lock(starts_lock_);
    starts_.clear();
  }

 private:
  std::mutex starts_lock_;
  std::vector<Clock::time_point> starts_;
};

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
  browser->GetHost()->WasHidden(true);
  Sleep(100);
  int count = client_->view_frame().count;
  browser->GetHost()->Invalidate(PET_VIEW);
  Sleep(300);
  EXPECT_EQ(client_->view_frame().count, count);
  EXPECT_GT(ViewFrameAfter([&] { browser->GetHost()->WasHidden(false); }).count, count);
}

TEST_F(WindowlessBrowser, ASlowPaintKeepsTheFrameRatesCadenceWhenTheViewChangesAfterEachFrame) {
  CefRefPtr<SlowPaintClient> slow = new SlowPaintClient;
  client_ = slow;
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/green"));
  ASSERT_TRUE(browser);
  slow->ClearStarts();
  // Changes come from another thread every few ms, so each frame is followed by a change made after it.
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop) {
      browser->GetHost()->Invalidate(PET_VIEW);
      Sleep(4);
    }
  });
  // Enough frames for a median, however slowly a loaded machine hands them over.
  const DWORD began = GetTickCount();
  while (slow->StartCount() < 36 && GetTickCount() - began < 15000) Sleep(20);
  stop = true;
  changer.join();
  std::vector<double> gaps = slow->SortedGaps();
  ASSERT_GE(gaps.size(), 10u);
  // One frame a tick of 33 ms, not one per tick plus the paint's 20 ms; on average never faster than the rate
  // (single gaps vary with the time each frame takes to draw before it is handed over). Ticks on time give a
  // median of about 34 ms (up to 37 beside a busy loop on every core), and ticks that wait a further timer
  // interval (10 ms) about 44: the bound lies between, clear of both.
  EXPECT_LT(gaps[gaps.size() / 2], 39.0);
  EXPECT_GE(std::accumulate(gaps.begin(), gaps.end(), 0.0) / gaps.size(), 31.5);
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
