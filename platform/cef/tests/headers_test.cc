// Every public header compiles on its own and together.
#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_lock.h"
#include "include/base/cef_logging.h"
#include "include/base/cef_platform_thread.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

#include <gtest/gtest.h>

namespace {

// A ref-counted object that increments the caller's counter in its destructor, so tests can see
// exactly when the last reference goes away.
class Counted : public CefBaseRefCounted {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() { ++*destroyed_; }
  int Add(int a, int b) { return a + b; }
  void Store(int v) { stored = v; }
  int stored = 0;

 private:
  int* destroyed_;
  IMPLEMENT_REFCOUNTING(Counted);
};

struct WeakTarget {
  void Mark() { ++marks; }
  int marks = 0;
  // Declared last, so by the language's rules it is destroyed before the other members.
  base::WeakPtrFactory<WeakTarget> factory{this};
};

TEST(CefBase, RefPtrCountsAndDeletesAtZero) {
  int destroyed = 0;
  {
    CefRefPtr<Counted> a = new Counted(&destroyed);
    EXPECT_TRUE(a->HasOneRef());
    CefRefPtr<Counted> b = a;
    EXPECT_FALSE(a->HasOneRef());
    b = nullptr;
    EXPECT_TRUE(a->HasOneRef());
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(CefBase, BindOnceHoldsRefPtrArgumentsAndBindsLeadingArguments) {
  int destroyed = 0;
  CefRefPtr<Counted> c = new Counted(&destroyed);
  // The bound CefRefPtr keeps the object alive after c is cleared. The bound 2 fills Add's first
  // parameter, leaving one int to pass at Run.
  base::OnceCallback<int(int)> add = base::BindOnce(&Counted::Add, c, 2);
  c = nullptr;
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(std::move(add).Run(3), 5);
  // Running the once callback consumes it and drops the bound reference, which destroys the
  // object. Add(2, 3) gives 5.
  EXPECT_EQ(destroyed, 1);
}

TEST(CefBase, WeakReceiverCancelsTheCall) {
  auto* target = new WeakTarget;
  base::OnceClosure first = base::BindOnce(&WeakTarget::Mark, target->factory.GetWeakPtr());
  base::OnceClosure second = base::BindOnce(&WeakTarget::Mark, target->factory.GetWeakPtr());
  std::move(first).Run();
  EXPECT_EQ(target->marks, 1);
  target->factory.InvalidateWeakPtrs();
  // After invalidation the bound weak receiver is gone. The callback therefore reports itself
  // cancelled, and running it leaves marks at 1.
  EXPECT_TRUE(second.IsCancelled());
  std::move(second).Run();
  EXPECT_EQ(target->marks, 1);
  delete target;
}

TEST(CefBase, RepeatingCallbackRunsMoreThanOnceAndLambdasBind) {
  int sum = 0;
  base::RepeatingCallback<void(int)> add = base::BindRepeating([](int* s, int v) { *s += v; }, &sum);
  add.Run(1);
  add.Run(2);
  EXPECT_EQ(sum, 3);
  // A repeating callback converts to a once callback bound to the same sum pointer, so 3 plus 4
  // gives 7.
  base::OnceCallback<void(int)> once = add;
  std::move(once).Run(4);
  EXPECT_EQ(sum, 7);
}

}  // namespace
