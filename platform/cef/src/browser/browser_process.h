// The browser process's CEF state: settings, application, final command line, named threads, browsers.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "src/common/message_loop.h"

namespace cefimpl {

class BrowserImpl;

// Lives for the whole process once CefInitialize has run (never destroyed: CEF's threads may outlive the
// process's static objects at exit); its fields are written during CefInitialize, then read anywhere.
class BrowserProcess {
 public:
  // Null before CefInitialize (and in sub-processes).
  static BrowserProcess* Get();

  CefSettings settings;
  CefRefPtr<CefApp> app;
  CefRefPtr<CefBrowserProcessHandler> handler;  // may be null
  CefRefPtr<CefCommandLine> command_line;       // after OnBeforeCommandLineProcessing
  std::wstring executable_path;
  std::wstring cache_path;  // empty: nothing is stored on disk
  std::wstring locale;
  MessageLoop* ui_loop = nullptr;
  MessageLoop* io_loop = nullptr;
  bool multi_threaded_message_loop = false;
  std::atomic<bool> shut_down{false};

  int NextBrowserId() { return ++last_browser_id_; }
  int64_t NextFrameId() { return ++last_frame_id_; }

  void AddBrowser(CefRefPtr<BrowserImpl> browser);
  void RemoveBrowser(int id);
  CefRefPtr<BrowserImpl> FindBrowser(int id);
  std::vector<CefRefPtr<BrowserImpl>> Browsers();

 private:
  friend bool StartBrowserProcess(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>);
  std::atomic<int> last_browser_id_{0};
  std::atomic<int64_t> last_frame_id_{0};
  std::mutex lock_;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;
};

// The settings, command line and app of the last CefInitialize, for the testing seams.
const CefSettings* LastInitializeSettings();

}  // namespace cefimpl
