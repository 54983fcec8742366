// Starts the device tests' SNMP agent by hand, for trying the device queries
// against it:
//
//   build/tests/snmp_agent [TABLE_FILE]
//
// prints "127.0.0.1:PORT" and serves the table (default: the sample table
// testing/snmp/sample.table) until Enter, end of input or Ctrl-C; then the
// agent and its private folder are gone. While it runs:
//
//   build/bin/tavlin device query PRINTER --address 127.0.0.1:PORT
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "testing/snmpd_fixture.h"
#include "testing/standin_fixture.h"

int main(int argc, char **argv) {
  std::string tablePath = argc > 1 ? argv[1] : std::string(TAVLIN_SOURCE_DIR) + "/testing/snmp/sample.table";
  std::ifstream in(tablePath);
  if (!in) {
    std::cerr << "snmp_agent: cannot read " << tablePath << "\n";
    return 1;
  }
  std::stringstream table;
  table << in.rdbuf();
  char dirTemplate[] = "/tmp/tavlin-snmp-agent-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    std::cerr << "snmp_agent: cannot make a private folder\n";
    return 1;
  }
  std::string dir = dirTemplate;
  // Ctrl-C and termination end the wait below like the end of input does.
  struct sigaction quiet{};
  quiet.sa_handler = [](int) {};
  sigaction(SIGINT, &quiet, nullptr);
  sigaction(SIGTERM, &quiet, nullptr);
  int rc = 0;
  {
    SnmpdFixture agent;
    std::string error;
    if (!agent.Start(dir, &error) || !agent.SetTable(table.str())) {
      std::cerr << "snmp_agent: " << (error.empty() ? "cannot set the table" : error) << "\n";
      rc = 1;
    } else {
      std::cout << "127.0.0.1:" << agent.Port() << std::endl;
      char c;
      while (read(0, &c, 1) == 1 && c != '\n') {
      }
    }
  }
  RemoveTree(dir);
  return rc;
}
