// A clean-up that runs however a scope ends: a failed ASSERT returns early, and what the test changed or started
// must still be put back or ended.
#pragma once

#include <utility>

// Lives on the thread of the scope that owns it.
template <typename CleanUp>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(CleanUp cleanUp) : m_cleanUp(std::move(cleanUp)) {}
  ~AtScopeEnd() { m_cleanUp(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  CleanUp m_cleanUp;
};
