#pragma once
// Who is on the other end of a TCP connection made on this machine. The debug
// bridge listens on the loopback address, where every local account can
// connect; this seam tells it which account did.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace mw::platform {

// One end of a TCP connection: a numeric IPv4 or IPv6 address and a port.
struct TcpEndpoint {
  std::string address;
  std::uint16_t port = 0;
};

// The uid that owns the socket at `peer` connected to our socket at `local`,
// from the kernel's socket table. Nothing when no such connection is known or
// no process holds the peer's socket any more (closed, or in TIME_WAIT, whose
// entries carry no owner).
std::optional<uid_t> loopback_peer_uid(const TcpEndpoint& local, const TcpEndpoint& peer);

// Whether the peer's socket belongs to the account this program runs as; an
// owner that cannot be found is not ours.
bool peer_is_own_user(const TcpEndpoint& local, const TcpEndpoint& peer);

}  // namespace mw::platform
