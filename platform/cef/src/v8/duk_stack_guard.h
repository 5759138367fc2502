// Puts an engine stack back to its height at construction.
#pragma once

#include "duktape.h"

namespace cefimpl {

// Lives on the renderer thread, on the C++ stack of one engine operation.
class DukStackGuard {
 public:
  explicit DukStackGuard(duk_context* ctx) : ctx_(ctx), top_(duk_get_top(ctx)) {}
  ~DukStackGuard() { duk_set_top(ctx_, top_); }
  DukStackGuard(const DukStackGuard&) = delete;
  DukStackGuard& operator=(const DukStackGuard&) = delete;

 private:
  duk_context* const ctx_;
  const duk_idx_t top_;
};

}  // namespace cefimpl
