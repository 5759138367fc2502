// A put-back that runs when a test's scope ends, on failure too.
#pragma once

#include <functional>
#include <utility>

// Lives on the test thread, on one test's stack.
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> putBack) : m_putBack(std::move(putBack)) {}
  ~AtScopeEnd() { m_putBack(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> m_putBack;
};
