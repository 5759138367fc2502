// A reader-writer lock for std::shared_lock and std::unique_lock that needs no clean-up: this toolchain's
// std::shared_mutex leaves two handles open for every one destroyed after it was locked.
#pragma once

#include <windows.h>

// Any thread; owned by the object whose data it guards.
class SlimReaderWriterLock {
 public:
  SlimReaderWriterLock() = default;
  SlimReaderWriterLock(const SlimReaderWriterLock&) = delete;
  SlimReaderWriterLock& operator=(const SlimReaderWriterLock&) = delete;

  void lock() { AcquireSRWLockExclusive(&m_lock); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&m_lock) != 0; }
  void unlock() { ReleaseSRWLockExclusive(&m_lock); }
  void lock_shared() { AcquireSRWLockShared(&m_lock); }
  bool try_lock_shared() { return TryAcquireSRWLockShared(&m_lock) != 0; }
  void unlock_shared() { ReleaseSRWLockShared(&m_lock); }

 private:
  SRWLOCK m_lock = SRWLOCK_INIT;
};
