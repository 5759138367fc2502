/*
 * Carries framed messages over one overlapped named pipe, and a shared manual-reset stop event can
 * abort any pending read or write. The server creates the pipe and waits in WaitForClient, and the
 * client opens it with Connect. Start then runs ReadLoop on its own thread, which reads each
 * header and payload through ReadExact and hands the resulting Message to the callback. Send
 * builds a whole frame and writes it under write_lock_. Close sets the stop event, joins the
 * reader and then closes the pipe; the event stays set, so a closed channel cannot be started
 * again.
 */
#include "src/ipc/channel.h"

#include <atomic>
#include <cstring>

namespace cefimpl {
namespace ipc {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
// This is the largest accepted value of the length word (64 MiB); a longer frame ends the read
// loop as broken before anything is allocated.
constexpr uint32_t kMaxMessage = 64u << 20;

// One overlapped operation waited for together with the channel's stop event.
bool WaitOverlapped(HANDLE pipe, OVERLAPPED* ov, HANDLE stop_event, BOOL started, DWORD* transferred) {
  // A FALSE start with any error other than ERROR_IO_PENDING has failed outright. A TRUE start
  // still signals ov->hEvent, so it goes through the wait like a pending one.
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  HANDLE handles[2] = {ov->hEvent, stop_event};
  // When both handles are signalled, the wait reports index 0, so an operation that has finished
  // wins over a stop set at the same moment.
  DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  if (r != WAIT_OBJECT_0) {
    // After a stop or a failed wait, the operation is cancelled and then awaited with bWait TRUE,
    // so the kernel stops using the OVERLAPPED and the buffer before the caller releases them.
    CancelIoEx(pipe, ov);
    GetOverlappedResult(pipe, ov, transferred, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe, ov, transferred, FALSE) != FALSE;
}

// Moves exactly `size` bytes with repeated overlapped operations `io`; false on a broken pipe or a stop.
bool TransferExact(HANDLE pipe, HANDLE stop_event, uint8_t* bytes, DWORD size,
                   BOOL (*io)(HANDLE, uint8_t*, DWORD, OVERLAPPED*)) {
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ok = true;
  while (ok && size > 0) {
    // The event is manual-reset and is still signalled from the previous round; without this reset
    // the next wait would return at once.
    ResetEvent(ov.hEvent);
    DWORD moved = 0;
    BOOL started = io(pipe, bytes, size, &ov);
    // A zero-byte transfer counts as failure, since size would never shrink. For example, an
    // 8-byte header that arrives as 3 and then 5 bytes takes two rounds and ends with size 0.
    ok = WaitOverlapped(pipe, &ov, stop_event, started, &moved) && moved > 0;
    bytes += moved, size -= moved;
  }
  CloseHandle(ov.hEvent);
  return ok;
}

}  // namespace

std::wstring Channel::UniqueName() {
  static std::atomic<int> counter{0};
  // The process id, a per-process atomic counter and the tick count are combined, so two calls in
  // the same millisecond still get different names.
  return L"\\\\.\\pipe\\cef-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L"-" +
         std::to_wstring(GetTickCount64());
}

std::unique_ptr<Channel> Channel::CreateServer(const std::wstring& name) {
  // One instance only, local clients only: nobody can take the name first or reach it from the network.
  HANDLE pipe =
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer,
                       kPipeBuffer, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<Channel>(new Channel(pipe, true));
}

std::unique_ptr<Channel> Channel::Connect(const std::wstring& name) {
  // Connect makes up to 50 attempts while the single instance is busy, each waiting at most 100
  // ms, which is about five seconds in all. Any other error, such as the pipe not existing yet,
  // returns null at once.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return std::unique_ptr<Channel>(new Channel(pipe, false));
    if (GetLastError() != ERROR_PIPE_BUSY) return nullptr;
    WaitNamedPipeW(name.c_str(), 100);
  }
  return nullptr;
}

Channel::Channel(HANDLE pipe, bool server)
    : pipe_(pipe), server_(server), stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Channel::~Channel() {
  Close();
  CloseHandle(stop_event_);
}

bool Channel::WaitForClient(DWORD timeout_ms, HANDLE client_process) {
  if (!server_) return true;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool connected = ConnectNamedPipe(pipe_, &ov) != FALSE;
  DWORD error = GetLastError();
  // ERROR_PIPE_CONNECTED means the client opened the pipe before this call, which counts as
  // connected without waiting.
  if (!connected && error == ERROR_PIPE_CONNECTED) {
    connected = true;
  } else if (!connected && error == ERROR_IO_PENDING) {
    HANDLE handles[2] = {ov.hEvent, client_process};
    // A null client_process is left out of the wait by passing a count of 1.
    DWORD r = WaitForMultipleObjects(client_process ? 2 : 1, handles, FALSE, timeout_ms);
    DWORD transferred = 0;
    if (r == WAIT_OBJECT_0) {
      connected = GetOverlappedResult(pipe_, &ov, &transferred, FALSE) != FALSE;
    } else {
      // On time-out or client exit, the pending connect is cancelled and its completion awaited,
      // because ov lives on this stack frame.
      CancelIoEx(pipe_, &ov);
      GetOverlappedResult(pipe_, &ov, &transferred, TRUE);
    }
  }
  CloseHandle(ov.hEvent);
  return connected;
}

void Channel::Start(MessageCallback on_message, BrokenCallback on_broken) {
  // The callbacks are stored before the thread exists, so the reader never sees them unset.
  on_message_ = std::move(on_message);
  on_broken_ = std::move(on_broken);
  reader_ = CreateThread(
      nullptr, 0,
      [](LPVOID self) -> DWORD {
        static_cast<Channel*>(self)->ReadLoop();
        return 0;
      },
      this, 0, nullptr);
}

bool Channel::ReadExact(void* buffer, DWORD size) {
  return TransferExact(
      pipe_, stop_event_, static_cast<uint8_t*>(buffer), size,
      [](HANDLE pipe, uint8_t* at, DWORD n, OVERLAPPED* ov) { return ReadFile(pipe, at, n, nullptr, ov); });
}

bool Channel::WriteExact(const void* buffer, DWORD size) {
  auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
  return TransferExact(pipe_, stop_event_, bytes, size, [](HANDLE pipe, uint8_t* at, DWORD n, OVERLAPPED* ov) {
    return WriteFile(pipe, at, n, nullptr, ov);
  });
}

void Channel::ReadLoop() {
  // Once stopped, no further message is read, however much the pipe still holds: a read that completes at once
  // would otherwise win over the stop again and again while the other side keeps writing.
  while (WaitForSingleObject(stop_event_, 0) != WAIT_OBJECT_0) {
    uint32_t header[2];
    // header[0] counts the type word plus the payload, so it must be at least 4. For example, {12,
    // 7} gives an 8-byte payload of type 7. The type word is not checked here.
    if (!ReadExact(header, sizeof header) || header[0] < sizeof(uint32_t) || header[0] > kMaxMessage) break;
    Message message{static_cast<MessageType>(header[1]), std::vector<uint8_t>(header[0] - sizeof(uint32_t))};
    if (!message.payload.empty() && !ReadExact(message.payload.data(), static_cast<DWORD>(message.payload.size())))
      break;
    on_message_(std::move(message));
  }
  // on_broken_ runs only when the loop ended by itself, through a pipe error or a bad header, and
  // never after Close has set the stop.
  if (WaitForSingleObject(stop_event_, 0) != WAIT_OBJECT_0 && on_broken_) on_broken_();
}

bool Channel::Send(const Message& message) {
  // The frame is assembled before the lock is taken, so only the write is serialized; the lock
  // keeps frames from two threads from interleaving on the byte pipe.
  std::vector<uint8_t> frame(2 * sizeof(uint32_t) + message.payload.size());
  uint32_t header[2] = {static_cast<uint32_t>(sizeof(uint32_t) + message.payload.size()),
                        static_cast<uint32_t>(message.type)};
  std::memcpy(frame.data(), header, sizeof header);
  if (!message.payload.empty())
    std::memcpy(frame.data() + sizeof header, message.payload.data(), message.payload.size());
  std::lock_guard<std::mutex> lock(write_lock_);
  if (pipe_ == INVALID_HANDLE_VALUE) return false;
  return WriteExact(frame.data(), static_cast<DWORD>(frame.size()));
}

void Channel::Close() {
  // Setting the stop first makes a pending read in the reader thread, and any Send in progress,
  // cancel and return, so pipe I/O does not hold up the join or the lock below.
  SetEvent(stop_event_);
  if (reader_) {
    WaitForSingleObject(reader_, INFINITE);
    CloseHandle(reader_);
    reader_ = nullptr;
  }
  // Taking the lock waits for any Send still inside WriteExact before the handle is closed. A
  // second Close finds reader_ null and pipe_ invalid.
  std::lock_guard<std::mutex> lock(write_lock_);
  if (pipe_ != INVALID_HANDLE_VALUE) {
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }
}

}  // namespace ipc
}  // namespace cefimpl
