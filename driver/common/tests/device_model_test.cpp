// The device model: FeatureSetting rules, device facts and ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/paths.h>

#include "device_lists.h"
#include "device_model.h"
#include "page_templates.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Fixture that saves the global load options before each test and restores them after, so cases
// that change g_DevModelOptions don't reach later tests; it also owns the single model that Load
// builds.
class DeviceModelTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    saved_ = g_DevModelOptions;
  }
  void TearDown() override {
    // Frees the last model Load built, then puts the options back before the base fixture tears
    // down.
    Dev_FreeDeviceModel(model_);
    g_DevModelOptions = saved_;
    StandinTest::TearDown();
  }
  // Builds the model of a file compiled from the source.
  const DeviceModel &Load(const std::string &source) {
    // Each call frees the model from the previous call, so a reference returned earlier dies when
    // Load runs again; loops therefore take a fresh reference every round.
    Dev_FreeDeviceModel(model_);
    // Every call overwrites the same file in the home directory.
    std::string path = HomeDir() + "/TAVLIN_D.XDT";
    // EXPECT is used because gtest's ASSERT can only return from void functions; a failed write is
    // reported and the load still goes on.
    EXPECT_TRUE(WriteXdtFixture(path, source));
    XdtFile *pFile = OpenXdtFile(path);
    model_ = Dev_LoadDeviceModel(pFile);
    // The tests read the model after this close, so the model must hold its own copies of what it
    // needs from the file.
    Xdt_Close(pFile);
    EXPECT_NE(model_, nullptr);
    return *model_;
  }
  // The FeatureSetting flags of a file whose section holds these rows.
  std::map<std::string, int32_t> Flags(const std::string &rows) {
    // An empty rows string loads a source with no FeatureSetting section at all, not an empty
    // section; "Staple = enable\n" becomes "section FeatureSetting table\nStaple = enable\nend\n".
    const DeviceModel &model = Load(rows.empty() ? std::string() : "section FeatureSetting table\n" + rows + "end\n");
    std::map<std::string, int32_t> flags;
    // The callback gets each flag's name and value, with the map passed through the context
    // pointer; a name seen twice keeps its last value.
    Dev_EnumFeatureFlags(
        &model, [](LPCSTR name, int32_t value, void *c) { (*static_cast<std::map<std::string, int32_t> *>(c))[name] = value; },
        &flags);
    return flags;
  }

  DeviceModel *model_ = nullptr;
  DevModelOptions saved_;
};

// With no FeatureSetting section, every enumerated flag must be 0 except the listed defaults, such
// as PPS_LVEditLines at 20.
TEST_F(DeviceModelTest, WithoutFeatureSettingOnlyTheDefaultsAreSet) {
  std::map<std::string, int32_t> flags = Flags("");
  const std::map<std::string, int32_t> defaults = {
      {"Dlg_MediaType_DevStatus", 1}, {"PPS_LVEditLines", 20}, {"MediaTypeInfo", 1}, {"VerifyAuthentic", 1},
      {"Separator_HostName", 1},      {"Separator_AccessNum", 1}, {"Dlg_ColorSetting", 1},
      {"ColorSetting_MngProf", 1},    {"ColAdj_DLMgr", 1},      {"ColAdj_MngProf", 1}};
  // Requires a full enumeration, because an empty one would pass the loop below without checking
  // anything.
  EXPECT_GT(flags.size(), 100u);
  for (const auto &[name, value] : flags) {
    auto it = defaults.find(name);
    EXPECT_EQ(value, it == defaults.end() ? 0 : it->second) << name;
  }
}

// One FeatureSetting row (or a few) and the fields it leaves.
struct FlagCase {
  const char *rows;
  std::map<std::string, int32_t> expected;
};

TEST_F(DeviceModelTest, FlagRules) {
  // The cases pin the parser: keys match whole in any case, unknown keys are ignored, and a later
  // row overrides an earlier one; values match whole, so "Enabled" counts as off; TYPEn takes only
  // 1 to 255, without sign or leading zero, and otherwise leaves 1; Driver sets both
  // SeparatePagePrint and SeparatePageByDriver; PPS_LVEditLines rises to 20, is capped at 256, and
  // falls back to 20 on text; a negative QDPJLVer becomes 0.
  const FlagCase cases[] = {
      {"Staple = enable\n", {{"Staple", 1}}},
      {"Staple = Enabled\n", {{"Staple", 0}}},
      {"Staple = Enable\nStaple = Disable\n", {{"Staple", 0}}},  // the later row wins
      {"sTaPlE = Enable\nUnknownKey = Enable\n", {{"Staple", 1}}},
      {"SeparatePagePrint = Driver\n", {{"SeparatePagePrint", 1}, {"SeparatePageByDriver", 1}}},
      {"SeparatePagePrint = Enable\n", {{"SeparatePagePrint", 1}, {"SeparatePageByDriver", 0}}},
      {"SeparatePagePrint = Disable\n", {{"SeparatePagePrint", 0}, {"SeparatePageByDriver", 0}}},
      {"Separator_HostName = Disable\nSeparator_AccessNum = Whatever\n",
       {{"Separator_HostName", 0}, {"Separator_AccessNum", 1}}},
      {"Dlg_ColorAdjust = TYPE3\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 3}}},
      {"Dlg_ColorAdjust = type255\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 255}}},
      {"Dlg_ColorAdjust = TYPE0\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 1}}},
      {"Dlg_ColorAdjust = TYPE256\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 1}}},
      {"Dlg_ColorAdjust = TYPE03\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 1}}},
      // Only "TYPE" (letters in either case) and the number as written, nothing more.
      {"Dlg_ColorAdjust = tYpE99\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 99}}},
      {"Dlg_ColorAdjust = TYPE100\n", {{"Dlg_ColorAdjust", 1}, {"ColorAdjustType", 100}}},
      {"Dlg_ColorSetting = TYPE9\n", {{"Dlg_ColorSetting", 9}}},
      {"Dlg_ColorSetting = TYPE1000\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = TYPE2x\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = TYPE+2\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = TYPE-2\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = TYP2\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = TYPE\n", {{"Dlg_ColorSetting", 1}}},
      {"Dlg_ColorSetting = XTYPE2\n", {{"Dlg_ColorSetting", 1}}},
      {"CustomPaperType = TYPE255\nWatermark_DrawType = TYPE256\n",
       {{"CustomPaperType", 255}, {"Watermark_DrawType", 1}}},
      // Keys match whole: neither a part of a key nor a key with more after it.
      {"Stapl = Enable\nStaples = Enable\nStaple_ = Enable\n", {{"Staple", 0}}},
      {"HOLEPUNCH = Enable\nholepunch = Disable\nCenterStaple = Enable\n",
       {{"HolePunch", 0}, {"CenterStaple", 1}, {"Staple", 0}}},
      {"2COLOR = Enable\nUSERAUTHENTICATION = Enable\n",
       {{"TwoColor", 1}, {"UserAuthentication", 1}, {"UserAuthenticationSetting", 1}}},
      {"Dlg_ColorAdjust = Disable\n", {{"Dlg_ColorAdjust", 0}, {"ColorAdjustType", 1}}},
      {"Dlg_ColorSetting = TYPE2\n", {{"Dlg_ColorSetting", 2}}},
      {"Dlg_ColorSetting = Enable\n", {{"Dlg_ColorSetting", 1}}},  // kept at its default
      {"PrinterOverlay_MgrType = TYPE4\nCustomPaperType = Enable\n",
       {{"PrinterOverlay_MgrType", 4}, {"CustomPaperType", 1}}},
      {"PPS_LVEditLines = 5\n", {{"PPS_LVEditLines", 20}}},
      {"PPS_LVEditLines = 300\n", {{"PPS_LVEditLines", 256}}},
      {"PPS_LVEditLines = many\n", {{"PPS_LVEditLines", 20}}},
      {"PPS_LVEditLines = 64\n", {{"PPS_LVEditLines", 64}}},
      {"QDPJLVer = -3\n", {{"QDPJLVer", 0}}},
      {"QDPJLVer = 0\n", {{"QDPJLVer", 0}}},
      {"QDPJLVer = 4\n", {{"QDPJLVer", 4}}},
      {"BookletPrint = Driver\nBindingEdge = 4Bind\nOverlay_DlgType = SoftOverlay\nColorProfileSource = kembrin\n",
       {{"BookletPrint", 1}, {"BindingEdge", 1}, {"Overlay_DlgType", 1}, {"ColorProfileSource", 1}}},
      {"BookletPrint = Enable\nFCoverPrint = Driver\n", {{"BookletPrint", 0}, {"FCoverPrint", 1}}},
      {"HeaderFooterNumber = HeaderFooter\n", {{"HeaderFooterNumberHF", 1}, {"HeaderFooterNumberNum", 0}}},
      {"HeaderFooterNumber = Number\n", {{"HeaderFooterNumberHF", 0}, {"HeaderFooterNumberNum", 1}}},
      {"UserAuthentication = Enable\n", {{"UserAuthentication", 1}, {"UserAuthenticationSetting", 1}}},
      {"2Color = Enable\n", {{"TwoColor", 1}}},
      {"ColAdj_DLMgr = Disable\nVerifyAuthentic = Disable\n", {{"ColAdj_DLMgr", 0}, {"VerifyAuthentic", 0}}},
      // The transparency option copies the interleave flag as it stands when its row is read.
      {"OHP_Interleave = Enable\nOHP_Interleave_op = Other\n", {{"OHP_Interleave_op", 1}}},
      {"OHP_Interleave_op = Other\nOHP_Interleave = Enable\n", {{"OHP_Interleave_op", 0}}},
      {"OHP_Interleave = Enable\nOHP_Interleave_op = Disable\n", {{"OHP_Interleave_op", 0}}},
  };
  // Flags loads a fresh model for each case, so no case sees another's rows.
  for (const FlagCase &c : cases) {
    std::map<std::string, int32_t> flags = Flags(c.rows);
    for (const auto &[name, value] : c.expected) {
      // ASSERT stops here because flags[name] below would otherwise insert a 0 and hide a flag
      // that was never enumerated.
      ASSERT_TRUE(flags.count(name)) << name;
      // All cases share one test, so the rows and the flag name are streamed to show which one
      // failed.
      EXPECT_EQ(flags[name], value) << c.rows << " -> " << name;
    }
  }
}

// Enable_JALocale turns Smoothing on only when the user locale is 0x0411 and bAcceptJaLocale is
// set; either condition alone gives 0.
TEST_F(DeviceModelTest, JapaneseLocaleSmoothingOnlyInTheUserInterfaceLibrary) {
  struct {
    LCID locale;
    BOOL acceptJaLocale;
    int32_t expected;
  } cases[] = {{0x0411, TRUE, 1}, {0x0409, TRUE, 0}, {0x0411, FALSE, 0}};
  for (const auto &c : cases) {
    // The locale is set before Flags so that the load sees it.
    ASSERT_TRUE(Standin_SetUserLocale(c.locale));
    g_DevModelOptions.bAcceptJaLocale = c.acceptJaLocale;
    EXPECT_EQ(Flags("Smoothing = Enable_JALocale\n")["Smoothing"], c.expected) << std::hex << c.locale;
  }
  // With the option off, a plain Enable still gives 1, so plain Enable does not depend on it.
  g_DevModelOptions.bAcceptJaLocale = FALSE;
  EXPECT_EQ(Flags("Smoothing = Enable\n")["Smoothing"], 1);
}

// Both tab-paper flags are forced off when the major OS version is 6 or more and bTabPaperOffOnNt6
// is set; version 5, or the option off, keeps Enable.
TEST_F(DeviceModelTest, TabPaperFeaturesOffOnNt6AndLater) {
  struct {
    DWORD major;
    BOOL offOnNt6;
    int32_t expected;
  } cases[] = {{10, TRUE, 0}, {6, TRUE, 0}, {5, TRUE, 1}, {10, FALSE, 1}};
  for (const auto &c : cases) {
    // Only the major version changes between cases; minor, build and platform stay fixed.
    Standin_SetOsVersion(c.major, 1, 2600, VER_PLATFORM_WIN32_NT);
    g_DevModelOptions.bTabPaperOffOnNt6 = c.offOnNt6;
    std::map<std::string, int32_t> flags = Flags("PPS_TabPaper = Enable\nPPS_TabPosition = Enable\n");
    EXPECT_EQ(flags["PPS_TabPaper"], c.expected) << c.major;
    EXPECT_EQ(flags["PPS_TabPosition"], c.expected) << c.major;
  }
}

// DevInfo words map to codes: PPM 1, CPS 2, LPM 3, IPM 4; AES 1, DES 2; color 1, monochrome 2; an
// absent key gives 0. PDLType takes its first number as the major version, for example 12 from
// "12" and 3 from "v3".
TEST_F(DeviceModelTest, DevInfoValues) {
  struct {
    const char *rows;
    int32_t printRateUnit, machineEncryption, dmColor, pdlMajor, pdlMinor;
  } cases[] = {
      {"PrintRateUnit = CPS\nMachineEncryption = AES\ndmColor = DMCOLOR_COLOR\nPDLType = PCL XL 2.1\n", 2, 1, 1, 2, 1},
      {"PrintRateUnit = LPM\nMachineEncryption = DES\ndmColor = DMCOLOR_MONOCHROME\nPDLType = 12\n", 3, 2, 2, 12, 2},
      {"PrintRateUnit = IPM\nPDLType = none\n", 4, 0, 0, 0, 0},
      {"PrintRateUnit = PPM\nPDLType = v3\n", 1, 0, 0, 3, 0},
  };
  for (const auto &c : cases) {
    const DeviceModel &model = Load(std::string("section DevInfo table\n") + c.rows + "end\n");
    EXPECT_EQ(model.PrintRateUnit, c.printRateUnit) << c.rows;
    EXPECT_EQ(model.MachineEncryption, c.machineEncryption) << c.rows;
    EXPECT_EQ(model.DmColor, c.dmColor) << c.rows;
    EXPECT_EQ(model.PDLTypeMajor, c.pdlMajor) << c.rows;
    EXPECT_EQ(model.PDLTypeMinor, c.pdlMinor) << c.rows;
  }
  // Leading spaces on rows are accepted, numbers are read as written, and TRUE in any case becomes
  // 1.
  const DeviceModel &model = Load(
      "section DevInfo table\n  PrintRatePPM = 45\n  PrintRate = 40\n  Staple = TRUE\n  ColorDevice = true\n"
      "  PrintableWidth = 4960\nend\n");
  EXPECT_EQ(model.PrintRatePPM, 45);
  EXPECT_EQ(model.PrintRate, 40);
  EXPECT_EQ(model.DevInfoStaple, 1);
  EXPECT_EQ(model.ColorDevice, 1);
  EXPECT_EQ(model.PrintableWidth, 4960);
}

// A range section's min and max fill the model's fields. A records section gives one MachineInfo
// row per record plus an empty closing row, and each row's entries likewise end with an empty key.
TEST_F(DeviceModelTest, RangesMachinesCountryAndFigure) {
  const DeviceModel &model = Load(
      "section Copies range\n  min = 1\n  max = 9999\n  default = 1\nend\n"
      "section UserPaper_Width range\n  min = 900\n  max = 3200\n  default = 2100\nend\n"
      "section UserPaper_Length range\n  min = 1390\n  max = 12000\n  default = 2970\nend\n"
      "section NME_StartNumber range\n  min = 1\n  max = 70000\n  default = 1\nend\n"
      "section ColAdj_Contrast range\n  min = -10\n  max = 10\n  default = 0\nend\n"
      "section PaperSizeFigure table\n  FigureType = MFP\nend\n"
      "section Country records Country\n  record\n    LanguageCode = 0x0409\n  end\nend\n"
      "section MachineInfo records MachineInfo\n"
      "  record\n    Name = ZT7210\n    Entries\n      PrintRate = 45\n      PrintRateUnit = PPM\n    end\n  end\n"
      "  record\n    Name = ZT7210S\n    Entries\n      PrintRate = 35\n    end\n  end\n"
      "end\n");
  EXPECT_EQ(model.CopiesMax, 9999);
  EXPECT_EQ(model.CopiesMin, 1);
  EXPECT_EQ(model.UserPaperWidthMin, 900);
  EXPECT_EQ(model.UserPaperWidthMax, 3200);
  EXPECT_EQ(model.UserPaperLengthMin, 1390);
  EXPECT_EQ(model.UserPaperLengthMax, 12000);
  EXPECT_EQ(model.NmeStartNumberMax, static_cast<int16_t>(70000));  // kept as its low 16 bits
  EXPECT_EQ(model.ContrastMin, -10);
  EXPECT_EQ(model.ContrastMax, 10);
  EXPECT_EQ(model.DensityMax, 0);  // section missing
  EXPECT_EQ(model.PaperSizeFigureMFP, 1);
  // The hex LanguageCode is read as a number.
  EXPECT_EQ(model.Country, 0x0409);
  // Two records plus the closing row make 3.
  ASSERT_EQ(model.MachineInfoCount, 3);
  EXPECT_STREQ(model.MachineInfoList[0].szName, "ZT7210");
  ASSERT_EQ(model.MachineInfoList[0].nEntries, 3);
  // Entries keep the order they are written in the record.
  EXPECT_STREQ(model.MachineInfoList[0].pEntries[1].szKey, "PrintRateUnit");
  EXPECT_STREQ(model.MachineInfoList[0].pEntries[1].szValue, "PPM");
  EXPECT_STREQ(model.MachineInfoList[0].pEntries[2].szKey, "");
  EXPECT_STREQ(model.MachineInfoList[1].szName, "ZT7210S");
  EXPECT_STREQ(model.MachineInfoList[2].szName, "");
}

// Without these sections the list stays null and the count, Country and range fields stay 0.
TEST_F(DeviceModelTest, WithoutMachineInfoOrCountry) {
  const DeviceModel &model = Load("section Other table\n  Key = Value\nend\n");
  EXPECT_EQ(model.MachineInfoList, nullptr);
  EXPECT_EQ(model.MachineInfoCount, 0);
  EXPECT_EQ(model.Country, 0);
  EXPECT_EQ(model.CopiesMax, 0);
}

TEST_F(DeviceModelTest, NoMemoryForTheModel) {
  std::string path = HomeDir() + "/TAVLIN_D.XDT";
  ASSERT_TRUE(WriteXdtFixture(path, "section DevInfo table\n  PrintRate = 45\nend\n"));
  XdtFile *pFile = OpenXdtFile(path);
  ASSERT_NE(pFile, nullptr);
  // With allocations made to fail, the load must return null instead of a partial model.
  Standin_FailAllocations(1);
  EXPECT_EQ(Dev_LoadDeviceModel(pFile), nullptr);
  // The file stays open after a failed load, so the test closes it itself.
  Xdt_Close(pFile);
}

// The template a sheet shows for a page with variants, by the model's
// features: each variant of a page gives the same answer as its plain
// template, and only the page's own features choose.
TEST_F(DeviceModelTest, SheetPageTemplatesFollowTheModel) {
  // A null rows pointer means the template is asked for with no model at all.
  struct Case {
    const char *rows;  // FeatureSetting rows; null: no model
    int nPlain, nVariant;
    int expected;
  } cases[] = {
      {nullptr, 110, 109, 110},
      {"", 110, 109, 110},
      {"  PerfectBinding = Enable\n", 110, 109, 109},
      {"  TABImageShift = Enable\n", 110, 109, 109},
      {"  PerfectBinding = Disable\n  TABImageShift = Disable\n  Folding = Enable\n  Trim = Enable\n", 110, 109, 110},
      // the Finish page's features leave the other pages alone
      {"  PerfectBinding = Enable\n", 190, 104, 190},
      {"  PerfectBinding = Enable\n  MediaTypeInfo = Disable\n", 102, 156, 102},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows ? c.rows : "no model");
    const DeviceModel *pModel = nullptr;
    // Load frees the previous round's model, so pModel is taken anew each round.
    if (c.rows) pModel = &Load(std::string("section FeatureSetting table\n") + c.rows + "end\n");
    // The plain number and its variant must give the same template, chosen only by that page's
    // features.
    EXPECT_EQ(Dev_GetSheetPageTemplate(pModel, c.nPlain, TRUE), c.expected);
    EXPECT_EQ(Dev_GetSheetPageTemplate(pModel, c.nVariant, TRUE), c.expected);
  }
}

// Loads the description shipped with the tests and checks facts it is known to hold; this test
// frees its own model because it uses no fixture.
TEST(ShippedDeviceDescription, BuildsThePrintersModel) {
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  // Closed before the model is read, as in Load.
  Xdt_Close(pFile);
  ASSERT_NE(pModel, nullptr);
  EXPECT_EQ(pModel->PDLTypeMajor, 2);
  EXPECT_EQ(pModel->PDLTypeMinor, 1);
  EXPECT_EQ(pModel->ColorDevice, 1);
  EXPECT_GT(pModel->CopiesMax, 1);
  EXPECT_GT(pModel->UserPaperWidthMax, pModel->UserPaperWidthMin);
  EXPECT_GT(pModel->MachineInfoCount, 1);
  EXPECT_NE(pModel->Country, 0);
  Dev_FreeDeviceModel(pModel);
}

// Every byte a model holds: its fields (the lists' addresses left out), its
// machines' entries and every list up to and with its closing row, then the
// input-tray table the load completes.
template <class Row>
void AppendList(std::vector<uint8_t> &bytes, const Row *pRows) {
  // A null list appends a single '-' byte, so it never compares equal to a list that is present.
  const uint8_t none[] = {'-'};
  if (!pRows) {
    bytes.insert(bytes.end(), std::begin(none), std::end(none));
    return;
  }
  // Starts at 1 so the closing row is counted too: keys "A", "B", "" give 3 rows.
  size_t cRows = 1;
  while (pRows[cRows - 1].szKey[0]) ++cRows;
  const auto *p = reinterpret_cast<const uint8_t *>(pRows);
  bytes.insert(bytes.end(), p, p + cRows * sizeof(Row));
}

std::vector<uint8_t> ModelBytes(const DeviceModel &model) {
  std::vector<uint8_t> bytes;
  // Works on a copy so the caller's model keeps its pointers while they are cleared here.
  DeviceModel fields = model;
  // The fields' bytes are taken only after every list pointer is nulled, so two models at
  // different addresses match when their contents match.
  const auto *pBegin = reinterpret_cast<const uint8_t *>(&fields);
  std::vector<uint8_t> lists;
// Each LIST expansion appends one list member's rows to the separate lists buffer and nulls that
// pointer in the copy.
#define LIST(member)                   \
  AppendList(lists, model.member);     \
  fields.member = nullptr;
  DEVICE_MODEL_LISTS(LIST)
#undef LIST
  fields.MachineInfoList = nullptr;
  bytes.insert(bytes.end(), pBegin, pBegin + sizeof(fields));
  // Walks MachineInfoCount rows, the closing row included; each adds its fixed name buffer and its
  // nEntries entries.
  for (int32_t i = 0; model.MachineInfoList && i < model.MachineInfoCount; ++i) {
    const MachineInfoRow &row = model.MachineInfoList[i];
    const auto *pName = reinterpret_cast<const uint8_t *>(row.szName);
    bytes.insert(bytes.end(), pName, pName + sizeof(row.szName));
    const auto *pEntries = reinterpret_cast<const uint8_t *>(row.pEntries);
    // A row without entries adds only its name.
    if (pEntries) bytes.insert(bytes.end(), pEntries, pEntries + row.nEntries * sizeof(MachineInfoEntry));
  }
  bytes.insert(bytes.end(), lists.begin(), lists.end());
  // InputTrayTable is global and is walked through its empty-key closing row, so the bytes record
  // the table as the latest load left it.
  for (const InputTrayEntry *pTray = InputTrayTable;; ++pTray) {
    const auto *p = reinterpret_cast<const uint8_t *>(pTray);
    bytes.insert(bytes.end(), p, p + sizeof(*pTray));
    if (!pTray->szKey[0]) break;
  }
  return bytes;
}

// The model of a loaded file is the model of the same file read from disk,
// byte for byte, for the shipped description and for copies of it damaged
// as a hostile file can be: offsets and counts overwritten, names and texts
// changed in their case or their bytes, the file cut short. A copy of the
// model is the model.
class LoadedModelTest : public StandinTest {};

// Round 0 uses the file unchanged and later rounds apply 1 to 4 random changes. Each round loads
// the same bytes through Xdt_Open and Xdt_OpenUnloaded and requires the two models to give equal
// ModelBytes.
TEST_F(LoadedModelTest, IsTheModelReadFromDiskOnSoundAndDamagedFiles) {
  std::ifstream shipped(TestBinDir() + "/TAVLIN_D.XDT", std::ios::binary);
  const std::vector<uint8_t> sound((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  ASSERT_GT(sound.size(), 4096u);
  // A fixed seed gives the same damage on every run, so a failing round can be reproduced.
  uint32_t seed = 2024;
  auto random = [&seed](uint32_t n) {
    // A linear congruential step; the low 8 bits are shifted away because in such generators they
    // repeat with a short period.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // The 32-bit little-endian value at bytes 4 to 7; half the changes land below it, capped at size
  // - 4, so the file's start is hit often.
  const uint32_t cbDirectory = sound[4] | sound[5] << 8 | sound[6] << 16 | static_cast<uint32_t>(sound[7]) << 24;
  const std::string path = HomeDir() + "/TAVLIN_D.XDT";
  const DevModelOptions saved = g_DevModelOptions;
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> bytes = sound;
    for (int change = 0, cChanges = round ? 1 + static_cast<int>(random(4)) : 0; change < cChanges; ++change) {
      const uint32_t size = static_cast<uint32_t>(bytes.size());
      // The size - 4 bound keeps the 4-byte write of case 0 inside the file.
      const uint32_t at = random(2) ? random(std::min(cbDirectory, size - 4)) : random(size - 4);
      switch (random(5)) {
        case 0: {  // an offset or a count of another value
          // Values include 0, 1, all bits set, a value near or past the file's end, and a small
          // count.
          const uint32_t values[] = {0, 1, 0xFFFFFFFFu, random(size + 64), random(400)};
          const uint32_t value = values[random(5)];
          for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
          break;
        }
        case 1:  // a letter in the other case
          if (std::isalpha(bytes[at])) bytes[at] ^= 0x20;
          break;
        case 2:  // a stray byte
          bytes[at] = static_cast<uint8_t>(random(256));
          break;
        case 3:  // a terminator gone
          // Turns every zero within 64 bytes into 'x', so strings there run on past their end.
          for (uint32_t i = at; i < size && i < at + 64; ++i)
            if (bytes[i] == 0) bytes[i] = 'x';
          break;
        default:  // the file cut short
          // Keeps at least 8 bytes.
          bytes.resize(8 + random(size - 8));
          break;
      }
      // Stops changing once under 16 bytes, so the size - 8 bound of a later cut can't reach zero.
      if (bytes.size() < 16) break;
    }
    ASSERT_TRUE(WriteXdtBytes(path, bytes));
    // Alternates the option by round so both settings are loaded on damaged files.
    g_DevModelOptions.bAcceptJaLocale = round % 2;
    XdtFile *pLoaded = Xdt_Open(TestWinPath(path).c_str());
    XdtFile *pRead = Xdt_OpenUnloaded(TestWinPath(path).c_str());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_NE(pRead, nullptr);
    DeviceModel *pFromLoaded = Dev_LoadDeviceModel(pLoaded);
    ASSERT_NE(pFromLoaded, nullptr);
    // Taken before the second load, because that load can change InputTrayTable, which ModelBytes
    // includes.
    const std::vector<uint8_t> loaded = ModelBytes(*pFromLoaded);
    // A copy holds every byte of the model, each list whole as allocated.
    DeviceModel *pCopy = Dev_CopyDeviceModel(pFromLoaded);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_TRUE(ModelBlockBytes(*pCopy) == ModelBlockBytes(*pFromLoaded)) << "round " << round;
    Dev_FreeDeviceModel(pCopy);
    DeviceModel *pFromDisk = Dev_LoadDeviceModel(pRead);
    ASSERT_NE(pFromDisk, nullptr);
    // Both byte strings end with InputTrayTable, so this also requires both loads to leave the
    // table the same.
    EXPECT_TRUE(loaded == ModelBytes(*pFromDisk)) << "round " << round;
    Dev_FreeDeviceModel(pFromLoaded);
    Dev_FreeDeviceModel(pFromDisk);
    Xdt_Close(pLoaded);
    Xdt_Close(pRead);
  }
  // Restored here because this fixture saves no options of its own.
  g_DevModelOptions = saved;
}

}  // namespace
