// Reference-holding smart pointer for CEF's reference-counted objects.
#pragma once

#include <cstddef>
#include <utility>

// Alias for an ordinary pointer: holding or copying one adds no reference and does not keep the
// object alive.
template <class T>
using CefRawPtr = T*;

// Lives on any thread; owned by value. Holds one reference to the object it points at.
template <class T>
class CefRefPtr {
 public:
  typedef T element_type;

  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  // Adds a reference to a non-null p, so an object already referenced elsewhere ends up counted
  // once more for this holder.
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& r) : CefRefPtr(r.ptr_) {}
  // Moves the reference instead of counting it again; the source is left null, so the object's
  // count is unchanged.
  CefRefPtr(CefRefPtr&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& r) : CefRefPtr(r.get()) {}
  template <typename U>
  CefRefPtr(CefRefPtr<U>&& r) noexcept : ptr_(r.release()) {}
  ~CefRefPtr() {
    if (ptr_) ptr_->Release();
  }

  // AddRef on the new pointer happens before Release on the old one, so assigning an object to
  // itself cannot drop its last reference and destroy it before it is stored.
  CefRefPtr& operator=(T* p) {
    if (p) p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old) old->Release();
    return *this;
  }
  CefRefPtr& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }
  CefRefPtr& operator=(const CefRefPtr& r) { return *this = r.ptr_; }
  CefRefPtr& operator=(CefRefPtr&& r) noexcept {
    // The temporary takes r's reference, the swap hands it to this object, and the temporary's
    // destructor releases whatever was held before.
    CefRefPtr(std::move(r)).swap(*this);
    return *this;
  }
  template <typename U>
  CefRefPtr& operator=(const CefRefPtr<U>& r) {
    return *this = r.get();
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  // Explicit, so a CefRefPtr tests true or false in conditions but does not silently convert to an
  // integer.
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() { *this = nullptr; }
  void swap(CefRefPtr& r) noexcept { std::swap(ptr_, r.ptr_); }
  // Gives up the reference without releasing it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_ = nullptr;
};

// Equality compares pointer identity, not object contents, and works across related types.
template <class T, class U>
bool operator==(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() != b.get();
}
template <class T, class U>
bool operator==(const CefRefPtr<T>& a, const U* b) {
  return a.get() == b;
}
template <class T, class U>
bool operator!=(const CefRefPtr<T>& a, const U* b) {
  return a.get() != b;
}
template <class T>
bool operator==(const CefRefPtr<T>& a, std::nullptr_t) {
  return !a;
}
template <class T>
bool operator!=(const CefRefPtr<T>& a, std::nullptr_t) {
  return static_cast<bool>(a);
}
template <class T>
bool operator==(std::nullptr_t, const CefRefPtr<T>& a) {
  return !a;
}
template <class T>
bool operator!=(std::nullptr_t, const CefRefPtr<T>& a) {
  return static_cast<bool>(a);
}
// Orders by address, which lets CefRefPtr serve as a key in std::map or std::set.
template <class T>
bool operator<(const CefRefPtr<T>& a, const CefRefPtr<T>& b) {
  return a.get() < b.get();
}
