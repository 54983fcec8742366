// Winsock: IPv4 datagram and stream sockets over the host's BSD sockets.
//
// A SOCKET is a handle of the stand-in's own socket table, never a host file
// descriptor, so a stale or made-up value is refused (WSAENOTSOCK) rather
// than reaching some other file. Every call but WSAStartup needs a started
// Winsock (WSANOTINITIALISED otherwise); the last WSACleanup closes every
// socket still open. Errors go to the thread's last-error slot as WSA codes
// (winerror.h), which WSAGetLastError reads.
//
// The calls are C++ functions of the stand-in, so that their Windows names
// never take the place of the host's own socket calls. A file that includes
// this header must not include the host's socket headers. Waiting is done
// with WSAPoll (the host's fd_set and timeval names are taken by its C
// library); blocking calls block in the kernel, they never spin.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)~(SOCKET)0)
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
  WORD wVersion;      // the version the caller will use
  WORD wHighVersion;  // the highest version this Winsock offers (2.2)
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char *lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

#define AF_UNSPEC 0
#define AF_INET 2
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_LOOPBACK ((ULONG)0x7f000001)
#define INADDR_NONE ((ULONG)0xffffffff)

// An IPv4 address in network byte order.
typedef struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    ULONG S_addr;
  } S_un;
} IN_ADDR;
#define s_addr S_un.S_addr

typedef struct sockaddr {
  USHORT sa_family;
  char sa_data[14];
} SOCKADDR;

typedef struct sockaddr_in {
  SHORT sin_family;
  USHORT sin_port;  // network byte order
  IN_ADDR sin_addr;
  char sin_zero[8];
} SOCKADDR_IN;
static_assert(sizeof(SOCKADDR) == 16 && sizeof(SOCKADDR_IN) == 16);

typedef struct hostent {
  char *h_name;
  char **h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char **h_addr_list;  // null-terminated list of h_length-byte addresses
} HOSTENT;

// ioctlsocket commands: bytes waiting to be read (for a datagram socket the
// size of the next datagram), and non-blocking mode on (nonzero) or off.
#define FIONREAD ((LONG)0x4004667F)
#define FIONBIO ((LONG)0x8004667E)

// recv / send flags
#define MSG_PEEK 0x2

// WSAPoll
#define POLLRDNORM 0x0100
#define POLLRDBAND 0x0200
#define POLLIN (POLLRDNORM | POLLRDBAND)
#define POLLWRNORM 0x0010
#define POLLOUT POLLWRNORM
#define POLLERR 0x0001
#define POLLHUP 0x0002
#define POLLNVAL 0x0004
typedef struct pollfd {
  SOCKET fd;
  SHORT events;
  SHORT revents;
} WSAPOLLFD, *LPWSAPOLLFD;

// Versions 1.0 to 2.2 are offered; wVersion is the version asked for, or 2.2
// for a later one. Returns 0 or the error (WSAVERNOTSUPPORTED below 1.0,
// WSAEFAULT for a null record); it does not set the last error.
DECLSPEC_EXPORT int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
DECLSPEC_EXPORT int WINAPI WSACleanup();
DECLSPEC_EXPORT int WINAPI WSAGetLastError();
DECLSPEC_EXPORT void WINAPI WSASetLastError(int iError);

// AF_INET with SOCK_DGRAM (protocol 0 or IPPROTO_UDP) or SOCK_STREAM
// (protocol 0 or IPPROTO_TCP).
DECLSPEC_EXPORT SOCKET WINAPI socket(int af, int type, int protocol);
DECLSPEC_EXPORT int WINAPI closesocket(SOCKET s);
DECLSPEC_EXPORT int WINAPI bind(SOCKET s, const SOCKADDR *name, int namelen);
DECLSPEC_EXPORT int WINAPI connect(SOCKET s, const SOCKADDR *name, int namelen);
DECLSPEC_EXPORT int WINAPI getsockname(SOCKET s, SOCKADDR *name, int *namelen);
DECLSPEC_EXPORT int WINAPI send(SOCKET s, const char *buf, int len, int flags);
DECLSPEC_EXPORT int WINAPI sendto(SOCKET s, const char *buf, int len, int flags, const SOCKADDR *to, int tolen);
// A datagram longer than len is cut to len and fails with WSAEMSGSIZE, as on
// Windows.
DECLSPEC_EXPORT int WINAPI recv(SOCKET s, char *buf, int len, int flags);
DECLSPEC_EXPORT int WINAPI recvfrom(SOCKET s, char *buf, int len, int flags, SOCKADDR *from, int *fromlen);
DECLSPEC_EXPORT int WINAPI ioctlsocket(SOCKET s, LONG cmd, ULONG *argp);
// Waits up to timeout ms (negative: without limit) for one of the events;
// returns the number of entries with revents set, 0 on time-out.
DECLSPEC_EXPORT int WINAPI WSAPoll(LPWSAPOLLFD fdArray, ULONG fds, INT timeout);

// Dotted IPv4 text (the forms a, a.b, a.b.c and a.b.c.d, each part decimal,
// octal with a leading 0 or hexadecimal with 0x) -> the address in network
// byte order; INADDR_NONE for anything else.
DECLSPEC_EXPORT ULONG WINAPI inet_addr(const char *cp);
// IPv4 addresses of a host name, through the host's resolver. The record is
// the calling thread's, overwritten by its next call. Null with
// WSAHOST_NOT_FOUND, WSATRY_AGAIN or WSANO_RECOVERY.
DECLSPEC_EXPORT HOSTENT *WINAPI gethostbyname(const char *name);

DECLSPEC_EXPORT USHORT WINAPI htons(USHORT v);
DECLSPEC_EXPORT USHORT WINAPI ntohs(USHORT v);
DECLSPEC_EXPORT ULONG WINAPI htonl(ULONG v);
DECLSPEC_EXPORT ULONG WINAPI ntohl(ULONG v);
