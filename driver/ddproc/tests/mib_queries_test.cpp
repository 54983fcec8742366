// The SNMP device queries against net-snmp's snmpd answering from a table
// per case; snmpget checks independently what the agent says.
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "ddproc.h"
#include "device_query_records.h"
#include "mib_queries.h"
#include "mib_tables.h"
#include "snmp_api.h"
#include "testing/snmpd_fixture.h"

namespace {

// ARC is the arc the tables are built from in SetUp. OVL and PROF extend it to the overlay and
// profile table entries, and the table lines below append ".column.1.row" to them. The agent's
// lines start with a dot, while the library's OIDs have none.
#define ARC ".1.3.6.1.4.1.32473"
#define OVL ARC ".1.1.1.1.6.12.1.1"
#define PROF ARC ".1.1.1.1.6.13.1.1"

// The system description and sysObjectID of the model that AccessAndModelCheck accepts. Most cases
// start from this text so that the model check passes.
const char kModel[] = ".1.3.6.1.2.1.1.1.0 string ZERIDA PALUVEX quillaton 7210\n"
                      ".1.3.6.1.2.1.1.2.0 objectid .1.3.6.1.4.1.32473.2.1\n";

class MibQueriesTest : public SnmpdTest {
 protected:
  // Writes the community to TAVLIN_D.INI in the home folder and reads it back. It then builds the
  // tables from the configured arc and binds the manager. If the base fixture skipped or failed,
  // nothing is set up.
  void SetUp() override {
    SnmpdTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string ini = HomeDir() + "/TAVLIN_D.INI";
    std::ofstream(ini) << "[DeviceQuery]\r\nSnmpCommunity=tarnek\r\n";
    Dd_ReadSettingsFrom(TestWinPath(ini).c_str());
    Mib_BuildTables(Dd_GetDevicePrivateArc());
    ASSERT_TRUE(Snmp_BindApi());
    // The agent listens on its own port on loopback, so the address carries it as host:port.
    address_ = "127.0.0.1:" + std::to_string(agent_.Port());
  }
  void TearDown() override {
    Snmp_UnbindApi();
    // The profile test points pModel at a local object; clearing it here keeps the next test from
    // seeing that object after it is gone.
    g_DdModule.pModel = nullptr;
    SnmpdTest::TearDown();
  }

  // What snmpget says of an object ("" when the agent lacks it).
  std::string Judge(const std::string &oid) {
    // snmpget quotes strings and prints integers bare, so the expectations must use the same form,
    // such as "\"\"" for an empty string.
    std::string v;
    return agent_.SnmpGet(oid, &v) ? v : "";
  }

  std::string address_;
};

TEST_F(MibQueriesTest, AccessAndModelCheck) {
  ASSERT_TRUE(agent_.SetTable(kModel));
  EXPECT_TRUE(Mib_IsAccessOK(address_.c_str()));
  EXPECT_TRUE(Mib_IsModelOK(address_.c_str()));
  ASSERT_TRUE(agent_.SetTable(".1.3.6.1.2.1.1.1.0 string ZERIDA PALUVEX quillaton 7200\n"));
  EXPECT_EQ(Judge(".1.3.6.1.2.1.1.1.0"), "\"ZERIDA PALUVEX quillaton 7200\"");
  // sysObjectID is missing now, but the agent answers: access is fine.
  EXPECT_TRUE(Mib_IsAccessOK(address_.c_str()));
  // With the description changed and sysObjectID gone, access still succeeds but the model check
  // fails.
  EXPECT_FALSE(Mib_IsModelOK(address_.c_str()));
  // An empty or null address fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(Mib_IsAccessOK(""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Mib_IsModelOK(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// expect maps each feature name to the option key the query should write. agentSays uses snmpget
// to confirm that the agent holds, or lacks, the objects those answers rest on.
TEST_F(MibQueriesTest, InstalledOptions) {
  struct Case {
    const char *what;
    std::string table;
    std::map<std::string, std::string> expect;
    std::map<std::string, std::string> agentSays;  // snmpget's view of some objects ("" for none)
  } cases[] = {
      {"trays 2 and 4, 768 MB, a card at .3, a disk at .2, the private output tray",
       std::string(kModel) +
           ".1.3.6.1.2.1.43.8.2.1.2.1.2 integer 4\n"
           ".1.3.6.1.2.1.43.8.2.1.2.1.4 integer 4\n"
           ".1.3.6.1.2.1.25.2.3.1.5.1 integer 768\n"
           ".1.3.6.1.2.1.25.2.3.1.2.2 objectid .1.3.6.1.2.1.25.2.1.4\n"
           ".1.3.6.1.2.1.25.2.3.1.2.3 objectid .1.3.6.1.2.1.25.2.1.5\n"
           ".1.3.6.1.2.1.43.13.4.1.2.1.2 integer 3\n" ARC ".1.1.1.5.6.3.1.5.1 integer 11\n",
       {{"OpMachine", "OpMachine1"},
        {"OpInTray2", "EnaOpInTray2"},
        {"OpInTray3", "DisOpInTray3"},
        {"OpInTray4", "EnaOpInTray4"},
        {"OpInTray5", "DisOpInTray5"},
        {"OpMemory", "768MB"},
        {"OpMemoryCard1", "EnaOpMemoryCard1COK"},
        {"OpHDD", "EnaOpHDD"},
        {"OpDuplex", "EnaOpDuplex"},
        {"OpOutTray1", "EnaOpOutTray1"},
        {"OpOutTray2", "DisOpOutTray2"},
        {"NoSuchOption", ""}},
       {{".1.3.6.1.2.1.43.8.2.1.2.1.2", "4"}, {".1.3.6.1.2.1.43.8.2.1.2.1.3", ""}, {ARC ".1.1.1.5.6.3.1.5.1", "11"}}},
      {"trays 3 and 5, 192 MB, a card at .5 only, no private arc, another model",
       std::string(".1.3.6.1.2.1.1.1.0 string ZERIDA PALUVEX quillaton 7200\n"
                   ".1.3.6.1.2.1.43.8.2.1.2.1.3 integer 4\n"
                   ".1.3.6.1.2.1.43.8.2.1.2.1.5 integer 4\n"
                   ".1.3.6.1.2.1.25.2.3.1.5.1 integer 192\n"
                   ".1.3.6.1.2.1.25.2.3.1.2.5 objectid .1.3.6.1.2.1.25.2.1.5\n"),
       {{"OpMachine", ""},
        {"OpInTray2", "DisOpInTray2"},
        {"OpInTray3", "EnaOpInTray3"},
        {"OpInTray5", "EnaOpInTray5"},
        {"OpMemory", ""},
        {"OpMemoryCard1", "EnaOpMemoryCard1COK"},
        {"OpHDD", "DisOpHDD"},
        {"OpDuplex", "DisOpDuplex"},
        {"OpOutTray1", "DisOpOutTray1"}},
       {{".1.3.6.1.2.1.25.2.3.1.5.1", "192"}, {".1.3.6.1.2.1.43.8.2.1.2.1.5", "4"}, {ARC ".1.1.1.5.6.3.1.5.1", ""}}},
      {"a card at .2 (not the fixed disk) and another at .4",
       std::string(kModel) +
           ".1.3.6.1.2.1.25.2.3.1.2.2 objectid .1.3.6.1.2.1.25.2.1.5\n"
           ".1.3.6.1.2.1.25.2.3.1.2.4 objectid .1.3.6.1.2.1.25.2.1.5\n" ARC ".1.1.1.5.6.3.1.5.1 integer 12\n",
       {{"OpMemoryCard1", "EnaOpMemoryCard1CNG"}, {"OpHDD", "DisOpHDD"}, {"OpOutTray1", "DisOpOutTray1"}},
       {{ARC ".1.1.1.5.6.3.1.5.1", "12"}}},
      {"a card at .4 only, memory as a gauge",
       std::string(kModel) + ".1.3.6.1.2.1.25.2.3.1.2.4 objectid .1.3.6.1.2.1.25.2.1.5\n"
                             ".1.3.6.1.2.1.25.2.3.1.5.1 gauge 1024\n",
       {{"OpMemoryCard1", "EnaOpMemoryCard1CNG"}, {"OpMemory", "1024MB"}},
       {{".1.3.6.1.2.1.25.2.3.1.5.1", "1024"}}},
  };
  // Several cases show derived answers. A tray with value 4 is enabled and a missing tray is
  // disabled. 768 becomes "768MB", and a gauge of 1024 becomes "1024MB". A card at .3 gives COK,
  // while a card at .2 or .4 gives CNG. Private output-tray value 11 enables OpOutTray1; 12 or a
  // missing value disables it.
  for (const Case &c : cases) {
    ASSERT_TRUE(agent_.SetTable(c.table));
    // The records follow the map's sorted order. szOption is filled with 'x' and no terminator, so
    // a field the query failed to write would show as x's. strnlen keeps each read within
    // DEVICE_QUERY_KEY_SIZE.
    std::vector<OptionQueryRecord> records(c.expect.size());
    size_t i = 0;
    for (const auto &e : c.expect) {
      std::snprintf(records[i].szFeature, DEVICE_QUERY_KEY_SIZE, "%s", e.first.c_str());
      std::memset(records[i++].szOption, 'x', DEVICE_QUERY_KEY_SIZE);  // cleared by the query
    }
    // One call answers every feature of the case. For the second case, with the other model,
    // OpMachine and OpMemory come back empty even though the agent reports 192 for memory.
    ASSERT_TRUE(Snmp_OptionRequest(address_.c_str(), static_cast<DWORD>(records.size()), records.data())) << c.what;
    for (const auto &r : records)
      EXPECT_EQ(std::string(r.szOption, strnlen(r.szOption, DEVICE_QUERY_KEY_SIZE)), c.expect.at(r.szFeature))
          << c.what << ": " << r.szFeature;
    for (const auto &j : c.agentSays) EXPECT_EQ(Judge(j.first), j.second) << c.what << ": " << j.first;
  }
}

// Item ConsumableN reads marker row .1.(N-1): column 8 holds the maximum and column 9 the level.
// Consumable11 is the waste row with suffix .1.8.
TEST_F(MibQueriesTest, Consumables) {
  ASSERT_TRUE(agent_.SetTable(std::string(kModel) +
                              ".1.3.6.1.2.1.43.11.1.1.8.1.1 integer -2\n"
                              ".1.3.6.1.2.1.43.11.1.1.9.1.1 integer 40\n"
                              ".1.3.6.1.2.1.43.11.1.1.8.1.2 integer -2\n"
                              ".1.3.6.1.2.1.43.11.1.1.9.1.2 integer 0\n"
                              ".1.3.6.1.2.1.43.11.1.1.8.1.3 integer 300\n"
                              ".1.3.6.1.2.1.43.11.1.1.9.1.3 integer 100\n"
                              ".1.3.6.1.2.1.43.11.1.1.8.1.4 integer 100\n"
                              ".1.3.6.1.2.1.43.11.1.1.9.1.4 integer 150\n"
                              ".1.3.6.1.2.1.43.11.1.1.8.1.8 integer -2\n"
                              ".1.3.6.1.2.1.43.11.1.1.9.1.8 integer 1\n"));
  // Level values are percentages of the maximum, truncated: 100 of 300 gives 33. A maximum of -2
  // with level 40 reads as 100, and with level 0 as 0. Consumable6 has no row .1.5, so it is
  // absent.
  struct Expect {
    const char *item;
    int32_t kind, value;
    COLORREF color;
  } expect[] = {
      {"Consumable1", CONSUMABLE_KIND_CAPTION, 0, 0},
      {"consumable2", CONSUMABLE_KIND_LEVEL, 100, RGB(0, 255, 255)},  // maximum -2, level 40
      {"Consumable3", CONSUMABLE_KIND_LEVEL, 0, RGB(255, 0, 255)},    // maximum -2, level 0
      {"Consumable4", CONSUMABLE_KIND_LEVEL, 33, RGB(255, 255, 0)},   // 100 of 300
      {"Consumable5", 0, 0, 0},                                       // 150 of 100: left zero
      {"Consumable6", CONSUMABLE_KIND_ABSENT, 0, 0},
      {"Consumable11", CONSUMABLE_KIND_STATE, CONSUMABLE_STATE_NEAR_FULL, 0},  // waste box, level 1
  };
  // Each record is filled with 0x5A first, so the expected zeros in kind, value and colour prove
  // that the query wrote those fields itself.
  ConsumableRecord records[7];
  for (int i = 0; i < 7; ++i) {
    std::memset(&records[i], 0x5A, sizeof records[i]);
    std::snprintf(records[i].szItem, sizeof records[i].szItem, "%s", expect[i].item);
  }
  ASSERT_TRUE(Snmp_MrkSupRequest(address_.c_str(), 7, records));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(records[i].nKind, expect[i].kind) << expect[i].item;
    EXPECT_EQ(records[i].nValue, expect[i].value) << expect[i].item;
    EXPECT_EQ(records[i].crColor, expect[i].color) << expect[i].item;
  }
  EXPECT_EQ(Judge(".1.3.6.1.2.1.43.11.1.1.8.1.1"), "-2");

  // A marker of level -3 (some remaining) is ready; the waste box at 0 is full.
  ASSERT_TRUE(agent_.SetTable(std::string(kModel) + ".1.3.6.1.2.1.43.11.1.1.8.1.8 integer -2\n"
                                                    ".1.3.6.1.2.1.43.11.1.1.9.1.8 integer -3\n"));
  ConsumableRecord waste{};
  std::snprintf(waste.szItem, sizeof waste.szItem, "Consumable11");
  ASSERT_TRUE(Snmp_MrkSupRequest(address_.c_str(), 1, &waste));
  // With maximum -2, the waste box at level -3 reads as ready, where level 1 read as near full
  // above.
  EXPECT_EQ(waste.nValue, CONSUMABLE_STATE_READY);

  // A name not in the table ends the call; the records after it stay as they were.
  ConsumableRecord two[2] = {};
  std::snprintf(two[0].szItem, sizeof two[0].szItem, "Toner");
  two[1].nValue = 77;
  EXPECT_FALSE(Snmp_MrkSupRequest(address_.c_str(), 2, two));
  EXPECT_EQ(two[1].nValue, 77);
}

// Column 2 selects the list: a request with argument 0 returns the rows with code 1, and argument
// 1 returns those with code 2. Column 4 gives the name. A location starting "HD/" maps to
// OvlForm_HDD, "cf/" to OvlForm_MemoryCard1, and anything else to the default. Row 5's empty name
// ends the walk, so row 6 never appears.
TEST_F(MibQueriesTest, OverlayWalkEndsAtTheFirstEmptyName) {
  ASSERT_TRUE(agent_.SetTable(std::string(kModel) +
                              OVL ".2.1.1 integer 1\n" OVL ".3.1.1 string HD/LETTER\n" OVL ".4.1.1 string Letter\n"
                              OVL ".2.1.2 integer 2\n" OVL ".3.1.2 string cf/MEMO\n" OVL ".4.1.2 string Memo\n"
                              OVL ".2.1.3 integer 1\n" OVL ".3.1.3 string cf/INVOICE\n" OVL ".4.1.3 string Invoice\n"
                              OVL ".2.1.4 integer 1\n" OVL ".3.1.4 string USB\n" OVL ".4.1.4 string Plain\n"
                              OVL ".2.1.5 integer 1\n" OVL ".3.1.5 string\n"
                              OVL ".2.1.6 integer 1\n" OVL ".3.1.6 string HD/LATE\n" OVL ".4.1.6 string Late\n"));
  // snmpget shows the empty string, so row 5 holds an empty name rather than being absent.
  EXPECT_EQ(Judge(OVL ".3.1.5"), "\"\"");
  SnmpOverlayList *list = Snmp_OverlayRequest(address_.c_str(), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->nCount, 3u);
  EXPECT_STREQ(list->pEntries[0].szName, "Letter");
  EXPECT_STREQ(list->pEntries[0].szText2, "Letter");
  EXPECT_STREQ(list->pEntries[0].szLocation, "OvlForm_HDD");
  EXPECT_STREQ(list->pEntries[1].szName, "Invoice");
  EXPECT_STREQ(list->pEntries[1].szLocation, "OvlForm_MemoryCard1");
  EXPECT_STREQ(list->pEntries[2].szLocation, "OvlForm_HDD");  // the default location
  Snmp_LocalFree(list);
  list = Snmp_OverlayRequest(address_.c_str(), 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->nCount, 1u);
  EXPECT_STREQ(list->pEntries[0].szName, "Memo");
  Snmp_LocalFree(list);
  // Argument 2 is refused with ERROR_INVALID_PARAMETER instead of returning an empty list.
  EXPECT_EQ(Snmp_OverlayRequest(address_.c_str(), 2), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Column 2 gives the location: 4 is Prof_HDD, 1 is internalROM, 5 is Prof_MemoryCard1, and 9 is
// dropped. Column 5 gives the class, column 6 the colour space, column 3 the name and column 4 the
// file name, which becomes szText2.
TEST_F(MibQueriesTest, ProfileClassesWithAndWithoutDeviceLinkProfiles) {
  // 1: RGB source (class code 1); 2: device link (4), RGB; 3: simulation
  // and destination (3), CMYK; 4: an unknown location; 5: class 5 (none).
  ASSERT_TRUE(agent_.SetTable(std::string(kModel) +
                              PROF ".2.1.1 integer 4\n" PROF ".3.1.1 string Office\n" PROF ".4.1.1 string office.icc\n"
                              PROF ".5.1.1 integer 1\n" PROF ".6.1.1 integer 6\n"
                              PROF ".2.1.2 integer 1\n" PROF ".3.1.2 string Link\n" PROF ".4.1.2 string link.icc\n"
                              PROF ".5.1.2 integer 4\n" PROF ".6.1.2 integer 6\n"
                              PROF ".2.1.3 integer 5\n" PROF ".3.1.3 string Press\n" PROF ".4.1.3 string press.icc\n"
                              PROF ".5.1.3 integer 3\n" PROF ".6.1.3 integer 10\n"
                              PROF ".2.1.4 integer 9\n" PROF ".3.1.4 string Lost\n" PROF ".4.1.4 string lost.icc\n"
                              PROF ".5.1.4 integer 1\n" PROF ".6.1.4 integer 6\n"
                              PROF ".2.1.5 integer 4\n" PROF ".3.1.5 string Other\n" PROF ".4.1.5 string other.icc\n"
                              PROF ".5.1.5 integer 5\n" PROF ".6.1.5 integer 6\n"));
  // A zeroed model whose only setting is UseDeviceLinkProfile. The query reads it through
  // g_DdModule.pModel.
  DeviceModel model{};
  for (int32_t deviceLink : {0, 1}) {
    model.UseDeviceLinkProfile = deviceLink;
    g_DdModule.pModel = &model;
    SnmpProfileList *list = Snmp_ProfileRequest(address_.c_str());
    ASSERT_NE(list, nullptr);
    // Each entry is flattened to name|file|location|colour space. Classes[0] is source, [1]
    // simulation and [2] destination.
    std::vector<std::string> classes[3];
    for (int c = 0; c < 3; ++c)
      for (uint32_t i = 0; i < list->Classes[c].nCount; ++i) {
        const SnmpProfileEntry &e = list->Classes[c].pEntries[i];
        classes[c].push_back(std::string(e.szName) + "|" + e.szText2 + "|" + e.szLocation + "|" +
                             std::to_string(e.nColorSpace));
      }
    Snmp_LocalFree(list);
    std::vector<std::string> source = {"Office|office.icc|Prof_HDD|6"};
    std::vector<std::string> simulation;
    // Only with UseDeviceLinkProfile set does the device-link row appear, in both source and
    // simulation, ahead of the class 3 row, following the agent's row order.
    if (deviceLink) {
      source.push_back("Link|link.icc|internalROM|6");
      simulation.push_back("Link|link.icc|internalROM|6");
    }
    simulation.push_back("Press|press.icc|Prof_MemoryCard1|10");
    EXPECT_EQ(classes[0], source) << deviceLink;
    EXPECT_EQ(classes[1], simulation) << deviceLink;
    // The class 3 row appears in both simulation and destination, while row 5, of class 5, appears
    // in none.
    EXPECT_EQ(classes[2], std::vector<std::string>{"Press|press.icc|Prof_MemoryCard1|10"}) << deviceLink;
  }
}

}  // namespace
