// Process start: the command line CEF reads, the settings, the context and the named threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/base/cef_platform_thread.h"
#include "include/base/cef_ref_counted.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_closure_task.h"
#include "tests/test_support.h"

namespace cef_test {
namespace {

TEST(Startup, CommandLineProcessingRanOnTheCallersThreadBeforeInitializeReturned) {
  std::lock_guard<std::mutex> lock(App()->lock);
  ASSERT_FALSE(App()->command_line_calls.empty());
  EXPECT_EQ(App()->command_line_calls.front(), "@" + std::to_string(MainThreadId()));
}

TEST(Startup, AppendedSwitchesLoseTheirDashesAndKeepTheirOrder) {
  CefRefPtr<CefCommandLine> line = cef_testing::GetBrowserCommandLine();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->HasSwitch("test-switch-a"));
  EXPECT_TRUE(line->HasSwitch("--test-switch-a"));
  EXPECT_EQ(line->GetSwitchValue("test-switch-b").ToString(), "value b");
  std::string text = line->GetCommandLineString().ToString();
  size_t a = text.find("--test-switch-a"), b = text.find("--test-switch-b=\"value b\"");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  EXPECT_LT(a, b);
}

TEST(Startup, ContextInitializedOnTheUiThreadAndSettingsRecorded) {
  std::unique_lock<std::mutex> lock(App()->lock);
  ASSERT_TRUE(
      App()->changed.wait_for(lock, std::chrono::seconds(10), [] { return App()->context_initialized_thread != 0; }));
  DWORD ui = 0;
  lock.unlock();
  OnUI([&] { ui = GetCurrentThreadId(); });
  EXPECT_EQ(App()->context_initialized_thread, ui);
  EXPECT_NE(ui, MainThreadId());
  CefSettings settings;
  ASSERT_TRUE(cef_testing::GetInitializeSettings(&settings));
  EXPECT_EQ(settings.multi_threaded_message_loop, 1);
  EXPECT_EQ(CefString(&settings.locale).ToString(), "zh-CN");
  EXPECT_NE(GetFileAttributesW(CefString(&settings.cache_path).ToWString().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Threads, TasksRunInOrderOnTheirThreadInterleavedWithWindowMessages) {
  std::mutex lock;
  std::vector<std::string> order;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND window = nullptr;
  OnUI([&] {
    window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    SetWindowLongPtrW(window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                        if (m == WM_APP + 7) {
                          auto* sink = reinterpret_cast<std::vector<std::string>*>(w);
                          sink->push_back("message");
                          return 0;
                        }
                        return DefWindowProcW(h, m, w, l);
                      }));
  });
  auto add = [&](const char* what) {
    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
    EXPECT_FALSE(CefCurrentlyOn(TID_IO));
    std::lock_guard<std::mutex> l(lock);
    order.push_back(what);
  };
  EXPECT_TRUE(CefPostTask(TID_UI, base::BindOnce([](decltype(add) f) { f("task 1"); }, add)));
  EXPECT_TRUE(PostMessageW(window, WM_APP + 7, reinterpret_cast<WPARAM>(&order), 0));
  EXPECT_TRUE(CefPostTask(TID_UI, base::BindOnce([](decltype(add) f) { f("task 2"); }, add)));
  EXPECT_TRUE(CefPostDelayedTask(TID_UI,
                                 base::BindOnce(
                                     [](decltype(add) f, HANDLE e) {
                                       f("delayed");
                                       SetEvent(e);
                                     },
                                     add, done),
                                 50));
  EXPECT_TRUE(CefPostTask(TID_UI, base::BindOnce([](decltype(add) f) { f("task 3"); }, add)));
  ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
  std::lock_guard<std::mutex> l(lock);
  EXPECT_EQ(order, (std::vector<std::string>{"task 1", "message", "task 2", "task 3", "delayed"}));
  DestroyOnUI(window);
  CloseHandle(done);
}

// What tasks on the UI thread did, in order; shared with them, so that it outlives a test that stopped waiting.
class TaskRecord {
 public:
  void Add(const char* what) {
    std::lock_guard<std::mutex> lock(lock_);
    order_.push_back(what);
  }
  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> lock(lock_);
    return order_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> order_;
};

base::OnceClosure Records(std::shared_ptr<TaskRecord> record, const char* what) {
  return base::BindOnce([](std::shared_ptr<TaskRecord> r, const char* w) { r->Add(w); }, record, what);
}

TEST(Threads, ADelayedTaskPostedByADelayedTaskRunsAfterWhatWasPostedWithoutDelayBeforeIt) {
  auto record = std::make_shared<TaskRecord>();
  EXPECT_TRUE(CefPostDelayedTask(TID_UI,
                                 base::BindOnce(
                                     [](std::shared_ptr<TaskRecord> r) {
                                       r->Add("first delayed");
                                       EXPECT_TRUE(CefPostTask(TID_UI, Records(r, "posted without delay")));
                                       EXPECT_TRUE(CefPostDelayedTask(TID_UI, Records(r, "posted with 1 ms"), 1));
                                       Sleep(5);  // due before this task ends
                                     },
                                     record),
                                 10));
  ASSERT_TRUE(WaitUntil([&] { return record->Order().size() == 3; }, 5000));
  EXPECT_EQ(record->Order(), (std::vector<std::string>{"first delayed", "posted without delay", "posted with 1 ms"}));
}

TEST(Threads, IoThreadIsItsOwnAndPlatformIdsAreWindowsIds) {
  DWORD io = 0, ui = 0;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CefPostTask(TID_IO, base::BindOnce(
                                      [](DWORD* out, HANDLE e) {
                                        if (CefCurrentlyOn(TID_IO) && !CefCurrentlyOn(TID_UI))
                                          *out = base::PlatformThread::CurrentId();
                                        SetEvent(e);
                                      },
                                      &io, done)));
  ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
  OnUI([&] { ui = GetCurrentThreadId(); });
  EXPECT_NE(io, 0u);
  EXPECT_NE(io, ui);
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::BindOnce([] {})));  // no renderer thread in the browser process
  CloseHandle(done);
}

class UiBound : public base::RefCountedThreadSafe<UiBound, CefDeleteOnUIThread> {
 public:
  explicit UiBound(DWORD* destroyed_on) : destroyed_on_(destroyed_on) {}

 private:
  friend struct CefDeleteOnThread<TID_UI>;
  friend class base::RefCountedThreadSafe<UiBound, CefDeleteOnUIThread>;
  ~UiBound() { *destroyed_on_ = GetCurrentThreadId(); }
  DWORD* destroyed_on_;
};

TEST(Threads, DeleteOnUiThreadDestroysThereWhenReleasedElsewhere) {
  DWORD destroyed_on = 0, ui = 0;
  { base::scoped_refptr<UiBound> object = new UiBound(&destroyed_on); }
  OnUI([&] { ui = GetCurrentThreadId(); });
  EXPECT_EQ(destroyed_on, ui);
}

}  // namespace
}  // namespace cef_test
