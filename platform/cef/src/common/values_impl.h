// Internal access to the value classes.
#pragma once

#include "include/cef_values.h"

namespace cefimpl {

// Makes a list (and everything below it) read-only, as a received message's list is.
void MakeReadOnly(CefRefPtr<CefListValue> list);

}  // namespace cefimpl

#include "include/cef_process_message.h"

namespace cefimpl {
// A process message as it arrives: `arguments` (a private copy) becomes read-only.
CefRefPtr<CefProcessMessage> MakeReceivedProcessMessage(const CefString& name, CefRefPtr<CefListValue> arguments);
}  // namespace cefimpl
