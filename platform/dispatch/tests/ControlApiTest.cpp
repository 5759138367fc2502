// The control requests on their own, without the server's sockets.
#include "ControlApi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "JsonText.h"

namespace dispatch {
namespace {

// Drives ControlApi::Handle directly with the journal, reply table, listener worker and window
// handle that it is built on; the window stays null.
class ControlApiTest : public testing::Test {
 protected:
  HttpResponse Get(const std::string& path, const std::string& query) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.query = query;
    return api_.Handle(request);
  }

  HttpResponse Post(const std::string& path, const std::string& body) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body;
    return api_.Handle(request);
  }

  // An unparsable body records a failure but still returns the default value, so the calling test
  // goes on.
  static Json::Value Parse(const HttpResponse& response) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(ParseJson(response.body, value, error)) << error;
    return value;
  }

  RequestJournal journal_{100000};
  ReplyTable replies_;
  static constexpr size_t kQueuedBytes = 64 * 1024;
  // With 1000-byte arguments, a 64 KiB bound lets roughly 64 calls queue, inside the 10 to 100
  // that the 503 test expects.
  ListenerWorker listener_{kQueuedBytes};
  std::atomic<HWND> window_{nullptr};
  ControlApi api_{journal_, replies_, listener_, window_, L"replies.json"};
};

TEST_F(ControlApiTest, APollerOfTheJournalSeesEveryEntryOnceWhileRequestsArrive) {
  constexpr uint64_t kEntries = 20000;
  // The writer races the polling loop below, so a journal that lost entries between pages would
  // show up as a gap.
  std::thread client([this] {
    for (uint64_t i = 0; i < kEntries; ++i) {
      JournalEntry entry;
      entry.call = "PostMsg";
      journal_.Append(std::move(entry));
    }
  });
  uint64_t since = 0;
  uint64_t expected = 1;
  bool gap = false;
  // Polls that never reach the last entry end too, with a count short of the entries.
  const DWORD start = GetTickCount();
  // Each page starts after the last_seq of the one before. expected counts the numbers seen, so
  // without a gap it ends at 20001.
  while (since < kEntries && !gap && GetTickCount() - start < 60000) {
    Json::Value page = Parse(Get("/journal", "since=" + std::to_string(since)));
    for (const Json::Value& entry : page["entries"]) {
      if (entry["seq"].asUInt64() != expected) gap = true;
      ++expected;
    }
    since = page["last_seq"].asUInt64();
  }
  client.join();
  EXPECT_FALSE(gap) << "entry " << expected << " was skipped";
  EXPECT_EQ(expected, kEntries + 1);
}

class BlockedListener : public ILogicTaskListener {
 public:
  // A manual-reset event that starts unset, so every call blocks until Release, each for at most
  // 10 s.
  BlockedListener() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~BlockedListener() { CloseHandle(release_); }
  void OnLogicTask(std::string, std::string, std::string) override {
    EXPECT_EQ(WaitForSingleObject(release_, 10000), WAIT_OBJECT_0) << "the blocked listener was not released in 10 s";
  }
  void Release() { SetEvent(release_); }

 private:
  HANDLE release_;
};

TEST_F(ControlApiTest, ListenerCallsAreRefusedWith503WhileTheBusyListenersQueueIsFull) {
  BlockedListener listener;
  listener_.SetListener(&listener);
  const std::string call = R"({"function": "JsHandleCallback", "argument": ")" + std::string(1000, 'a') + "\"}";
  int queued = 0;
  HttpResponse answer;
  while ((answer = Post("/listener", call)).status == 202 && queued < 1000) ++queued;
  EXPECT_EQ(answer.status, 503) << answer.body;
  EXPECT_NE(Parse(answer)["error"].asString().find("queue is full"), std::string::npos);
  EXPECT_GT(queued, 10);
  EXPECT_LT(queued, 100);  // a bound that the queued texts reach
  // Released before the listener is cleared, so the blocked call ends instead of waiting out its
  // 10 s.
  listener.Release();
  listener_.SetListener(nullptr);
}

}  // namespace
}  // namespace dispatch
