/*
 * Renderer half of the test application. When WebKit starts it registers a script extension whose
 * native functions are handled by ProbeHandler. Script values are converted to process-message
 * list entries and back, nested arrays included. Callbacks passed to Probe.post are kept by id
 * until a "reply" message with that id arrives. Every context created is recorded under its
 * frame's name, and the state of each can be read back. Incoming messages can also call page
 * functions and start a pipe echo thread.
 */
#include "probe_app.h"

#include <windows.h>

#include <string>

#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "src/common/detached_thread.h"

namespace cefimpl {
namespace testing {
namespace {

// Each native function declaration binds its name to the extension's handler. The `if (!Probe)`
// guard extends an existing Probe object instead of replacing it, and probePost forwards all its
// arguments through apply.
const wchar_t kProbeScript[] =
    L"var Probe;\n"
    L"if (!Probe) Probe = {};\n"
    L"(function () {\n"
    L"  Probe.sync = function (a, b) {\n"
    L"    native function probeSync();\n"
    L"    return probeSync(a, b);\n"
    L"  };\n"
    L"  Probe.post = function () {\n"
    L"    native function probePost();\n"
    L"    return probePost.apply(null, arguments);\n"
    L"  };\n"
    L"})();\n"
    L"native function probeReport();\n"
    L"native function probeReportByBrowser();\n"
    L"native function probeClassify();\n"
    L"native function probeContexts();\n"
    L"native function probeCrash();\n";

// The frame that a message of the current context goes through: the context's own, or by browser its browser's
// main frame, else its focused frame.
enum class Route { kOwnFrame, kByBrowser };
// Returns null when there is no current context, or, when routing by browser, when the context has
// no browser. The focused frame is used only when the main frame is null.
CefRefPtr<CefFrame> SendingFrame(Route route) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context) return nullptr;
  if (route == Route::kOwnFrame) return context->GetFrame();
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  if (!browser) return nullptr;
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  return main ? main : browser->GetFocusedFrame();
}

// Sends `name` with [id (when not kNoId), values[first]...] through the frame of `route`.
constexpr int kNoId = -2;
// Slot 0 takes the id only when one is given, and the values from `first` onward follow it.
// Probe.post(f, 1, "x") with stored id 0 sends [0, 1, "x"], and Probe.post(1) sends [-1, 1].
void SendToBrowser(const CefString& name, const CefV8ValueList& values, size_t first, int id = kNoId,
                   Route route = Route::kOwnFrame) {
  CefRefPtr<CefFrame> frame = SendingFrame(route);
  if (!frame) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  if (id != kNoId) list->SetInt(0, id);
  for (size_t i = first; i < values.size(); ++i) AppendToList(list, values[i]);
  frame->SendProcessMessage(PID_BROWSER, message);
}

CefV8ValueList ValuesFrom(CefRefPtr<CefListValue> list, size_t first) {
  CefV8ValueList values;
  // Converts entries from index `first` to the end, skipping leading entries such as an id.
  for (size_t i = first; i < list->GetSize(); ++i) values.push_back(ListEntryToValue(list, i));
  return values;
}

// Echoes fixed-size messages on a named pipe that the browser process serves.
void EchoPipe(std::wstring name, int count) {
  // Opens a pipe that must already exist. Each round reads exactly 64 bytes and writes them back;
  // a short read or a failed call stops early.
  HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return;
  char buffer[64];
  for (int i = 0; i < count; ++i) {
    DWORD done = 0;
    if (!ReadFile(pipe, buffer, sizeof(buffer), &done, nullptr) || done != sizeof(buffer)) break;
    if (!WriteFile(pipe, buffer, sizeof(buffer), &done, nullptr)) break;
  }
  CloseHandle(pipe);
}

// Lives on the renderer thread; owned by the extension registry.
class ProbeHandler : public CefV8Handler {
 public:
  explicit ProbeHandler(ProbeApp* app) : app_(app) {}

  // Handles the natives by name and returns false for any other name. Setting `exception` and
  // returning true makes the script call throw.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    const std::string which = name.ToString();
    if (which == "probeSync") {
      if (arguments.size() != 2) {
        exception = "probeSync takes two arguments";
        return true;
      }
      // Probe.sync("a", 2) returns "a:2".
      retval = CefV8Value::CreateString(Text(arguments[0]) + L":" + Text(arguments[1]));
    } else if (which == "probePost") {
      const bool has_callback = !arguments.empty() && arguments[0]->IsFunction();
      // With a function first, it is stored and the values sent start after it; otherwise every
      // argument is sent and the id is -1.
      const int id = has_callback ? app_->StoreCallback(CefV8Context::GetCurrentContext(), arguments[0]) : -1;
      SendToBrowser("post", arguments, has_callback ? 1 : 0, id);
    } else if (which == "probeReport" || which == "probeReportByBrowser") {
      // A call with no arguments sends nothing.
      if (!arguments.empty())
        SendToBrowser("report", arguments, 0, kNoId, which == "probeReport" ? Route::kOwnFrame : Route::kByBrowser);
    } else if (which == "probeClassify") {
      CefRefPtr<CefV8Value> x = arguments.empty() ? CefV8Value::CreateUndefined() : arguments[0];
      // Each flag is a bool widened to int, so it prints as 0 or 1.
      retval = CefV8Value::CreateString(std::to_string(x->IsInt()) + " " + std::to_string(x->IsUInt()) + " " +
                                        std::to_string(x->IsDouble()) + " " + std::to_string(x->GetIntValue()) + " " +
                                        std::to_string(x->GetUIntValue()));
    } else if (which == "probeContexts") {
      retval = CefV8Value::CreateString(app_->ContextStates(CefV8Context::GetCurrentContext()->GetFrame()));
    } else if (which == "probeCrash") {
      // Ends the whole renderer process at once with exit code 3.
      TerminateProcess(GetCurrentProcess(), 3);
    } else {
      return false;
    }
    return true;
  }

 private:
  static std::wstring Text(CefRefPtr<CefV8Value> value) {
    if (value->IsString()) return value->GetStringValue().ToWString();
    if (value->IsInt()) return std::to_wstring(value->GetIntValue());
    // Any value that is not a string, int or bool becomes "?".
    return value->IsBool() ? (value->GetBoolValue() ? L"true" : L"false") : L"?";
  }

  ProbeApp* const app_;  // the process's application object outlives every extension
  IMPLEMENT_REFCOUNTING(ProbeHandler);
};

}  // namespace

// Appends at the current end of the list. Strings and bools are checked before numbers. An int is
// kept as an int only when its double value equals it; other numbers become doubles; undefined,
// objects and functions become null.
void AppendToList(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> value) {
  const size_t index = list->GetSize();
  if (value->IsArray()) {
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    for (int i = 0; i < value->GetArrayLength(); ++i) AppendToList(nested, value->GetValue(i));
    list->SetList(index, nested);
  } else if (value->IsString()) {
    list->SetString(index, value->GetStringValue());
  } else if (value->IsBool()) {
    list->SetBool(index, value->GetBoolValue());
  } else if (value->IsInt() && value->GetDoubleValue() == value->GetIntValue()) {
    list->SetInt(index, value->GetIntValue());
  } else if (value->IsDouble()) {
    list->SetDouble(index, value->GetDoubleValue());
  } else {
    list->SetNull(index);
  }
}

// The inverse of AppendToList. Nested lists become arrays, and any other entry type becomes null.
CefRefPtr<CefV8Value> ListEntryToValue(CefRefPtr<CefListValue> list, size_t index) {
  switch (list->GetType(index)) {
    case VTYPE_BOOL:
      return CefV8Value::CreateBool(list->GetBool(index));
    case VTYPE_INT:
      return CefV8Value::CreateInt(list->GetInt(index));
    case VTYPE_DOUBLE:
      return CefV8Value::CreateDouble(list->GetDouble(index));
    case VTYPE_STRING:
      return CefV8Value::CreateString(list->GetString(index));
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> nested = list->GetList(index);
      CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(nested->GetSize()));
      for (size_t i = 0; i < nested->GetSize(); ++i) array->SetValue(static_cast<int>(i), ListEntryToValue(nested, i));
      return array;
    }
    default:
      return CefV8Value::CreateNull();
  }
}

void ProbeApp::OnWebKitInitialized() { CefRegisterExtension("Probe", kProbeScript, new ProbeHandler(this)); }

void ProbeApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  // Contexts are appended and never removed, so released ones stay visible to ContextStates.
  // Frames that share a name share one list.
  contexts_by_frame_name_[frame->GetName().ToWString()].push_back(context);
}

int ProbeApp::StoreCallback(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback) {
  // Ids count up from 0 and are not reused.
  callbacks_[next_callback_] = {context, callback};
  return next_callback_++;
}

CefString ProbeApp::ContextStates(CefRefPtr<CefFrame> frame) const {
  std::wstring states;
  // A null frame or a name with no recorded contexts gives an empty string.
  const auto it = frame ? contexts_by_frame_name_.find(frame->GetName().ToWString()) : contexts_by_frame_name_.end();
  if (it == contexts_by_frame_name_.end()) return states;
  for (const auto& context : it->second) {
    if (!states.empty()) states += L",";
    // Two contexts, one released and one live, give "0/0,1/1".
    states += std::to_wstring(context->IsValid()) + L"/" + std::to_wstring(context->GetBrowser() != nullptr);
  }
  return states;
}

bool ProbeApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process, CefRefPtr<CefProcessMessage> message) {
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  if (name == "reply") {
    const auto it = callbacks_.find(list->GetInt(0));
    // A reply with an unknown or already used id is ignored.
    if (it == callbacks_.end()) return true;
    const Callback callback = it->second;
    // The entry is erased before the call, so a callback runs at most once even if it posts again.
    callbacks_.erase(it);
    if (callback.context->Enter()) {
      // The function is not run when its context has lost its browser, but the context is still
      // exited.
      if (callback.context->GetBrowser()) callback.function->ExecuteFunction(nullptr, ValuesFrom(list, 1));
      callback.context->Exit();
    }
    return true;
  }
  if (name == "callPage") {
    const CefString frame_name = list->GetString(0);
    // An empty frame name picks the main frame.
    CefRefPtr<CefFrame> target = frame_name.empty() ? browser->GetMainFrame() : browser->GetFrame(frame_name);
    CefRefPtr<CefV8Context> context = target ? target->GetV8Context() : nullptr;
    if (!context || !context->Enter()) return true;
    CefRefPtr<CefV8Value> function = context->GetGlobal()->GetValue(list->GetString(1));
    // A global that is missing or not a function is ignored.
    if (function && function->IsFunction()) function->ExecuteFunction(nullptr, ValuesFrom(list, 2));
    context->Exit();
    return true;
  }
  if (name == "echoPipe") {
    // The echo runs on a detached thread so the renderer thread is not blocked while the pipe is
    // served.
    StartDetachedThread([pipe = list->GetString(0).ToWString(), count = list->GetInt(1)] { EchoPipe(pipe, count); });
    return true;
  }
  // Other message names are left unhandled.
  return false;
}

}  // namespace testing
}  // namespace cefimpl
