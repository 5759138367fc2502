// A renderer process: its channel to the browser process, its browsers and frames, and the engine.
#pragma once

#include <map>
#include <memory>

#include "include/cef_app.h"
#include "src/common/message_loop.h"
#include "src/ipc/channel.h"
#include "src/renderer/renderer_engine.h"
#include "src/renderer/renderer_objects.h"

namespace cefimpl {

// Lives on the renderer thread (the process's main thread); owned by RunRendererProcess for the process's life.
class RendererProcess : public RendererHost {
 public:
  RendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> command_line);
  // Runs until the browser process says goodbye or the pipe breaks; returns the exit code.
  int Run();

  // Sends a message to the browser process (any thread).
  void Send(const ipc::Message& message);
  RendererEngine* engine() { return engine_.get(); }

  // RendererHost
  void SetTitle(CefRefPtr<CefFrame> frame, const CefString& title) override;
  void Navigate(CefRefPtr<CefFrame> frame, const CefString& url) override;
  void OpenWindow(CefRefPtr<CefFrame> frame, const CefString& url, const CefString& target, const CefString& features,
                  bool user_gesture) override;
  void ConsoleMessage(CefRefPtr<CefFrame> frame, cef_log_severity_t level, const CefString& message,
                      const CefString& source, int line) override;

 private:
  void OnMessage(const ipc::Message& message);
  void OnBrowserCreated(const ipc::BrowserCreated& m);
  void OnBrowserDestroyed(const ipc::BrowserDestroyed& m);
  void OnContextCreate(const ipc::ContextCreate& m);
  void OnContextRelease(const ipc::ContextRelease& m);
  void OnProcessMessage(const ipc::ProcessMessage& m);
  void OnExecuteJavaScript(const ipc::ExecuteJavaScript& m);
  void OnKeyEvent(const ipc::KeyEvent& m);
  void OnMouseEvent(const ipc::MouseEvent& m);
  void ReleaseContext(CefRefPtr<RendererBrowser> browser, CefRefPtr<RendererFrame> frame);
  CefRefPtr<RendererBrowser> FindBrowser(int id);
  CefRefPtr<RendererFrame> FindFrame(int browser_id, int64 frame_id);

  CefRefPtr<CefApp> app_;
  CefRefPtr<CefCommandLine> command_line_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  MessageLoop* loop_ = nullptr;
  std::unique_ptr<ipc::Channel> channel_;
  std::unique_ptr<RendererEngine> engine_;
  std::map<int, CefRefPtr<RendererBrowser>> browsers_;
};

// The body of CefExecuteProcess for "--type=renderer".
int RunRendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> command_line);

}  // namespace cefimpl
