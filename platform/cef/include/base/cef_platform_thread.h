// Platform thread ids: on Windows, the Windows thread id.
#pragma once

#include <windows.h>

typedef DWORD cef_platform_thread_id_t;
#define kInvalidPlatformThreadId 0u

inline cef_platform_thread_id_t cef_get_current_platform_thread_id() { return GetCurrentThreadId(); }

namespace base {
typedef cef_platform_thread_id_t PlatformThreadId;
class PlatformThread {
 public:
  static PlatformThreadId CurrentId() { return cef_get_current_platform_thread_id(); }
};
}  // namespace base
