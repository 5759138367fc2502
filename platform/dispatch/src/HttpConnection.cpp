/*
 * Drives one accepted socket without blocking: it reads a request, writes the answer, drains the
 * peer's remaining input, and closes. Each Advance moves through as many phases as the socket
 * allows, and each phase has its own deadline. A read that runs past its deadline still gets the
 * reader's fault as an answer; the other phases simply close at theirs.
 */
#include "HttpConnection.h"

namespace dispatch {
namespace {

constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

}  // namespace

HttpConnection::HttpConnection(SOCKET socket, uint64_t now) : socket_(socket), deadline_(now + kRequestDeadlineMs) {
  u_long nonBlocking = 1;
  // A socket that cannot be made non-blocking is closed at once, and from then on Advance does
  // nothing.
  if (ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) End();
}

HttpConnection::~HttpConnection() { End(); }

void HttpConnection::Advance(uint64_t now, const Handler& handler) {
  // The phase checks run in sequence within one call, so a request read completely can be answered
  // and drained in the same Advance.
  if (phase_ == Phase::kReading) Read(now, handler);
  if (phase_ == Phase::kWriting) Write(now);
  if (phase_ == Phase::kDraining) Drain();
  if (phase_ == Phase::kEnded || now < deadline_) return;
  if (phase_ == Phase::kReading) {
    // A request still incomplete at its deadline is answered with the reader's fault, written
    // immediately as far as the socket accepts it.
    reader_.EndOfInput("did not arrive within " + std::to_string(kRequestDeadlineMs) + " ms");
    Answer(now, reader_.Fault());
    if (phase_ == Phase::kWriting) Write(now);
  } else {
    End();
  }
}

void HttpConnection::Read(uint64_t now, const Handler& handler) {
  char buffer[8192];
  while (reader_.Current() == HttpRequestReader::State::kNeedMore) {
    int n = recv(socket_, buffer, sizeof(buffer), 0);
    // No more data for now: the loop returns without answering and continues in a later Advance.
    if (n < 0 && WouldBlock()) return;
    // A peer close (0) or an error ends the input, and the reader's state then decides between
    // handler and fault.
    if (n <= 0) {
      reader_.EndOfInput("did not arrive");
      break;
    }
    reader_.Add(buffer, static_cast<size_t>(n));
    // Small enough for an empty send buffer; a peer that cannot take it will not send its body either.
    if (reader_.TakeContinue()) send(socket_, kContinue, sizeof(kContinue) - 1, 0);
  }
  Answer(now, reader_.Current() == HttpRequestReader::State::kComplete ? handler(reader_.Request()) : reader_.Fault());
}

void HttpConnection::Answer(uint64_t now, const HttpResponse& response) {
  // A response with status 0 closes the connection without writing anything.
  if (response.status == 0) return End();
  output_ = FormatHttpResponse(response);
  phase_ = Phase::kWriting;
  deadline_ = now + kWriteDeadlineMs;
}

void HttpConnection::Write(uint64_t now) {
  while (written_ < output_.size()) {
    int n = send(socket_, output_.data() + written_, static_cast<int>(output_.size() - written_), 0);
    // A full send buffer leaves the rest for a later Advance, and written_ keeps the position.
    if (n < 0 && WouldBlock()) return;
    if (n <= 0) return End();
    written_ += static_cast<size_t>(n);
  }
  // Read what the peer still sends, so that closing does not reset the connection before it read the answer.
  shutdown(socket_, SD_SEND);
  phase_ = Phase::kDraining;
  deadline_ = now + kDrainDeadlineMs;
}

void HttpConnection::Drain() {
  char buffer[8192];
  for (;;) {
    int n = recv(socket_, buffer, sizeof(buffer), 0);
    if (n < 0 && WouldBlock()) return;
    drained_ += n > 0 ? static_cast<size_t>(n) : 0;
    // Draining ends when the peer closes, on an error, or after kMaxDrainBytes bytes.
    if (n <= 0 || drained_ >= kMaxDrainBytes) return End();
  }
}

void HttpConnection::End() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  phase_ = Phase::kEnded;
}

}  // namespace dispatch
