// Start-up of a probe program (end-to-end tests, benchmark) as CEF's browser process, and its pages.
#pragma once

#include <string>

#include "include/cef_app.h"
#include "support/probe_client.h"

namespace cefimpl {
namespace testing {

// The run's folder for pages and CEF's cache (in the temporary folder, one per process).
std::wstring ProbeFolder();
// Writes a page into the run's folder and gives its file URL.
std::wstring WriteProbePage(const std::wstring& name, const std::string& html);
// CefInitialize with CEF's own UI thread and windowless rendering; the main thread stays the caller's.
bool StartProbeBrowserProcess(CefRefPtr<CefApp> app);
// A windowless browser of `client` on `url`, once it exists; null when it did not come.
CefRefPtr<CefBrowser> OpenProbeBrowser(CefRefPtr<ProbeClient> client, const std::wstring& url);

}  // namespace testing
}  // namespace cefimpl
