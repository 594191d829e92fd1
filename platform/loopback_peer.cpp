#include "platform/loopback_peer.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace mw::platform {
namespace {

struct Address {
  int family = 0;
  std::array<std::uint32_t, 4> words{};  // network byte order, as inet_diag holds it
};

std::optional<Address> parse_address(const std::string& text) {
  Address out;
  out.family = text.find(':') == std::string::npos ? AF_INET : AF_INET6;
  if (::inet_pton(out.family, text.c_str(), out.words.data()) != 1) return std::nullopt;
  return out;
}

// Closes the netlink socket on every path out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool same_connection(const inet_diag_sockid& a, const inet_diag_sockid& b) {
  return a.idiag_sport == b.idiag_sport && a.idiag_dport == b.idiag_dport &&
         std::memcmp(a.idiag_src, b.idiag_src, sizeof a.idiag_src) == 0 &&
         std::memcmp(a.idiag_dst, b.idiag_dst, sizeof a.idiag_dst) == 0;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const TcpEndpoint& local, const TcpEndpoint& peer) {
  const std::optional<Address> ours = parse_address(local.address);
  const std::optional<Address> theirs = parse_address(peer.address);
  if (!ours || !theirs || ours->family != theirs->family) return std::nullopt;

  // An exact lookup of the peer's socket: its own (source) end is the peer's
  // address, its destination is ours.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = static_cast<std::uint8_t>(ours->family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  inet_diag_sockid& id = request.body.id;
  id.idiag_sport = htons(peer.port);
  id.idiag_dport = htons(local.port);
  std::memcpy(id.idiag_src, theirs->words.data(), sizeof id.idiag_src);
  std::memcpy(id.idiag_dst, ours->words.data(), sizeof id.idiag_dst);
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const Fd socket{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (socket.fd < 0) return std::nullopt;
  // The kernel answers while handling the send; the limit only guards
  // against a kernel that never does.
  const timeval limit{.tv_sec = 1, .tv_usec = 0};
  ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    return std::nullopt;
  }

  alignas(nlmsghdr) char buffer[8192];
  const ssize_t received = ::recv(socket.fd, buffer, sizeof buffer, 0);
  if (received <= 0) return std::nullopt;
  auto length = static_cast<unsigned int>(received);
  for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
       message = NLMSG_NEXT(message, length)) {
    // NLMSG_ERROR (ENOENT for a connection the kernel no longer knows) or
    // anything unexpected refuses.
    if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
    if (message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
    // An inode ties the socket to an open file, so a process still holds it;
    // closed and TIME_WAIT entries have none and report uid 0.
    if (!same_connection(found->id, id) || found->idiag_inode == 0) return std::nullopt;
    return static_cast<uid_t>(found->idiag_uid);
  }
  return std::nullopt;
}

bool peer_is_own_user(const TcpEndpoint& local, const TcpEndpoint& peer) {
  return loopback_peer_uid(local, peer) == ::geteuid();
}

}  // namespace mw::platform
