// The pipe between the browser process and a renderer, both of its ends in this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "src/ipc/channel.h"

namespace {

using cefimpl::ipc::Channel;
using cefimpl::ipc::Message;
using cefimpl::ipc::MessageType;

TEST(Channel, OnceClosedItDeliversNoFurtherMessageWhileThePeerStillWrites) {
  const std::wstring name = Channel::UniqueName();
  std::unique_ptr<Channel> server = Channel::CreateServer(name);
  ASSERT_TRUE(server);
  std::unique_ptr<Channel> peer;
  std::thread connect([&] { peer = Channel::Connect(name); });
  // Connect gives up by itself within seconds: the join comes before any check, which may end the test.
  const bool connected = server->WaitForClient(10000, nullptr);
  connect.join();
  ASSERT_TRUE(connected);
  ASSERT_TRUE(peer);

  // The reader is slower than the writer, so the pipe holds unread messages whenever the close comes.
  std::atomic<int> delivered{0};
  server->Start(
      [&](Message) {
        Sleep(1);
        ++delivered;
      },
      [] {});
  std::atomic<int> sent{0};
  std::thread writer([&] {
    const Message message{MessageType::kGoodbye, std::vector<uint8_t>(64)};
    for (int i = 0; i < 3000 && peer->Send(message); ++i) ++sent;
  });
  const DWORD start = GetTickCount();
  while (delivered < 20 && GetTickCount() - start < 10000) Sleep(1);
  EXPECT_GE(delivered, 20) << "the reader took 20 messages within 10 s";
  server->Close();
  const int deliveredByClose = delivered;
  peer->Close();
  writer.join();
  // The close does not wait for the peer to stop: what the peer wrote after the reader's last message stays
  // unread, and nothing comes once Close has returned.
  EXPECT_LT(deliveredByClose, sent);
  EXPECT_EQ(delivered, deliveredByClose);
}

}  // namespace
