#include "platform/loopback_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mw::platform {
namespace {

TcpEndpoint endpoint_of(int fd, bool peer) {
  sockaddr_in addr{};
  socklen_t size = sizeof addr;
  if (peer) {
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  } else {
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  }
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  return {text, ntohs(addr.sin_port)};
}

// A loopback connection made by this process: a listener, the client's end
// and the server's accepted end.
struct LoopbackConnection {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  int server = -1;

  LoopbackConnection() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t size = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      server = ::accept(listener, nullptr, nullptr);
  }
  ~LoopbackConnection() {
    for (int fd : {listener, client, server}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

TEST(LoopbackPeer, FindsTheOwnerOnlyOfALivePeer) {
  LoopbackConnection live;
  ASSERT_GE(live.server, 0);
  const TcpEndpoint local = endpoint_of(live.server, false);
  const TcpEndpoint peer = endpoint_of(live.server, true);
  EXPECT_EQ(loopback_peer_uid(local, peer), ::geteuid());
  EXPECT_TRUE(peer_is_own_user(local, peer));

  // Our own end is not the peer of the peer's address pair turned round.
  EXPECT_EQ(loopback_peer_uid(peer, {local.address, static_cast<std::uint16_t>(local.port + 1)}), std::nullopt);
  EXPECT_EQ(loopback_peer_uid({"localhost", local.port}, peer), std::nullopt);
  EXPECT_EQ(loopback_peer_uid({"::1", local.port}, peer), std::nullopt);

  // The peer goes away: its entry lingers without an owner, and is refused.
  LoopbackConnection gone;
  ASSERT_GE(gone.server, 0);
  const TcpEndpoint gone_local = endpoint_of(gone.server, false);
  const TcpEndpoint gone_peer = endpoint_of(gone.server, true);
  ::close(gone.client);
  gone.client = -1;
  EXPECT_EQ(loopback_peer_uid(gone_local, gone_peer), std::nullopt);
  EXPECT_FALSE(peer_is_own_user(gone_local, gone_peer));
}

}  // namespace
}  // namespace mw::platform
