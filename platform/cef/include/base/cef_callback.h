// Type-erased callbacks: OnceCallback runs at most once (std::move(cb).Run(...)), RepeatingCallback any number of
// times. Made by base::BindOnce / base::BindRepeating (include/base/cef_bind.h).
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "include/base/cef_callback_forward.h"

namespace base {
namespace internal {

// The interface behind both callback types; each call to Bind makes one concrete BindState.
template <typename R, typename... Args>
class CallableBase {
 public:
  virtual ~CallableBase() = default;
  virtual R Run(Args&&... args) = 0;
  // True when running would do nothing because a weak receiver has gone.
  virtual bool IsCancelled() const = 0;
};

}  // namespace internal

// Lives on any thread; owned by value, move-only.
template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using RunType = R(Args...);

  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}
  explicit OnceCallback(std::unique_ptr<internal::CallableBase<R, Args...>> callable)
      : callable_(std::move(callable)) {}
  OnceCallback(RepeatingCallback<R(Args...)> repeating);
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  // A default-constructed, reset or already-run OnceCallback is null.
  bool is_null() const { return !callable_; }
  explicit operator bool() const { return !is_null(); }
  void Reset() { callable_.reset(); }
  // A null callback reports not cancelled.
  bool IsCancelled() const { return callable_ && callable_->IsCancelled(); }

  // Moves the state out before running, so the callback is null from then on, and the state is
  // destroyed when this call returns.
  R Run(Args... args) && {
    std::unique_ptr<internal::CallableBase<R, Args...>> callable = std::move(callable_);
    return callable->Run(std::forward<Args>(args)...);
  }

 private:
  std::unique_ptr<internal::CallableBase<R, Args...>> callable_;
};

// Lives on any thread; owned by value, copies share the bound state.
template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using RunType = R(Args...);

  RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) {}
  // Copies hold the same shared state; the state is destroyed with its last copy.
  explicit RepeatingCallback(std::shared_ptr<internal::CallableBase<R, Args...>> callable)
      : callable_(std::move(callable)) {}

  bool is_null() const { return !callable_; }
  explicit operator bool() const { return !is_null(); }
  void Reset() { callable_.reset(); }
  bool IsCancelled() const { return callable_ && callable_->IsCancelled(); }
  // Compares state identity, so two separate binds of the same function are unequal, while a copy
  // equals its source.
  bool Equals(const RepeatingCallback& other) const { return callable_ == other.callable_; }

  R Run(Args... args) const { return callable_->Run(std::forward<Args>(args)...); }

 private:
  std::shared_ptr<internal::CallableBase<R, Args...>> callable_;
};

namespace internal {
// Adapts a repeating callback to a once callback. It holds a copy that shares the bound state, so
// the original still works after the once callback runs.
template <typename R, typename... Args>
class RepeatingAsOnce : public CallableBase<R, Args...> {
 public:
  explicit RepeatingAsOnce(RepeatingCallback<R(Args...)> cb) : cb_(std::move(cb)) {}
  R Run(Args&&... args) override { return cb_.Run(std::forward<Args>(args)...); }
  bool IsCancelled() const override { return cb_.IsCancelled(); }

 private:
  RepeatingCallback<R(Args...)> cb_;
};
}  // namespace internal

template <typename R, typename... Args>
OnceCallback<R(Args...)>::OnceCallback(RepeatingCallback<R(Args...)> repeating) {
  // A null repeating callback gives a null once callback rather than a wrapper around null.
  if (repeating) callable_ = std::make_unique<internal::RepeatingAsOnce<R, Args...>>(std::move(repeating));
}

}  // namespace base

#include "include/base/cef_bind.h"
