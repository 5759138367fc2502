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
class CAutoCritSec {
 public:
  explicit CAutoCritSec(CSimpleLock& lock) : m_lock(lock) { m_lock.Enter(); }
  ~CAutoCritSec() { m_lock.Leave(); }
  CAutoCritSec(const CAutoCritSec&) = delete;
  CAutoCritSec& operator=(const CAutoCritSec&) = delete;

 private:
  CSimpleLock& m_lock;
};
