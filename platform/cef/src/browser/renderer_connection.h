// The browser-process end of one renderer process: starting the child, its channel, and its end.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "include/cef_request_handler.h"
#include "src/ipc/channel.h"

namespace cefimpl {

// Lives on the UI thread (every method); owned by its browser. The listener callbacks run on the UI thread.
class RendererConnection {
 public:
  struct Listener {
    std::function<void(uint32_t process_id)> on_ready;
    std::function<void(const ipc::Message&)> on_message;
    std::function<void(cef_termination_status_t)> on_gone;
  };

  explicit RendererConnection(Listener listener);
  ~RendererConnection();
  RendererConnection(const RendererConnection&) = delete;
  RendererConnection& operator=(const RendererConnection&) = delete;

  // Starts the child process (the connection is made on a worker thread).
  void Launch();
  // Queued until the renderer is ready.
  void Send(ipc::Message message);
  // Says goodbye; the renderer ends by itself and no on_gone follows.
  void End();
  // Testing: terminates the child (killed), or makes it fault (crashed).
  void Kill(bool crash);
  DWORD process_id() const { return process_id_; }
  bool ready() const { return ready_; }

 private:
  struct Shared;  // what the worker and reader threads share with this object
  void OnConnected(std::unique_ptr<ipc::Channel> channel);
  void OnMessage(const ipc::Message& message);
  void OnBroken();

  Listener listener_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ipc::Channel> channel_;
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  bool ready_ = false;
  bool ended_ = false;
  std::vector<ipc::Message> queue_;
};

}  // namespace cefimpl
