// BSD socket calls behind Winsock, with the host's errno values turned into
// WSA error codes.
#include "host_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "win/winerror.h"

namespace net {
namespace {

// Translates a host errno into the matching WSA code; any errno not listed becomes WSAEINVAL.
int wsaOf(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    // A bad descriptor is reported as not a socket.
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // A datagram socket learns of an unreachable port this way; Windows
    // reports it as a reset.
    case ECONNREFUSED: return WSAECONNRESET;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN:
    // EPIPE comes from sending on a closed stream and is reported as WSAESHUTDOWN.
    case EPIPE: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// These functions return a non-negative value on success and minus a WSA code on failure. errno
// must be read right after the failing call, before anything else can change it.
int fail() { return -wsaOf(errno); }

sockaddr_in makeAddr(uint32_t addr, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Address and port are stored unconverted, so callers pass both in network byte order.
  a.sin_port = port;
  a.sin_addr.s_addr = addr;
  return a;
}

}  // namespace

int hostSocket(bool stream) {
  // SOCK_CLOEXEC keeps the socket from being inherited across exec.
  int fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  return fd < 0 ? fail() : fd;
}

// An interrupted close counts as success and is not retried.
int hostClose(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : fail(); }

int hostBind(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in a = makeAddr(addr, port);
  return ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? 0 : fail();
}

int hostConnect(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in a = makeAddr(addr, port);
  int r;
  do r = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : fail();
}

int hostLocalName(int fd, uint32_t *addr, uint16_t *port) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) return fail();
  // Only IPv4 names fit the two out-parameters.
  if (a.sin_family != AF_INET) return -WSAEAFNOSUPPORT;
  *addr = a.sin_addr.s_addr;
  *port = a.sin_port;
  return 0;
}

int hostSend(int fd, const void *data, size_t size, bool, const uint32_t *to, uint16_t toPort) {
  sockaddr_in a{};
  if (to) a = makeAddr(*to, toPort);
  ssize_t n;
  // MSG_NOSIGNAL makes a send on a closed stream fail with EPIPE instead of raising SIGPIPE. A
  // null `to` sends to the connected peer.
  do n = to ? ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&a), sizeof a)
            : ::send(fd, data, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n < 0 ? fail() : static_cast<int>(n);
}

int hostRecv(int fd, void *data, size_t size, bool peek, uint32_t *from, uint16_t *fromPort, bool *truncated) {
  sockaddr_in a{};
  iovec io{data, size};
  msghdr m{};
  m.msg_name = &a;
  m.msg_namelen = sizeof a;
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  ssize_t n;
  // recvmsg is used so that msg_flags can report MSG_TRUNC, which is set when a datagram was
  // longer than the buffer and its tail was dropped; n counts only the bytes copied. truncated
  // must not be null.
  do n = ::recvmsg(fd, &m, peek ? MSG_PEEK : 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return fail();
  *truncated = (m.msg_flags & MSG_TRUNC) != 0;
  // If nothing fills in the sender address, it stays zero from the initializer.
  if (from) *from = a.sin_addr.s_addr;
  if (fromPort) *fromPort = a.sin_port;
  return static_cast<int>(n);
}

int hostPending(int fd, uint32_t *bytes) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return fail();
  *bytes = n < 0 ? 0 : static_cast<uint32_t>(n);
  return 0;
}

int hostSetNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return fail();
  // Read-modify-write keeps the other status flags as they were.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : fail();
}

int hostPoll(const int *fds, const unsigned *events, unsigned *revents, size_t count, int timeoutMs) {
  std::vector<pollfd> p(count);
  for (size_t i = 0; i < count; ++i) {
    p[i].fd = fds[i];  // a negative descriptor is skipped by poll
    // Only read and write interest is requested; poll reports errors and hang-ups regardless.
    p[i].events = static_cast<short>(((events[i] & kPollRead) ? POLLIN : 0) | ((events[i] & kPollWrite) ? POLLOUT : 0));
  }
  // A signal does not shorten the wait: poll again for what is left of it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  int r;
  for (;;) {
    // A negative timeout is passed to poll as is and waits without limit, and 0 polls once. Only a
    // positive timeout is cut to what remains: 500 ms interrupted after 200 ms waits about 300 ms
    // more.
    int wait = timeoutMs;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    r = ::poll(p.data(), p.size(), wait);
    if (r >= 0 || errno != EINTR) break;
  }
  if (r < 0) return fail();
  int ready = 0;
  for (size_t i = 0; i < count; ++i) {
    unsigned e = 0;
    // A negative descriptor is marked invalid, so it counts as ready.
    if (fds[i] < 0) e = kPollInvalid;
    if (p[i].revents & POLLIN) e |= kPollRead;
    if (p[i].revents & POLLOUT) e |= kPollWrite;
    if (p[i].revents & POLLERR) e |= kPollError;
    if (p[i].revents & POLLHUP) e |= kPollHangUp;
    if (p[i].revents & POLLNVAL) e |= kPollInvalid;
    revents[i] = e;
    // The result counts entries with any event, not events.
    if (e) ++ready;
  }
  return ready;
}

int hostResolve(const char *name, std::vector<uint32_t> &addrs, std::string &canonical) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Asking for one socket type yields one entry per address rather than one per type.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *list = nullptr;
  int r = ::getaddrinfo(name, nullptr, &hints, &list);
  if (r != 0) {
    switch (r) {
      // Resolver errors map to WSA lookup codes, and addrs and canonical stay untouched on
      // failure.
      case EAI_AGAIN: return -WSATRY_AGAIN;
      case EAI_FAIL: return -WSANO_RECOVERY;
      case EAI_NODATA: return -WSANO_DATA;
      default: return -WSAHOST_NOT_FOUND;
    }
  }
  addrs.clear();
  // Falls back to the name asked for when no canonical name comes back.
  canonical = list->ai_canonname ? list->ai_canonname : name;
  for (addrinfo *a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    uint32_t v = reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    // A linear scan drops duplicate addresses while keeping the resolver's order.
    for (uint32_t x : addrs) seen = seen || x == v;
    if (!seen) addrs.push_back(v);
  }
  ::freeaddrinfo(list);
  // Success needs at least one IPv4 address.
  return addrs.empty() ? -WSANO_DATA : 0;
}

}  // namespace net
