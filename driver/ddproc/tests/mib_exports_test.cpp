// The device-query exports that need no agent: the constant tables, the
// network tray status, the printer's address, and the refusals of missing
// arguments or an unbound manager.
#include <cstdio>
#include <cstring>
#include <string>

#include "ddproc.h"
#include "device_query_records.h"
#include "mib_queries.h"
#include "mib_tables.h"
#include "printer_machine.h"
#include "snmp_api.h"

namespace {

// Teardown undoes the process-wide state the tests change. It unbinds the SNMP manager and
// rebuilds the tables from DD_DEFAULT_PRIVATE_ARC, so a test that rebuilt them under another arc
// leaves nothing behind for the next one.
class MibExportsTest : public PrinterMachineTest {
 protected:
  void TearDown() override {
    Snmp_UnbindApi();
    Mib_BuildTables(DD_DEFAULT_PRIVATE_ARC);
    PrinterMachineTest::TearDown();
  }
};

// Nothing is rebuilt before the first checks, so they see the tables as loaded, under the default
// arc. After Mib_BuildTables("1.3.6.1.4.1.99") the same row, read through the reference taken
// earlier, shows the new prefix: a build rewrites the tables in place.
TEST_F(MibExportsTest, TablesFollowThePrivateArcSetting) {
  const SnmpOptionTable *options = Mib_OptionTable();
  ASSERT_EQ(options->nFeatures, 13);
  const SnmpOptionFeature &outTray = options->pFeatures[9];
  EXPECT_STREQ(outTray.szFeature, "OpOutTray1");
  EXPECT_STREQ(outTray.pRows[0].szOid, "1.3.6.1.4.1.32473.1.1.1.5.6.3.1.5");
  Mib_BuildTables("1.3.6.1.4.1.99");
  EXPECT_STREQ(outTray.pRows[0].szOid, "1.3.6.1.4.1.99.1.1.1.5.6.3.1.5");
  EXPECT_STREQ(Mib_OverlayTable()->szNameOid, "1.3.6.1.4.1.99.1.1.1.1.6.12.1.1.3.1");
  EXPECT_STREQ(Mib_ProfileTable()->Classes[1].szOid, "1.3.6.1.4.1.99.1.1.1.1.6.13.1.1.5.1");
  EXPECT_EQ(Mib_ProfileTable()->Classes[0].nValues, 3);

  // The consumable rows end with the kind 999 row; the colours are the
  // toners' own (red in the low byte).
  const ConsumableItem *items = Mib_ConsumableItems();
  // Counting stops at the first CONSUMABLE_KIND_END item. That gives 12 real items, while the
  // table's row count of 13 includes the end row.
  int n = 0;
  while (items[n].nKind != CONSUMABLE_KIND_END) ++n;
  EXPECT_EQ(n, 12);
  EXPECT_EQ(Mib_ConsumableTable()->nRows, 13);
  // COLORREF keeps red in the low byte. So 0x00FFFF00 is RGB(0, 255, 255), 0x00FF00FF is RGB(255,
  // 0, 255) and 0x0000FFFF is RGB(255, 255, 0), the colours the consumable query reports for the
  // second to fourth items.
  EXPECT_EQ(items[1].crColor, 0x00FFFF00u);
  EXPECT_EQ(items[2].crColor, 0x00FF00FFu);
  EXPECT_EQ(items[3].crColor, 0x0000FFFFu);
  EXPECT_STREQ(items[10].szSuffix, ".1.8");
  EXPECT_TRUE(items[10].bWaste);
}

// The tables the library's load leaves (made by the compiler) are what a
// build with the documentation arc writes into zeroed tables; a build writes
// each object as a print into its field does: cut before the field's last
// byte, and the bytes after the terminator left as they were.
TEST_F(MibExportsTest, TheTablesAtLoadAreADefaultBuildAndBuildsPrintIntoTheirFields) {
  // This is a reference into the live table, not a copy, so after each rebuild it shows what
  // Mib_BuildTables wrote there.
  const SnmpOptionRow &outTray = Mib_OptionTable()->pFeatures[9].pRows[0];
  // Snapshots of the tables as the load left them. They are compared bytewise with a fresh default
  // build, so padding and the bytes after each terminator must match as well.
  const SnmpOptionRow loadedTray = outTray;
  const SnmpOverlayTable loadedOverlays = *Mib_OverlayTable();
  const SnmpProfileTable loadedProfiles = *Mib_ProfileTable();
  Mib_BuildTables(DD_DEFAULT_PRIVATE_ARC);
  EXPECT_EQ(std::memcmp(&loadedTray, &outTray, sizeof loadedTray), 0);
  EXPECT_EQ(std::memcmp(&loadedOverlays, Mib_OverlayTable(), sizeof loadedOverlays), 0);
  EXPECT_EQ(std::memcmp(&loadedProfiles, Mib_ProfileTable(), sizeof loadedProfiles), 0);

  // Three arcs are tried: a 300-digit one, so the printed text is cut at the field's size; a short
  // one; and an empty one, for which the expected text is printed with DD_DEFAULT_PRIVATE_ARC
  // instead.
  const std::string longArc(300, '7');
  for (const char *arc : {longArc.c_str(), "1.2", ""}) {
    const char *printed = arc[0] ? arc : DD_DEFAULT_PRIVATE_ARC;
    // The expected tables start as copies of the current ones. Bytes past each new terminator
    // therefore keep what the previous build left, and snprintf changes nothing beyond its
    // terminator.
    SnmpOverlayTable overlays = *Mib_OverlayTable();
    SnmpProfileTable profiles = *Mib_ProfileTable();
    SnmpOptionRow tray = outTray;
    // The name and location OIDs differ only in the column, 3 or 5. With "1.2" the name becomes
    // "1.2" + ".1.1.1.1.6.12.1.1" + ".3" + ".1" = "1.2.1.1.1.1.6.12.1.1.3.1".
    std::snprintf(overlays.szNameOid, sizeof overlays.szNameOid, "%s%s.%d.1", printed, ".1.1.1.1.6.12.1.1", 3);
    std::snprintf(overlays.Location.szOid, sizeof overlays.Location.szOid, "%s%s.%d.1", printed, ".1.1.1.1.6.12.1.1", 5);
    std::snprintf(profiles.Classes[2].szOid, sizeof profiles.Classes[2].szOid, "%s%s.%d.1", printed,
                  ".1.1.1.1.6.13.1.1", 5);
    std::snprintf(tray.szOid, sizeof tray.szOid, "%s.1.1.1.5.6.3.1.5", printed);
    Mib_BuildTables(arc);
    // memcmp over the whole field, not strcmp, so the untouched tail after the terminator is
    // checked too.
    EXPECT_EQ(std::memcmp(overlays.szNameOid, Mib_OverlayTable()->szNameOid, sizeof overlays.szNameOid), 0) << arc;
    EXPECT_EQ(std::memcmp(overlays.Location.szOid, Mib_OverlayTable()->Location.szOid, sizeof overlays.Location.szOid),
              0)
        << arc;
    EXPECT_EQ(std::memcmp(profiles.Classes[2].szOid, Mib_ProfileTable()->Classes[2].szOid,
                          sizeof profiles.Classes[2].szOid),
              0)
        << arc;
    EXPECT_EQ(std::memcmp(tray.szOid, outTray.szOid, sizeof tray.szOid), 0) << arc;
  }
}

// Before Snmp_BindApi each query fails: the boolean ones return FALSE and the list ones return
// null.
TEST_F(MibExportsTest, EveryQueryFailsWhileNoManagerIsBound) {
  OptionQueryRecord option{};
  ConsumableRecord consumable{};
  EXPECT_FALSE(Mib_IsAccessOK("127.0.0.1"));
  EXPECT_FALSE(Mib_IsModelOK("127.0.0.1"));
  EXPECT_FALSE(Snmp_OptionRequest("127.0.0.1", 1, &option));
  EXPECT_FALSE(Snmp_MrkSupRequest("127.0.0.1", 1, &consumable));
  EXPECT_EQ(Snmp_OverlayRequest("127.0.0.1", 0), nullptr);
  EXPECT_EQ(Snmp_ProfileRequest("127.0.0.1"), nullptr);

  // Once bound, Dd_ReadSettingsFrom(nullptr) leaves the community empty. The access check then
  // fails and sets DEVICE_QUERY_ERROR_NO_COMMUNITY.
  ASSERT_TRUE(Snmp_BindApi());
  // Without a configured community nothing is asked.
  Dd_ReadSettingsFrom(nullptr);
  ASSERT_STREQ(Dd_GetSnmpCommunity(), "");
  EXPECT_FALSE(Mib_IsAccessOK("127.0.0.1"));
  EXPECT_EQ(GetLastError(), DWORD(DEVICE_QUERY_ERROR_NO_COMMUNITY));
  // The last error is cleared so that each later check sees the ERROR_INVALID_PARAMETER set by its
  // own null argument.
  SetLastError(0);
  EXPECT_FALSE(Snmp_OptionRequest(nullptr, 1, &option));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Snmp_MrkSupRequest("127.0.0.1", 1, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Snmp_ProfileRequest(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The 0x41 fill is 'A'. Each record keeps its first 32 bytes, the tray key, while the 196 bytes
// after them come back zeroed. A null array with a count of 3 still returns TRUE.
TEST_F(MibExportsTest, NetworkTrayStatusClearsAllButTheTrayKey) {
  TrayStatusRecord trays[2];
  std::memset(trays, 0x41, sizeof trays);
  EXPECT_TRUE(Mib_InputTrayStatus("127.0.0.1", 2, trays));
  for (const TrayStatusRecord &t : trays) {
    EXPECT_EQ(std::string(t.szTray, sizeof t.szTray), std::string(32, 'A'));
    const BYTE *rest = reinterpret_cast<const BYTE *>(&t) + 32;
    EXPECT_EQ(std::string(rest, rest + 196), std::string(196, '\0'));
  }
  EXPECT_TRUE(Mib_InputTrayStatus("127.0.0.1", 3, nullptr));
}

TEST_F(MibExportsTest, PrinterAddressFromThePortOrTheOptionBlock) {
  ASSERT_TRUE(Standin_AddPort(u"IP_10.1.2.3", u"Standard TCP/IP Port"));
  ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.1.2.3", u"IPAddress", u"10.1.2.3"));
  ASSERT_TRUE(AddPrinter(u"TCP", u"IP_10.1.2.3"));
  DevOption block{};
  struct Case {
    const char *what;
    uint8_t mode;
    const char16_t *own;
    DWORD size;
    BOOL result;
    DWORD needed;
    const char *written;  // null: the buffer stays untouched
  } cases[] = {
      {"the port's address", 0, u"", 64, TRUE, 9, "10.1.2.3"},
      // The port's convention: too long still answers, with the size needed.
      {"the port's address, buffer too small", 0, u"", 8, TRUE, 9, nullptr},
      {"the block's own address", 2, u"printer.example", 64, TRUE, 16, "printer.example"},
      {"the block's own address, one byte short", 2, u"printer.example", 15, FALSE, 16, nullptr},
      {"the block's own address, exactly", 2, u"printer.example", 16, TRUE, 16, "printer.example"},
      {"an empty own address", 2, u"", 64, FALSE, 0, nullptr},
  };
  // Mode 0 reads the port's address and answers TRUE even into a buffer that is too small. Mode 2
  // uses the block's own name and fails with 15 bytes but fits exactly in 16.
  for (const Case &c : cases) {
    block.byDestCustomize = c.mode;
    std::memset(block.szDestPrinterName, 0, sizeof block.szDestPrinterName);
    // The field is zeroed first, then the case's text is copied without its terminator, so the
    // field holds exactly that text.
    std::memcpy(block.szDestPrinterName, c.own, std::char_traits<char16_t>::length(c.own) * sizeof(WCHAR));
    char buffer[64];
    // The 'x' fill shows whether anything was written; for the untouched cases all 64 bytes are
    // compared against it.
    std::memset(buffer, 'x', sizeof buffer);
    DWORD needed = 0;
    EXPECT_EQ(Mib_GetPrinterIPAddress(u"TCP", &block, buffer, c.size, &needed), c.result) << c.what;
    EXPECT_EQ(needed, c.needed) << c.what;
    if (c.written) {
      EXPECT_STREQ(buffer, c.written) << c.what;
    } else {
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x')) << c.what;
    }
  }
  char buffer[64];
  // A null block fails, and so does mode 0 for a printer name that was never added.
  EXPECT_FALSE(Mib_GetPrinterIPAddress(u"TCP", nullptr, buffer, sizeof buffer, nullptr));
  block.byDestCustomize = 0;
  EXPECT_FALSE(Mib_GetPrinterIPAddress(u"No Such Printer", &block, buffer, sizeof buffer, nullptr));
}

}  // namespace
