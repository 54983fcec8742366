// A scripted SNMP agent for tests: a UDP socket on 127.0.0.1 (never any
// other address) at a free port, answering each datagram it receives with
// what the test's script returns for it, on a thread of its own that stops
// with the object.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <win/winsock.h>

#include "snmp_messages.h"

namespace snmptest {

// Answers each request it receives with what the script returns for it (any
// number of datagrams, none for silence).
class ScriptedResponder {
 public:
  using Script = std::function<std::vector<Bytes>(const Bytes &request, int32_t id)>;

  explicit ScriptedResponder(Script script) : script_(std::move(script)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(sock_, reinterpret_cast<SOCKADDR *>(&a), sizeof a);
    int len = sizeof a;
    getsockname(sock_, reinterpret_cast<SOCKADDR *>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedResponder() {
    stop_ = true;
    thread_.join();
    closesocket(sock_);
    WSACleanup();
  }
  WORD port() const { return port_; }
  int requests() const { return requests_; }
  Bytes lastRequest() {
    std::lock_guard<std::mutex> g(lock_);
    return last_;
  }

 private:
  void run() {
    while (!stop_) {
      WSAPOLLFD p{sock_, POLLRDNORM, 0};
      if (WSAPoll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      SOCKADDR_IN from{};
      int fromLen = sizeof from;
      int n = recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<SOCKADDR *>(&from), &fromLen);
      if (n <= 0) continue;
      Bytes request(buf, buf + n);
      {
        std::lock_guard<std::mutex> g(lock_);
        last_ = request;
      }
      int32_t id = -1;
      snmptest::requestIdOf(request, &id);
      ++requests_;
      for (const Bytes &reply : script_(request, id))
        sendto(sock_, reinterpret_cast<const char *>(reply.data()), static_cast<int>(reply.size()), 0,
               reinterpret_cast<SOCKADDR *>(&from), fromLen);
    }
  }

  Script script_;
  SOCKET sock_;
  WORD port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex lock_;
  Bytes last_;
};

}  // namespace snmptest
