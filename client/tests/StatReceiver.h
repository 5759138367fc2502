// Runs the stand-in statistics program for one test and reads back the records it received.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct StatReceiverOptions {
  std::string block;
  std::string windowClass;
  unsigned flags = 1;
  unsigned longest = 4096;
  unsigned size = 276;
  bool holdAnswers = false;  // each record answered only as the receiver goes, as by a hung program
};

// Lives on the test's stack; owns the stand-in's process and ends it on destruction.
class StatReceiver {
 public:
  explicit StatReceiver(const StatReceiverOptions& options);
  ~StatReceiver();
  StatReceiver(const StatReceiver&) = delete;
  StatReceiver& operator=(const StatReceiver&) = delete;

  // Its window came: it takes records.
  bool Ready() const { return m_ready; }
  // Why its window did not come, for a failure's message; empty once it came.
  const std::string& WhyNotReady() const { return m_whyNotReady; }
  // Every record received so far, in order.
  std::vector<std::string> Records() const;
  // Every record received once at least count have come, or after timeoutMs: a sender that gave up waiting for
  // the stand-in's answer returns before the record is written.
  std::vector<std::string> Records(size_t count, DWORD timeoutMs) const;

 private:
  PROCESS_INFORMATION m_process{};
  std::string m_windowClass;
  std::string m_outPath;
  HANDLE m_release = nullptr;  // set as the receiver goes: held answers go then
  bool m_ready = false;
  std::string m_whyNotReady = "no record file could be made";
};
