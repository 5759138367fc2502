// A main-window message that a control request asks for, with its heap record, and its delivery.
#pragma once

#include <windows.h>

#include <json/json.h>

#include <functional>
#include <string>

namespace dispatch {

// Built and delivered on the server's thread. Owns its record until a post has succeeded; the record of a
// sent message is lent for the send and freed afterwards.
class WindowMessage {
 public:
  WindowMessage() = default;
  ~WindowMessage();
  WindowMessage(const WindowMessage&) = delete;
  WindowMessage& operator=(const WindowMessage&) = delete;

  // {"message": name or number, members of that message}. False with a clear text on any fault.
  bool Build(const Json::Value& request, std::string& error);

  // Posts or sends, as the message is meant to travel. False when the window is gone or the post failed.
  bool Deliver(HWND window, LRESULT& result, std::string& error);

  const std::string& Name() const { return name_; }
  UINT Number() const { return number_; }
  bool IsSent() const { return sent_; }

  // Used by the builders of the message table.
  void Set(WPARAM wParam, LPARAM lParam) {
    wParam_ = wParam;
    lParam_ = lParam;
  }
  void Own(std::function<void()> freeRecord);

 private:
  std::string name_;
  UINT number_ = 0;
  bool sent_ = false;
  WPARAM wParam_ = 0;
  LPARAM lParam_ = 0;
  std::function<void()> freeRecord_;
};

}  // namespace dispatch
