// Winsock over the host's sockets: datagrams on the loopback address, the
// socket table's refusals, the started count and dotted addresses.
#include <cstring>
#include <string>

#include "testing/standin_fixture.h"
#include "win/winbase.h"
#include "win/winsock.h"

namespace {

// Each test starts with Winsock started once at version 1.1 and checks the negotiated versions;
// tests may add starts of their own, which TearDown undoes.
class WinsockTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  }
  void TearDown() override {
    // WSACleanup fails only once the started count is zero, so this loop undoes any number of
    // starts; the last cleanup also closes the sockets a test left open.
    while (WSACleanup() == 0) {
    }
    StandinTest::TearDown();
  }
  // A datagram socket bound to 127.0.0.1 at a free port.
  SOCKET boundUdp(SOCKADDR_IN *where) {
    // The port is left 0 so the host picks a free one, and getsockname reads back the one it
    // chose.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(s, INVALID_SOCKET);
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(bind(s, reinterpret_cast<SOCKADDR *>(&a), sizeof a), 0);
    int len = sizeof *where;
    EXPECT_EQ(getsockname(s, reinterpret_cast<SOCKADDR *>(where), &len), 0);
    EXPECT_NE(where->sin_port, 0);
    return s;
  }
};

TEST_F(WinsockTest, DatagramsTravelBetweenLoopbackSockets) {
  SOCKADDR_IN server;
  SOCKET srv = boundUdp(&server);
  // Connecting a datagram socket only fixes its default peer, so the send below needs no address.
  SOCKET cli = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(connect(cli, reinterpret_cast<SOCKADDR *>(&server), sizeof server), 0);

  // Nothing yet: the wait ends empty-handed.
  WSAPOLLFD p{srv, POLLRDNORM, 0};
  // Waits 20 ms with nothing sent: no entry has events, so the call returns 0 and revents is
  // cleared.
  EXPECT_EQ(WSAPoll(&p, 1, 20), 0);
  EXPECT_EQ(p.revents, 0);

  ASSERT_EQ(send(cli, "hello there", 11, 0), 11);
  EXPECT_EQ(WSAPoll(&p, 1, 1000), 1);
  // POLLRDNORM is among the POLLIN bits WSAPoll tests, so it is asked as a read and reported back
  // as POLLRDNORM.
  EXPECT_EQ(p.revents, POLLRDNORM);
  ULONG pending = 0;
  EXPECT_EQ(ioctlsocket(srv, FIONREAD, &pending), 0);
  // FIONREAD reports the 11 bytes of the waiting datagram.
  EXPECT_EQ(pending, 11u);

  // A datagram longer than the buffer is cut and reported.
  char buf[64];
  SOCKADDR_IN from{};
  int fromLen = sizeof from;
  // With a 5-byte buffer, recvfrom fills the buffer and the sender's address and still fails with
  // WSAEMSGSIZE; the next lines check both.
  EXPECT_EQ(recvfrom(srv, buf, 5, 0, reinterpret_cast<SOCKADDR *>(&from), &fromLen), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));

  // The answer goes back to where the question came from.
  ASSERT_EQ(sendto(srv, "ok", 2, 0, reinterpret_cast<SOCKADDR *>(&from), fromLen), 2);
  EXPECT_EQ(recv(cli, buf, sizeof buf, 0), 2);
  EXPECT_EQ(std::string(buf, 2), "ok");

  // Non-blocking with nothing waiting.
  ULONG on = 1;
  // Any nonzero argument turns non-blocking on, so recv with nothing waiting fails with
  // WSAEWOULDBLOCK instead of waiting.
  EXPECT_EQ(ioctlsocket(cli, FIONBIO, &on), 0);
  EXPECT_EQ(recv(cli, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(closesocket(cli), 0);
  EXPECT_EQ(closesocket(srv), 0);
}

TEST_F(WinsockTest, RefusalsCarryWsaCodes) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  char b[4] = {};
  SOCKADDR_IN zero{}, foreign{};
  foreign.sin_family = 23;  // AF_INET6
  ULONG n;
  struct {
    const char *what;
    int (*call)(SOCKET, char *, SOCKADDR_IN *, SOCKADDR_IN *, ULONG *);
    int error;
  } cases[] = {
      {"a handle never given", [](SOCKET, char *b, SOCKADDR_IN *, SOCKADDR_IN *, ULONG *) { return send(0x12345, b, 1, 0); },
       WSAENOTSOCK},
      {"an address too short", [](SOCKET s, char *, SOCKADDR_IN *z, SOCKADDR_IN *, ULONG *) {
         // Length 8 is shorter than SOCKADDR_IN; the length is checked before the family, so this
         // is WSAEFAULT.
         return connect(s, reinterpret_cast<SOCKADDR *>(z), 8); }, WSAEFAULT},
      {"another family", [](SOCKET s, char *, SOCKADDR_IN *, SOCKADDR_IN *f, ULONG *) {
         return connect(s, reinterpret_cast<SOCKADDR *>(f), sizeof *f); }, WSAEAFNOSUPPORT},
      {"an unknown command", [](SOCKET s, char *, SOCKADDR_IN *, SOCKADDR_IN *, ULONG *n) {
         // 0x1234 is neither FIONREAD nor FIONBIO.
         return ioctlsocket(s, 0x1234, n); }, WSAEINVAL},
      {"no argument", [](SOCKET s, char *, SOCKADDR_IN *, SOCKADDR_IN *, ULONG *) {
         return ioctlsocket(s, FIONREAD, nullptr); }, WSAEFAULT},
  };
  for (const auto &c : cases) {
    // Cleared so an error left by an earlier case cannot pass this one.
    WSASetLastError(0);
    EXPECT_EQ(c.call(s, b, &zero, &foreign, &n), SOCKET_ERROR) << c.what;
    EXPECT_EQ(WSAGetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(closesocket(s), 0);
  // The first close removed the handle from the table, so the second finds nothing.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(socket(23, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  // TCP does not match a datagram socket; only 0 or UDP does.
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);
  WSASetLastError(WSAETIMEDOUT);
  // The WSA error and the thread's last error are one value.
  EXPECT_EQ(GetLastError(), DWORD(WSAETIMEDOUT));
}

TEST_F(WinsockTest, StartedCountGuardsEveryCallAndTheLastCleanupClosesSockets) {
  WSADATA data;
  // MAKEWORD puts the major version in the low byte; major 0 is refused.
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  // Neither refusal counts as a start, so the count is still the fixture's 1.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
  EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);  // a second start
  // A request above 2.2 is answered with 2.2, and the count becomes 2.
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(WSACleanup(), 0);  // one start left: the socket stays
  ULONG n;
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &n), 0);
  // Count 1 to 0: this cleanup closes s.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  // gethostbyname also needs a start and fails with null.
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  // Restarting does not bring back handles the last cleanup removed.
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &n), SOCKET_ERROR);  // closed by the last cleanup
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, DottedAddressesAndNames) {
  struct {
    const char *text;
    ULONG hostOrder;
  } cases[] = {
      {"127.0.0.1", 0x7f000001},    {"10.1.2.3", 0x0a010203},   {"10.258", 0x0a000102},
      {"10.1.258", 0x0a010102},     {"0x7f.1", 0x7f000001},     {"012.0.0.1", 0x0a000001},
      {"3232235777", 0xc0a80101},   {"256.1.1.1", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},
      {"1.2.3.", INADDR_NONE},      {"1..3", INADDR_NONE},      {"", INADDR_NONE},
      {"printer.local", INADDR_NONE}, {"08.1.1.1", INADDR_NONE}, {"1.2.3.4 ", INADDR_NONE},
  };
  // inet_addr answers in network order, so ntohl turns it into the host order the table lists.
  for (const auto &c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.hostOrder) << c.text;
  EXPECT_EQ(htons(0x1234), 0x3412);

  HOSTENT *h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  IN_ADDR first;
  memcpy(&first, h->h_addr_list[0], 4);
  // s_b1 is the first byte in memory, the top byte of a network-order address.
  EXPECT_EQ(first.S_un.S_un_b.s_b1, 127);
}

}  // namespace
