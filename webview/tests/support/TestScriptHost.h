// The host objects that every process of a test program hands to __init_ex. In a renderer they answer
// synchronous calls and callbacks by fixed rules (below), so pages can report what arrived; in the browser
// process they record what the library delivers.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IQvCef.h"

// The exports the host objects call, bound by the test program (linked or by name).
struct ScriptHostExports {
  QvCefSdk::FnRegisterJsnativeFunc registerSync = nullptr;
  QvCefSdk::FnRegisterAsyncJsnativeFunc registerAsync = nullptr;
  QvCefSdk::FnAppendCmdline appendCmdline = nullptr;
};

// One DoJsPost as the browser process saw it.
struct PostRecord {
  int browserId = 0;
  std::string name;
  std::string args;                // VariantsText of all arguments, the callback id first
  std::vector<std::string> texts;  // each argument's VariantText
  DWORD threadId = 0;
};

// Renderer rules:
// - sync "Describe": answers a BSTR "id=<browser>;fn=<name>;<VariantsText of the arguments>".
// - sync "SendCPPTask"(req, json): req "uint" answers VT_UINT 0xFFFFFFFF, "ui4" VT_UI4 5, "bool" VT_BOOL 0xFFFF,
//   "int" VT_INT -7, "none" nothing, "after" the calling browser's last after-callback record (empty until its
//   first), anything else as "Describe".
// - before-callback of a page function named "withExtras": appends VT_I4 42, VT_BSTR "extra", VT_UI4 1.
// - after-callback: keeps "<message>|<function>|<VariantText of the result>" for "after", a record a browser, so
//   that a test's fresh browser never reads what an earlier test's page left, however renderers are shared.
class TestScriptHost : public QvCefSdk::IQvBrowserAppEvent, public QvCefSdk::IJSCallbackHandler {
 public:
  explicit TestScriptHost(const ScriptHostExports& exports) : m_exports(exports) {}

  // IQvBrowserAppEvent
  void OnWebKitInitialized() override;
  void OnContextInitialized() override;
  void OnBeforeCommandLineProcessing(const char* processType) override;
  QvCefSdk::IQvBrowserEvent* GetPopupEventSink() override { return m_popupSink; }

  // IJSCallbackHandler
  bool DoJsSend(int browserId, const char* functionName, const VARIANT* args, int argCount, VARIANT* result) override;
  bool OnBeforeJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT*& extraArgs,
                          int& extraCount) override;
  void OnAfterJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT* result) override;
  bool DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) override;

  // Browser process.
  void SetPopupSink(QvCefSdk::IQvBrowserEvent* sink) { m_popupSink = sink; }
  // Runs on CEF's UI thread for every DoJsPost, after it was recorded.
  void SetPostReaction(std::function<void(const PostRecord&)> reaction);
  std::vector<PostRecord> Posts();
  // The number of posts so far: a mark from which later waits look.
  size_t Mark();
  // Waits (pumping the calling thread's messages) for a post from `from` on that `match` accepts.
  bool WaitForPost(const std::function<bool(const PostRecord&)>& match, DWORD timeoutMs, PostRecord* found,
                   size_t from = 0);
  // A page's report: QVWebApp.PostCPPTask(tag, text) arrives as [id, VT_EMPTY, tag, text].
  bool WaitForReport(const std::string& tag, DWORD timeoutMs, std::string* text, size_t from = 0);
  bool contextInitialized() const { return m_contextInitialized; }

 private:
  ScriptHostExports m_exports;
  QvCefSdk::IQvBrowserEvent* m_popupSink = nullptr;
  bool m_contextInitialized = false;
  std::mutex m_lock;
  std::vector<PostRecord> m_posts;
  std::function<void(const PostRecord&)> m_reaction;
  std::map<int, std::string> m_lastAfter;  // by browser id
  std::vector<VARIANT> m_extras;
};

// The host's script objects: a synchronous "QVTestSyn" (Describe, and a PostCPPTask that is asynchronous by
// name) and an asynchronous "QVTestAsyn" (Post, and a SendCPPTask that is synchronous by name).
extern const wchar_t kTestSyncObjectCode[];
extern const wchar_t kTestAsyncObjectCode[];
