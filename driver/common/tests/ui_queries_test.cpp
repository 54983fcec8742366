// The small queries the settings code asks: system version class, locale
// defaults of the built-in default record, finishing positions, spreadsheet
// job control, RAW-only queues and the monochrome driver.
#include "ui_queries.h"

#include <gtest/gtest.h>
#include <standin/control.h>

#include <cstring>

#include "settings_printer.h"
#include "user_key.h"

namespace {

using OsVersionTest = StandinTest;

TEST_F(OsVersionTest, ClassOfTheSystemVersion) {
  struct Case {
    DWORD major, minor, platform;
    int expected;
  } cases[] = {
      {4, 0, VER_PLATFORM_WIN32_NT, 0},  {5, 0, VER_PLATFORM_WIN32_NT, 1},   {5, 1, VER_PLATFORM_WIN32_NT, 2},
      {5, 2, VER_PLATFORM_WIN32_NT, 3},  {5, 3, VER_PLATFORM_WIN32_NT, 4},   {6, 1, VER_PLATFORM_WIN32_NT, 4},
      {10, 0, VER_PLATFORM_WIN32_NT, 4}, {3, 51, VER_PLATFORM_WIN32_NT, -1}, {4, 0, VER_PLATFORM_WIN32_WINDOWS, -1},
  };
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.major, c.minor, 1000, c.platform);
    EXPECT_EQ(Ui_GetOsVersionClass(), c.expected) << c.major << "." << c.minor;
  }
}

class LocaleDefaultsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    saved_ = g_DefaultOemDev;
    AddPaper("A4", 9, 2100, 2970, 40);
    AddPaper("8half11", 1, 2159, 2794, 30);
    model_.PaperSizeList = papers_;
  }
  void TearDown() override {
    g_DefaultOemDev = saved_;
    StandinTest::TearDown();
  }
  void AddPaper(const char *key, int32_t id, int32_t w, int32_t l, int32_t margin) {
    PaperSizeRow &row = papers_[n_++];
    strcpy(row.szKey, key);
    row.nValue = id;
    row.nWidth = w;
    row.nLength = l;
    for (int i = 0; i < 4; ++i) row.Margins[i] = margin + i;
  }
  OEMDEV saved_;
  PaperSizeRow papers_[3] = {};
  int n_ = 0;
  DeviceModel model_ = {};
};

TEST_F(LocaleDefaultsTest, PaperAndUnitsFollowTheUsersLocale) {
  struct Case {
    LCID locale;
    int16_t paper, width, margin;
    uint8_t unit;
  } cases[] = {
      {0x0409, 1, 2159, 30, 1},  // United States: Letter, inches
      {0x1009, 1, 2159, 30, 0},  // Canada: Letter, metric
      {0x0407, 9, 2100, 40, 0},  // Germany: A4, metric
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(Standin_SetUserLocale(c.locale));
    g_DefaultOemDev = g_OemDevTemplate;
    Ui_ApplyLocaleToDefaultOemDev(&model_, nullptr);
    EXPECT_EQ(g_DefaultOemDev.nPaperSize, c.paper) << c.locale;
    EXPECT_EQ(g_DefaultOemDev.sizPaper.cx, c.width) << c.locale;
    EXPECT_EQ(g_DefaultOemDev.rcMargin.left, c.margin) << c.locale;
    EXPECT_EQ(g_DefaultOemDev.rcMargin.bottom, c.margin + 3) << c.locale;
    for (uint8_t unit :
         {g_DefaultOemDev.byUnitInUserDefPaper, g_DefaultOemDev.byUnitOutUserDefPaper, g_DefaultOemDev.byBindingUnit,
          g_DefaultOemDev.byImageShiftUnit, g_DefaultOemDev.byPerfectBindingUnit, g_DefaultOemDev.byTABImageShiftUnit})
      EXPECT_EQ(unit, c.unit) << c.locale;
  }
  // A model without a Letter row leaves the paper, but the units follow.
  papers_[1].szKey[0] = 0;
  ASSERT_TRUE(Standin_SetUserLocale(0x0409));
  g_DefaultOemDev = g_OemDevTemplate;
  g_DefaultOemDev.nPaperSize = 70;
  Ui_ApplyLocaleToDefaultOemDev(&model_, nullptr);
  EXPECT_EQ(g_DefaultOemDev.nPaperSize, 70);
  EXPECT_EQ(g_DefaultOemDev.byBindingUnit, 1);
  EXPECT_EQ(g_DefaultOemDev.byImageShiftUnit, 1);
  Ui_ApplyLocaleToDefaultOemDev(nullptr, nullptr);
  EXPECT_EQ(g_DefaultOemDev.nPaperSize, 70);
}

// The tab paper setting dialog's defaults: the locale step names the
// default paper, the seeding takes that paper's tab row; Letter gets its own
// spaces and gap. A paper without a tab row, or no model, keeps the record.
TEST_F(LocaleDefaultsTest, TheTabPaperDefaultsFollowTheLocalesPaper) {
  const PaperSettingDefaults saved = g_PaperSettingDefaults;
  TabPaperSizeRow tabs[3] = {};
  auto tab = [](TabPaperSizeRow &row, const char *key, int32_t id, int32_t w, int32_t h, int32_t offset) {
    strcpy(row.szKey, key);
    row.nValue = id;
    row.nWidth = w;
    row.nHeight = h;
    row.nTabOffset = offset;
  };
  tab(tabs[0], "A4Tab", 9, 2230, 2970, 125);
  tab(tabs[1], "LetterTab", 1, 2286, 2794, 127);
  model_.TabPaperPaperSizeList = tabs;
  struct Case {
    LCID locale;
    int32_t expected[9];
  } cases[] = {
      {0x0409, {1, 2286, 2794, 127, 5, 15, 15, 5, 0}},
      {0x0407, {9, 2230, 2970, 125, 5, 34, 34, 10, 0}},
  };
  for (const Case &c : cases) {
    g_PaperSettingDefaults = kCompiledPaperSettingDefaults;
    ASSERT_TRUE(Standin_SetUserLocale(c.locale));
    Ui_ApplyLocaleToDefaultOemDev(&model_, nullptr);
    EXPECT_EQ(g_PaperSettingDefaults.nDefaultPaperId, c.expected[0]) << c.locale;
    Ui_SeedPaperSettingDefaults(&model_);
    EXPECT_EQ(memcmp(&g_PaperSettingDefaults.Record, c.expected, sizeof c.expected), 0) << c.locale;
  }
  // No tab row for the default paper, or no model: the record stays.
  const TabSettingData before = g_PaperSettingDefaults.Record;
  g_PaperSettingDefaults.nDefaultPaperId = 70;
  Ui_SeedPaperSettingDefaults(&model_);
  Ui_SeedPaperSettingDefaults(nullptr);
  EXPECT_EQ(memcmp(&g_PaperSettingDefaults.Record, &before, sizeof before), 0);
  g_PaperSettingDefaults = saved;
}

TEST(FinishPositions, CopiedByKeyOnModelsWithoutFourEdgeBinding) {
  FinishPositionRow staples[3] = {};
  FinishPositionRow punches[2] = {};
  strcpy(staples[0].szKey, "TwoStaplesRight");
  strcpy(staples[1].szKey, "twostaplesleft");  // keys compare with case
  strcpy(punches[0].szKey, "FourHolesTop");
  DeviceModel model = {};
  model.StapleList = staples;
  model.HolePunchList = punches;
  model.BindingEdge = 1;
  Ui_SetFinishPositions(&model);
  EXPECT_EQ(staples[0].Positions[0], 0) << "four-edge models keep their rows";
  model.BindingEdge = 0;
  Ui_SetFinishPositions(&model);
  const int32_t right[12] = {1, 113, 5, 114, 0, 0, 0, 0, 1, 113, 7, 113};
  const int32_t top[12] = {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(staples[0].Positions, right, sizeof(right)), 0);
  EXPECT_EQ(memcmp(punches[0].Positions, top, sizeof(top)), 0);
  for (int32_t v : staples[1].Positions) EXPECT_EQ(v, 0);
  Ui_SetFinishPositions(nullptr);
}

class PrinterQueriesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    InstallSettingsDriver(kSettingsDriver);
    InstallSettingsDriver(kSettingsMonoDriver);
    InstallSettingsDriver(u"ZT7210 Draft mono");
    AddSettingsPrinter(u"Plain", kSettingsDriver);
    AddSettingsPrinter(u"Raw", kSettingsDriver, PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_QUEUED);
    AddSettingsPrinter(u"Grey", kSettingsMonoDriver);
    AddSettingsPrinter(u"Lower", u"ZT7210 Draft mono");
    model_.ExcelJobCtrlDefault = 1;
    g_pDeviceModel = &model_;
  }
  void TearDown() override {
    g_pDeviceModel = nullptr;
    StandinTest::TearDown();
  }
  DeviceModel model_ = {};
};

TEST_F(PrinterQueriesTest, ExcelJobCtrlFallsBackToTheModelsDefault) {
  HANDLE h = OpenSettingsPrinter(u"Plain");
  EXPECT_EQ(Ui_ReadExcelJobCtrl(h, CompanyName), 1) << "no key: the model's default, not 0";
  SetExcelJobCtrl(CompanyName, kSettingsDriver, u"Plain", 0);
  EXPECT_EQ(Ui_ReadExcelJobCtrl(h, CompanyName), 0);
  SetExcelJobCtrl(CompanyName, kSettingsDriver, u"Plain", 2);
  EXPECT_EQ(Ui_ReadExcelJobCtrl(h, CompanyName), 2);
  EXPECT_EQ(Ui_ReadExcelJobCtrl(h, u"Another Company"), 1);
  EXPECT_EQ(Ui_ReadExcelJobCtrl(nullptr, CompanyName), 1);
  model_.ExcelJobCtrlDefault = 0;
  EXPECT_EQ(Ui_ReadExcelJobCtrl(h, u"Another Company"), 0);
  ClosePrinter(h);
}

// A caller that does not need the switch is answered the default without a
// read.
TEST_F(PrinterQueriesTest, ExcelJobCtrlIsReadOnlyWhenNeeded) {
  SetExcelJobCtrl(CompanyName, kSettingsDriver, u"Plain", 0);
  HANDLE h = OpenSettingsPrinter(u"Plain");
  EXPECT_EQ(Ui_ReadExcelJobCtrlIfNeeded(h, CompanyName, TRUE), 0);
  EXPECT_EQ(Ui_ReadExcelJobCtrlIfNeeded(h, CompanyName, FALSE), 1) << "the model's default";
  EXPECT_EQ(Ui_ReadExcelJobCtrlIfNeeded(nullptr, CompanyName, TRUE), 1);
  EXPECT_EQ(Ui_ReadExcelJobCtrlIfNeeded(nullptr, CompanyName, FALSE), 1);
  ClosePrinter(h);
}

// Read or not, the call leaves the store and the last error as the read
// does: the read opens a key below HKEY_CURRENT_USER, which sets up a
// missing user's hive, but only when the printer's names give a key path.
// Each call runs as a user of its own whose hive is not there yet.
TEST_F(PrinterQueriesTest, ExcelJobCtrlNotNeededLeavesWhatTheReadLeaves) {
  HANDLE h = OpenSettingsPrinter(u"Plain");
  HANDLE hGone = OpenSettingsPrinter(u"Grey");
  ASSERT_TRUE(DeletePrinter(hGone)) << "a handle whose printer is gone gives no key path";
  int nUser = 0;
  // Runs one call as a new user: whether the user's hive is there
  // afterwards, and the last error the call leaves.
  auto run = [&](auto call, bool *pbHive, DWORD *pdwError) {
    const std::u16string sid = u"S-1-5-21-7-8-9-" + std::u16string(1, char16_t(u'1' + nUser++));
    ASSERT_TRUE(Standin_SetCurrentUser(u"someone", nullptr, sid.c_str()));
    HKEY hHive = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, sid.c_str(), 0, KEY_READ, &hHive), LONG(ERROR_FILE_NOT_FOUND));
    SetLastError(0x5A5A);
    call();
    *pdwError = GetLastError();
    *pbHive = RegOpenKeyExW(HKEY_USERS, sid.c_str(), 0, KEY_READ, &hHive) == ERROR_SUCCESS;
    if (*pbHive) RegCloseKey(hHive);
  };
  struct Case {
    HANDLE hPrinter;
    bool hive;
  } cases[] = {{h, true}, {hGone, false}, {nullptr, false}};
  for (const Case &c : cases) {
    bool bReadHive = false, bSkipHive = true;
    DWORD dwReadError = 0, dwSkipError = 1;
    run([&] { Ui_ReadExcelJobCtrl(c.hPrinter, CompanyName); }, &bReadHive, &dwReadError);
    run([&] { Ui_ReadExcelJobCtrlIfNeeded(c.hPrinter, CompanyName, FALSE); }, &bSkipHive, &dwSkipError);
    EXPECT_EQ(bReadHive, c.hive) << nUser;
    EXPECT_EQ(bSkipHive, bReadHive) << nUser;
    EXPECT_EQ(dwSkipError, dwReadError) << nUser;
  }
  ClosePrinter(hGone);
  ClosePrinter(h);
}

TEST_F(PrinterQueriesTest, RawOnlyQueuesAndTheMonochromeDriver) {
  struct Case {
    const char16_t *printer;
    BOOL rawOnly, mono;
  } cases[] = {{u"Plain", FALSE, FALSE}, {u"Raw", TRUE, FALSE}, {u"Grey", FALSE, TRUE}, {u"Lower", FALSE, FALSE}};
  for (const Case &c : cases) {
    HANDLE h = OpenSettingsPrinter(c.printer);
    EXPECT_EQ(Ui_IsRawOnlyPrinter(h), c.rawOnly);
    EXPECT_EQ(Odm_IsMonoDriver(h, nullptr), c.mono);
    EXPECT_EQ(Odm_IsMonoDriver(nullptr, c.printer), c.mono);
    ClosePrinter(h);
  }
  EXPECT_FALSE(Ui_IsRawOnlyPrinter(nullptr));
  EXPECT_FALSE(Odm_IsMonoDriver(nullptr, u"No Such Printer"));
  EXPECT_FALSE(Odm_IsMonoDriver(nullptr, u""));
  EXPECT_FALSE(Odm_IsMonoDriver(nullptr, nullptr));
}

}  // namespace
