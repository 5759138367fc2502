/*
 * Runs one renderer child process and its pipe from the browser side. Launch builds the child's
 * command line and starts it, and a detached worker thread waits for the child to connect, then
 * hands the channel to the UI thread. The channel's reader thread posts each message to the UI
 * thread, but only while it holds one of a fixed number of credits, and a credit comes back after
 * the message is handled. The worker and reader threads share only the Shared block, whose owner
 * pointer is cleared when the connection is destroyed, so tasks still pending after that do
 * nothing.
 */
#include "src/browser/renderer_connection.h"

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_process.h"
#include "src/common/detached_thread.h"
#include "src/common/logging.h"
#include "src/common/process_launch.h"

namespace cefimpl {
namespace {

constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kKilledExitCode = 1;
// A renderer's messages waiting on the UI thread at any time: a task posted there meanwhile (a close, say) runs
// after at most these few, however fast a page sends; the page's further sends wait in the pipe.
constexpr LONG kMessagesInFlight = 16;

// Waits up to three seconds for the child to exit. If it is still running, the code stays
// STILL_ACTIVE and the result is an abnormal termination.
cef_termination_status_t StatusOf(HANDLE process) {
  if (!process) return TS_ABNORMAL_TERMINATION;
  WaitForSingleObject(process, 3000);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  // An exit code of 0xC0000000 or above, or exactly 0x80000003, counts as a crash. Kill's exit
  // code of 1 counts as killed, and any other code is abnormal.
  if (code >= 0xC0000000 || code == 0x80000003) return TS_PROCESS_CRASHED;
  if (code == kKilledExitCode) return TS_PROCESS_WAS_KILLED;
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

// Outlives the connection for as long as any thread or posted task still holds a reference to it.
struct RendererConnection::Shared {
  explicit Shared(RendererConnection* owner) : owner(owner) {}
  ~Shared() {
    CloseHandle(credits);
    CloseHandle(ended);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Reader thread: waits until fewer than kMessagesInFlight messages wait on the UI thread; false once the
  // connection has ended.
  bool TakeCredit() {
    HANDLE waits[] = {ended, credits};
    // When both handles are signalled, the wait reports the lowest index. An ended connection
    // therefore wins over a free credit, and the reader drops the message.
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
  }
  // UI thread, after a message has been handled.
  void GiveCredit() { ReleaseSemaphore(credits, 1, nullptr); }

  RendererConnection* owner;  // read and cleared on the UI thread only
  // Starts full, with kMaxMessagesInFlight free credits, so up to sixteen messages can be posted
  // before the reader thread blocks.
  HANDLE credits = CreateSemaphoreW(nullptr, kMessagesInFlight, kMessagesInFlight, nullptr);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set when no message is wanted any more
};

RendererConnection::RendererConnection(Listener listener)
    : listener_(std::move(listener)), shared_(std::make_shared<Shared>(this)) {}

RendererConnection::~RendererConnection() {
  // Clears owner before End, so no task posted earlier can call back into this object once it is
  // gone.
  shared_->owner = nullptr;
  End();
  if (process_) CloseHandle(process_);
}

void RendererConnection::Launch() {
  BrowserProcess* bp = BrowserProcess::Get();
  std::wstring name = ipc::Channel::UniqueName();
  std::unique_ptr<ipc::Channel> server = ipc::Channel::CreateServer(name);
  std::wstring program = CefString(&bp->settings.browser_subprocess_path).ToWString();
  if (program.empty()) program = bp->executable_path;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(program);
  command_line->AppendSwitchWithValue("type", "renderer");
  command_line->AppendSwitchWithValue("cef-channel", name);
  command_line->AppendSwitchWithValue("lang", bp->locale);
  std::wstring log_file = LogFilePath();
  if (!log_file.empty()) command_line->AppendSwitchWithValue("log-file", log_file);
  if (bp->handler) bp->handler->OnBeforeChildProcessLaunch(command_line);
  std::wstring text = command_line->GetCommandLineString().ToWString();

  PROCESS_INFORMATION info{};
  // A failed server pipe counts as a failed start. OnBroken is posted rather than called, so
  // on_gone never fires from inside Launch.
  bool started = server && StartWithStandardHandlesOnly(program, text, &info);
  if (!started) {
    LOG(ERROR) << "cannot start the renderer process (" << GetLastError() << ")";
    CefPostTask(TID_UI, base::BindOnce(
                            [](std::shared_ptr<Shared> shared) {
                              if (shared->owner) shared->owner->OnBroken();
                            },
                            shared_));
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  process_id_ = info.dwProcessId;
  HANDLE waitable = nullptr;
  // The worker thread gets its own SYNCHRONIZE-only handle. It can then watch for the child
  // exiting while the destructor stays free to close process_.
  DuplicateHandle(GetCurrentProcess(), process_, GetCurrentProcess(), &waitable, SYNCHRONIZE, FALSE, 0);
  std::shared_ptr<Shared> shared = shared_;
  // The channel crosses to the worker as a raw pointer and is owned again by a unique_ptr inside
  // the thread.
  ipc::Channel* raw = server.release();
  StartDetachedThread([shared, raw, waitable] {
    std::unique_ptr<ipc::Channel> channel(raw);
    bool connected = channel->WaitForClient(kConnectTimeoutMs, waitable);
    CloseHandle(waitable);
    if (!connected) channel.reset();
    ipc::Channel* result = channel.release();
    CefPostTask(TID_UI, base::BindOnce(
                            [](std::shared_ptr<Shared> shared, ipc::Channel* c) {
                              // Takes ownership first, so the channel is destroyed even when the
                              // owner is already gone.
                              std::unique_ptr<ipc::Channel> owned(c);
                              if (!shared->owner) return;
                              if (owned)
                                shared->owner->OnConnected(std::move(owned));
                              else
                                shared->owner->OnBroken();
                            },
                            shared, result));
  });
}

void RendererConnection::OnConnected(std::unique_ptr<ipc::Channel> channel) {
  // End may have run while the worker was still waiting. In that case the channel is dropped here
  // and never started.
  if (ended_) return;
  channel_ = std::move(channel);
  std::shared_ptr<Shared> shared = shared_;
  channel_->Start(
      [shared](ipc::Message message) {
        if (!shared->TakeCredit()) return;
        CefPostTask(TID_UI, base::BindOnce(
                                [](std::shared_ptr<Shared> s, ipc::Message m) {
                                  if (RendererConnection* self = s->owner) self->OnMessage(m);
                                  // The credit is returned even when the owner is gone, so the
                                  // reader can go on draining the pipe.
                                  s->GiveCredit();
                                },
                                shared, std::move(message)));
      },
      [shared] {
        CefPostTask(TID_UI, base::BindOnce(
                                [](std::shared_ptr<Shared> s) {
                                  if (s->owner) s->owner->OnBroken();
                                },
                                shared));
      });
}

void RendererConnection::OnMessage(const ipc::Message& message) {
  if (ended_) return;
  // Only the first kRendererReady message flips ready_ and sends the queued messages in order.
  // Other messages that arrive before it are dropped, and a later kRendererReady message goes to
  // on_message.
  if (message.type == ipc::MessageType::kRendererReady && !ready_) {
    ready_ = true;
    for (auto& queued : queue_) channel_->Send(queued);
    queue_.clear();
    if (listener_.on_ready) listener_.on_ready(process_id_);
  } else if (ready_ && listener_.on_message) {
    listener_.on_message(message);
  }
}

void RendererConnection::OnBroken() {
  if (ended_) return;
  ended_ = true;
  // Stops the reader from taking further credits. Messages already posted reach OnMessage and are
  // ignored there because ended_ is now set.
  SetEvent(shared_->ended);
  ready_ = false;
  queue_.clear();
  if (channel_) channel_->Close();
  // This blocks the UI thread for up to three seconds while the child exits.
  cef_termination_status_t status = StatusOf(process_);
  if (listener_.on_gone) listener_.on_gone(status);
}

void RendererConnection::Send(ipc::Message message) {
  if (ended_) return;
  if (ready_)
    channel_->Send(message);
  else
    queue_.push_back(std::move(message));
}

void RendererConnection::End() {
  if (ended_) return;
  ended_ = true;
  SetEvent(shared_->ended);
  // The goodbye goes out only once the renderer is ready. Because ended_ is set first, a later
  // break finds ended_ and reports no on_gone.
  if (ready_) channel_->Send(ipc::Encode(ipc::Goodbye{}));
  ready_ = false;
  queue_.clear();
  if (channel_) channel_->Close();
}

void RendererConnection::Kill(bool crash) {
  // A crash needs a ready channel. Otherwise the process is terminated with kKilledExitCode, which
  // StatusOf reports as killed.
  if (crash && ready_)
    channel_->Send(ipc::Encode(ipc::CrashForTesting{}));
  else if (process_)
    TerminateProcess(process_, kKilledExitCode);
}

}  // namespace cefimpl
