/*
 * Implements the locked header and field operations of requests and responses, plus request setup,
 * cloning and identifiers. Header names are compared case-insensitively, and every header
 * operation holds the object's mutex.
 */
#include "src/browser/request_impl.h"

#include <cwctype>

namespace cefimpl {
namespace {

bool SameName(const CefString& a, const CefString& b) {
  // Compares lengths first, then character by character after towlower. For example,
  // "Content-Type" and "content-type" match.
  std::wstring x = a.ToWString(), y = b.ToWString();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::towlower(x[i]) != std::towlower(y[i])) return false;
  return true;
}

}  // namespace

void GuardedFields::CopyHeaders(Headers& out) {
  std::lock_guard<std::mutex> lock(lock_);
  out = headers_;
}

void GuardedFields::ReplaceHeaders(const Headers& headers) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!read_only_) headers_ = headers;
}

CefString GuardedFields::FindHeader(const CefString& name) {
  std::lock_guard<std::mutex> lock(lock_);
  // The multimap is ordered by the case-sensitive key, so when names differ only in case, the
  // first one in that order is returned. No match gives an empty string.
  for (const auto& h : headers_)
    if (SameName(h.first, name)) return h.second;
  return CefString();
}

void GuardedFields::PutHeader(const CefString& name, const CefString& value, bool overwrite) {
  std::lock_guard<std::mutex> lock(lock_);
  if (read_only_) return;
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (!SameName(it->first, name)) continue;
    // When a header with this name exists and overwrite is false, the existing value is kept and
    // nothing is added.
    if (!overwrite) return;
    // Removes only the first match, so a duplicate brought in through ReplaceHeaders survives. The
    // new entry keeps the caller's spelling of the name.
    headers_.erase(it);
    break;
  }
  headers_.emplace(name, value);
}

uint64 RequestImpl::NextId() {
  static std::atomic<uint64> last{0};
  // Pre-increment, so the first identifier is 1 and each later call gets the next number.
  return ++last;
}

void RequestImpl::Init(const CefString& url, ResourceType type, TransitionType transition, const CefString& referrer) {
  std::lock_guard<std::mutex> lock(lock_);
  // Ignores read_only_. The loader calls this on new or cloned requests before they are frozen.
  url_ = url, resource_type_ = type, transition_ = transition, referrer_ = referrer;
}

CefRefPtr<RequestImpl> RequestImpl::Clone() {
  // The copy gets its own identifier from the constructor, which is then overwritten, and
  // read_only_ is not copied, so the clone starts writable. Only the source is locked, because the
  // copy is not yet shared.
  CefRefPtr<RequestImpl> copy = new RequestImpl();
  std::lock_guard<std::mutex> lock(lock_);
  copy->url_ = url_, copy->method_ = method_, copy->referrer_ = referrer_, copy->first_party_ = first_party_;
  copy->policy_ = policy_, copy->headers_ = headers_, copy->flags_ = flags_;
  copy->resource_type_ = resource_type_, copy->transition_ = transition_;
  copy->identifier_ = identifier_;
  return copy;
}

void RequestImpl::SetReferrer(const CefString& referrer_url, ReferrerPolicy policy) {
  std::lock_guard<std::mutex> lock(lock_);
  if (read_only_) return;
  referrer_ = referrer_url, policy_ = policy;
}

}  // namespace cefimpl

CefRefPtr<CefRequest> CefRequest::Create() { return new cefimpl::RequestImpl(); }
CefRefPtr<CefResponse> CefResponse::Create() { return new cefimpl::ResponseImpl(); }
