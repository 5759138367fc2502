// Threads that nobody joins.
#pragma once

#include <functional>

namespace cefimpl {

// Runs `body` on a new thread of its own. A Win32 thread, not a detached std::thread: this toolchain's thread
// library hands a detached thread's record to the next thread made while the first is still ending, and that
// thread then never runs its body or runs garbage.
void StartDetachedThread(std::function<void()> body);

}  // namespace cefimpl
