// One end of the pipe between the browser process and a renderer: a named pipe in byte mode with overlapped
// I/O, carrying length-prefixed messages. A reader thread delivers every message (and, once, the break of the
// pipe) to the listener; Send may be called from any thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "src/ipc/messages.h"

namespace cefimpl {
namespace ipc {

// Lives on any thread; owned by its process side (browser-side renderer host or the renderer process).
class Channel {
 public:
  // Called on the channel's reader thread.
  using MessageCallback = std::function<void(Message)>;
  using BrokenCallback = std::function<void()>;

  // Browser side: creates the pipe; the renderer is started with its name afterwards.
  static std::unique_ptr<Channel> CreateServer(const std::wstring& name);
  // Renderer side: opens the pipe that the browser created.
  static std::unique_ptr<Channel> Connect(const std::wstring& name);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Server only: waits until the renderer has opened the pipe; false on time-out or error.
  // Also gives up when `client_process` (may be null) ends first.
  bool WaitForClient(DWORD timeout_ms, HANDLE client_process);
  // Starts the reader thread. The callbacks stop being called once Close has returned.
  void Start(MessageCallback on_message, BrokenCallback on_broken);
  // False when the pipe is broken or closed.
  bool Send(const Message& message);
  // Closes the pipe and joins the reader thread. Must not be called from the reader thread.
  void Close();

  // A pipe name unique on this machine: "\\.\pipe\cef-<browser pid>-<n>".
  static std::wstring UniqueName();

 private:
  explicit Channel(HANDLE pipe, bool server);
  void ReadLoop();
  bool ReadExact(void* buffer, DWORD size);
  bool WriteExact(const void* buffer, DWORD size);

  HANDLE pipe_;
  bool server_;
  HANDLE stop_event_;
  HANDLE reader_ = nullptr;
  std::mutex write_lock_;
  MessageCallback on_message_;
  BrokenCallback on_broken_;
};

}  // namespace ipc
}  // namespace cefimpl
