// Sends the client logger's lines to a list for the life of one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppLogger.h"

inline std::vector<std::string> g_capturedLines;

inline void CaptureLine(int level, const char* text, int length) {
  EXPECT_EQ(level, kLogInfo);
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
    for (const std::string& line : g_capturedLines) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::string();
  }
};
