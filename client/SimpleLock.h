// A critical section, and a guard that holds it for a scope.
#pragma once

#include <windows.h>

// Shared by the threads that take it; owned by whoever declares it (here: process-wide globals).
class CSimpleLock {
 public:
  CSimpleLock() { InitializeCriticalSection(&m_section); }
  ~CSimpleLock() { DeleteCriticalSection(&m_section); }
  CSimpleLock(const CSimpleLock&) = delete;
  CSimpleLock& operator=(const CSimpleLock&) = delete;

  void Enter() { EnterCriticalSection(&m_section); }
  void Leave() { LeaveCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section;
};

// Lives on the stack of the thread that holds the lock.
class CSimpleLockGuard {
 public:
  explicit CSimpleLockGuard(CSimpleLock& lock) : m_lock(lock) { m_lock.Enter(); }
  ~CSimpleLockGuard() { m_lock.Leave(); }
  CSimpleLockGuard(const CSimpleLockGuard&) = delete;
  CSimpleLockGuard& operator=(const CSimpleLockGuard&) = delete;

 private:
  CSimpleLock& m_lock;
};
