/*
 * Starts a fire-and-forget Win32 thread: the body moves to the heap, the thread frees it after
 * running it, and the handle is closed at once since nothing waits on it.
 */
#include "src/common/detached_thread.h"

#include <windows.h>

#include <memory>

#include "include/base/cef_logging.h"

namespace cefimpl {

void StartDetachedThread(std::function<void()> body) {
  auto* owned = new std::function<void()>(std::move(body));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID arg) -> DWORD {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
        (*run)();
        return 0;
      },
      owned, 0, nullptr);
  CHECK(thread) << "cannot start a thread (" << GetLastError() << ")";
  CloseHandle(thread);
}

}  // namespace cefimpl
