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
  ASSERT_TRUE(server->WaitForClient(10000, nullptr));
  connect.join();
  ASSERT_TRUE(peer);

  std::atomic<bool> closing{false};
  std::atomic<int> delivered{0}, deliveredWhileClosing{0};
  // Slow until the close, so that the peer fills the pipe meanwhile.
  server->Start(
      [&](Message) {
        if (closing)
          ++deliveredWhileClosing;
        else
          Sleep(1);
        ++delivered;
      },
      [] {});
  std::thread writer([&] {
    const Message message{MessageType::kGoodbye, std::vector<uint8_t>(64)};
    for (int i = 0; i < 20000 && peer->Send(message); ++i) {
    }
  });
  while (delivered < 20) Sleep(1);
  closing = true;
  server->Close();
  // At most the message that was being delivered as the close began.
  EXPECT_LE(deliveredWhileClosing, 1);
  peer->Close();
  writer.join();
}

}  // namespace
