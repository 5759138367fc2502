#include "include/cef_process_message.h"

#include "src/common/values_impl.h"

namespace {

// Lives on any thread (not thread-safe); owned by references.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name, CefRefPtr<CefListValue> arguments) : name_(name), arguments_(arguments) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return arguments_->IsReadOnly(); }
  CefRefPtr<CefProcessMessage> Copy() override { return new ProcessMessageImpl(name_, arguments_->Copy()); }
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return arguments_; }

 private:
  CefString name_;
  CefRefPtr<CefListValue> arguments_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new ProcessMessageImpl(name, CefListValue::Create());
}

namespace cefimpl {

// A received message: the list is already a private copy and is made read-only.
CefRefPtr<CefProcessMessage> MakeReceivedProcessMessage(const CefString& name, CefRefPtr<CefListValue> arguments) {
  if (!arguments) arguments = CefListValue::Create();
  MakeReadOnly(arguments);
  return new ProcessMessageImpl(name, arguments);
}

}  // namespace cefimpl
