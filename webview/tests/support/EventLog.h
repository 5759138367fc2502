// A thread-safe list of recorded events (any struct with a `name`), with waits that keep the calling thread's
// messages flowing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "PumpWait.h"

template <typename Event>
class EventLog {
 public:
  void Record(Event event) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(std::move(event));
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_events;
  }
  int Count(const std::string& name) {
    int count = 0;
    for (const Event& event : Events()) {
      if (event.name == name) ++count;
    }
    return count;
  }
  bool WaitFor(const std::string& name, int count, DWORD timeoutMs) {
    return PumpUntil([&] { return Count(name) >= count; }, timeoutMs);
  }
  bool Find(const std::string& name, Event* found) {
    for (const Event& event : Events()) {
      if (event.name != name) continue;
      if (found) *found = event;
      return true;
    }
    return false;
  }

 private:
  std::mutex m_lock;
  std::vector<Event> m_events;
};
