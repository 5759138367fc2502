// The texts that SendMsg answers, per channel and command, and optionally per request data; an entry may also
// answer PostMsg through the listener.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace dispatch {

struct ReplyEntry {  // texts in the ANSI code page
  std::string channel;
  std::string command;
  std::string reply;
  // Set: answers only requests with exactly this data (for "CheckLogInfoList" the popup address), ahead of
  // the entry without data.
  std::optional<std::string> data;
  // Set (only on an entry without data): PostMsg of this channel and command is answered through the listener.
  bool answerPost = false;
};

// Any thread reads and writes under one lock; owned by the module state.
class ReplyTable {
 public:
  // `defaultsFault`: why the reply file could not be used, empty when it could (or when there is none).
  void Reset(const std::vector<ReplyEntry>& entries, const std::string& defaultsFault);
  void Set(const ReplyEntry& entry);
  // The entry for the data, else the one without data; empty when neither is set.
  std::string Find(const std::string& channel, const std::string& command, const std::string& data) const;
  // The reply of the entry without data when it answers posts.
  std::optional<std::string> FindPostAnswer(const std::string& channel, const std::string& command) const;
  std::vector<ReplyEntry> All() const;
  std::string DefaultsFault() const;

 private:
  using Key = std::tuple<std::string, std::string, std::optional<std::string>>;  // channel, command, data
  struct Answer {
    std::string reply;
    bool answerPost;
  };
  static Key KeyOf(const ReplyEntry& entry) { return {entry.channel, entry.command, entry.data}; }
  static Answer AnswerOf(const ReplyEntry& entry) { return {entry.reply, entry.answerPost}; }

  mutable std::mutex mutex_;
  std::map<Key, Answer> replies_;
  std::string defaultsFault_;
};

}  // namespace dispatch
