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

// The lock guards the app's shared record of calls. The first recorded command-line call must
// carry "@" followed by the main thread's id, so command-line processing ran on the thread that
// started the process.
TEST(Startup, CommandLineProcessingRanOnTheCallersThreadBeforeInitializeReturned) {
  std::lock_guard<std::mutex> lock(App()->lock);
  ASSERT_FALSE(App()->command_line_calls.empty());
  EXPECT_EQ(App()->command_line_calls.front(), "@" + std::to_string(MainThreadId()));
}

// HasSwitch accepts a name with or without its leading dashes. The string form puts the dashes
// back and quotes a value that holds a space, as in --test-switch-b="value b".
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
  // The two switches must appear in the string in the order they were appended, a before b.
  EXPECT_LT(a, b);
}

TEST(Startup, ContextInitializedOnTheUiThreadAndSettingsRecorded) {
  std::unique_lock<std::mutex> lock(App()->lock);
  // The context is reported from another thread, so this waits up to 10 s on the condition
  // variable, checking the thread id under the lock until it is nonzero.
  ASSERT_TRUE(
      App()->changed.wait_for(lock, std::chrono::seconds(10), [] { return App()->context_initialized_thread != 0; }));
  DWORD ui = 0;
  // Released before OnUI blocks on the UI thread, so this thread does not hold the shared lock
  // while it waits.
  lock.unlock();
  OnUI([&] { ui = GetCurrentThreadId(); });
  EXPECT_EQ(App()->context_initialized_thread, ui);
  // With multi_threaded_message_loop set, the UI thread is a thread of its own and not the caller
  // of initialize.
  EXPECT_NE(ui, MainThreadId());
  CefSettings settings;
  ASSERT_TRUE(cef_testing::GetInitializeSettings(&settings));
  EXPECT_EQ(settings.multi_threaded_message_loop, 1);
  EXPECT_EQ(CefString(&settings.locale).ToString(), "zh-CN");
  // The cache path must exist on disk as a file or folder; a missing path gives
  // INVALID_FILE_ATTRIBUTES.
  EXPECT_NE(GetFileAttributesW(CefString(&settings.cache_path).ToWString().c_str()), INVALID_FILE_ATTRIBUTES);
}

// What tasks on the UI thread did, in order; shared with them, so that it outlives a test that stopped waiting.
class TaskRecord {
 public:
  void Add(const char* what) {
    std::lock_guard<std::mutex> lock(lock_);
    order_.push_back(what);
  }
  // Returns a copy taken under the lock, so a test can read it while tasks are still adding.
  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> lock(lock_);
    return order_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> order_;
};

// The closure holds a shared_ptr, so the record lives as long as any pending task does. It makes
// no thread check.
base::OnceClosure Records(std::shared_ptr<TaskRecord> record, const char* what) {
  return base::BindOnce([](std::shared_ptr<TaskRecord> r, const char* w) { r->Add(w); }, record, what);
}

// Records `what`, marked when it ran anywhere but on the UI thread alone.
base::OnceClosure RecordsOnUi(std::shared_ptr<TaskRecord> record, const char* what) {
  return base::BindOnce(
      [](std::shared_ptr<TaskRecord> r, const char* w) {
        // The marker replaces the name, so a task that ran on the wrong thread breaks the expected
        // order list.
        r->Add(CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_IO) ? w : "off the UI thread");
      },
      record, what);
}

TEST(Threads, TasksRunInOrderOnTheirThreadInterleavedWithWindowMessages) {
  auto record = std::make_shared<TaskRecord>();
  HWND window = nullptr;
  OnUI([&] {
    // A message-only window created on the UI thread, so its messages are dispatched by that
    // thread's loop between the posted tasks.
    window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // The unary + turns the captureless lambda into a window procedure pointer. A WM_APP + 7
    // message carries the TaskRecord pointer in wParam.
    SetWindowLongPtrW(window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                        if (m == WM_APP + 7) {
                          reinterpret_cast<TaskRecord*>(w)->Add("message");
                          return 0;
                        }
                        return DefWindowProcW(h, m, w, l);
                      }));
  });
  ASSERT_TRUE(window);
  EXPECT_TRUE(CefPostTask(TID_UI, RecordsOnUi(record, "task 1")));
  // The raw pointer stays valid because `record` holds the object until the test ends, and the
  // window is destroyed before then.
  EXPECT_TRUE(PostMessageW(window, WM_APP + 7, reinterpret_cast<WPARAM>(record.get()), 0));
  EXPECT_TRUE(CefPostTask(TID_UI, RecordsOnUi(record, "task 2")));
  // Due long after the next post, however slowly a loaded machine comes to it.
  EXPECT_TRUE(CefPostDelayedTask(TID_UI, RecordsOnUi(record, "delayed"), 500));
  EXPECT_TRUE(CefPostTask(TID_UI, RecordsOnUi(record, "task 3")));
  // The result is kept rather than asserted at once, because an early ASSERT would return and
  // leave the window alive.
  const bool all_ran = WaitUntil([&] { return record->Order().size() == 5; }, 5000);
  DestroyOnUI(window);  // after the message, which came before
  ASSERT_TRUE(all_ran) << ::testing::PrintToString(record->Order());
  // Undelayed posts and the message run in the order they were posted. The delayed task comes last
  // because it is due 500 ms later.
  EXPECT_EQ(record->Order(), (std::vector<std::string>{"task 1", "message", "task 2", "task 3", "delayed"}));
}

TEST(Threads, ADelayedTaskPostedByADelayedTaskRunsAfterWhatWasPostedWithoutDelayBeforeIt) {
  auto record = std::make_shared<TaskRecord>();
  EXPECT_TRUE(CefPostDelayedTask(TID_UI,
                                 base::BindOnce(
                                     [](std::shared_ptr<TaskRecord> r) {
                                       r->Add("first delayed");
                                       EXPECT_TRUE(CefPostTask(TID_UI, Records(r, "posted without delay")));
                                       EXPECT_TRUE(CefPostDelayedTask(TID_UI, Records(r, "posted with 1 ms"), 1));
                                       // The sleep makes both posts due before this task returns.
                                       // The expected order then shows that a 1 ms task still runs
                                       // after the undelayed one posted before it.
                                       Sleep(5);  // due before this task ends
                                     },
                                     record),
                                 10));
  ASSERT_TRUE(WaitUntil([&] { return record->Order().size() == 3; }, 5000));
  EXPECT_EQ(record->Order(), (std::vector<std::string>{"first delayed", "posted without delay", "posted with 1 ms"}));
}

TEST(Threads, IoThreadIsItsOwnAndPlatformIdsAreWindowsIds) {
  auto io = std::make_shared<std::atomic<DWORD>>(0);  // shared with the task, which may outlive a failed wait
  ASSERT_TRUE(CefPostTask(TID_IO, base::BindOnce(
                                      [](std::shared_ptr<std::atomic<DWORD>> out) {
                                        // The id is written only on the IO thread, and only when
                                        // that thread is not also the UI thread, so a wait that
                                        // times out means the task never ran there.
                                        if (CefCurrentlyOn(TID_IO) && !CefCurrentlyOn(TID_UI))
                                          *out = base::PlatformThread::CurrentId();
                                      },
                                      io)));
  ASSERT_TRUE(WaitUntil([&] { return *io != 0; }, 5000));
  DWORD ui = 0;
  OnUI([&] { ui = GetCurrentThreadId(); });
  // The id from base::PlatformThread is compared with a Windows thread id from the UI thread.
  EXPECT_NE(*io, ui);
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::BindOnce([] {})));  // no renderer thread in the browser process
}

// The CefDeleteOnUIThread traits route the final release to deletion on the UI thread. The
// destructor records the thread it ran on.
class UiBound : public base::RefCountedThreadSafe<UiBound, CefDeleteOnUIThread> {
 public:
  explicit UiBound(DWORD* destroyed_on) : destroyed_on_(destroyed_on) {}

 private:
  // Both friends let the traits and the ref-count base reach the private destructor.
  friend struct CefDeleteOnThread<TID_UI>;
  friend class base::RefCountedThreadSafe<UiBound, CefDeleteOnUIThread>;
  ~UiBound() { *destroyed_on_ = GetCurrentThreadId(); }
  DWORD* destroyed_on_;
};

TEST(Threads, DeleteOnUiThreadDestroysThereWhenReleasedElsewhere) {
  DWORD destroyed_on = 0, ui = 0;
  { base::scoped_refptr<UiBound> object = new UiBound(&destroyed_on); }
  // The round trip to the UI thread comes after the release, so a deletion posted to the UI thread
  // by that release is expected to have run before destroyed_on is compared.
  OnUI([&] { ui = GetCurrentThreadId(); });
  EXPECT_EQ(destroyed_on, ui);
}

}  // namespace
}  // namespace cef_test
