// tavlin device query against the device tests' SNMP agent (net-snmp's
// snmpd on 127.0.0.1 answering the sample table).
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "tavlin_run.h"
#include "testing/snmpd_fixture.h"

namespace {

class TavlinDeviceTest : public SnmpdTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  static bool Has(const TavlinResult &r, const std::string &line) {
    return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
  }
};

TEST_F(TavlinDeviceTest, QueryOverSnmpPrintsWhatThePrinterHas) {
  SnmpdFixture &agent = agent_;
  std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/testing/snmp/sample.table");
  std::stringstream table;
  table << in.rdbuf();
  ASSERT_TRUE(agent.SetTable(table.str()));
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  const std::string address = "127.0.0.1:" + std::to_string(agent.Port());
  TavlinResult r = Run("device query P --address " + address);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *line : {"access: yes", "model: supported", "  OpMemory = 768MB", "  OpInTray3 = EnaOpInTray3",
                           "  OpInTray4 = DisOpInTray4", "  OpOutTray1 = EnaOpOutTray1",
                           "  OpMemoryCard1 = EnaOpMemoryCard1COK", "  Consumable2: 80% colour #00FFFF",
                           "  Consumable11: state 3 (near full)", "overlays (selector 0): 2",
                           "  \"Invoice\" OvlForm_MemoryCard1", "profiles (destination): 1"})
    EXPECT_TRUE(Has(r, line)) << line;

  // Once the agent is gone the printer does not answer: one line, an error.
  agent.Stop();
  r = Run("device query P --address " + address);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(Has(r, "access: no (error 4102)"));
  ASSERT_EQ(r.err.size(), 1u);
}

// Refusals need no agent.
class TavlinDeviceErrorsTest : public StandinTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

TEST_F(TavlinDeviceErrorsTest, ErrorsAreOneLine) {
  for (const char *args : {"device", "device query", "device query Nobody", "device list P"}) {
    TavlinResult r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args;
    EXPECT_EQ(r.err.size(), 1u) << args;
  }
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  TavlinResult r = Run("device query P");  // a printer on LPT1: has no address
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("no network address"), std::string::npos) << r.err[0];
}

// A USB printer answers the status job with its reply; the query shows the
// reply and what the library makes of it.
TEST_F(TavlinDeviceErrorsTest, QueryOverUsbShowsTheStatusReply) {
  const std::string reply = HomeDir() + "/reply.ini";
  std::ofstream(reply) << "[PrinterStatus]\r\nRAMSIZE=768\r\nTRAY2PAPERSIZE=A4\r\n";
  ASSERT_EQ(Run("printer add U --usb --usb-status " + reply).exitCode, 0);
  TavlinResult r = Run("device query U --usb");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *line : {"connection: USB", "status: 2", "  RAMSIZE = 768", "  OpMemory = 768MB", "trays:"})
    EXPECT_NE(std::find(r.out.begin(), r.out.end(), line), r.out.end()) << line;
  EXPECT_NE(Run("device query U --usb --address 127.0.0.1").exitCode, 0);
}

}  // namespace
