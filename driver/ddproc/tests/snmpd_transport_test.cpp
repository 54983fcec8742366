// The own SNMP manager against net-snmp's snmpd: every value type the agent
// sends reads as snmpget reads it, and an object the agent lacks comes back
// with its error status.
#include <string>

#include "snmp_api.h"
#include "testing/snmpd_fixture.h"

namespace {

// Runs against the agent the base fixture starts. SetUp binds the table and points the own manager
// at that agent's port instead of 161.
class SnmpdTransportTest : public SnmpdTest {
 protected:
  void SetUp() override {
    SnmpdTest::SetUp();
    // With no agent there is no port to aim at, so binding is skipped.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Snmp_BindApi());
    Snmp_SetAgentPort(agent_.Port());
  }
  void TearDown() override {
    // Restores the standard port before unbinding, so later tests see the default agent port.
    Snmp_SetAgentPort(161);
    Snmp_UnbindApi();
    SnmpdTest::TearDown();
  }
};

TEST_F(SnmpdTransportTest, ValuesReadAsSnmpgetReadsThem) {
  // Each line is OID, type, value. Counter 4294967295 is the largest 32-bit unsigned value. Gauge
  // 2147483648 is one past the signed maximum, so reading either as signed would print a negative
  // number.
  ASSERT_TRUE(agent_.SetTable(
      ".1.3.6.1.2.1.1.1.0 string ZERIDA PALUVEX quillaton 7210\n"
      ".1.3.6.1.2.1.1.2.0 objectid .1.3.6.1.4.1.32473.2.1\n"
      ".1.3.6.1.2.1.43.11.1.1.8.1.1 integer -2\n"
      ".1.3.6.1.2.1.43.11.1.1.9.1.2 counter 4294967295\n"
      ".1.3.6.1.2.1.43.11.1.1.9.1.3 gauge 2147483648\n"
      ".1.3.6.1.2.1.43.11.1.1.9.1.4 timeticks 123456\n"
      ".1.3.6.1.2.1.43.5.1.1.1.1 ipaddress 192.0.2.7\n"));
  struct {
    const char *oid;
    BYTE type;
    std::string text;     // what our manager read, as text
    // snmpget quotes strings and prints OIDs with an "iso" prefix, so its text is compared
    // separately from the manager's.
    std::string snmpget;  // what snmpget prints
  } cases[] = {
      {".1.3.6.1.2.1.1.1.0", ASN_OCTETSTRING, "ZERIDA PALUVEX quillaton 7210", "\"ZERIDA PALUVEX quillaton 7210\""},
      {".1.3.6.1.2.1.1.2.0", ASN_OBJECTIDENTIFIER, "1.3.6.1.4.1.32473.2.1", "iso.3.6.1.4.1.32473.2.1"},
      {".1.3.6.1.2.1.43.11.1.1.8.1.1", ASN_INTEGER, "-2", "-2"},
      {".1.3.6.1.2.1.43.11.1.1.9.1.2", ASN_COUNTER32, "4294967295", "4294967295"},
      {".1.3.6.1.2.1.43.11.1.1.9.1.3", ASN_GAUGE32, "2147483648", "2147483648"},
      {".1.3.6.1.2.1.43.11.1.1.9.1.4", ASN_TIMETICKS, "123456", "123456"},
      {".1.3.6.1.2.1.43.5.1.1.1.1", ASN_IPADDRESS, "192.0.2.7", "192.0.2.7"},
  };
  char agent[] = "127.0.0.1", community[] = "tarnek";
  // Opens a session to the loopback agent with a 2000 ms timeout and 3 retries.
  LPSNMP_MGR_SESSION s = g_SnmpApi.pfnOpen(agent, community, 2000, 3);
  ASSERT_NE(s, nullptr);
  for (const auto &c : cases) {
    std::string printed;
    // First checks that the agent really serves the value, so a mismatch below points at the
    // manager and not at the table.
    EXPECT_TRUE(agent_.SnmpGet(c.oid, &printed)) << c.oid << ": " << printed;
    EXPECT_EQ(printed, c.snmpget) << c.oid;

    SnmpVarBind b{};
    std::string name = c.oid;
    // The text keeps its leading dot; the parser must accept it.
    ASSERT_TRUE(g_SnmpApi.pfnStrToOid(name.data(), &b.name));
    SnmpVarBindList list{&b, 1};
    AsnInteger32 status = -1, index = -1;
    ASSERT_EQ(g_SnmpApi.pfnRequest(s, SNMP_PDU_GET, &list, &status, &index), 1) << c.oid << " " << GetLastError();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 0);
    // ASSERT, so the switch only formats a value of the expected type.
    ASSERT_EQ(b.value.asnType, c.type) << c.oid;
    std::string text;
    const AsnAny &v = b.value;
    switch (v.asnType) {
      case ASN_INTEGER: text = std::to_string(v.asnValue.number); break;
      case ASN_COUNTER32:
      case ASN_GAUGE32:
      // The unsigned `counter` field keeps 4294967295 and 2147483648 unchanged.
      case ASN_TIMETICKS: text = std::to_string(v.asnValue.counter); break;
      case ASN_OCTETSTRING: text.assign(v.asnValue.string.stream, v.asnValue.string.stream + v.asnValue.string.length); break;
      case ASN_IPADDRESS:
        for (UINT i = 0; i < v.asnValue.address.length; ++i)
          text += (i ? "." : "") + std::to_string(v.asnValue.address.stream[i]);
        break;
      case ASN_OBJECTIDENTIFIER:
        for (UINT i = 0; i < v.asnValue.object.idLength; ++i)
          text += (i ? "." : "") + std::to_string(v.asnValue.object.ids[i]);
        break;
    }
    EXPECT_EQ(text, c.text) << c.oid;
    // Releases what the parser and the request stored in `b`.
    g_SnmpApi.pfnVarBindFree(&b);
  }
  // An object the agent lacks: the request succeeds with noSuchName.
  std::string printed;
  // snmpget fails for the missing OID, confirming the agent lacks it.
  EXPECT_FALSE(agent_.SnmpGet(".1.3.6.1.2.1.43.8.2.1.2.1.5", &printed));
  SnmpVarBind b{};
  char missing[] = ".1.3.6.1.2.1.43.8.2.1.2.1.5";
  ASSERT_TRUE(g_SnmpApi.pfnStrToOid(missing, &b.name));
  SnmpVarBindList list{&b, 1};
  AsnInteger32 status = -1, index = -1;
  // The request still returns 1. The error shows only in `status`, and `index` 1 names the first
  // binding.
  EXPECT_EQ(g_SnmpApi.pfnRequest(s, SNMP_PDU_GET, &list, &status, &index), 1);
  EXPECT_EQ(status, SNMP_ERRORSTATUS_NOSUCHNAME);
  EXPECT_EQ(index, 1);
  g_SnmpApi.pfnVarBindFree(&b);
  EXPECT_TRUE(g_SnmpApi.pfnClose(s));
}

}  // namespace
