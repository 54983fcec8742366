// The host side of Winsock: thin calls on BSD sockets, kept in a file of
// their own because the host's socket headers and the Windows names cannot
// meet in one file. Addresses and ports are in network byte order. Every
// call returns a value >= 0 on success or the negated WSA error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

int hostSocket(bool stream);
int hostClose(int fd);
int hostBind(int fd, uint32_t addr, uint16_t port);
int hostConnect(int fd, uint32_t addr, uint16_t port);
int hostLocalName(int fd, uint32_t *addr, uint16_t *port);
// Sends to the connected peer when `to` is null.
int hostSend(int fd, const void *data, size_t size, bool peek, const uint32_t *to, uint16_t toPort);
// One datagram or stream read; *truncated when a datagram was longer than
// size. from may be null.
int hostRecv(int fd, void *data, size_t size, bool peek, uint32_t *from, uint16_t *fromPort, bool *truncated);
int hostPending(int fd, uint32_t *bytes);
int hostSetNonBlocking(int fd, bool on);

// Poll events, independent of either side's bit values.
enum : unsigned { kPollRead = 1, kPollWrite = 2, kPollError = 4, kPollHangUp = 8, kPollInvalid = 16 };
// fds[i] < 0 marks an entry that is not a socket (reported kPollInvalid).
// Returns the number of entries with events, 0 on time-out.
int hostPoll(const int *fds, const unsigned *events, unsigned *revents, size_t count, int timeoutMs);

// The IPv4 addresses of a host name and its canonical name.
int hostResolve(const char *name, std::vector<uint32_t> &addrs, std::string &canonical);

}  // namespace net
