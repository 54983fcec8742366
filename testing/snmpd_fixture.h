// An SNMP agent for the device tests: net-snmp's snmpd on 127.0.0.1 at a
// free UDP port, with a private configuration and state folder, its own
// system and host-resources storage modules off, and a persistent pass
// helper answering the system group, hrStorage, the Printer MIB and the
// documentation enterprise arc (1.3.6.1.4.1.32473) from a table that each
// case sets (lines "OID TYPE VALUE", see testing/snmp/pass_table.cpp). The
// community is "tarnek". No other address is ever a target.
#pragma once

#include <sys/types.h>

#include <string>

#include "testing/standin_fixture.h"

class SnmpdFixture {
 public:
  SnmpdFixture() = default;
  ~SnmpdFixture() { Stop(); }
  SnmpdFixture(const SnmpdFixture &) = delete;
  SnmpdFixture &operator=(const SnmpdFixture &) = delete;

  // The snmpd program, or "" when net-snmp's agent is not installed.
  static std::string SnmpdPath();

  // Starts the agent with its files in workDir (created owner-only); the
  // table starts empty. Waits until the agent answers. False with a message.
  bool Start(const std::string &workDir, std::string *error);
  void Stop();
  bool Running() const { return pid_ > 0; }
  unsigned short Port() const { return port_; }

  // Replaces the table the agent answers from (text of "OID TYPE VALUE"
  // lines); the agent sees it at its next request.
  bool SetTable(const std::string &tableText);

  // snmpget -v1 -c tarnek -Oqvt of one object (time ticks as a number); the value as snmpget prints
  // it, or false (with what it printed) when it reports an error.
  bool SnmpGet(const std::string &oid, std::string *value) const;

 private:
  bool waitUntilAnswering(int ms) const;

  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string workDir_, tablePath_;
};

// A test case with an agent of its own in its state folder, started before
// the case and stopped after it. Skipped (with the reason) when snmpd is not
// installed; a derived SetUp returns when IsSkipped().
class SnmpdTest : public StandinTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  SnmpdFixture agent_;
};
