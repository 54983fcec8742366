// Winsock over the host's sockets: the started count, the socket table that
// maps SOCKET handles to host descriptors, and the calls themselves.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host_sockets.h"
#include "win/winbase.h"
#include "win/winsock.h"

namespace net {
namespace {

// The state every call shares, guarded by lock: started counts successful WSAStartup calls not yet
// undone, next is the handle the next socket gets, and sockets maps each live handle to its host
// descriptor.
struct State {
  std::mutex lock;
  int started = 0;
  // next only grows, by 4 per socket, so a closed handle's value is not given out again.
  SOCKET next = 0x100;
  std::map<SOCKET, int> sockets;  // handle -> host descriptor
};

State &state() {
  static State s;
  return s;
}

// Sets the thread's last error, which WSAGetLastError reads, and returns SOCKET_ERROR so callers
// can return it directly.
int failWith(int wsaError) {
  SetLastError(static_cast<DWORD>(wsaError));
  return SOCKET_ERROR;
}

// The host descriptor of a socket, or -1 with the last error set.
int hostFd(SOCKET s) {
  // Looks up the table under the lock and returns a copy of the descriptor; the host call that
  // follows runs after the lock is released.
  State &st = state();
  std::lock_guard<std::mutex> g(st.lock);
  if (st.started == 0) {
    SetLastError(WSANOTINITIALISED);
    return -1;
  }
  auto it = st.sockets.find(s);
  if (it == st.sockets.end()) {
    SetLastError(WSAENOTSOCK);
    return -1;
  }
  return it->second;
}

// A host result as a Winsock one.
int result(int r) {
  // Host calls return the negated WSA code, so a host result of -WSAEWOULDBLOCK becomes
  // SOCKET_ERROR with WSAEWOULDBLOCK as the last error.
  if (r < 0) return failWith(-r);
  return r;
}

bool readInet(const SOCKADDR *name, int namelen, uint32_t *addr, uint16_t *port) {
  // The length is checked before the family, so a short name gives WSAEFAULT whatever its family.
  if (!name || namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
    SetLastError(WSAEFAULT);
    return false;
  }
  SOCKADDR_IN in;
  // Copied rather than cast, so the caller's buffer needs no particular alignment.
  std::memcpy(&in, name, sizeof in);
  if (in.sin_family != AF_INET) {
    SetLastError(WSAEAFNOSUPPORT);
    return false;
  }
  *addr = in.sin_addr.s_addr;
  *port = in.sin_port;
  return true;
}

// Always writes a whole SOCKADDR_IN and sets *namelen to its size; callers check room first with
// roomForInet.
void writeInet(uint32_t addr, uint16_t port, SOCKADDR *name, int *namelen) {
  SOCKADDR_IN in{};
  in.sin_family = AF_INET;
  in.sin_port = port;
  in.sin_addr.s_addr = addr;
  std::memcpy(name, &in, sizeof in);
  *namelen = sizeof in;
}

bool roomForInet(const SOCKADDR *name, const int *namelen) {
  if (!name || !namelen || *namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
    SetLastError(WSAEFAULT);
    return false;
  }
  return true;
}

// One part of a dotted address: decimal, octal after a leading 0, hex after
// 0x; false for anything else or a value beyond 32 bits.
bool parsePart(const char *&p, uint64_t &v) {
  int base = 10;
  // A lone "0" is read as octal 0; "0x" must be followed by a hex digit.
  if (*p == '0') {
    base = 8;
    if (p[1] == 'x' || p[1] == 'X') {
      base = 16;
      p += 2;
      if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    }
  } else if (!(*p >= '1' && *p <= '9')) {
    return false;
  }
  v = 0;
  for (;; ++p) {
    int d;
    char c = *p;
    // Letters a to f are read as digits in every base and then refused by the base check, so "08"
    // or "1a" fail rather than ending the part.
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (d >= base) return false;
    v = v * base + d;
    // Checked after each digit, so v never overflows its 64 bits.
    if (v > 0xffffffffu) return false;
  }
  return true;
}

// Owns the storage the returned HOSTENT points into: addrList points at each entry of addrs and
// ends with null, and aliases is an empty null-ended list.
struct HostRecord {
  HOSTENT entry{};
  std::string name;
  std::vector<std::vector<char>> addrs;
  std::vector<char *> addrList;
  char *aliases[1] = {nullptr};
};

}  // namespace
}  // namespace net

using namespace net;

DECLSPEC_EXPORT int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  // Low byte major, high byte minor, as MAKEWORD builds them.
  BYTE major = wVersionRequested & 0xff, minor = wVersionRequested >> 8;
  if (major < 1) return WSAVERNOTSUPPORTED;
  // Neither refusal counts as a start.
  if (!lpWSAData) return WSAEFAULT;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  // A request above 2.2 gets 2.2; any other is echoed, so 1.1 gives 1.1 and 3.0 gives 2.2.
  bool later = major > 2 || (major == 2 && minor > 2);
  lpWSAData->wVersion = later ? MAKEWORD(2, 2) : wVersionRequested;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  lpWSAData->iMaxSockets = 0;
  lpWSAData->iMaxUdpDg = 0;
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  State &st = state();
  std::lock_guard<std::mutex> g(st.lock);
  ++st.started;
  return 0;
}

DECLSPEC_EXPORT int WINAPI WSACleanup() {
  State &st = state();
  // The descriptors are gathered under the lock and closed after it is released.
  std::vector<int> closing;
  {
    std::lock_guard<std::mutex> g(st.lock);
    if (st.started == 0) return failWith(WSANOTINITIALISED);
    // Only the cleanup that brings the count to zero empties the table.
    if (--st.started == 0) {
      for (auto &s : st.sockets) closing.push_back(s.second);
      st.sockets.clear();
    }
  }
  for (int fd : closing) hostClose(fd);
  return 0;
}

DECLSPEC_EXPORT int WINAPI WSAGetLastError() { return static_cast<int>(GetLastError()); }
DECLSPEC_EXPORT void WINAPI WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

DECLSPEC_EXPORT SOCKET WINAPI socket(int af, int type, int protocol) {
  State &st = state();
  {
    std::lock_guard<std::mutex> g(st.lock);
    if (st.started == 0) {
      SetLastError(WSANOTINITIALISED);
      return INVALID_SOCKET;
    }
  }
  if (af != AF_INET) {
    SetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_DGRAM && type != SOCK_STREAM) {
    SetLastError(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  // Protocol 0 takes the type's default; otherwise it must be UDP for datagrams or TCP for
  // streams.
  if (protocol != 0 && protocol != (type == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP)) {
    SetLastError(WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = hostSocket(type == SOCK_STREAM);
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(-fd));
    return INVALID_SOCKET;
  }
  std::lock_guard<std::mutex> g(st.lock);
  SOCKET s = st.next;
  // Handles are spaced 4 apart: 0x100, 0x104, 0x108.
  st.next += 4;
  st.sockets[s] = fd;
  return s;
}

DECLSPEC_EXPORT int WINAPI closesocket(SOCKET s) {
  State &st = state();
  int fd;
  {
    std::lock_guard<std::mutex> g(st.lock);
    if (st.started == 0) return failWith(WSANOTINITIALISED);
    auto it = st.sockets.find(s);
    // The entry is erased before the host close, so the handle is gone even when that close fails.
    if (it == st.sockets.end()) return failWith(WSAENOTSOCK);
    fd = it->second;
    st.sockets.erase(it);
  }
  return result(hostClose(fd));
}

DECLSPEC_EXPORT int WINAPI bind(SOCKET s, const SOCKADDR *name, int namelen) {
  int fd = hostFd(s);
  uint32_t addr;
  uint16_t port;
  // When hostFd fails, readInet is not called and hostFd's error stands.
  if (fd < 0 || !readInet(name, namelen, &addr, &port)) return SOCKET_ERROR;
  return result(hostBind(fd, addr, port));
}

DECLSPEC_EXPORT int WINAPI connect(SOCKET s, const SOCKADDR *name, int namelen) {
  int fd = hostFd(s);
  uint32_t addr;
  uint16_t port;
  if (fd < 0 || !readInet(name, namelen, &addr, &port)) return SOCKET_ERROR;
  return result(hostConnect(fd, addr, port));
}

DECLSPEC_EXPORT int WINAPI getsockname(SOCKET s, SOCKADDR *name, int *namelen) {
  int fd = hostFd(s);
  if (fd < 0 || !roomForInet(name, namelen)) return SOCKET_ERROR;
  uint32_t addr;
  uint16_t port;
  int r = hostLocalName(fd, &addr, &port);
  if (r < 0) return failWith(-r);
  writeInet(addr, port, name, namelen);
  return 0;
}

DECLSPEC_EXPORT int WINAPI send(SOCKET s, const char *buf, int len, int flags) {
  int fd = hostFd(s);
  if (fd < 0) return SOCKET_ERROR;
  // A null buffer is accepted only with length 0.
  if (len < 0 || (!buf && len > 0)) return failWith(WSAEFAULT);
  return result(hostSend(fd, buf, static_cast<size_t>(len), (flags & MSG_PEEK) != 0, nullptr, 0));
}

DECLSPEC_EXPORT int WINAPI sendto(SOCKET s, const char *buf, int len, int flags, const SOCKADDR *to, int tolen) {
  // A null address sends to the connected peer with the flags passed on; with an address, MSG_PEEK
  // is not passed.
  if (!to) return send(s, buf, len, flags);
  int fd = hostFd(s);
  uint32_t addr;
  uint16_t port;
  if (fd < 0 || !readInet(to, tolen, &addr, &port)) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return failWith(WSAEFAULT);
  return result(hostSend(fd, buf, static_cast<size_t>(len), false, &addr, port));
}

DECLSPEC_EXPORT int WINAPI recvfrom(SOCKET s, char *buf, int len, int flags, SOCKADDR *from, int *fromlen) {
  int fd = hostFd(s);
  if (fd < 0) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return failWith(WSAEFAULT);
  // from is optional, but when given, fromlen must show room for a SOCKADDR_IN.
  if (from && !roomForInet(from, fromlen)) return SOCKET_ERROR;
  uint32_t addr = 0;
  uint16_t port = 0;
  bool truncated = false;
  int r = hostRecv(fd, buf, static_cast<size_t>(len), (flags & MSG_PEEK) != 0, &addr, &port, &truncated);
  if (r < 0) return failWith(-r);
  // The sender is written before the truncation check, so a WSAEMSGSIZE failure still reports it
  // along with the first len bytes.
  if (from) writeInet(addr, port, from, fromlen);
  if (truncated) return failWith(WSAEMSGSIZE);
  return r;
}

DECLSPEC_EXPORT int WINAPI recv(SOCKET s, char *buf, int len, int flags) {
  return recvfrom(s, buf, len, flags, nullptr, nullptr);
}

DECLSPEC_EXPORT int WINAPI ioctlsocket(SOCKET s, LONG cmd, ULONG *argp) {
  int fd = hostFd(s);
  if (fd < 0) return SOCKET_ERROR;
  // argp is checked before the command, so an unknown command with a null argument gives
  // WSAEFAULT.
  if (!argp) return failWith(WSAEFAULT);
  if (cmd == FIONREAD) {
    uint32_t n = 0;
    int r = hostPending(fd, &n);
    if (r < 0) return failWith(-r);
    *argp = n;
    return 0;
  }
  if (cmd == FIONBIO) return result(hostSetNonBlocking(fd, *argp != 0));
  return failWith(WSAEINVAL);
}

DECLSPEC_EXPORT int WINAPI WSAPoll(LPWSAPOLLFD fdArray, ULONG fds, INT timeout) {
  // An empty array is refused before the started count is checked.
  if (!fdArray || fds == 0) return failWith(WSAEINVAL);
  std::vector<int> hosts(fds);
  std::vector<unsigned> events(fds), revents(fds);
  {
    State &st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.started == 0) return failWith(WSANOTINITIALISED);
    for (ULONG i = 0; i < fds; ++i) {
      auto it = st.sockets.find(fdArray[i].fd);
      // Handles not in the table become -1, which hostPoll reports as kPollInvalid.
      hosts[i] = it == st.sockets.end() ? -1 : it->second;
      // Only the POLLIN and POLLOUT bits are passed on; other requested bits are dropped.
      events[i] = ((fdArray[i].events & POLLIN) ? kPollRead : 0u) | ((fdArray[i].events & POLLOUT) ? kPollWrite : 0u);
    }
  }
  bool anyInvalid = std::find(hosts.begin(), hosts.end(), -1) != hosts.end();
  // An invalid entry already has an event to report, so the wait is cut to 0 ms.
  int r = hostPoll(hosts.data(), events.data(), revents.data(), fds, anyInvalid ? 0 : timeout);
  if (r < 0) return failWith(-r);
  for (ULONG i = 0; i < fds; ++i) {
    unsigned e = revents[i];
    SHORT w = 0;
    if (e & kPollRead) w |= POLLRDNORM;
    if (e & kPollWrite) w |= POLLWRNORM;
    if (e & kPollError) w |= POLLERR;
    if (e & kPollHangUp) w |= POLLHUP;
    if (e & kPollInvalid) w |= POLLNVAL;
    fdArray[i].revents = w;
  }
  return r;
}

DECLSPEC_EXPORT ULONG WINAPI inet_addr(const char *cp) {
  if (!cp) return INADDR_NONE;
  uint64_t parts[4];
  int count = 0;
  const char *p = cp;
  for (;;) {
    // A fifth part, an empty part as in "1..3" or "1.2.3.", an empty string, and any character
    // other than a digit or dot all give INADDR_NONE.
    if (count == 4 || !parsePart(p, parts[count])) return INADDR_NONE;
    ++count;
    if (*p == 0) break;
    if (*p != '.') return INADDR_NONE;
    ++p;
  }
  // The last part fills the bytes the earlier ones leave.
  uint64_t v = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xff) return INADDR_NONE;
    v |= parts[i] << (24 - 8 * i);
  }
  uint64_t lastMax = 0xffffffffull >> (8 * (count - 1));
  if (parts[count - 1] > lastMax) return INADDR_NONE;
  v |= parts[count - 1];
  return htonl(static_cast<ULONG>(v));
}

DECLSPEC_EXPORT HOSTENT *WINAPI gethostbyname(const char *name) {
  {
    State &st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.started == 0) {
      SetLastError(WSANOTINITIALISED);
      return nullptr;
    }
  }
  if (!name) {
    SetLastError(WSAEFAULT);
    return nullptr;
  }
  std::vector<uint32_t> addrs;
  std::string canonical;
  int r = hostResolve(name, addrs, canonical);
  if (r < 0) {
    SetLastError(static_cast<DWORD>(-r));
    return nullptr;
  }
  // Per thread: each call overwrites the last result of the same thread, and the pointers it
  // returned stay valid until then.
  thread_local HostRecord rec;
  rec.name = canonical;
  rec.addrs.clear();
  rec.addrList.clear();
  for (uint32_t a : addrs) {
    std::vector<char> bytes(4);
    std::memcpy(bytes.data(), &a, 4);
    rec.addrs.push_back(std::move(bytes));
  }
  // The pointer list is built after every address is stored, and ends with null.
  for (auto &b : rec.addrs) rec.addrList.push_back(b.data());
  rec.addrList.push_back(nullptr);
  rec.entry.h_name = rec.name.data();
  rec.entry.h_aliases = rec.aliases;
  rec.entry.h_addrtype = AF_INET;
  rec.entry.h_length = 4;
  rec.entry.h_addr_list = rec.addrList.data();
  return &rec.entry;
}

// Always swaps the two bytes, e.g. 0x1234 gives 0x3412; the swap is its own inverse, so ntohs is
// the same call.
DECLSPEC_EXPORT USHORT WINAPI htons(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }
DECLSPEC_EXPORT USHORT WINAPI ntohs(USHORT v) { return htons(v); }
DECLSPEC_EXPORT ULONG WINAPI htonl(ULONG v) {
  // Reverses the four bytes, e.g. 0x7f000001 gives 0x0100007f.
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}
DECLSPEC_EXPORT ULONG WINAPI ntohl(ULONG v) { return htonl(v); }
