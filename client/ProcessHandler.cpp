/*
 * Supplies the process-level callbacks of the web-view library. When WebKit starts in a renderer
 * it registers two JavaScript extension objects, one for synchronous and one for asynchronous
 * calls, and before command-line processing it adds Chromium switches. Both go only through the
 * bound exports and do nothing for an export the library lacks.
 */
#include "ProcessHandler.h"

#include "QvCefSdkBinding.h"

namespace {

// The guard reuses an object the page already has; the "native function" declaration is V8
// extension syntax that hands the call to the native handler registered under the object's name.
constexpr wchar_t kSyncObjectScript[] =
    L"var QVTesselSyn;\n"
    L"if (!QVTesselSyn) QVTesselSyn = {};\n"
    L"(function() {\n"
    L"  QVTesselSyn.TesselCommunicateSync = function(szReq, szJson) {\n"
    L"    native function TesselCommunicateSync();\n"
    L"    return TesselCommunicateSync(szReq, szJson);\n"
    L"  };\n"
    L"})();\n";

constexpr wchar_t kAsyncObjectScript[] =
    L"var QVTesselAsyn;\n"
    L"if (!QVTesselAsyn) QVTesselAsyn = {};\n"
    L"(function() {\n"
    L"  QVTesselAsyn.TesselCommunicateAsyn = function(szReq, szJson) {\n"
    L"    native function TesselCommunicateAsyn();\n"
    L"    return TesselCommunicateAsyn(szReq, szJson);\n"
    L"  };\n"
    L"})();\n";

}  // namespace

void CTesselCEFProcessHandler::OnWebKitInitialized() {
  const QvCefSdkBinding& api = QvCefSdkApi();
  // Each registration is skipped on its own when its export is null, so one object may exist
  // without the other.
  if (api.register_jsnative_func) api.register_jsnative_func(L"QVTesselSyn", kSyncObjectScript);
  if (api.register_async_jsnative_func) api.register_async_jsnative_func(L"QVTesselAsyn", kAsyncObjectScript);
}

void CTesselCEFProcessHandler::OnContextInitialized() {}

void CTesselCEFProcessHandler::OnBeforeCommandLineProcessing(const char*) {
  const QvCefSdkBinding& api = QvCefSdkApi();
  // Without this export not one switch is added.
  if (!api.append_cmdline) return;
  api.append_cmdline(L"--disable-web-security", L"1");
  api.append_cmdline(L"--disable-site-isolation-trials", L"1");
  api.append_cmdline(L"--process-per-tab", L"");
  api.append_cmdline(L"--log-severity", L"ERROR");
}

QvCefSdk::IQvBrowserEvent* CTesselCEFProcessHandler::GetPopupEventSink() { return nullptr; }
