// The media-type lists, the device-option table with its value lists and
// default indexes, the option value test and setter, and the locale defaults
// of the built-in default device-option block.
#include "device_options.h"

#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/paths.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_model.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Record layouts of the sections this file's fixtures add.
constexpr char kLayouts[] =
    "layout OptionsTestEntry 28\n  str Key @0\n  wstr Text @8\nend\n"
    "layout OptionsTestValue 28\n  str Key @0\n  wstr Text @8\n  int32 Value @12\nend\n";

class DeviceOptionsTest : public StandinTest {
 protected:
  // Resets the global default block before each test, because loading an option table writes the
  // option count and default indexes into it.
  void SetUp() override {
    StandinTest::SetUp();
    Dom_InitDefaultDevOption();
    // The setter searches only this global table, so each test starts with no table there until it
    // hands one over itself.
    g_pDeviceOptionTable = nullptr;
  }
  void TearDown() override {
    // Cleared before the table is freed so the global never points at freed rows, even briefly.
    g_pDeviceOptionTable = nullptr;
    // table_ and set_ may still be null here when a test loaded no options or built no media
    // lists.
    Dev_FreeDeviceOptions(table_);
    Dev_FreeMediaTypeLists(set_);
    Close();
    // Resets the default block again so the next test does not see the indexes or tray values this
    // test wrote.
    Dom_InitDefaultDevOption();
    StandinTest::TearDown();
  }
  void Close() {
    // The model is freed before the file it was loaded from is closed. Both pointers are nulled so
    // Close can run again from Open and from TearDown.
    Dev_FreeDeviceModel(model_);
    model_ = nullptr;
    Xdt_Close(file_);
    file_ = nullptr;
  }
  // Opens a file compiled from the source and builds its model.
  XdtFile *Open(const std::string &source) {
    // Any earlier file and model are released first, so a test may call Open repeatedly, as the
    // locale test does in its loop.
    Close();
    // Every Open writes to the same path, so each call replaces the previous fixture file.
    std::string path = HomeDir() + "/TAVLIN_D.XDT";
    // The layouts are prepended so that sections declared with OptionsTestEntry or
    // OptionsTestValue records compile. EXPECT is used rather than ASSERT because this helper
    // returns a value.
    EXPECT_TRUE(WriteXdtFixture(path, std::string(kLayouts) + source));
    file_ = OpenXdtFile(path);
    model_ = Dev_LoadDeviceModel(file_);
    EXPECT_NE(model_, nullptr);
    return file_;
  }
  // Builds the option table from the source. Dev_LoadDeviceOptions also fills g_DefaultDevOption
  // with the option count and each option's default value index, which the tests read afterwards.
  DeviceOptionRow *LoadOptions(const std::string &source) {
    // The previous table is freed before Open replaces the model, so tests that load in a loop do
    // not leak.
    Dev_FreeDeviceOptions(table_);
    XdtFile *pFile = Open(source);  // before the model is taken
    table_ = Dev_LoadDeviceOptions(pFile, model_);
    return table_;
  }

  // Owned by the fixture: Close releases the file and model, and TearDown releases the table and
  // media lists.
  XdtFile *file_ = nullptr;
  DeviceModel *model_ = nullptr;
  DeviceOptionRow *table_ = nullptr;
  MediaTypeListSet *set_ = nullptr;
};

// Reads units up to the first zero, so the checked buffers must hold a terminator.
std::u16string Text(const WCHAR *pszText) { return std::u16string(pszText); }

// The keys of a value list, up to its closing row.
std::vector<std::string> Keys(const OptionValueRow *pRows) {
  std::vector<std::string> keys;
  // A null list gives an empty vector. Rows after the first empty key are never read.
  for (; pRows && pRows->szKey[0]; ++pRows) keys.push_back(pRows->szKey);
  return keys;
}

// A DeviceOption entry and the item-list section of its values.
std::string Option(const std::string &key, const std::string &values, const char *pszDefault = nullptr) {
  // The item section is named after the option's key, and each item line gives a value key and its
  // display text. Without pszDefault no default line is written.
  std::string section = "section " + key + " items\n" + values;
  if (pszDefault) section += std::string("  default ") + pszDefault + "\n";
  return section + "end\n";
}

// One record per key, in the order given, with the text "<key> text". The table rows are expected
// in this same order.
std::string DeviceOptions(const std::vector<std::string> &keys) {
  std::string section = "section DeviceOption records OptionsTestEntry\n";
  for (const std::string &key : keys)
    section += "  record\n    Key = " + key + "\n    Text = \"" + key + " text\"\n  end\n";
  return section + "end\n";
}

// Three values in order: off, interim server, server. The interim value is dropped from
// DevUserAuthentication unless the feature setting enables it.
const std::string kAuthValues =
    "  DevUserAuthentic_Dis = \"Off\"\n  DevUserAuthentic_InterSV = \"Interim server\"\n"
    "  DevUserAuthentic_GeneralSV = \"Server\"\n";

// OpMemory names its default 512MB (index 1), OpDuplex names none (index 0), and
// DevUserAuthentication names the server value.
const std::string kOptions = DeviceOptions({"OpMemory", "OpDuplex", "DevUserAuthentication"}) +
                             Option("OpMemory", "  256MB = \"256 MB\"\n  512MB = \"512 MB\"\n", "512MB") +
                             Option("OpDuplex", "  DisOpDuplex = \"Not installed\"\n  EnaOpDuplex = \"Installed\"\n") +
                             Option("DevUserAuthentication", kAuthValues, "DevUserAuthentic_GeneralSV");

// Each table row takes its key and text from its record and its position as nIndex, ends with a
// closing row, and points at a value list numbered from 0.
TEST_F(DeviceOptionsTest, TableRowsValueListsAndDefaultIndexes) {
  DeviceOptionRow *pTable = LoadOptions(kOptions);
  ASSERT_NE(pTable, nullptr);
  const char *keys[] = {"OpMemory", "OpDuplex", "DevUserAuthentication"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pTable[i].dwSize, static_cast<uint32_t>(DEVICE_OPTION_ROW_SIZE));
    EXPECT_STREQ(pTable[i].szKey, keys[i]);
    // nIndex equals the row's position: 0, 1, 2.
    EXPECT_EQ(pTable[i].nIndex, i);
    EXPECT_EQ(Text(pTable[i].szText), std::u16string(keys[i], keys[i] + strlen(keys[i])) + u" text");
    ASSERT_NE(pTable[i].pValues, nullptr);
  }
  // The closing row after the three options has an empty key but still carries its size.
  EXPECT_STREQ(pTable[3].szKey, "");
  EXPECT_EQ(pTable[3].dwSize, static_cast<uint32_t>(DEVICE_OPTION_ROW_SIZE));

  const OptionValueRow *pMemory = pTable[0].pValues;
  EXPECT_EQ(Keys(pMemory), (std::vector<std::string>{"256MB", "512MB"}));
  for (int j = 0; j < 2; ++j) {
    // A value's nValue is its position among the kept items: 256MB gives 0, 512MB gives 1.
    EXPECT_EQ(pMemory[j].nValue, j);
    EXPECT_EQ(pMemory[j].dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE));
    EXPECT_EQ(pMemory[j].nIcon, OPTION_ROW_ICON);
  }
  EXPECT_EQ(Text(pMemory[1].szText), u"512 MB");
  EXPECT_EQ(pMemory[2].dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE));  // the closing row

  EXPECT_EQ(g_DefaultDevOption.nOptionCount, 3);
  EXPECT_EQ(g_DefaultDevOption.nOptionValue[0], 1);  // the section names its default
  EXPECT_EQ(g_DefaultDevOption.nOptionValue[1], 0);  // the first item is the section's default
  // DevUserAuthentic_GeneralSV is the third item in the section, but with the interim value
  // removed the list is Off and Server, so its index is 1.
  EXPECT_EQ(g_DefaultDevOption.nOptionValue[2], 1);  // without interim authentication, see below
}

// With no InterimAuthenticSetting or with Disable, the interim value is dropped and the server
// default moves to index 1. With Enable, all three values stay and the default is index 2.
TEST_F(DeviceOptionsTest, InterimServerValueOnlyWithItsFeature) {
  const struct {
    const char *feature;
    std::vector<std::string> values;
    int32_t defaultIndex;
  } cases[] = {
      {"", {"DevUserAuthentic_Dis", "DevUserAuthentic_GeneralSV"}, 1},
      {"InterimAuthenticSetting = Disable\n", {"DevUserAuthentic_Dis", "DevUserAuthentic_GeneralSV"}, 1},
      {"InterimAuthenticSetting = Enable\n",
       {"DevUserAuthentic_Dis", "DevUserAuthentic_InterSV", "DevUserAuthentic_GeneralSV"},
       2},
  };
  for (const auto &c : cases) {
    // An empty feature string still appends a FeatureSetting section, only with no entries.
    DeviceOptionRow *pTable = LoadOptions(kOptions + "section FeatureSetting table\n" + c.feature + "end\n");
    ASSERT_NE(pTable, nullptr) << c.feature;
    const OptionValueRow *pValues = pTable[2].pValues;
    EXPECT_EQ(Keys(pValues), c.values) << c.feature;
    // After a value is removed, the remaining ones are renumbered without a gap.
    for (size_t j = 0; j < c.values.size(); ++j) EXPECT_EQ(pValues[j].nValue, static_cast<int32_t>(j));
    // The closing row comes directly after the last kept value.
    EXPECT_EQ(pValues[c.values.size()].dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE));
    EXPECT_EQ(g_DefaultDevOption.nOptionValue[2], c.defaultIndex) << c.feature;
  }
  // Another option keeps a value of that name.
  std::string other = DeviceOptions({"OpOther"}) + Option("OpOther", kAuthValues);
  DeviceOptionRow *pTable = LoadOptions(other);
  ASSERT_NE(pTable, nullptr);
  // Only DevUserAuthentication loses the interim value. OpOther has no feature section here and
  // still lists all three.
  EXPECT_EQ(Keys(pTable[0].pValues).size(), 3u);
}

TEST_F(DeviceOptionsTest, OptionsPastTheSixtyFourthHaveNoSlot) {
  std::vector<std::string> keys;
  std::string sections;
  // The keys run Opt00 to Opt69 through the two-digit format, and each option defaults to B, index
  // 1.
  for (int i = 0; i < 70; ++i) {
    char szKey[16];
    snprintf(szKey, sizeof(szKey), "Opt%02d", i);
    keys.push_back(szKey);
    sections += Option(szKey, "  A = \"A\"\n  B = \"B\"\n", "B");
  }
  // The snapshot lets the check below compare the fields that follow the option slots.
  DevOption before = g_DefaultDevOption;
  DeviceOptionRow *pTable = LoadOptions(DeviceOptions(keys) + sections);
  ASSERT_NE(pTable, nullptr);
  // The table itself holds all 70 rows, numbered through 69; only the default block stops at 64.
  EXPECT_STREQ(pTable[69].szKey, "Opt69");
  EXPECT_EQ(pTable[69].nIndex, 69);
  ASSERT_NE(pTable[69].pValues, nullptr);
  EXPECT_STREQ(pTable[70].szKey, "");
  // The count is capped at the 64 slots even though the table has 70 options.
  EXPECT_EQ(g_DefaultDevOption.nOptionCount, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(g_DefaultDevOption.nOptionValue[i], 1) << i;
  // Nothing written past the 64 slots.
  EXPECT_EQ(
      memcmp(&g_DefaultDevOption.bEMFSpool, &before.bEMFSpool, sizeof(DevOption) - offsetof(DevOption, bEMFSpool)), 0);

  // In a zero-filled block an option past the slots must not read the
  // switches behind them as its value index 0, nor write them.
  g_pDeviceOptionTable = pTable;
  DevOption block = {};
  // Opt63 is in the last slot, which holds 0, and A is value 0, so this test succeeds.
  EXPECT_TRUE(Dev_IsDeviceOptionValue(&block, pTable, "Opt63", "A"));
  // Opt66 has no slot, so it does not match A, even though the zero bytes after the slots would
  // read as index 0.
  EXPECT_FALSE(Dev_IsDeviceOptionValue(&block, pTable, "Opt66", "A"));
  // The setter returns 0 for an option without a slot, and the block stays all zero.
  EXPECT_EQ(Dev_SetDeviceOptionValue(&block, pTable, "Opt66", "B"), 0);
  DevOption zero = {};
  EXPECT_EQ(memcmp(&block, &zero, sizeof(block)), 0);
  // B is value 1, so the last slot receives 1 and the call returns 1.
  EXPECT_EQ(Dev_SetDeviceOptionValue(&block, pTable, "Opt63", "B"), 1);
  EXPECT_EQ(block.nOptionValue[63], 1);
}

TEST_F(DeviceOptionsTest, TableIsNullWhenAnOptionHasNoValues) {
  // Nonzero values are seeded so the checks below show that a failed load resets the count and
  // slot 0 to 0.
  g_DefaultDevOption.nOptionCount = 5;
  g_DefaultDevOption.nOptionValue[0] = 3;
  const struct {
    const char *what;
    std::string source;
  } cases[] = {
      {"a value section missing",
       DeviceOptions({"OpMemory", "OpMissing"}) + Option("OpMemory", "  256MB = \"A\"\n  512MB = \"B\"\n", "512MB")},
      {"no DeviceOption section", Option("OpMemory", "  256MB = \"A\"\n")},
  };
  for (const auto &c : cases) {
    // Both a DeviceOption record without an item section and item sections without any
    // DeviceOption section make the load return null.
    EXPECT_EQ(LoadOptions(c.source), nullptr) << c.what;
    EXPECT_EQ(g_DefaultDevOption.nOptionCount, 0) << c.what;
    EXPECT_EQ(g_DefaultDevOption.nOptionValue[0], 0) << c.what;
  }
  // An empty DeviceOption section gives an empty table.
  DeviceOptionRow *pTable = LoadOptions("section DeviceOption records OptionsTestEntry\nend\n");
  ASSERT_NE(pTable, nullptr);
  EXPECT_STREQ(pTable[0].szKey, "");
  EXPECT_EQ(pTable[0].dwSize, static_cast<uint32_t>(DEVICE_OPTION_ROW_SIZE));
}

TEST_F(DeviceOptionsTest, OptionValueTestComparesKeysExactly) {
  DeviceOptionRow *pTable = LoadOptions(kOptions);
  ASSERT_NE(pTable, nullptr);
  // OpDuplex defaults to index 0 (DisOpDuplex) and OpMemory to index 1 (512MB).
  DevOption block = g_DefaultDevOption;  // OpDuplex at DisOpDuplex
  const struct {
    const char *option;
    const char *value;
    BOOL expected;
  } cases[] = {
      {"OpDuplex", "DisOpDuplex", TRUE},  {"opduplex", "DisOpDuplex", FALSE}, {"OpDuplex", "disopduplex", FALSE},
      {"OpDuplex", "EnaOpDuplex", FALSE}, {"OpMemory", "512MB", TRUE},        {"OpNone", "DisOpDuplex", FALSE},
  };
  // Case differences in either the option key or the value key fail, as does an option missing
  // from the table.
  for (const auto &c : cases)
    EXPECT_EQ(Dev_IsDeviceOptionValue(&block, pTable, c.option, c.value), c.expected) << c.option << " " << c.value;
  // A null table or a null block gives FALSE.
  EXPECT_FALSE(Dev_IsDeviceOptionValue(&block, nullptr, "OpDuplex", "DisOpDuplex"));
  EXPECT_FALSE(Dev_IsDeviceOptionValue(nullptr, pTable, "OpDuplex", "DisOpDuplex"));
}

TEST_F(DeviceOptionsTest, SetterUsesTheLibrarysOwnTable) {
  DeviceOptionRow *pTable = LoadOptions(kOptions);
  ASSERT_NE(pTable, nullptr);
  DevOption block = g_DefaultDevOption;
  // Without the library's table nothing is found, whatever table is passed.
  EXPECT_EQ(Dev_SetDeviceOptionValue(&block, pTable, "OpDuplex", "EnaOpDuplex"), 0);
  EXPECT_EQ(block.nOptionValue[1], 0);

  g_pDeviceOptionTable = pTable;
  // With the global table set, the table argument can be null. EnaOpDuplex is value 1 of OpDuplex,
  // row 1.
  EXPECT_EQ(Dev_SetDeviceOptionValue(&block, nullptr, "OpDuplex", "EnaOpDuplex"), 1);
  EXPECT_EQ(block.nOptionValue[1], 1);
  // The value test reads the table it is passed, so it confirms the setter's write through a
  // different route.
  EXPECT_TRUE(Dev_IsDeviceOptionValue(&block, pTable, "OpDuplex", "EnaOpDuplex"));

  DevOption unchanged = block;
  const struct {
    const char *option;
    const char *value;
  } misses[] = {{"OpDuplex", "enaopduplex"}, {"OPDUPLEX", "DisOpDuplex"}, {"OpNone", "DisOpDuplex"}, {"OpDuplex", ""}};
  for (const auto &m : misses) {
    EXPECT_EQ(Dev_SetDeviceOptionValue(&block, nullptr, m.option, m.value), 0) << m.option << " " << m.value;
    EXPECT_EQ(memcmp(&block, &unchanged, sizeof(block)), 0) << m.option << " " << m.value;
  }
}

// PaperSize defaults to A3 (PaperId 8), MediaType to Heavy (301), and MediaColor to White, whose
// value is 0. MediaWeight and MediaPrePunched have one record each. There is no section for the
// encryption key or the orientation.
constexpr char kMediaDefaults[] =
    "section PaperSize records PaperSizeRecord\n"
    "  record Letter\n    Key = Letter\n    PaperId = 1\n  end\n"
    "  record A4\n    Key = A4\n    PaperId = 9\n  end\n"
    "  record A3\n    Key = A3\n    PaperId = 8\n  end\n"
    "  default A3\nend\n"
    "section MediaType records TrayRecord\n"
    "  record Plain\n    Key = Plain\n    Value = 300\n  end\n"
    "  record Heavy\n    Key = Heavy\n    Value = 301\n  end\n  default Heavy\nend\n"
    "section MediaWeight records OptionRecord\n  record\n    Key = W1\n    Value = 260\n  end\nend\n"
    "section MediaColor records OptionRecord\n"
    "  record White\n    Key = White\n    Value = 0\n  end\n"
    "  record Blue\n    Key = Blue\n    Value = 5\n  end\n  default White\nend\n"
    "section MediaPrePunched records OptionRecord\n  record\n    Key = Holes2\n    Value = 0x102\n  end\nend\n"
    "section AutoAcquisition records OptionsTestValue\n  record\n    Key = On\n    Value = 1\n  end\nend\n"
    "section EMFSpool records OptionsTestValue\n  record\n    Key = Off\n    Value = 0\n  end\nend\n";

// A4 picks PaperId 9 and letter picks Letter's 1 despite its case. The unknown Tabloid, a null key
// and an empty key all fall back to the section default A3, 8.
TEST_F(DeviceOptionsTest, LocaleDefaultsFillEveryTrayEntry) {
  const struct {
    const char *key;  // null: no locale key
    int16_t paper;
  } cases[] = {{"A4", 9}, {"letter", 1}, {"Tabloid", 8}, {nullptr, 8}, {"", 8}};
  for (const auto &c : cases) {
    Dom_InitDefaultDevOption();
    // Both fields are made nonzero so the checks below can tell an overwrite from a field left
    // alone.
    g_DefaultDevOption.bEMFSpool = 5;
    g_DefaultDevOption.bEncryptionKey = 7;
    Dev_ApplyLocaleDefaults(Open(kMediaDefaults), c.key);
    // Every tray entry receives the same values.
    for (const TrayMediaEntry &entry : g_DefaultDevOption.TrayMedia) {
      EXPECT_EQ(entry.nSize, c.paper) << (c.key ? c.key : "(none)");
      EXPECT_EQ(entry.nMediaType, 301);
      EXPECT_EQ(entry.nWeight, 260);
      // 257 is the value Dom_InitDefaultDevOption put there.
      EXPECT_EQ(entry.nColor, 257);  // a zero default leaves the colour
      // The record's value 0x102 is stored in a byte, so its low byte 0x02 remains.
      EXPECT_EQ(entry.nHole, 2);     // kept as a byte
      EXPECT_EQ(entry.nOrientation, 1);
    }
    // Taken from the AutoAcquisition record's Value 1.
    EXPECT_EQ(g_DefaultDevOption.bAutoAcquisition, 1);
    EXPECT_EQ(g_DefaultDevOption.bEMFSpool, 0);       // the section's default, even 0
    EXPECT_EQ(g_DefaultDevOption.bEncryptionKey, 7);  // no section: unchanged
  }
}

TEST_F(DeviceOptionsTest, LocaleDefaultsWithoutSectionsChangeNothing) {
  DevOption before = g_DefaultDevOption;
  // The file has only a DevInfo section, none of the sections the locale defaults read, so the
  // block stays byte-identical.
  Dev_ApplyLocaleDefaults(Open("section DevInfo table\n  PrintRate = 45\nend\n"), "A4");
  EXPECT_EQ(memcmp(&before, &g_DefaultDevOption, sizeof(DevOption)), 0);
}

// The MediaTypeList_* item sections supply the unknown rows' texts. The colour key is in lower
// case, the hole's unknown item has no text, and the type section also has an Other item. There is
// no MediaColor section.
constexpr char kMediaLists[] =
    "section PaperSize records PaperSizeRecord\n"
    "  record\n    Key = Letter\n    Text = \"Letter\"\n    PaperId = 1\n  end\n"
    "  record\n    Key = A4\n    Text = \"A4 paper with a display text of more than forty-seven characters\"\n"
    "    PaperId = 9\n  end\nend\n"
    "section MediaType records TrayRecord\n  record\n    Key = Plain\n    Text = \"Plain paper\"\n"
    "    Value = 300\n  end\nend\n"
    "section MediaWeight records OptionRecord\n  record\n    Key = W1\n    Text = \"Weight 1\"\n    Value = 260\n"
    "  end\nend\n"
    "section MediaPrePunched records OptionRecord\n  record\n    Key = Holes2\n    Text = \"2 holes\"\n"
    "    Value = 2\n  end\nend\n"
    "section MediaTypeList_Size items\n  MediaTypeList_Size_Unknown = \"Unknown size\"\nend\n"
    "section MediaTypeList_Type items\n  Other = \"Other\"\n  MediaTypeList_Type_Unknown = \"Unknown type\"\nend\n"
    "section MediaTypeList_Color items\n  mediatypelist_color_unknown = \"Unknown colour\"\nend\n"
    "section MediaTypeList_Hole items\n  MediaTypeList_Hole_Unknown =\nend\n"
    "section MediaTypeList_Orient items\n  MediaTypeList_Portrait = \"Portrait\"\n"
    "  MediaTypeList_Orient_Unknown = \"Unknown orientation\"\nend\n";

// A row of a media-type list: key, value and text; an empty key ends the list.
struct ExpectedRow {
  const char *key;
  int32_t value;
  const char16_t *text;
};

// Checks each expected row's key, value, text, size, icon and enabled state, then requires a
// closing row directly after them.
void ExpectList(const OptionValueRow *pRows, std::initializer_list<ExpectedRow> rows, const char *pszList) {
  ASSERT_NE(pRows, nullptr) << pszList;
  size_t i = 0;
  for (const ExpectedRow &row : rows) {
    EXPECT_STREQ(pRows[i].szKey, row.key) << pszList << " row " << i;
    EXPECT_EQ(pRows[i].nValue, row.value) << pszList << " row " << i;
    EXPECT_EQ(Text(pRows[i].szText), row.text) << pszList << " row " << i;
    EXPECT_EQ(pRows[i].dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE)) << pszList << " row " << i;
    EXPECT_EQ(pRows[i].nIcon, OPTION_ROW_ICON) << pszList << " row " << i;
    EXPECT_EQ(pRows[i].bDisabled, 0) << pszList << " row " << i;
    ++i;
  }
  EXPECT_STREQ(pRows[i].szKey, "") << pszList << " ends after " << i << " rows";
}

TEST_F(DeviceOptionsTest, MediaTypeListsEndWithTheirUnknownChoice) {
  XdtFile *pFile = Open(kMediaLists);
  model_->MediaTypeList[0].bDisabled = 1;  // the copies start enabled
  set_ = Dev_BuildMediaTypeLists(pFile, model_);
  ASSERT_NE(set_, nullptr);
  // Sizes come from the PaperSize records in order, followed by the unknown choice with value -1.
  ExpectList(set_->SizeList,
             {{"Letter", 1, u"Letter"},
              {"A4", 9, u"A4 paper with a display text of more than forty"},  // 47 characters
              {"MediaTypeList_Size_Unknown", -1, u"Unknown size"}},
             "sizes");
  ExpectList(set_->TypeList, {{"Plain", 300, u"Plain paper"}, {"MediaTypeList_Type_Unknown", -1, u"Unknown type"}},
             "types");
  ExpectList(set_->WeightList, {{"W1", 260, u"Weight 1"}}, "weights");  // no section for its text
  // The colour item's key is matched in any case, but the row carries the key written as
  // MediaTypeList_Color_Unknown.
  ExpectList(set_->ColorList, {{"MediaTypeList_Color_Unknown", -1, u"Unknown colour"}}, "colours");  // no colours
  ExpectList(set_->HoleList, {{"Holes2", 2, u"2 holes"}}, "holes");                                  // an empty text
  // The orientation list also gets a MediaTypeList_Portrait row with value 1, while the type
  // section's Other item adds no row to the type list.
  ExpectList(set_->OrientList,
             {{"MediaTypeList_Portrait", 1, u"Portrait"}, {"MediaTypeList_Orient_Unknown", -1, u"Unknown orientation"}},
             "orientations");
  // The row after the closing row is empty as well.
  EXPECT_STREQ(set_->OrientList[3].szKey, "");
}

TEST_F(DeviceOptionsTest, MediaTypeListsNeedFileModelAndMemory) {
  XdtFile *pFile = Open(kMediaLists);
  // A null file or a null model gives null.
  EXPECT_EQ(Dev_BuildMediaTypeLists(nullptr, model_), nullptr);
  EXPECT_EQ(Dev_BuildMediaTypeLists(pFile, nullptr), nullptr);
  // With allocation failure switched on, the build returns null. It is switched off again before
  // later allocations.
  Standin_FailAllocations(1);
  EXPECT_EQ(Dev_BuildMediaTypeLists(pFile, model_), nullptr);
  Standin_FailAllocations(0);
  // Freeing a null set must return without effect.
  Dev_FreeMediaTypeLists(nullptr);
}

// Section and key names match in any case but not by prefix. Text is cut to 47 units, and an
// empty, missing or absent item gives FALSE with an empty text.
TEST_F(DeviceOptionsTest, SectionItemText) {
  XdtFile *pFile = Open("section Texts items\n  First = \"One\"\n  Long = \"" + std::string(60, 'x') +
                        "\"\n  Empty =\nend\n"
                        "section NoItems items\nend\n");
  const struct {
    const char *section;
    const char *key;
    BOOL found;
    std::u16string text;
  } cases[] = {
      {"Texts", "First", TRUE, u"One"},
      {"texts", "FIRST", TRUE, u"One"},
      {"Texts", "Long", TRUE, std::u16string(47, u'x')},
      {"Texts", "Empty", FALSE, u""},
      {"Texts", "Missing", FALSE, u""},
      {"Texts", "Firs", FALSE, u""},
      {"NoItems", "First", FALSE, u""},
      {"Absent", "First", FALSE, u""},
  };
  for (const auto &c : cases) {
    WCHAR szText[MEDIA_TYPE_TEXT_CHARS];
    // Filling the buffer with 0xAB makes the empty-text checks prove that a zero terminator is
    // written even when nothing is found.
    memset(szText, 0xAB, sizeof(szText));
    EXPECT_EQ(Dev_GetSectionItemText(pFile, c.section, c.key, szText), c.found) << c.section << " " << c.key;
    EXPECT_EQ(Text(szText), c.text) << c.section << " " << c.key;
  }
}

TEST_F(DeviceOptionsTest, CopyOptionRowFromAnyListRow) {
  PaperSizeRow paper = {};
  paper.dwSize = PAPER_SIZE_ROW_SIZE;
  // The key has no terminator within its field, so the copy must stop on its own: 31 'k'
  // characters and a terminator.
  memset(paper.szKey, 'k', sizeof(paper.szKey));  // not terminated within its field
  paper.nValue = 9;
  paper.bDisabled = 1;
  OptionValueRow row;
  // The 0xAB fill makes every checked field prove that the copy wrote it.
  memset(&row, 0xAB, sizeof(row));
  std::u16string text(60, u'y');
  // A 60-unit text is cut to 47 units. bDisabled is reset to 0 and the icon is set, whatever the
  // source row held.
  Dev_CopyOptionRow(&row, reinterpret_cast<const OptionValueRow *>(&paper), text.c_str());
  EXPECT_EQ(row.dwSize, static_cast<uint32_t>(OPTION_VALUE_ROW_SIZE));
  EXPECT_EQ(std::string(row.szKey), std::string(31, 'k'));
  EXPECT_EQ(row.nValue, 9);
  EXPECT_EQ(row.bDisabled, 0);
  EXPECT_EQ(row.nIcon, OPTION_ROW_ICON);
  EXPECT_EQ(Text(row.szText), std::u16string(47, u'y'));
}

// The product's description: every installable option has its values, and
// its default index lies inside them.
TEST_F(DeviceOptionsTest, ShippedDescriptionBuildsTheOptionTableAndMediaLists) {
  file_ = OpenShippedXdt();
  ASSERT_NE(file_, nullptr);
  model_ = Dev_LoadDeviceModel(file_);
  ASSERT_NE(model_, nullptr);
  table_ = Dev_LoadDeviceOptions(file_, model_);
  ASSERT_NE(table_, nullptr);
  int32_t cOptions = 0;
  // The walk stops at the closing row. Default indexes are checked only for options that have a
  // slot in the block.
  for (; table_[cOptions].szKey[0]; ++cOptions) {
    const std::vector<std::string> values = Keys(table_[cOptions].pValues);
    EXPECT_FALSE(values.empty()) << table_[cOptions].szKey;
    if (cOptions < DEVOPTION_MAX_OPTIONS) {
      EXPECT_LT(g_DefaultDevOption.nOptionValue[cOptions], static_cast<int32_t>(values.size()))
          << table_[cOptions].szKey;
    }
  }
  EXPECT_GT(cOptions, 0);
  // 0 < cOptions is asserted above, so min gives the option count, capped at the number of slots.
  EXPECT_EQ(g_DefaultDevOption.nOptionCount, std::min(cOptions, DEVOPTION_MAX_OPTIONS));

  set_ = Dev_BuildMediaTypeLists(file_, model_);
  ASSERT_NE(set_, nullptr);
  ASSERT_NE(model_->PaperSizeList, nullptr);
  // The size list's first row carries the key and value of the model's first paper size.
  EXPECT_STREQ(set_->SizeList[0].szKey, model_->PaperSizeList[0].szKey);
  EXPECT_EQ(set_->SizeList[0].nValue, model_->PaperSizeList[0].nValue);
}

}  // namespace
