// The control requests on their own, without the server's sockets.
#include "ControlApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "JsonText.h"

namespace dispatch {
namespace {

class ControlApiTest : public testing::Test {
 protected:
  HttpResponse Get(const std::string& path, const std::string& query) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.query = query;
    return api_.Handle(request);
  }

  static Json::Value Parse(const HttpResponse& response) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(ParseJson(response.body, value, error)) << error;
    return value;
  }

  RequestJournal journal_{100000};
  ReplyTable replies_;
  ListenerWorker listener_;
  std::atomic<HWND> window_{nullptr};
  ControlApi api_{journal_, replies_, listener_, window_, L"replies.json"};
};

TEST_F(ControlApiTest, APollerOfTheJournalSeesEveryEntryOnceWhileRequestsArrive) {
  constexpr uint64_t kEntries = 20000;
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
  while (since < kEntries && !gap) {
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

}  // namespace
}  // namespace dispatch
