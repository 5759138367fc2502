// A hidden window on the test's thread that records the messages a worker thread sends or posts to it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;  // the lent std::string of a sent message, copied while it is lent
};

// Lives on the test's thread, which pumps it; owns its window.
class MessageRecorder {
 public:
  // textMessages: messages whose wParam is a lent std::string* (may be null).
  explicit MessageRecorder(std::vector<UINT> textMessages = {});
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND Window() const { return m_window; }
  const std::vector<RecordedMessage>& Messages() const { return m_messages; }
  // Pumps the thread until done() holds or the time runs out; done() is asked again at the end.
  static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_window = nullptr;
  std::vector<UINT> m_textMessages;
  std::vector<RecordedMessage> m_messages;
};
