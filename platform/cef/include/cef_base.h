// Base of every reference-counted CEF interface, and the macro that implements thread-safe counting.
#pragma once

#include <atomic>

#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types_wrappers.h"

// Interface of a reference-counted object; the object deletes itself when the last reference goes.
class CefBaseRefCounted {
 public:
  // Every CefRefPtr that takes the object calls this.
  virtual void AddRef() const = 0;
  // Returns true when this call released the last reference.
  virtual bool Release() const = 0;
  // True when the caller holds the only reference.
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  // Protected, so code outside cannot delete through this interface; destruction goes through
  // Release.
  virtual ~CefBaseRefCounted() {}
};

// Thread-safe counter used by IMPLEMENT_REFCOUNTING; lives inside the counted object.
class CefRefCount {
 public:
  // The count starts at 0, so a new object holds no reference until the first AddRef.
  CefRefCount() = default;
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  // A relaxed increment is enough because the caller already holds a reference.
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // acq_rel makes writes that other threads made before their Release visible to the thread that
  // deletes. For example, with a count of 2, the second Release sees 1 and returns true.
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) > 0; }

 private:
  mutable std::atomic<int> count_{0};
};

// Use it inside the class body with a trailing semicolon. It ends in a private section, so members
// declared after it are private. The last Release deletes the object through ClassName.
#define IMPLEMENT_REFCOUNTING(ClassName)                                           \
 public:                                                                           \
  void AddRef() const override { ref_count_.AddRef(); }                            \
  bool Release() const override {                                                  \
    if (ref_count_.Release()) {                                                    \
      delete static_cast<const ClassName*>(this);                                  \
      return true;                                                                 \
    }                                                                              \
    return false;                                                                  \
  }                                                                                \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); }               \
  bool HasAtLeastOneRef() const override { return ref_count_.HasAtLeastOneRef(); } \
                                                                                   \
 private:                                                                          \
  CefRefCount ref_count_

// Objects that must be deleted on the UI thread release through this helper (see wrapper/cef_helpers.h).
#define IMPLEMENT_REFCOUNTING_DELETE_ON_UIT(ClassName)                             \
 public:                                                                           \
  void AddRef() const override { ref_count_.AddRef(); }                            \
  bool Release() const override {                                                  \
    if (ref_count_.Release()) {                                                    \
      CefDeleteOnUIThread::Destruct(static_cast<const ClassName*>(this));          \
      return true;                                                                 \
    }                                                                              \
    return false;                                                                  \
  }                                                                                \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); }               \
  bool HasAtLeastOneRef() const override { return ref_count_.HasAtLeastOneRef(); } \
                                                                                   \
 private:                                                                          \
  CefRefCount ref_count_

// Needs a trailing semicolon at the point of use.
#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&) = delete;      \
  TypeName& operator=(const TypeName&) = delete
