// CefRequest and CefResponse of the stand-in.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "include/cef_request.h"
#include "include/cef_response.h"

namespace cefimpl {

// The fields and headers that a request and a response share: read under one lock, frozen once read-only.
// Part of its owner's object; any thread.
class GuardedFields {
 public:
  using Headers = std::multimap<CefString, CefString>;  // the HeaderMap of both interfaces
  // Not under the lock. read_only_ is atomic, and the loader flips it around the handler calls
  // that may edit the request.
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

 protected:
  // Returns a copy taken under the lock, so a concurrent Set cannot tear the string being read.
  CefString Get(const CefString& field) {
    std::lock_guard<std::mutex> lock(lock_);
    return field;
  }
  // Writes to a read-only object are dropped silently, with no error reported.
  void Set(CefString& field, const CefString& value) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!read_only_) field = value;
  }
  void CopyHeaders(Headers& out);
  void ReplaceHeaders(const Headers& headers);
  CefString FindHeader(const CefString& name);
  void PutHeader(const CefString& name, const CefString& value, bool overwrite);

  // One mutex guards every string field of the owner as well as the headers.
  std::mutex lock_;
  std::atomic<bool> read_only_{false};
  Headers headers_;
};

// Lives on any thread (guarded); owned by references.
class RequestImpl : public CefRequest, public GuardedFields {
 public:
  RequestImpl() : identifier_(NextId()) {}

  bool IsReadOnly() override { return read_only_; }
  CefString GetURL() override { return Get(url_); }
  void SetURL(const CefString& url) override { Set(url_, url); }
  CefString GetMethod() override { return Get(method_); }
  void SetMethod(const CefString& method) override { Set(method_, method); }
  void SetReferrer(const CefString& referrer_url, ReferrerPolicy policy) override;
  CefString GetReferrerURL() override { return Get(referrer_); }
  // The policy is set only together with the referrer, in SetReferrer.
  ReferrerPolicy GetReferrerPolicy() override { return policy_; }
  void GetHeaderMap(HeaderMap& headerMap) override { CopyHeaders(headerMap); }
  void SetHeaderMap(const HeaderMap& headerMap) override { ReplaceHeaders(headerMap); }
  CefString GetHeaderByName(const CefString& name) override { return FindHeader(name); }
  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override {
    PutHeader(name, value, overwrite);
  }
  int GetFlags() override { return flags_; }
  void SetFlags(int flags) override {
    // Like the other setters, this does nothing while the request is read-only.
    if (!read_only_) flags_ = flags;
  }
  CefString GetFirstPartyForCookies() override { return Get(first_party_); }
  void SetFirstPartyForCookies(const CefString& url) override { Set(first_party_, url); }
  ResourceType GetResourceType() override { return resource_type_; }
  TransitionType GetTransitionType() override { return transition_; }
  uint64 GetIdentifier() override { return identifier_; }

  // Set up by the loader before handlers see the request.
  void Init(const CefString& url, ResourceType type, TransitionType transition, const CefString& referrer);
  // Used for each redirect hop. The clone keeps the method, headers, flags and identifier, so
  // every hop of one load shares one identifier.
  CefRefPtr<RequestImpl> Clone();

 private:
  static uint64 NextId();

  // A new request uses the GET method until it is changed.
  CefString url_, method_{"GET"}, referrer_, first_party_;
  ReferrerPolicy policy_ = REFERRER_POLICY_DEFAULT;
  int flags_ = 0;
  ResourceType resource_type_ = RT_MAIN_FRAME;
  TransitionType transition_ = TT_EXPLICIT;
  // Set once in the constructor from NextId, and then only through Clone.
  uint64 identifier_;
  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// Lives on any thread (guarded); owned by references.
class ResponseImpl : public CefResponse, public GuardedFields {
 public:
  bool IsReadOnly() override { return read_only_; }
  cef_errorcode_t GetError() override { return error_; }
  void SetError(cef_errorcode_t error) override {
    if (!read_only_) error_ = error;
  }
  int GetStatus() override { return status_; }
  void SetStatus(int status) override {
    if (!read_only_) status_ = status;
  }
  CefString GetStatusText() override { return Get(status_text_); }
  void SetStatusText(const CefString& statusText) override { Set(status_text_, statusText); }
  CefString GetMimeType() override { return Get(mime_type_); }
  void SetMimeType(const CefString& mimeType) override { Set(mime_type_, mimeType); }
  CefString GetCharset() override { return Get(charset_); }
  void SetCharset(const CefString& charset) override { Set(charset_, charset); }
  CefString GetHeaderByName(const CefString& name) override { return FindHeader(name); }
  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override {
    PutHeader(name, value, overwrite);
  }
  void GetHeaderMap(HeaderMap& headerMap) override { CopyHeaders(headerMap); }
  void SetHeaderMap(const HeaderMap& headerMap) override { ReplaceHeaders(headerMap); }
  CefString GetURL() override { return Get(url_); }
  void SetURL(const CefString& url) override { Set(url_, url); }

 private:
  // Atomic because their getters and setters skip the mutex.
  std::atomic<cef_errorcode_t> error_{ERR_NONE};
  std::atomic<int> status_{0};
  CefString status_text_, mime_type_, charset_, url_;
  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace cefimpl
