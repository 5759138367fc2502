// The application object of the stand-in's end-to-end tests and of its benchmark. In a renderer it registers
// the script object `Probe`, whose natives report to the browser process, answer at once, keep callbacks for
// the browser's reply, classify numbers and tell which contexts are still valid; it also runs page functions
// that the browser process names. In the browser process it does nothing.
#pragma once

#include <map>
#include <vector>

#include "include/cef_app.h"

namespace cefimpl {
namespace testing {

// Lives on the renderer thread (its renderer half) or the main thread; owned by the process's entry.
//
// Script side (every frame):
//   Probe.sync(a, b)          -> "<a>:<b>", answered in the renderer
//   Probe.post(callback, ...) -> sends "post" [id, values...]; the browser's "reply" [id, values...] runs
//                                callback(values...) in the calling context, if it is still valid
//   probeReport(key, ...)     -> sends "report" [key, values...] through the calling frame
//   probeReportByBrowser(key, ...) -> the same through the browser's main frame, else its focused frame, as a
//                                page bridge does; nothing is sent when it has neither
//   probeClassify(x)          -> "int uint double GetIntValue GetUIntValue", each flag 0 or 1
//   probeContexts()           -> "<valid>/<has browser>" of every context this frame has had, oldest first
//   probeCrash()              -> the renderer process ends at once with exit code 3
// Browser to renderer:
//   "reply" [id, values...]            -> runs the stored callback
//   "callPage" [frame name, function, values...] -> calls the page function of that frame ("" for the main
//                                          frame) with the values, if it is a function
//   "echoPipe" [pipe name, count]      -> a thread of the renderer connects to the named pipe and echoes
//                                          `count` messages of 64 bytes back
// Values travel as list entries: arrays as nested lists, in both directions.
class ProbeApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnWebKitInitialized() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // The Probe natives.
  int StoreCallback(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback);
  CefString ContextStates(CefRefPtr<CefFrame> frame) const;

 private:
  struct Callback {
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> function;
  };
  std::map<int, Callback> callbacks_;
  int next_callback_ = 0;
  std::map<std::wstring, std::vector<CefRefPtr<CefV8Context>>> contexts_by_frame_name_;

  IMPLEMENT_REFCOUNTING(ProbeApp);
};

// Script values into list entries and back; arrays are nested lists.
void AppendToList(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> value);
CefRefPtr<CefV8Value> ListEntryToValue(CefRefPtr<CefListValue> list, size_t index);

}  // namespace testing
}  // namespace cefimpl
