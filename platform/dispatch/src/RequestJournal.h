// The record of every request that the client handed to the module, in the order they came.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dispatch {

struct JournalEntry {
  uint64_t seq = 0;     // given by the journal, from 1 up
  std::string call;     // "SendMsg" or "PostMsg"
  std::string channel;  // ANSI, as the client passed them
  std::string command;
  std::string data;
  std::optional<std::string> reply;  // what SendMsg answered
  int64_t time = 0;                  // Unix seconds when the module took the request
  uint32_t checkTime = 0;
  bool verified = false;
  DWORD threadId = 0;  // the caller's thread
};

// Entries and the newest sequence number, read together.
struct JournalPage {
  std::vector<JournalEntry> entries;
  uint64_t lastSeq = 0;
};

// Any thread appends and reads under one lock; owned by the module state. Keeps the newest `capacity`
// entries so that a long run cannot grow it without end; sequence numbers keep counting.
class RequestJournal {
 public:
  explicit RequestJournal(size_t capacity);

  uint64_t Append(JournalEntry entry);
  JournalPage After(uint64_t seq) const;  // entries with a larger sequence number
  size_t Clear();

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<JournalEntry> entries_;
  uint64_t lastSeq_ = 0;
};

}  // namespace dispatch
