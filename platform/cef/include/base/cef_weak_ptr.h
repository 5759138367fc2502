// Weak pointers: a WeakPtr reads null once its factory has invalidated it (or has been destroyed).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace base {
namespace internal {
struct WeakReferenceFlag {
  std::atomic<bool> valid{true};
};
}  // namespace internal

// Lives on any thread; owned by value. Read it on the thread that invalidates it.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : flag_(other.flag_), ptr_(other.ptr_) {}

  T* get() const { return flag_ && flag_->valid.load() ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { flag_.reset(), ptr_ = nullptr; }
  bool MaybeValid() const { return flag_ && flag_->valid.load(); }
  bool WasInvalidated() const { return flag_ && !flag_->valid.load(); }

 private:
  template <typename U>
  friend class WeakPtr;
  template <typename U>
  friend class WeakPtrFactory;
  WeakPtr(std::shared_ptr<internal::WeakReferenceFlag> flag, T* ptr) : flag_(std::move(flag)), ptr_(ptr) {}

  std::shared_ptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

// Lives inside the object it hands out pointers to; invalidates them when destroyed.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr), flag_(std::make_shared<internal::WeakReferenceFlag>()) {}
  ~WeakPtrFactory() { flag_->valid = false; }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() { return WeakPtr<T>(flag_, ptr_); }
  void InvalidateWeakPtrs() {
    flag_->valid = false;
    flag_ = std::make_shared<internal::WeakReferenceFlag>();
  }
  bool HasWeakPtrs() const { return flag_.use_count() > 1; }

 private:
  T* ptr_;
  std::shared_ptr<internal::WeakReferenceFlag> flag_;
};

}  // namespace base
