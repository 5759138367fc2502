/*
 * Runs a renderer process: it connects to the browser process's channel, turns its messages into
 * renderer-side browsers, frames and script contexts, and reports page activity back. Incoming
 * messages are reposted to the renderer thread, where OnMessage decodes and dispatches each one,
 * and a malformed or unknown message ends the loop. Contexts follow a fixed order: the handler's
 * OnContextReleased comes before the engine releases a context, and OnContextCreated comes after
 * the engine makes one and before page scripts run. RendererHost calls from the engine become
 * messages tagged with the frame's browser and frame ids.
 */
#include "src/renderer/renderer_process.h"

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/common/values_impl.h"

namespace cefimpl {

RendererProcess::RendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> command_line)
    : app_(app), command_line_(command_line) {}

int RendererProcess::Run() {
  loop_ = new MessageLoop();  // the process's main thread is the renderer thread; never deleted
  // Registered so that CefPostTask(TID_RENDERER, ...) reaches this loop, both for incoming
  // messages and for the engine's timers.
  SetNamedLoop(TID_RENDERER, loop_);
  std::wstring channel_name = command_line_->GetSwitchValue("cef-channel").ToWString();
  // The channel name comes from the cef-channel switch.
  channel_ = ipc::Channel::Connect(channel_name);
  if (!channel_) {
    LOG(ERROR) << "renderer: cannot open the channel to the browser process";
    return 1;
  }
  if (app_) {
    app_->OnBeforeCommandLineProcessing("renderer", command_line_);
    handler_ = app_->GetRenderProcessHandler();
  }
  // OnWebKitInitialized runs before the engine is made, in the order the engine's factory expects.
  if (handler_) handler_->OnWebKitInitialized();
  engine_ = CreateRendererEngine(*this);
  channel_->Start(
      [this](ipc::Message message) {
        CefPostTask(TID_RENDERER, base::BindOnce(&RendererProcess::OnMessage, base::Unretained(this), message));
      },
      [this] { loop_->Quit(); });
  // Announced only once the engine exists and the channel is listening, so the browser's first
  // messages can be handled.
  Send(ipc::Encode(ipc::RendererReady{GetCurrentProcessId()}));
  loop_->Run();
  // On shutdown each live context is released, with its handler notification, before frames are
  // detached; the engine goes after all browsers and the channel closes last. The handler's
  // OnBrowserDestroyed is not called on this path.
  for (auto& b : browsers_) {
    for (auto& frame : b.second->Frames()) ReleaseContext(b.second, frame);
    b.second->Destroy();
  }
  browsers_.clear();
  engine_.reset();
  channel_->Close();
  return 0;
}

void RendererProcess::Send(const ipc::Message& message) {
  // Does nothing if the channel never connected.
  if (channel_) channel_->Send(message);
}

void RendererProcess::OnMessage(const ipc::Message& message) {
  using ipc::MessageType;
  bool ok = true;
  switch (message.type) {
    case MessageType::kBrowserCreated: {
      ipc::BrowserCreated m;
      if ((ok = ipc::Decode(message, &m))) OnBrowserCreated(m);
      break;
    }
    case MessageType::kBrowserDestroyed: {
      ipc::BrowserDestroyed m;
      if ((ok = ipc::Decode(message, &m))) OnBrowserDestroyed(m);
      break;
    }
    case MessageType::kContextCreate: {
      ipc::ContextCreate m;
      if ((ok = ipc::Decode(message, &m))) OnContextCreate(m);
      break;
    }
    case MessageType::kContextRelease: {
      ipc::ContextRelease m;
      if ((ok = ipc::Decode(message, &m))) OnContextRelease(m);
      break;
    }
    case MessageType::kProcessMessageToRenderer: {
      ipc::ProcessMessage m;
      if ((ok = ipc::Decode(message, &m))) OnProcessMessage(m);
      break;
    }
    case MessageType::kExecuteJavaScript: {
      ipc::ExecuteJavaScript m;
      if ((ok = ipc::Decode(message, &m))) OnExecuteJavaScript(m);
      break;
    }
    case MessageType::kKeyEvent: {
      ipc::KeyEvent m;
      if ((ok = ipc::Decode(message, &m))) OnKeyEvent(m);
      break;
    }
    case MessageType::kMouseEvent: {
      ipc::MouseEvent m;
      if ((ok = ipc::Decode(message, &m))) OnMouseEvent(m);
      break;
    }
    case MessageType::kGoodbye:
      loop_->Quit();
      break;
    // Writes through a null pointer so the process faults on request.
    case MessageType::kCrashForTesting:
      *static_cast<volatile int*>(nullptr) = 0;
      break;
    default:
      ok = false;
  }
  // Any decode failure or unknown type is treated as a broken peer: it is logged with its type
  // number and the loop stops.
  if (!ok) {
    LOG(ERROR) << "renderer: malformed message " << static_cast<uint32_t>(message.type) << " from the browser";
    loop_->Quit();
  }
}

CefRefPtr<RendererBrowser> RendererProcess::FindBrowser(int id) {
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

CefRefPtr<RendererFrame> RendererProcess::FindFrame(int browser_id, int64 frame_id) {
  CefRefPtr<RendererBrowser> browser = FindBrowser(browser_id);
  return browser ? browser->FindFrame(frame_id) : nullptr;
}

void RendererProcess::OnBrowserCreated(const ipc::BrowserCreated& m) {
  // A repeated creation message for a known id is ignored.
  if (FindBrowser(m.browser_id)) return;
  CefRefPtr<RendererBrowser> browser = new RendererBrowser(this, m.browser_id, m.is_popup);
  // The main frame gets parent id -1 and exists before the handler hears of the browser.
  browser->EnsureFrame(m.main_frame_id, -1, true);
  browsers_[m.browser_id] = browser;
  if (handler_) handler_->OnBrowserCreated(browser.get(), m.extra_info);
}

void RendererProcess::OnBrowserDestroyed(const ipc::BrowserDestroyed& m) {
  CefRefPtr<RendererBrowser> browser = FindBrowser(m.browser_id);
  if (!browser) return;
  // Contexts are released while the frames are still valid, then the frames are detached and the
  // browser is dropped from the map; the local reference keeps it alive for the handler's last
  // call.
  for (auto& frame : browser->Frames()) ReleaseContext(browser, frame);
  browser->Destroy();
  browsers_.erase(m.browser_id);
  if (handler_) handler_->OnBrowserDestroyed(browser.get());
}

void RendererProcess::ReleaseContext(CefRefPtr<RendererBrowser> browser, CefRefPtr<RendererFrame> frame) {
  // Frames without a context are skipped, so a second call does nothing.
  if (!frame->has_context) return;
  CefRefPtr<CefV8Context> context = engine_->GetContext(frame.get());
  // The handler sees the context while it is still valid, and the engine invalidates it next.
  if (handler_) handler_->OnContextReleased(browser.get(), frame.get(), context);
  engine_->ReleaseContext(frame.get());
  frame->has_context = false;
}

void RendererProcess::OnContextCreate(const ipc::ContextCreate& m) {
  CefRefPtr<RendererBrowser> browser = FindBrowser(m.browser_id);
  if (!browser) return;
  // A frame first named here is created, so a subframe appears with its first document.
  CefRefPtr<RendererFrame> frame = browser->EnsureFrame(m.frame_id, m.parent_frame_id, m.is_main);
  // A new document replaces the old one, so any earlier context is released first.
  ReleaseContext(browser, frame);
  frame->SetDocument(m.url, m.name);
  CefRefPtr<CefV8Context> context = engine_->CreateContext(browser.get(), frame.get(), m.title);
  // Set before OnContextCreated so that GetV8Context works inside the handler.
  frame->has_context = true;
  if (handler_) handler_->OnContextCreated(browser.get(), frame.get(), context);
  engine_->RunPageScripts(frame.get(), m.scripts);
  // Acknowledged only after the page scripts have run; an unknown browser returns above without an
  // acknowledgement.
  Send(ipc::Encode(ipc::ContextReady{m.browser_id, m.frame_id}));
}

void RendererProcess::OnContextRelease(const ipc::ContextRelease& m) {
  CefRefPtr<RendererBrowser> browser = FindBrowser(m.browser_id);
  CefRefPtr<RendererFrame> frame = browser ? browser->FindFrame(m.frame_id) : nullptr;
  if (!frame) return;
  ReleaseContext(browser, frame);
  // When the frame itself goes away it is also detached and removed.
  if (m.detach) browser->RemoveFrame(m.frame_id);
}

void RendererProcess::OnProcessMessage(const ipc::ProcessMessage& m) {
  CefRefPtr<RendererBrowser> browser = FindBrowser(m.browser_id);
  // An unknown browser or a missing handler drops the message, while an unknown frame id still
  // reaches the handler with a null frame.
  if (!browser || !handler_) return;
  CefRefPtr<RendererFrame> frame = browser->FindFrame(m.frame_id);
  handler_->OnProcessMessageReceived(browser.get(), frame.get(), PID_BROWSER,
                                     MakeReceivedProcessMessage(m.name, m.arguments));
}

void RendererProcess::OnExecuteJavaScript(const ipc::ExecuteJavaScript& m) {
  CefRefPtr<RendererFrame> frame = FindFrame(m.browser_id, m.frame_id);
  // Goes through the frame, which drops the code when it has no context.
  if (frame) frame->ExecuteJavaScript(m.code, m.script_url, m.start_line);
}

void RendererProcess::OnKeyEvent(const ipc::KeyEvent& m) {
  CefRefPtr<RendererFrame> frame = FindFrame(m.browser_id, m.frame_id);
  bool handled = frame && frame->has_context && engine_->DispatchKeyEvent(frame.get(), m.event);
  // An acknowledgement is always sent, with handled false when the frame or its context is
  // missing, so each sequence number gets a reply.
  Send(ipc::Encode(ipc::KeyEventAck{m.browser_id, m.sequence, handled}));
}

void RendererProcess::OnMouseEvent(const ipc::MouseEvent& m) {
  CefRefPtr<RendererFrame> frame = FindFrame(m.browser_id, m.frame_id);
  bool prevented = false;
  if (frame && frame->has_context) {
    PageMouseEvent e;
    // Copies the IPC fields into the engine's event type, casting the button number to
    // cef_mouse_button_type_t.
    e.kind = m.kind, e.x = m.x, e.y = m.y, e.button = static_cast<cef_mouse_button_type_t>(m.button);
    e.modifiers = m.modifiers, e.click_count = m.click_count, e.delta_x = m.delta_x, e.delta_y = m.delta_y;
    e.link_url = m.link_url;
    prevented = engine_->DispatchMouseEvent(frame.get(), e);
  }
  Send(ipc::Encode(ipc::MouseEventAck{m.browser_id, m.sequence, prevented}));
}

void RendererProcess::SetTitle(CefRefPtr<CefFrame> frame, const CefString& title) {
  // Detached frames have no browser and are skipped, here as in Navigate, OpenWindow and
  // ConsoleMessage.
  if (!frame || !frame->GetBrowser()) return;
  Send(ipc::Encode(ipc::TitleChange{frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier(), title}));
}

void RendererProcess::Navigate(CefRefPtr<CefFrame> frame, const CefString& url) {
  if (!frame || !frame->GetBrowser()) return;
  Send(ipc::Encode(ipc::Navigate{frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier(), url, false}));
}

void RendererProcess::OpenWindow(CefRefPtr<CefFrame> frame, const CefString& url, const CefString& target,
                                 const CefString& features, bool user_gesture) {
  if (!frame || !frame->GetBrowser()) return;
  ipc::OpenWindow m;
  m.browser_id = frame->GetBrowser()->GetIdentifier(), m.frame_id = frame->GetIdentifier();
  m.url = url, m.target_name = target, m.features = features, m.user_gesture = user_gesture;
  Send(ipc::Encode(m));
}

void RendererProcess::ConsoleMessage(CefRefPtr<CefFrame> frame, cef_log_severity_t level, const CefString& message,
                                     const CefString& source, int line) {
  // Logged before the detached-frame check, so messages from detached frames still reach the log.
  LOG(INFO) << "console: \"" << message.ToString() << "\", source: " << source.ToString() << " (" << line << ")";
  if (!frame || !frame->GetBrowser()) return;
  ipc::ConsoleMessage m;
  m.browser_id = frame->GetBrowser()->GetIdentifier(), m.frame_id = frame->GetIdentifier();
  m.level = level, m.message = message, m.source = source, m.line = line;
  Send(ipc::Encode(m));
}

int RunRendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> command_line) {
  // Allocated and never freed, so the raw process pointers held by browsers and frames stay valid.
  auto* process = new RendererProcess(app, command_line);  // lives until the process ends
  return process->Run();
}

}  // namespace cefimpl
