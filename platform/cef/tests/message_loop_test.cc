// A thread's task loop and its delayed tasks: none runs before its delay, nor later than a bare timer of the same
// delay fires, one wake-up runs what was due when it began, and a delay too long to count waits.
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <timeapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/common/message_loop.h"
#include "tests/bare_timer.h"

namespace {

using Clock = std::chrono::steady_clock;  // the performance counter, as the loop's

constexpr int64_t kDelayMs = 8;
constexpr int kRounds = 80;
constexpr auto kWait = std::chrono::seconds(5);

// What a test's tasks did, shared with them, so that it outlives a test that stopped waiting.
class Record {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> lock(lock_);
    order_.push_back(what);
    changed_.notify_all();
  }
  bool WaitFor(const std::string& what) {
    return WaitUntil([&] { return Has(what); });
  }
  bool WaitForEntries(size_t count) {
    return WaitUntil([&] { return order_.size() >= count; });
  }
  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> lock(lock_);
    return order_;
  }
  void Mark(Clock::time_point* at) {
    std::lock_guard<std::mutex> lock(lock_);
    *at = Clock::now();
  }
  Clock::duration Between(const Clock::time_point& from, const Clock::time_point& to) {
    std::lock_guard<std::mutex> lock(lock_);
    return to - from;
  }

  Clock::time_point posted, started;  // of the task whose wait a round measures; under Mark and Between

 private:
  bool Has(const std::string& what) const { return std::find(order_.begin(), order_.end(), what) != order_.end(); }
  template <typename Done>
  bool WaitUntil(Done done) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, kWait, done);
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> order_;
};

// A loop on a thread of its own, ended with the test (a loop is never destroyed: its thread ends).
class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = cefimpl::StartLoopThread("test");
    // A timer fires up to the system's timer interval before its time, which this makes 1 ms.
    period_set_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    ASSERT_TRUE(period_set_);
  }
  void TearDown() override {
    loop_->Quit();
    EXPECT_TRUE(loop_->WaitForThreadEnd(5000));
    if (period_set_) timeEndPeriod(1);
  }

  static base::OnceClosure Adds(std::shared_ptr<Record> record, const char* what) {
    return base::BindOnce([](std::shared_ptr<Record> r, const char* w) { r->Add(w); }, record, what);
  }
  bool Post(base::OnceClosure task, int64_t delay_ms) {
    return loop_->PostTask(CefCreateClosureTask(std::move(task)), delay_ms);
  }

  cefimpl::MessageLoop* loop_ = nullptr;
  bool period_set_ = false;
};

// One round's set-up: has the loop run the measured task, which was posted with kDelayMs at record->posted, and
// marks record->started and adds "done" when it starts.
using Scenario = std::function<void(cefimpl::MessageLoop* loop, std::shared_ptr<Record> record)>;

// Posts the measured task, from a task of the loop or from another thread.
void PostMeasured(cefimpl::MessageLoop* loop, std::shared_ptr<Record> record) {
  record->Mark(&record->posted);
  EXPECT_TRUE(loop->PostTask(CefCreateClosureTask(base::BindOnce(
                                 [](std::shared_ptr<Record> r) {
                                   r->Mark(&r->started);
                                   r->Add("done");
                                 },
                                 record)),
                             kDelayMs));
}

// P and Q are due together. P posts the measured task when Q is due, which sets the timer for Q at once; Q then
// runs and the timer is set for the measured task, before the wake-up for Q arrives.
void SiblingDueTogether(cefimpl::MessageLoop* loop, std::shared_ptr<Record> record) {
  auto p = base::BindOnce(
      [](cefimpl::MessageLoop* l, std::shared_ptr<Record> r) {
        Sleep(1);  // Q is due now
        PostMeasured(l, r);
      },
      loop, record);
  EXPECT_TRUE(loop->PostTask(CefCreateClosureTask(std::move(p)), 2));
  EXPECT_TRUE(loop->PostTask(CefCreateClosureTask(base::BindOnce([] { Sleep(2); })), 2));  // Q
}

// The timer fires for a task while the loop is busy; another thread posts the measured task before the loop
// takes the wake-up.
void PostFromAnotherThreadBetweenFireAndWakeUp(cefimpl::MessageLoop* loop, std::shared_ptr<Record> record) {
  HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(loop->PostTask(CefCreateClosureTask(base::BindOnce([] {})), 1));
  EXPECT_TRUE(loop->PostTask(CefCreateClosureTask(base::BindOnce(
                                 [](HANDLE b, HANDLE g) {
                                   SetEvent(b);
                                   WaitForSingleObject(g, 5000);
                                   CloseHandle(b);
                                   CloseHandle(g);
                                 },
                                 busy, go)),
                             0));
  EXPECT_EQ(WaitForSingleObject(busy, 5000), WAIT_OBJECT_0);
  Sleep(20);  // the timer has fired: its wake-up waits behind the busy task
  PostMeasured(loop, record);
  SetEvent(go);
}

struct TimingCase {
  const char* name;
  Scenario scenario;
};
void PrintTo(const TimingCase& timing_case, std::ostream* out) { *out << timing_case.name; }

class DelayedTaskTiming : public MessageLoopTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(DelayedTaskTiming, TheTaskStartsNoSoonerThanItsDelayAfterItWasPosted) {
  // What a timer firing early may take off: the timer interval, made 1 ms for the test.
  constexpr auto kAllowance = std::chrono::milliseconds(1);
  int early = 0;
  std::string waits;
  for (int round = 0; round < kRounds; ++round) {
    auto record = std::make_shared<Record>();
    GetParam().scenario(loop_, record);
    ASSERT_TRUE(record->WaitFor("done")) << "round " << round;
    const auto waited = record->Between(record->posted, record->started);
    if (waited < std::chrono::milliseconds(kDelayMs) - kAllowance) {
      ++early;
      waits += " " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
    }
  }
  EXPECT_EQ(early, 0) << "of " << kRounds << " tasks posted with " << kDelayMs
                      << " ms, these started after (us):" << waits;
}

INSTANTIATE_TEST_SUITE_P(MessageLoop, DelayedTaskTiming,
                         ::testing::Values(TimingCase{"SiblingDueTogether", SiblingDueTogether},
                                           TimingCase{"PostFromAnotherThreadBetweenFireAndWakeUp",
                                                      PostFromAnotherThreadBetweenFireAndWakeUp}),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// Delays up to a little over the 15.6 ms timer interval of a system that has not raised its rate, each a few times,
// so that they end at many points between the clock's interrupts.
std::vector<int64_t> LatenessDelaysMs() {
  std::vector<int64_t> delays;
  for (int round = 0; round < 4; ++round)
    for (int64_t ms = 2; ms <= 17; ++ms) delays.push_back(ms);
  return delays;
}

double MedianMs(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Listed(const std::vector<double>& values) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1);
  for (double value : values) text << " " << value;
  return text.str();
}

// How late a bare timer ends each of the delays, one after the other, on a thread of its own. Lives on the test's
// thread; its waiting thread ends with it.
class BareTimerLateness {
 public:
  explicit BareTimerLateness(std::vector<int64_t> delays_ms)
      : thread_([this, delays_ms] {
          cef_test::BareTimer timer;
          for (int64_t delay_ms : delays_ms) {
            const Clock::time_point set = Clock::now();
            if (!timer.Wait(delay_ms, static_cast<DWORD>(std::chrono::milliseconds(kWait).count()))) return;
            lateness_ms_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - set - std::chrono::milliseconds(delay_ms))
                    .count());
          }
        }) {}
  ~BareTimerLateness() {
    if (thread_.joinable()) thread_.join();
  }
  BareTimerLateness(const BareTimerLateness&) = delete;
  BareTimerLateness& operator=(const BareTimerLateness&) = delete;

  // Called once: waits for the last delay; ms past each one, fewer when the timer did not fire within the test's wait.
  std::vector<double> LatenessMs() {
    thread_.join();
    return lateness_ms_;
  }

 private:
  std::vector<double> lateness_ms_;  // written by the waiting thread, read once it ended
  std::thread thread_;
};

// The loop's delayed tasks, each posting the next from the loop's thread as a frame tick does: how late each one
// starts past its delay. Written on the loop's thread, read by the test; shared with the tasks, which may outlive a
// test that stopped waiting.
class LoopLateness : public Record {
 public:
  static void PostNext(cefimpl::MessageLoop* loop, std::shared_ptr<LoopLateness> self, std::vector<int64_t> delays,
                       size_t next) {
    if (next == delays.size()) {
      self->Add("all ran");
      return;
    }
    const Clock::time_point posted = Clock::now();
    const int64_t delay_ms = delays[next];
    EXPECT_TRUE(loop->PostTask(
        CefCreateClosureTask(base::BindOnce(
            [](cefimpl::MessageLoop* l, std::shared_ptr<LoopLateness> s, std::vector<int64_t> d, size_t n,
               Clock::time_point p) {
              s->Late(std::chrono::duration<double, std::milli>(Clock::now() - p - std::chrono::milliseconds(d[n]))
                          .count());
              PostNext(l, s, std::move(d), n + 1);
            },
            loop, self, std::move(delays), next, posted)),
        delay_ms));
  }
  std::vector<double> LatenessMs() {
    std::lock_guard<std::mutex> lock(lock_);
    return lateness_ms_;
  }

 private:
  void Late(double ms) {
    std::lock_guard<std::mutex> lock(lock_);
    lateness_ms_.push_back(ms);
  }

  std::mutex lock_;
  std::vector<double> lateness_ms_;
};

TEST_F(MessageLoopTest, ADelayedTaskStartsNoLaterThanABareTimerOfTheSameDelayFires) {
  const std::vector<int64_t> delays = LatenessDelaysMs();
  auto loop_lateness = std::make_shared<LoopLateness>();
  std::vector<double> bare_ms;
  {
    // Side by side, so that both meet the same load.
    BareTimerLateness bare(delays);
    ASSERT_TRUE(Post(base::BindOnce(&LoopLateness::PostNext, loop_, loop_lateness, delays, size_t{0}), 0));
    ASSERT_TRUE(loop_lateness->WaitFor("all ran")) << "the loop's delayed tasks did not all run";
    bare_ms = bare.LatenessMs();
  }
  const std::vector<double> loop_ms = loop_lateness->LatenessMs();
  ASSERT_EQ(bare_ms.size(), delays.size()) << "the bare timer did not fire for every delay";
  // By the medians: load lengthens single waits of both in bursts, while a loop that waits too long lengthens
  // every one. Half of 10 ms, the least that a further wait for a window timer or a timer interval adds.
  EXPECT_LE(MedianMs(loop_ms), MedianMs(bare_ms) + 5.0)
      << "ms past their delays of the loop's tasks:" << Listed(loop_ms)
      << "\nand of the bare timer:" << Listed(bare_ms);
}

TEST_F(MessageLoopTest, OneWakeUpRunsOnlyTheDelayedTasksThatWereDueWhenItBegan) {
  auto record = std::make_shared<Record>();
  // Long enough that the first task, due after 1 ms, starts before it however loaded the machine is.
  constexpr int64_t kLaterMs = 1000;
  const Clock::time_point later_due = Clock::now() + std::chrono::milliseconds(kLaterMs);
  ASSERT_TRUE(Post(Adds(record, "later"), kLaterMs));
  ASSERT_TRUE(Post(base::BindOnce(
                       [](cefimpl::MessageLoop* l, std::shared_ptr<Record> r, Clock::time_point due) {
                         r->Add(Clock::now() < due ? "first" : "first, late");
                         EXPECT_TRUE(l->PostTask(CefCreateClosureTask(Adds(r, "posted without delay")), 0));
                         std::this_thread::sleep_until(due + std::chrono::milliseconds(5));  // "later" is due
                       },
                       loop_, record, later_due),
                   1));
  ASSERT_TRUE(record->WaitFor("later"));
  EXPECT_EQ(record->Order(), (std::vector<std::string>{"first", "posted without delay", "later"}));
}

TEST_F(MessageLoopTest, ADelayTooLongToCountWaitsAndTheLoopGoesOn) {
  for (int64_t delay_ms : {INT64_MAX, INT64_MAX / 1000 + 1, INT64_MAX / 10}) {
    SCOPED_TRACE(delay_ms);
    auto record = std::make_shared<Record>();
    ASSERT_TRUE(Post(Adds(record, "waiting long"), delay_ms));
    ASSERT_TRUE(Post(Adds(record, "after 20 ms"), 20));
    ASSERT_TRUE(record->WaitFor("after 20 ms"));
    EXPECT_EQ(record->Order(), (std::vector<std::string>{"after 20 ms"}));
  }
}

TEST_F(MessageLoopTest, AWakeUpThatFindsTheThreadsQueueFullComesOnceThereIsRoom) {
  auto record = std::make_shared<Record>();
  // The queue is filled first and stays full until the delayed task's wake-up has found it so: only the retry can
  // bring that wake-up.
  ASSERT_TRUE(Post(base::BindOnce(
                       [](cefimpl::MessageLoop* l, std::shared_ptr<Record> r) {
                         // Windows holds 10000 posted messages a queue at the most.
                         int posted = 0;
                         while (posted <= 10000 && PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0)) ++posted;
                         if (posted > 10000) {
                           r->Add("more than 10000 taken");
                           return;
                         }
                         r->Add("queue full");
                         EXPECT_TRUE(l->PostTask(CefCreateClosureTask(Adds(r, "delayed")), 5));
                         // Half the test's wait, so that a wake-up that never came is told apart from a lost one.
                         const Clock::time_point give_up = Clock::now() + kWait / 2;
                         bool found_full = false;
                         while (!(found_full = l->wake_awaits_room()) && Clock::now() < give_up) Sleep(1);
                         r->Add(found_full ? "wake-up found it full" : "no wake-up found it full");
                       },
                       loop_, record),
                   0));
  ASSERT_TRUE(record->WaitForEntries(1));
  if (record->Order().front() == "more than 10000 taken")
    GTEST_SKIP() << "this system took 10001 posts to one thread's queue: its limit, if it has one, is above "
                    "Windows' 10000 and beyond what this test posts, so no wake-up here finds the queue full, and the "
                    "retry of one that does goes untested";
  ASSERT_TRUE(record->WaitFor("delayed")) << "the wake-up was lost";
  EXPECT_EQ(record->Order(), (std::vector<std::string>{"queue full", "wake-up found it full", "delayed"}));
}

}  // namespace
