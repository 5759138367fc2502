// Sends the client logger's lines to a list for the life of one test.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AppLogger.h"

inline std::vector<std::string> g_capturedLines;
// Held while a line is added, so that a test may look for a line while a worker thread still logs.
inline std::mutex g_capturedLinesMutex;

inline void CaptureLine(int level, const char* text, int length) {
  EXPECT_EQ(level, kLogInfo);
  std::lock_guard<std::mutex> guard(g_capturedLinesMutex);
  g_capturedLines.emplace_back(text, length);
}

// Lives on the test's stack; restores file logging when it goes.
class LogCapture {
 public:
  LogCapture() {
    g_capturedLines.clear();
    GetLogger()->handler = CaptureLine;
  }
  ~LogCapture() { GetLogger()->handler = nullptr; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The captured line that contains text, or an empty text.
  static std::string Find(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_capturedLinesMutex);
    for (const std::string& line : g_capturedLines) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::string();
  }
};
