/*
 * Keeps replies in a map keyed by channel, command and optional data, guarded by one mutex.
 * Lookups try the exact data first, then the entry without data.
 */
#include "ReplyTable.h"

namespace dispatch {

void ReplyTable::Reset(const std::vector<ReplyEntry>& entries, const std::string& defaultsFault) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultsFault_ = defaultsFault;
  replies_.clear();
  // A later entry with the same key replaces an earlier one.
  for (const ReplyEntry& entry : entries) replies_[KeyOf(entry)] = AnswerOf(entry);
}

void ReplyTable::Set(const ReplyEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[KeyOf(entry)] = AnswerOf(entry);
}

std::string ReplyTable::Find(const std::string& channel, const std::string& command, const std::string& data) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = replies_.find({channel, command, data});
  // Example: data "x" with only the entry without data set returns that entry's reply.
  if (found == replies_.end()) found = replies_.find({channel, command, std::nullopt});
  return found == replies_.end() ? std::string() : found->second.reply;
}

std::optional<std::string> ReplyTable::FindPostAnswer(const std::string& channel, const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = replies_.find({channel, command, std::nullopt});
  // Entries with data never answer posts, because only the key without data is looked up.
  if (found == replies_.end() || !found->second.answerPost) return std::nullopt;
  return found->second.reply;
}

std::vector<ReplyEntry> ReplyTable::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ReplyEntry> entries;
  // Entries come back in map order; for one channel and command, the entry without data sorts
  // before any entry with data.
  for (const auto& [key, answer] : replies_)
    entries.push_back({std::get<0>(key), std::get<1>(key), answer.reply, std::get<2>(key), answer.answerPost});
  return entries;
}

std::string ReplyTable::DefaultsFault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return defaultsFault_;
}

}  // namespace dispatch
