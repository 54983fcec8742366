// The printer's custom papers, the combined paper list over the model, the
// custom papers and the spooler's forms, and the capability lists beside it.
#include "paper_list.h"

#include <gtest/gtest.h>
#include <standin/strings.h>
#include <win/wcrt.h>

#include <cstring>
#include <string>
#include <vector>

#include "custom_paper.h"
#include "paper_list_fixture.h"
#include "device_options.h"
#include "settings_printer.h"
#include "ui_queries.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

class PaperListTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    InstallSettingsDriver(kSettingsDriver);
    AddSettingsPrinter(u"Office", kSettingsDriver);
    hPrinter_ = OpenSettingsPrinter(u"Office");
    record_ = g_OemDevTemplate;
    record_.nPaperSize = 9;
    record_.sizInUserDefPaperMM.cx = 1000;
    record_.sizInUserDefPaperMM.cy = 2000;
    memset(&devDMode_, 0, sizeof(devDMode_));
  }
  void TearDown() override {
    if (hPrinter_) ClosePrinter(hPrinter_);
    StandinTest::TearDown();
  }
  void StoreCustomPapers(std::vector<CustomPaperEntry> entries) {
    CustomPaperData data = {};
    data.nCount = static_cast<int16_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) data.Entries[i] = entries[i];
    SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, &data, sizeof(data));
  }
  // The DC_PAPERS ids of the list.
  std::vector<int16_t> Ids(const DevDMode *pDevDMode) {
    DWORD n = Odm_GetPaperCapability(2, &record_, pDevDMode, nullptr);
    std::vector<int16_t> ids(n + 1, -7);
    EXPECT_EQ(Odm_GetPaperCapability(2, &record_, pDevDMode, ids.data()), n);
    EXPECT_EQ(ids[n], -7) << "written past the count";
    ids.resize(n);
    return ids;
  }

  ListModel model_;
  HANDLE hPrinter_ = nullptr;
  OEMDEV record_;
  DevDMode devDMode_;
};

TEST_F(PaperListTest, StoredCountIsKeptWithinTheEntriesReceived) {
  struct Case {
    const char *what;
    int16_t count;
    DWORD cbStored;  // 0: nothing stored
    BOOL read;
    int expected;
  } cases[] = {
      {"three entries", 3, 682, TRUE, 3},   {"count above ten", 200, 682, TRUE, 10},
      {"negative count", -4, 682, TRUE, 0}, {"value holding two whole entries", 5, 2 + 2 * 68 + 30, TRUE, 2},
      {"one byte", 5, 1, TRUE, 0},          {"missing value", 3, 0, FALSE, 0},
  };
  for (const Case &c : cases) {
    DeletePrinterDataW(hPrinter_, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME));
    std::vector<BYTE> stored(682, 0);
    memcpy(stored.data(), &c.count, sizeof(c.count));
    for (int i = 0; i < 10; ++i) {
      CustomPaperEntry e = Custom(u"Card", 100000, 150000, static_cast<int16_t>(512 + i));
      memcpy(stored.data() + 2 + i * 68, &e, sizeof(e));
    }
    if (c.cbStored) SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, stored.data(), c.cbStored);
    CustomPaperData data;
    memset(&data, 0xCD, sizeof(data));
    EXPECT_EQ(Page_ReadCustomPaperData(hPrinter_, &data), c.read) << c.what;
    EXPECT_EQ(data.nCount, c.expected) << c.what;
    EXPECT_EQ(Page_GetCustomPaperCount(&data), c.expected) << c.what;
    // The list never shows more custom papers than the value holds.
    record_.hPrinter = hPrinter_;
    EXPECT_EQ(Odm_GetPaperCount(&record_, nullptr), 3 + c.expected) << c.what;
  }
  // A value larger than the record does not read.
  std::vector<BYTE> big(700, 0);
  SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, big.data(), DWORD(big.size()));
  CustomPaperData data;
  EXPECT_FALSE(Page_ReadCustomPaperData(hPrinter_, &data));
  EXPECT_EQ(data.nCount, 0);
  EXPECT_FALSE(Page_ReadCustomPaperData(nullptr, &data));
  // An image from elsewhere (a settings file) is read within its ten entries.
  data.nCount = 300;
  EXPECT_EQ(Page_GetCustomPaperCount(&data), 10);
  EXPECT_EQ(Page_GetCustomPaperCount(nullptr), 0);
}

TEST_F(PaperListTest, FormsAreValidatedAgainstTheModelAndTheCustomPapers) {
  CustomPaperData custom = {};
  custom.nCount = 1;
  custom.Entries[0] = Custom(u"Postcard 2", 100000, 148000, 512);
  struct Case {
    const char *what;
    const char16_t *name;
    LONG cx, cy;
    BOOL lengthAtLeastWidth;  // the model's Paper_L_LargerThan_W
    BOOL valid, inRange;
  } cases[] = {
      {"within the user-paper ranges", u"Flyer", 150000, 200000, FALSE, TRUE, TRUE},
      {"range bounds are inclusive", u"Flyer", 90000, 450000, FALSE, TRUE, TRUE},
      {"outside the ranges, no standard size", u"Banner", 150000, 460000, FALSE, FALSE, FALSE},
      {"landscape form where length must not be smaller", u"Wide", 200000, 150000, TRUE, FALSE, FALSE},
      {"landscape form on another model", u"Wide", 200000, 150000, FALSE, TRUE, TRUE},
      {"the name of a model paper", u"Letter Small", 150000, 200000, FALSE, FALSE, FALSE},
      {"the name of a custom paper", u"Postcard 2", 150000, 200000, FALSE, FALSE, FALSE},
      {"names compare with case", u"letter small", 150000, 200000, FALSE, TRUE, TRUE},
  };
  for (const Case &c : cases) {
    model_.model().Paper_L_LargerThan_W = c.lengthAtLeastWidth;
    FORM_INFO_1W form = {};
    form.pName = const_cast<LPWSTR>(c.name);
    form.Size = {c.cx, c.cy};
    BOOL inRange = 7;
    EXPECT_EQ(Page_ValidateCustomPaper(&custom, &form, &inRange), c.valid) << c.what;
    EXPECT_EQ(inRange, c.inRange) << c.what;
    EXPECT_EQ(Page_ValidateCustomPaper(&custom, &form, nullptr), c.valid) << c.what;
  }
  // A standard size outside the ranges is valid but not in range.
  model_.model().UserPaperWidthMax = 2000;
  FORM_INFO_1W a4 = {0, const_cast<LPWSTR>(u"Form A4"), {210000, 297000}, {}};
  BOOL inRange = 7;
  EXPECT_TRUE(Page_ValidateCustomPaper(nullptr, &a4, &inRange));
  EXPECT_FALSE(inRange);
  EXPECT_FALSE(Page_ValidateCustomPaper(nullptr, nullptr, &inRange));
  g_pDeviceModel = nullptr;
  EXPECT_FALSE(Page_ValidateCustomPaper(nullptr, &a4, nullptr));
}

TEST_F(PaperListTest, WithoutAPrinterHandleOnlyTheModelPapersAreListed) {
  StoreCustomPapers({Custom(u"Card", 100000, 150000, 512)});
  devDMode_.Option.bUseServerForm = 1;
  record_.hPrinter = nullptr;
  EXPECT_EQ(Ids(&devDMode_), (std::vector<int16_t>{9, 1, 256}));
}

TEST_F(PaperListTest, CustomPapersFollowTheModelAndFormsOnlyWhenThePrinterUsesThem) {
  StoreCustomPapers({Custom(u"Card", 210000, 297000, 515), Custom(u"Tag", 105550, 148990, 512)});
  record_.hPrinter = hPrinter_;

  // No printer-wide block, or one whose server-form switch is off: no forms.
  EXPECT_EQ(Ids(nullptr), (std::vector<int16_t>{9, 1, 256, 515, 512}));
  devDMode_.Option.bUseServerForm = 0;
  EXPECT_EQ(Ids(&devDMode_), (std::vector<int16_t>{9, 1, 256, 515, 512}));

  // With it: the accepted forms follow, numbered by their place among all
  // forms. The second form ("Letter Small", a model paper's name) is refused,
  // so the third has id 0x1003 and is the second form in the list.
  devDMode_.Option.bUseServerForm = 1;
  std::vector<int16_t> ids = Ids(&devDMode_);
  ASSERT_GT(ids.size(), 7u);
  EXPECT_EQ(ids[5], 0x1001);
  EXPECT_EQ(ids[6], 0x1003);
  EXPECT_EQ(Odm_FindPaperIndex(&record_, &devDMode_, 0x1003), 6);
  EXPECT_EQ(Odm_FindPaperIndex(&record_, &devDMode_, 0x1002), -1);
  EXPECT_EQ(Odm_FindPaperIndex(&record_, nullptr, 0x1003), -1) << "forms not listed";

  // Names and sizes: a custom width stored as 210000 reports 2100; forms
  // report their size / 100 and their name; 256 the record's size.
  struct Case {
    int index;
    const char *name;
    int32_t width, length;
  } cases[] = {
      {0, "A4 (210 x 297 mm)", 2100, 2970},
      {2, "User Defined Size", 1000, 2000},
      {3, "Card", 2100, 2970},
      {4, "Tag", 1055, 1489},
      {5, "Letter", 2159, 2794},
      {6, "Tabloid", 2794, 4318},
  };
  for (const Case &c : cases) {
    WCHAR name[64] = {};
    int32_t w = 0, l = 0;
    EXPECT_TRUE(Odm_GetPaperName(&record_, &devDMode_, c.index, name, 64)) << c.index;
    EXPECT_EQ(U8(name), c.name) << c.index;
    EXPECT_TRUE(Odm_GetPaperSize(&record_, &devDMode_, c.index, &w, &l)) << c.index;
    EXPECT_EQ(w, c.width) << c.index;
    EXPECT_EQ(l, c.length) << c.index;
  }
  EXPECT_EQ(Odm_FindPaperIndex(&record_, &devDMode_, 512), 4);
  EXPECT_EQ(Odm_FindPaperIndex(&record_, &devDMode_, 516), -1);
  EXPECT_EQ(Odm_FindPaperIndex(&record_, &devDMode_, 1), 1);
}

TEST_F(PaperListTest, IndexesOutsideTheListWriteNothing) {
  record_.hPrinter = hPrinter_;
  StoreCustomPapers({Custom(u"Card", 210000, 297000, 515)});
  const int n = Odm_GetPaperCount(&record_, nullptr);
  ASSERT_EQ(n, 4);
  for (int index : {-1, n, n + 5}) {
    WCHAR name[4] = {u'x', u'y', u'z', 0};
    int32_t w = -9, l = -9;
    EXPECT_FALSE(Odm_GetPaperName(&record_, nullptr, index, name, 4)) << index;
    EXPECT_FALSE(Odm_GetPaperSize(&record_, nullptr, index, &w, &l)) << index;
    EXPECT_EQ(U8(name), "xyz");
    EXPECT_EQ(w, -9);
    EXPECT_EQ(l, -9);
  }
  // An index past the end has the record's paper as its id.
  record_.nPaperSize = 300;
  EXPECT_EQ(Odm_GetPaperId(&record_, nullptr, n), 300);
  // A name is cut to the capacity and terminated.
  WCHAR shortName[5];
  EXPECT_TRUE(Odm_GetPaperName(&record_, nullptr, 0, shortName, 5));
  EXPECT_EQ(U8(shortName), "A4 (");
}

TEST_F(PaperListTest, PaperAndMediaCapabilities) {
  record_.hPrinter = hPrinter_;
  StoreCustomPapers({Custom(u"Card", 210000, 297000, 515)});
  std::vector<int32_t> sizes(2 * 4);
  EXPECT_EQ(Odm_GetPaperCapability(3, &record_, nullptr, sizes.data()), 4u);
  EXPECT_EQ(sizes, (std::vector<int32_t>{2100, 2970, 2159, 2794, 1000, 2000, 2100, 2970}));

  std::vector<WCHAR> names(64 * 4, u'#');
  EXPECT_EQ(Odm_GetPaperCapability(16, &record_, nullptr, names.data()), 4u);
  EXPECT_EQ(U8(&names[64 * 3]), "Card");
  EXPECT_EQ(names[64 * 3 + 63], 0) << "each slot is filled whole";
  EXPECT_EQ(Odm_GetMediaCapability(29, &record_, nullptr, names.data()), 4u);
  EXPECT_EQ(U8(&names[64]), "Letter Small");

  EXPECT_EQ(Odm_GetMediaCapability(34, &record_, nullptr, nullptr), 2u);
  EXPECT_EQ(Odm_GetMediaCapability(34, &record_, nullptr, names.data()), 2u);
  EXPECT_EQ(U8(&names[0]), "Plain Paper");
  EXPECT_EQ(U8(&names[64]), "Thick Paper");
  int32_t values[3] = {0, 0, -5};
  EXPECT_EQ(Odm_GetMediaCapability(35, &record_, nullptr, values), 2u);
  EXPECT_EQ(values[0], 258);
  EXPECT_EQ(values[1], 260);
  EXPECT_EQ(values[2], -5);
}

TEST_F(PaperListTest, ResolutionPairsAreListedOnce) {
  EXPECT_EQ(Odm_EnumResolutions(nullptr), 2u);
  int32_t pairs[6] = {0, 0, 0, 0, -1, -1};
  EXPECT_EQ(Odm_EnumResolutions(pairs), 2u);
  EXPECT_EQ((std::vector<int32_t>(pairs, pairs + 6)), (std::vector<int32_t>{600, 600, 1200, 600, -1, -1}));
  g_pDeviceModel = nullptr;
  EXPECT_EQ(Odm_EnumResolutions(pairs), 0u);
}

// The print rate of the machine chosen in the device option "OpMachine".
class PrintRateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto value = [](OptionValueRow &row, const char *key) { strcpy(row.szKey, key); };
    value(duplexValues_[0], "EnaOpDuplex");
    value(machineValues_[0], "ZT7210");
    value(machineValues_[1], "zt7205");
    value(machineValues_[2], "ZT7299");
    strcpy(table_[0].szKey, "OpDuplex");
    table_[0].pValues = duplexValues_;
    strcpy(table_[1].szKey, "opmachine");
    table_[1].pValues = machineValues_;
    g_pDeviceOptionTable = table_;

    auto entry = [](MachineInfoEntry &e, const char *key, const char *val) {
      strncpy(e.szKey, key, sizeof(e.szKey));
      strncpy(e.szValue, val, sizeof(e.szValue));
    };
    entry(entries7210_[0], "PrintableWidth", "3116");
    entry(entries7210_[1], "PRINTRATE", "45");
    entry(entries7210_[2], "PrintRateUnit", "PPM");
    entry(entries7205_[0], "PrintRateUnit", "cps");
    entry(entries7205_[1], "PrintRatePPM", "33");
    strcpy(machines_[0].szName, "ZT7210");
    machines_[0].nEntries = 4;
    machines_[0].pEntries = entries7210_;
    strcpy(machines_[1].szName, "ZT7205");
    machines_[1].nEntries = 3;
    machines_[1].pEntries = entries7205_;
    model_.MachineInfoList = machines_;
    model_.MachineInfoCount = 3;
    model_.PrintRate = 20;
    model_.PrintRatePPM = 21;
    model_.PrintRateUnit = 3;
    g_pDeviceModel = &model_;
    memset(&devDMode_, 0, sizeof(devDMode_));
  }
  void TearDown() override {
    g_pDeviceOptionTable = nullptr;
    g_pDeviceModel = nullptr;
  }
  OptionValueRow duplexValues_[2] = {}, machineValues_[4] = {};
  DeviceOptionRow table_[3] = {};
  MachineInfoEntry entries7210_[4] = {}, entries7205_[3] = {};
  MachineInfoRow machines_[3] = {};
  DeviceModel model_ = {};
  DevDMode devDMode_;
};

TEST_F(PrintRateTest, TheChosenMachineOverridesTheModel) {
  struct Case {
    const char *what;
    int32_t machineIndex;
    bool withBlock;
    int32_t rate, unit, ppm;
  } cases[] = {
      {"machine row with PrintRate 45 and unit PPM", 0, true, 45, 1, 21},
      {"names compare without case; CPS and PrintRatePPM", 1, true, 20, 2, 33},
      {"a machine without a row", 2, true, 20, 3, 21},
      {"a value index past the option's values", 3, true, 20, 3, 21},
      {"a negative value index", -1, true, 20, 3, 21},
      {"no printer-wide block", 0, false, 20, 3, 21},
  };
  for (const Case &c : cases) {
    devDMode_.Option.nOptionValue[1] = c.machineIndex;
    int32_t rate = 0, unit = 0, ppm = 0;
    EXPECT_TRUE(Odm_GetPrintRate(c.withBlock ? &devDMode_ : nullptr, &rate, &unit)) << c.what;
    EXPECT_TRUE(Odm_GetPrintRatePpm(c.withBlock ? &devDMode_ : nullptr, &ppm)) << c.what;
    EXPECT_EQ(rate, c.rate) << c.what;
    EXPECT_EQ(unit, c.unit) << c.what;
    EXPECT_EQ(ppm, c.ppm) << c.what;
  }
  // Without a device-option table the model's values stand.
  g_pDeviceOptionTable = nullptr;
  devDMode_.Option.nOptionValue[1] = 0;
  int32_t rate = 0, unit = 0;
  Odm_GetPrintRate(&devDMode_, &rate, &unit);
  EXPECT_EQ(rate, 20);
  EXPECT_EQ(unit, 3);
}

}  // namespace
