// The texts that SendMsg answers, per channel and command.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dispatch {

struct ReplyEntry {  // texts in the ANSI code page
  std::string channel;
  std::string command;
  std::string reply;
};

// Any thread reads and writes under one lock; owned by the module state.
class ReplyTable {
 public:
  // `defaultsFault`: why the reply file could not be used, empty when it could (or when there is none).
  void Reset(const std::vector<ReplyEntry>& entries, const std::string& defaultsFault);
  void Set(const ReplyEntry& entry);
  std::string Find(const std::string& channel, const std::string& command) const;  // empty when none is set
  std::vector<ReplyEntry> All() const;
  std::string DefaultsFault() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> replies_;
  std::string defaultsFault_;
};

}  // namespace dispatch
