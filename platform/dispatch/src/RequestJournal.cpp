/*
 * A bounded, locked log of requests. Append numbers each entry and drops the oldest once capacity
 * is passed. After returns the entries newer than a number, together with the newest number. Clear
 * empties the log but keeps counting.
 */
#include "RequestJournal.h"

#include <algorithm>

namespace dispatch {

RequestJournal::RequestJournal(size_t capacity) : capacity_(capacity) {}

uint64_t RequestJournal::Append(JournalEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry.seq = ++lastSeq_;
  entries_.push_back(std::move(entry));
  if (entries_.size() > capacity_) entries_.pop_front();
  return lastSeq_;
}

JournalPage RequestJournal::After(uint64_t seq) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The binary search is valid because seq rises strictly along the deque; since=0 returns every
  // kept entry.
  auto first = std::upper_bound(entries_.begin(), entries_.end(), seq,
                                [](uint64_t s, const JournalEntry& e) { return s < e.seq; });
  return {std::vector<JournalEntry>(first, entries_.end()), lastSeq_};
}

size_t RequestJournal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = entries_.size();
  entries_.clear();
  return count;
}

}  // namespace dispatch
