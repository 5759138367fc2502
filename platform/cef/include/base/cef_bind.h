// base::BindOnce / base::BindRepeating: bind a function, method or lambda to leading arguments.
// Bound values are stored as copies (CefRefPtr copies hold references). A method's receiver may be a raw
// pointer (no reference taken), base::Unretained, a CefRefPtr, or a base::WeakPtr: a call through a weak
// receiver that has been invalidated does nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_weak_ptr.h"
#include "include/internal/cef_ptr.h"

namespace base {
namespace internal {

// Holds a raw pointer and takes no reference, so the pointee must outlive every run of the
// callback; Receiver turns it back into the pointer.
template <typename T>
struct UnretainedWrapper {
  T* ptr;
};
// Holds a CefRefPtr, so the object stays referenced for as long as the bind state that stores this
// wrapper lives.
template <typename T>
struct RetainedRefWrapper {
  CefRefPtr<T> ref;
};
// Owns the pointee through a shared_ptr, so it is deleted when the last holder of this wrapper is
// destroyed.
template <typename T>
struct OwnedWrapper {
  std::shared_ptr<T> owned;
};
// Mutable so that the overload of Unwrap that takes a const wrapper can still move the value out.
template <typename T>
struct PassedWrapper {
  mutable T value;
};

template <typename... T>
struct TypeList {};

// Removes the first N types of a list; this is how the bound values are taken off the parameter
// list, leaving the parameters the callback still takes. For example, N = 2 with TypeList<C*, int,
// double> gives TypeList<double>.
template <size_t N, typename List>
struct DropTypeListItem;
template <size_t N, typename T, typename... List>
struct DropTypeListItem<N, TypeList<T, List...>> : DropTypeListItem<N - 1, TypeList<List...>> {};
template <typename T, typename... List>
struct DropTypeListItem<0, TypeList<T, List...>> {
  using Type = TypeList<T, List...>;
};
// Covers binding every parameter. The <0, T, List...> form needs at least one type, so it cannot
// match an empty list. Binding more values than there are parameters finds no specialization and
// fails to compile.
template <>
struct DropTypeListItem<0, TypeList<>> {
  using Type = TypeList<>;
};

// The unnamed second parameter exists only for the lambda specialization below, which is enabled
// through std::void_t.
template <typename F, typename = void>
struct FunctorTraits;

template <typename R, typename... Args>
struct FunctorTraits<R (*)(Args...)> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
  static constexpr bool kIsMethod = false;
};
// For a method, the receiver is listed as the first parameter, so a bound receiver counts as one
// of the dropped bound values.
template <typename R, typename C, typename... Args>
struct FunctorTraits<R (C::*)(Args...)> {
  using ReturnType = R;
  using Params = TypeList<C*, Args...>;
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... Args>
struct FunctorTraits<R (C::*)(Args...) const> {
  using ReturnType = R;
  using Params = TypeList<const C*, Args...>;
  static constexpr bool kIsMethod = true;
};
// Lets an existing callback be bound to further leading arguments.
template <typename R, typename... Args>
struct FunctorTraits<OnceCallback<R(Args...)>> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... Args>
struct FunctorTraits<RepeatingCallback<R(Args...)>> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
  static constexpr bool kIsMethod = false;
};

// Reads the signature of a lambda's operator() and leaves out its class type, because the lambda
// object is the functor itself, not a bound receiver.
template <typename Method>
struct LambdaTraits;
template <typename R, typename C, typename... Args>
struct LambdaTraits<R (C::*)(Args...) const> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
};
template <typename R, typename C, typename... Args>
struct LambdaTraits<R (C::*)(Args...)> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
};
// Matches any class whose &F::operator() is well formed. A generic lambda or an overloaded
// operator() makes that expression ill formed, so such types match no specialization.
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> : LambdaTraits<decltype(&F::operator())> {
  static constexpr bool kIsMethod = false;
};

// Selects the path that skips the call, and reports the callback as cancelled, once the receiver
// has gone.
template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

// Arguments as the bound function receives them.
template <typename T>
T& Unwrap(T& value) {
  return value;
}
template <typename T>
T* Unwrap(const UnretainedWrapper<T>& w) {
  return w.ptr;
}
template <typename T>
T* Unwrap(const RetainedRefWrapper<T>& w) {
  return w.ref.get();
}
template <typename T>
T* Unwrap(const OwnedWrapper<T>& w) {
  return w.owned.get();
}
template <typename T>
T Unwrap(const PassedWrapper<T>& w) {
  return std::move(w.value);
}

// The receiver of a method as a raw pointer.
template <typename T>
T* Receiver(T* p) {
  return p;
}
template <typename T>
T* Receiver(const CefRefPtr<T>& p) {
  return p.get();
}
template <typename T>
T* Receiver(const std::shared_ptr<T>& p) {
  return p.get();
}
template <typename T>
T* Receiver(const WeakPtr<T>& p) {
  return p.get();
}
template <typename T>
T* Receiver(const UnretainedWrapper<T>& w) {
  return w.ptr;
}
template <typename T>
T* Receiver(const RetainedRefWrapper<T>& w) {
  return w.ref.get();
}

// For a once callback, a value the bound state holds is moved into the call, since the state runs
// only once. The repeating form below passes it as an lvalue, so the stored values stay intact for
// later runs.
template <typename T>
decltype(auto) Forward(T& stored, std::true_type /*once*/) {
  if constexpr (std::is_lvalue_reference_v<decltype(Unwrap(stored))>)
    return std::move(Unwrap(stored));
  else
    return Unwrap(stored);
}
template <typename T>
decltype(auto) Forward(T& stored, std::false_type /*repeating*/) {
  return Unwrap(stored);
}

template <typename F, typename... Args>
decltype(auto) CallFunctor(F& f, Args&&... args) {
  return std::invoke(f, std::forward<Args>(args)...);
}
template <typename R, typename... P, typename... Args>
R CallFunctor(OnceCallback<R(P...)>& f, Args&&... args) {
  return std::move(f).Run(std::forward<Args>(args)...);
}
template <typename R, typename... P, typename... Args>
R CallFunctor(RepeatingCallback<R(P...)>& f, Args&&... args) {
  return f.Run(std::forward<Args>(args)...);
}

template <bool kOnce, typename Functor, typename BoundTuple, typename R, typename UnboundList>
class BindState;

// Keeps the functor and the tuple of bound values. It is the CallableBase that both callback types
// run through.
template <bool kOnce, typename Functor, typename BoundTuple, typename R, typename... Unbound>
class BindState<kOnce, Functor, BoundTuple, R, TypeList<Unbound...>> : public CallableBase<R, Unbound...> {
 public:
  BindState(Functor f, BoundTuple bound) : functor_(std::move(f)), bound_(std::move(bound)) {}

  R Run(Unbound&&... unbound) override {
    return Invoke(std::make_index_sequence<std::tuple_size<BoundTuple>::value>(), std::forward<Unbound>(unbound)...);
  }
  // Only a method whose receiver is a WeakPtr can report cancelled, and it does so once that
  // pointer reads null. Every other functor reports false.
  bool IsCancelled() const override {
    if constexpr (FunctorTraits<Functor>::kIsMethod) {
      using ReceiverType = std::tuple_element_t<0, BoundTuple>;
      if constexpr (IsWeakPtr<ReceiverType>::value) return !std::get<0>(bound_);
    }
    return false;
  }

 private:
  // For a method, the index sequence is one shorter because element 0 is the receiver;
  // InvokeMethod shifts each index by one. For example, bound (weak, 5) gives index_sequence<0>,
  // which reads std::get<1>, the 5.
  template <size_t... I>
  R Invoke(std::index_sequence<I...>, Unbound&&... unbound) {
    using Once = std::integral_constant<bool, kOnce>;
    if constexpr (FunctorTraits<Functor>::kIsMethod) {
      return InvokeMethod(std::make_index_sequence<sizeof...(I) - 1>(), std::forward<Unbound>(unbound)...);
    } else {
      return CallFunctor(functor_, Forward(std::get<I>(bound_), Once())..., std::forward<Unbound>(unbound)...);
    }
  }
  template <size_t... I>
  R InvokeMethod(std::index_sequence<I...>, Unbound&&... unbound) {
    using Once = std::integral_constant<bool, kOnce>;
    using ReceiverType = std::tuple_element_t<0, BoundTuple>;
    // Turns a raw pointer, CefRefPtr, shared_ptr, WeakPtr or wrapper receiver into a plain pointer
    // for std::invoke.
    auto* receiver = Receiver(std::get<0>(bound_));
    if constexpr (IsWeakPtr<ReceiverType>::value) {
      // Required because a call skipped through an invalidated receiver has no value to return.
      static_assert(std::is_void_v<R>, "a method bound to a weak pointer must return void");
      if (!receiver) return;
    }
    return std::invoke(functor_, receiver, Forward(std::get<I + 1>(bound_), Once())...,
                       std::forward<Unbound>(unbound)...);
  }

  // A decayed copy of what was passed to Bind.
  Functor functor_;
  // Decayed copies of the bound values, in order, owned by this state.
  BoundTuple bound_;
};

// Builds the state, using a return type and unbound list derived from the functor. For example,
// void (C::*)(int, double) bound with (c, 1) has Params TypeList<C*, int, double>; dropping 2
// leaves TypeList<double>.
template <bool kOnce, typename Functor, typename... Bound>
auto MakeBindState(Functor&& functor, Bound&&... bound) {
  using F = std::decay_t<Functor>;
  using Traits = FunctorTraits<F>;
  using R = typename Traits::ReturnType;
  using Unbound = typename DropTypeListItem<sizeof...(Bound), typename Traits::Params>::Type;
  using Tuple = std::tuple<std::decay_t<Bound>...>;
  using State = BindState<kOnce, F, Tuple, R, Unbound>;
  return std::make_unique<State>(std::forward<Functor>(functor), Tuple(std::forward<Bound>(bound)...));
}

// Turns the remaining parameter list into the callback signature R(Args...).
template <typename R, typename List>
struct CallbackFor;
template <typename R, typename... Args>
struct CallbackFor<R, TypeList<Args...>> {
  using Once = OnceCallback<R(Args...)>;
  using Repeating = RepeatingCallback<R(Args...)>;
};

}  // namespace internal

// The state is owned by a unique_ptr inside the OnceCallback, so moving the callback moves the
// state.
template <typename Functor, typename... Bound>
auto BindOnce(Functor&& functor, Bound&&... bound) {
  using Traits = internal::FunctorTraits<std::decay_t<Functor>>;
  using Unbound = typename internal::DropTypeListItem<sizeof...(Bound), typename Traits::Params>::Type;
  using Callback = typename internal::CallbackFor<typename Traits::ReturnType, Unbound>::Once;
  return Callback(internal::MakeBindState<true>(std::forward<Functor>(functor), std::forward<Bound>(bound)...));
}

template <typename Functor, typename... Bound>
auto BindRepeating(Functor&& functor, Bound&&... bound) {
  using Traits = internal::FunctorTraits<std::decay_t<Functor>>;
  using Unbound = typename internal::DropTypeListItem<sizeof...(Bound), typename Traits::Params>::Type;
  using Callback = typename internal::CallbackFor<typename Traits::ReturnType, Unbound>::Repeating;
  auto state = internal::MakeBindState<false>(std::forward<Functor>(functor), std::forward<Bound>(bound)...);
  using State = typename decltype(state)::element_type;
  // Converts to shared ownership, so copies of the repeating callback share this one state.
  return Callback(std::shared_ptr<State>(std::move(state)));
}

// Takes no reference, so the caller must keep the object alive through every run.
template <typename T>
internal::UnretainedWrapper<T> Unretained(T* ptr) {
  return {ptr};
}
template <typename T>
internal::RetainedRefWrapper<T> RetainedRef(CefRefPtr<T> ref) {
  return {std::move(ref)};
}
template <typename T>
internal::RetainedRefWrapper<T> RetainedRef(T* ptr) {
  return {CefRefPtr<T>(ptr)};
}
// The pointer must come from new; the bind state deletes it once no one holds it any more.
template <typename T>
internal::OwnedWrapper<T> Owned(T* ptr) {
  return {std::shared_ptr<T>(ptr)};
}
template <typename T>
internal::OwnedWrapper<T> Owned(std::unique_ptr<T> ptr) {
  return {std::shared_ptr<T>(std::move(ptr))};
}
template <typename T>
internal::PassedWrapper<T> Passed(T&& value) {
  return {std::move(value)};
}

// A callback that does nothing, for callers that need one.
inline OnceClosure DoNothing() {
  // A lambda with no parameters and nothing bound: DropTypeListItem<0, TypeList<>> gives an empty
  // list, so the result is OnceCallback<void()>.
  return BindOnce([] {});
}

}  // namespace base
