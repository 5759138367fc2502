// Sends the client logger's lines to a list for the life of one test.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AppLogger.h"
#include "BoundedWorker.h"

// Lives on the test's stack; restores file logging when it goes. Any thread may log meanwhile, also a worker
// that an earlier test gave up on: its lines are not taken, so they count in no test.
class LogCapture {
 public:
  LogCapture() {
    {
      std::lock_guard<std::mutex> guard(Mutex());
      Captured().clear();
    }
    SetHandler(&Take);
  }
  ~LogCapture() { SetHandler(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The captured line that contains text, or an empty text.
  static std::string Find(const std::string& text) {
    std::lock_guard<std::mutex> guard(Mutex());
    for (const std::string& line : Captured()) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::string();
  }
  // How many captured lines contain text.
  static size_t Count(const std::string& text) {
    std::lock_guard<std::mutex> guard(Mutex());
    size_t count = 0;
    for (const std::string& line : Captured()) count += line.find(text) != std::string::npos;
    return count;
  }
  // The lines captured so far, oldest first.
  static std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(Mutex());
    return Captured();
  }

 private:
  static std::vector<std::string>& Captured() {
    static std::vector<std::string> lines;
    return lines;
  }
  // Held while a line is added or read.
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }

  static void Take(int level, const char* text, int length) {
    if (BoundedWorker::OnLeftTask()) return;
    EXPECT_EQ(level, kLogInfo);
    std::lock_guard<std::mutex> guard(Mutex());
    Captured().emplace_back(text, length);
  }

  // The logger reads its handler under its own lock, on whichever thread logs.
  static void SetHandler(LogHandler handler) {
    LogWriter* logger = GetLogger();
    ASSERT_NE(logger, nullptr) << "the client has no logger";
    EnterCriticalSection(&logger->lock);
    logger->handler = handler;
    LeaveCriticalSection(&logger->lock);
  }
};
