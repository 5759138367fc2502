/*
 * Checks the request journal's numbering and capacity. Two threads append concurrently and must
 * get distinct sequence numbers with nothing lost. A small journal keeps only its newest entries,
 * and numbering carries on after a clear.
 */
#include "RequestJournal.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace dispatch {
namespace {

// Every test entry uses the same call, so entries differ only by channel and command.
JournalEntry Entry(const std::string& channel, const std::string& command) {
  JournalEntry entry;
  entry.call = "PostMsg";
  entry.channel = channel;
  entry.command = command;
  return entry;
}

TEST(RequestJournalTest, TwoThreadsLoseNothingAndGetDistinctOrderedNumbers) {
  RequestJournal journal(100000);
  constexpr int kPerThread = 5000;
  auto append = [&journal](const std::string& channel) {
    for (int i = 0; i < kPerThread; ++i) journal.Append(Entry(channel, std::to_string(i)));
  };
  std::thread first(append, "GameInfo");
  std::thread second(append, "SysInfo");
  first.join();
  second.join();

  std::vector<JournalEntry> entries = journal.After(0).entries;
  ASSERT_EQ(entries.size(), 2u * kPerThread);
  std::map<std::string, int> nextCommand;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Numbers run 1 to 10000 with no gap in list order, so each entry's number matches its stored
    // position.
    EXPECT_EQ(entries[i].seq, i + 1);
    // each thread's own requests keep their order
    EXPECT_EQ(entries[i].command, std::to_string(nextCommand[entries[i].channel]++));
  }
  EXPECT_EQ(nextCommand["GameInfo"], kPerThread);
  EXPECT_EQ(nextCommand["SysInfo"], kPerThread);
}

TEST(RequestJournalTest, KeepsTheNewestEntriesAndCountsOnAfterAClear) {
  RequestJournal journal(3);
  for (int i = 1; i <= 5; ++i) journal.Append(Entry("GameInfo", std::to_string(i)));
  std::vector<JournalEntry> kept = journal.After(0).entries;
  ASSERT_EQ(kept.size(), 3u);
  // With capacity 3 and appends 1 to 5, the oldest are dropped first and seq 3, 4 and 5 remain.
  EXPECT_EQ(kept.front().seq, 3u);
  EXPECT_EQ(kept.back().command, "5");
  // After(n) gives the entries numbered above n: After(4) is only seq 5, and After(5) is empty yet
  // still reports lastSeq 5.
  ASSERT_EQ(journal.After(4).entries.size(), 1u);
  EXPECT_TRUE(journal.After(5).entries.empty());
  EXPECT_EQ(journal.After(5).lastSeq, 5u);

  // Clear answers how many entries it removed, 3 here; the next append gets 6, so numbers are not
  // reused.
  EXPECT_EQ(journal.Clear(), 3u);
  EXPECT_TRUE(journal.After(0).entries.empty());
  EXPECT_EQ(journal.Append(Entry("SysInfo", "x")), 6u);
  EXPECT_EQ(journal.After(0).lastSeq, 6u);
}

}  // namespace
}  // namespace dispatch
