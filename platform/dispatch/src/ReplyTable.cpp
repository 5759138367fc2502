#include "ReplyTable.h"

namespace dispatch {

void ReplyTable::Reset(const std::vector<ReplyEntry>& entries, const std::string& defaultsFault) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultsFault_ = defaultsFault;
  replies_.clear();
  for (const ReplyEntry& entry : entries) replies_[{entry.channel, entry.command}] = entry.reply;
}

void ReplyTable::Set(const ReplyEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[{entry.channel, entry.command}] = entry.reply;
}

std::string ReplyTable::Find(const std::string& channel, const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = replies_.find({channel, command});
  return found == replies_.end() ? std::string() : found->second;
}

std::vector<ReplyEntry> ReplyTable::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ReplyEntry> entries;
  for (const auto& [key, reply] : replies_) entries.push_back({key.first, key.second, reply});
  return entries;
}

std::string ReplyTable::DefaultsFault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return defaultsFault_;
}

}  // namespace dispatch
