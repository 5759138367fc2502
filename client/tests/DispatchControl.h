// The dispatch module's stand-in as the bridge tests drive it: its control server on a free loopback port of
// the test's own, and its journal of what the client sent.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

// Owns the module's server for the life of a test suite (on the test thread).
class DispatchControl {
 public:
  DispatchControl();
  ~DispatchControl();
  DispatchControl(const DispatchControl&) = delete;
  DispatchControl& operator=(const DispatchControl&) = delete;

  bool ClearJournal();
  // The journal's entries, oldest first.
  Json::Value Journal();
  // Sets the module's reply to channel/command, for one data text when data is given.
  bool SetReply(const std::string& channel, const std::string& command, const std::string& reply,
                const char* data = nullptr);
  // Asks the module to call its listener's OnLogicTask; the control server's status: 202 when the call is
  // queued, 409 when no listener is registered.
  int CallListener(const std::string& function);

 private:
  uint16_t m_port = 0;
};
