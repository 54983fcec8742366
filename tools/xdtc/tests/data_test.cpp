// The product's device description (data/TAVLIN_D.xdts): it compiles, and the
// content the driver reads is complete and consistent.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xdt_view.h"
#include "xdtc.h"

namespace {

class ProductData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xdtc::Options options;
    options.include_dirs.push_back(TAVLIN_SOURCE_DIR "/data");
    std::string error;
    ok_ = xdtc::CompileFile(TAVLIN_SOURCE_DIR "/data/TAVLIN_D.xdts", options, &bytes_, &error);
    error_ = error;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << error_; }

  XdtView View() const { return XdtView(bytes_); }

  // Rows of a key/value table section, in file order.
  std::vector<std::pair<std::string, std::string>> Rows(const std::string& section) const {
    XdtView v = View();
    std::vector<std::pair<std::string, std::string>> rows;
    const uint32_t h = v.FindSection(section);
    EXPECT_NE(h, 0u) << section;
    if (h == 0) return rows;
    const uint32_t row_size = v.U32(h + 40);
    const uint32_t th = v.U32(v.U32(h + 52 + 8));
    for (uint32_t i = 0; i < v.U32(th); ++i) {
      const uint32_t at = v.U32(th + 8) + i * row_size;
      rows.emplace_back(v.Fixed(at, 32), v.Fixed(at + 32, row_size - 32));
    }
    return rows;
  }
  std::map<std::string, std::string> Table(const std::string& section) const {
    std::map<std::string, std::string> m;
    for (auto& [k, val] : Rows(section)) m[k] = val;
    return m;
  }
  // Offsets of the records of a record-list section.
  std::vector<uint32_t> Records(const std::string& section) const {
    XdtView v = View();
    std::vector<uint32_t> out;
    const uint32_t h = v.FindSection(section);
    EXPECT_NE(h, 0u) << section;
    if (h == 0) return out;
    for (uint32_t i = 0; i < v.U32(h + 52); ++i) out.push_back(v.U32(v.U32(h + 52 + 8) + 4 * i));
    return out;
  }
  // {min, max, default} of a range section.
  std::vector<int32_t> Range(const std::string& section) const {
    XdtView v = View();
    const uint32_t h = v.FindSection(section);
    EXPECT_NE(h, 0u) << section;
    if (h == 0) return {0, 0, 0};
    return {v.I32(h + 64 + 36), v.I32(h + 64 + 40), v.I32(h + 64 + 44)};
  }

  // Kind hints the compiler leaves at header + 36.
  enum Kind : uint32_t { kItems = 1, kRecords = 2, kRange = 3, kEditRule = 5 };

  struct Item {
    uint32_t at;
    std::string key;
    std::u16string text;
  };
  // The items of an item-list section, walked along their chain as the
  // driver does; the item table must list the same items in the same order.
  std::vector<Item> Items(const std::string& section) const {
    XdtView v = View();
    std::vector<Item> items;
    const uint32_t h = v.FindSection(section);
    EXPECT_NE(h, 0u) << section;
    if (h == 0) return items;
    EXPECT_EQ(v.U32(h + 36), uint32_t{kItems}) << section << " is not an item list";
    const uint32_t count = v.U32(h + 52), table = v.U32(h + 52 + 8);
    uint32_t at = v.U32(h + 32);
    for (uint32_t i = 0; i < count && at != 0 && at < v.size(); ++i) {
      EXPECT_EQ(v.U32(table + 4 * i), at) << section << ": chain and item table differ at " << i;
      const uint32_t text = v.U32(at + 8);
      items.push_back({at, v.Ansi(v.U32(at)), text ? v.Wide(text) : std::u16string()});
      at = v.U32(at + 12);
    }
    EXPECT_EQ(items.size(), count) << section << ": the chain ends early";
    EXPECT_EQ(at, 0u) << section << ": the chain goes on after the last item";
    return items;
  }
  std::vector<std::string> Keys(const std::string& section) const {
    std::vector<std::string> keys;
    for (const Item& item : Items(section)) keys.push_back(item.key);
    return keys;
  }
  // Key of the default entry (item or record): the string its first field names.
  std::string DefaultKey(const std::string& section) const {
    XdtView v = View();
    const uint32_t h = v.FindSection(section);
    EXPECT_NE(h, 0u) << section;
    return h ? v.Ansi(v.U32(v.U32(h + 52 + 4))) : std::string();
  }
  uint32_t DefaultRecord(const std::string& section) const {
    XdtView v = View();
    const uint32_t h = v.FindSection(section);
    return h ? v.U32(h + 52 + 4) : 0;
  }
  std::string KeyOf(uint32_t record) const { return View().Ansi(View().U32(record)); }
  std::u16string TextOf(uint32_t record) const {
    const uint32_t text = View().U32(record + 8);
    return text ? View().Wide(text) : std::u16string();
  }
  // Records of a record-list section by key.
  std::map<std::string, uint32_t> RecordsByKey(const std::string& section) const {
    std::map<std::string, uint32_t> m;
    for (uint32_t r : Records(section)) EXPECT_TRUE(m.emplace(KeyOf(r), r).second) << section << ": " << KeyOf(r);
    return m;
  }

  static inline std::vector<uint8_t> bytes_;
  static inline bool ok_ = false;
  static inline std::string error_;
};

TEST_F(ProductData, FeatureSettingHoldsEveryKeyTheDriverReads) {
  static const char* const kKeys[] = {
      "SeparatePagePrint", "Separator_HostName", "Separator_AccessNum", "OHP_Interleave", "OHP_Interleave_op",
      "Dlg_ColorAdjust", "ColorSeparation", "TonerSave", "Point4Character", "DiminBarcode", "ImageCompression",
      "QualityOption", "Dnst_TonerSave", "Dnst_DraftPrint", "Smoothing", "Smoothing_op", "Thinning", "Thinning_op",
      "EdgeType", "EdgeType_op", "PatternQuality", "ColorProfileSource", "ColorAdjustIccProf", "Dlg_ColorSetting",
      "ColorSetting_MngProf", "ColAdj_DLMgr", "ColAdj_MngProf", "PaperOption1", "PaperOption2", "Poster",
      "PerPageSetting", "PICover", "MediaTypeDetail", "MediaWeight", "MediaColor", "MediaPrePunched", "JobOffset",
      "BoxSave", "Engine2in1", "Chapter", "BookletPrint", "BindingEdge", "BindingShift", "ImageShift",
      "ImageShift_SwitchSetup", "Staple", "HolePunch", "CenterStaple", "CenterErase", "Folding", "AdhesiveBind",
      "Trim", "DivideOutput", "OutputTray", "OutputOrder", "PileMode", "Tandem", "PerfectBinding", "TABImageShift",
      "PaperArrangement", "PPS_PaperSrc", "PPS_MediaType", "PPS_Staple", "PPS_FinishStapling", "PPS_HolePunch",
      "PPS_TabPaper", "PPS_TabPosition", "PPS_TabPaperSetting", "Dlg_MediaType_DevStatus", "PPS_InsertPage",
      "PPS_PunchSetting", "PPS_StapleSetting", "Overlay_DlgType", "HeaderFooter", "NumberDlg_Type",
      "NumberDlg_Color", "CopyProtect", "Overlay", "PrinterOverlay_MgrType", "DateTimePage", "HeaderFooterNumber",
      "CopyProtect_DlgType", "DateTimePage_DlgType", "HeaderFooter_DlgType", "2Color", "GlossyMode", "EMFSpool",
      "UserAuthentication", "AccountTrack", "PaperSourceTraySetting", "PrintPosition", "OstrelWebConnect",
      "OstrelDataAdmin", "OstrelPrnComplete", "FirstSheetAll", "HardSecurityMode", "UserData", "ExcelJobCtrl",
      "RectOutMode", "EncryptionKey", "MediaTypeInfo", "Paper_L_LargerThan_W", "VerifyAuthentic",
      "CustomPaperType", "ImageShiftPrint", "FCoverPrint", "BCoverPrint", "OHPPrint", "AuthenticationServerSetting",
      "AuthenticationVerify", "AccountTrackSetting", "MultiDepartmentMng", "EmailNotify", "TreeDomainName",
      "ExpenseCode", "ExpenseCodePassword", "Watermark_DrawType", "Dlg_MediaType", "InterimAuthenticSetting",
      "QDPJLVer", "PPS_LVEditLines", "UseDeviceLinkProfile"};
  const auto rows = Rows("FeatureSetting");
  std::set<std::string> seen;
  for (auto& [key, value] : rows) {
    EXPECT_TRUE(seen.insert(key).second) << "key given twice: " << key;
    EXPECT_FALSE(value.empty()) << key;
  }
  for (const char* key : kKeys) EXPECT_TRUE(seen.count(key)) << "missing key " << key;
  const auto t = Table("FeatureSetting");
  EXPECT_EQ(t.at("SeparatePagePrint"), "Driver");
  EXPECT_EQ(t.at("Dlg_ColorAdjust"), "TYPE2");
  EXPECT_GT(std::atoi(t.at("QDPJLVer").c_str()), 0);
  const int lines = std::atoi(t.at("PPS_LVEditLines").c_str());
  EXPECT_TRUE(lines >= 20 && lines <= 256) << lines;
}

TEST_F(ProductData, DevInfoAndMachines) {
  const auto d = Table("DevInfo");
  for (const char* key : {"PrintRatePPM", "PrintRate", "PrintRateUnit", "MachineEncryption", "dmColor", "Staple",
                          "ColorDevice", "PDLType", "PrintableWidth"})
    EXPECT_TRUE(d.count(key)) << "missing DevInfo key " << key;
  EXPECT_EQ(d.at("PrintRatePPM"), "45");
  EXPECT_EQ(d.at("dmColor"), "DMCOLOR_COLOR");
  EXPECT_EQ(d.at("ColorDevice"), "TRUE");

  XdtView v = View();
  const auto machines = Records("MachineInfo");
  ASSERT_GE(machines.size(), 2u);
  EXPECT_EQ(v.U32(v.FindSection("MachineInfo") + 40), 24u);
  EXPECT_EQ(v.Fixed(machines[0], 16), "ZT7210");
  for (uint32_t m : machines) {
    std::map<std::string, std::string> entries;
    for (uint32_t i = 0; i < v.U32(m + 16); ++i) {
      const uint32_t e = v.U32(m + 20) + 32 * i;
      entries[v.Fixed(e, 16)] = v.Fixed(e + 16, 16);
    }
    EXPECT_TRUE(entries.count("PrintRate")) << v.Fixed(m, 16);
    EXPECT_TRUE(entries.count("PrintRateUnit")) << v.Fixed(m, 16);
    EXPECT_TRUE(entries.count("PrintableWidth")) << v.Fixed(m, 16);
    if (v.Fixed(m, 16) == "ZT7210") {
      EXPECT_EQ(entries["PrintRate"], d.at("PrintRate"));
      EXPECT_EQ(entries["PrintableWidth"], d.at("PrintableWidth"));
    }
  }
}

TEST_F(ProductData, RangesCountryVendorAndFigure) {
  for (const char* name : {"Copies", "UserPaper_Width", "UserPaper_Length", "NME_StartNumber", "Dnst_Density",
                           "ColAdj_Brightness", "ColAdj_Contrast"}) {
    const auto r = Range(name);
    EXPECT_LT(r[0], r[1]) << name;
    EXPECT_TRUE(r[2] >= r[0] && r[2] <= r[1]) << name;
    EXPECT_TRUE(r[0] >= -32768 && r[1] <= 32767) << name;  // some are kept as int16
  }
  EXPECT_EQ(Range("Copies")[0], 1);

  XdtView v = View();
  const auto country = Records("Country");
  ASSERT_EQ(country.size(), 1u);
  EXPECT_EQ(v.I32(country[0]), 0x0409);

  const auto vendor = Rows("RegistryKeySetting");
  EXPECT_EQ(v.U32(v.FindSection("RegistryKeySetting") + 40), 288u);
  ASSERT_EQ(vendor.size(), 1u);
  EXPECT_EQ(vendor[0].first, "VendorName");
  EXPECT_EQ(vendor[0].second, "ZERIDA PALUVEX");

  EXPECT_EQ(Table("PaperSizeFigure").count("FigureType"), 1u);
}

TEST_F(ProductData, PaperSizesAreCoherent) {
  XdtView v = View();
  const uint32_t h = v.FindSection("PaperSize");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(v.U32(h + 40), 620u);
  const auto papers = Records("PaperSize");
  ASSERT_GE(papers.size(), 20u);
  // Default: A4.
  EXPECT_EQ(v.Ansi(v.U32(v.U32(h + 52 + 4))), "A4");
  EXPECT_EQ(v.I32(v.U32(h + 52 + 4) + 16), 9);

  std::map<std::string, uint32_t> by_key;
  std::set<int32_t> ids;
  for (uint32_t p : papers) {
    const std::string key = v.Ansi(v.U32(p));
    SCOPED_TRACE(key);
    EXPECT_TRUE(by_key.emplace(key, p).second) << "duplicate key";
    const int32_t id = v.I32(p + 16);
    EXPECT_TRUE(ids.insert(id).second) << "duplicate paper id " << id;
    EXPECT_FALSE(id == 0 || (id >= 356 && id <= 358) || (id >= 512 && id <= 522) || (id & 0x1000)) << id;
    EXPECT_FALSE(v.Wide(v.U32(p + 8)).empty());
    EXPECT_FALSE(v.Fixed(p + 312, 128).empty());  // device text
    const int32_t w = v.I32(p + 24), l = v.I32(p + 28);
    EXPECT_TRUE(w > 0 && w <= l) << w << " x " << l;
    // 4.2 mm margins, areas at 600 and 1200 dpi (rounded pixels).
    EXPECT_EQ(v.I32(p + 288), 1);
    EXPECT_EQ(v.I32(p + 292), 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v.I32(p + 136 + 4 * k), 42);
    const int32_t dpi[2] = {600, 1200};
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(v.I32(p + 152 + 20 * e), dpi[e]);
      const int32_t margin = static_cast<int32_t>(std::lround(42.0 * dpi[e] / 254));
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(v.I32(p + 152 + 20 * e + 4 * k), margin);
    }
    EXPECT_EQ(v.I32(p + 152 + 40), 0);  // the third entry ends them
    if (id == 256) {
      EXPECT_EQ(key, "UserPaper");
      const auto width = Range("UserPaper_Width"), length = Range("UserPaper_Length");
      EXPECT_EQ(v.I32(p + 24), width[0]);
      EXPECT_EQ(v.I32(p + 32), width[1]);
      EXPECT_EQ(v.I32(p + 28), length[0]);
      EXPECT_EQ(v.I32(p + 36), length[1]);
      continue;
    }
    // Pixel sizes at 600 and 1200 dpi.
    EXPECT_EQ(v.I32(p + 40), 1);
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(v.I32(p + 44 + 12 * e), dpi[e]);
      EXPECT_EQ(v.I32(p + 48 + 12 * e), w * dpi[e] / 254);
      EXPECT_EQ(v.I32(p + 52 + 12 * e), l * dpi[e] / 254);
    }
    EXPECT_EQ(v.I32(p + 44 + 24), 0);
    // Fits the user-paper maximum (which is the largest feedable sheet).
    EXPECT_LE(w, Range("UserPaper_Width")[1]);
  }
  for (const char* key : {"A3", "A4", "A5", "A6", "B4_JIS", "B5_JIS", "8half11", "8half14", "11x17inch",
                          "7qtr10half", "5half8half", "12x18inch", "SRA3", "JpnPostcard", "JpnDblPostcard",
                          "Envelope10", "EnvelopeDL", "EnvelopeC5", "EnvelopeMonarch", "UserPaper"})
    EXPECT_TRUE(by_key.count(key)) << "missing paper " << key;
  EXPECT_EQ(v.I32(by_key["8half11"] + 16), 1);  // the locale default for the Americas
  EXPECT_EQ(v.I32(by_key["A4"] + 16), 9);        // and for the rest

  // Counterparts name an existing paper of half the size, with its values.
  int counterparts = 0;
  for (auto& [key, p] : by_key) {
    const std::string name = v.Fixed(p + 448, 32);
    if (name.empty()) continue;
    SCOPED_TRACE(key);
    ++counterparts;
    ASSERT_TRUE(by_key.count(name)) << name;
    const uint32_t c = by_key[name];
    EXPECT_EQ(v.I32(p + 480), v.I32(c + 16));
    EXPECT_EQ(v.I32(p + 484), v.I32(c + 24));
    EXPECT_EQ(v.I32(p + 488), v.I32(c + 28));
    EXPECT_EQ(v.Fixed(p + 492, 128), v.Fixed(c + 312, 128));
    EXPECT_NEAR(v.I32(c + 24), v.I32(p + 28) / 2, 5);
    EXPECT_NEAR(v.I32(c + 28), v.I32(p + 24), 5);
  }
  EXPECT_GE(counterparts, 4);
}

bool SameKey(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every section the device model, the device options and the default
// settings read besides the basic ones, with the layout their reader walks.
TEST_F(ProductData, SectionsHaveTheLayoutTheirReadersWalk) {
  struct Expected {
    const char* name;
    uint32_t kind;
    uint32_t size;  // record size; 16 for items, 48 for a range (an edit rule: at least 48)
  };
  static const Expected kSections[] = {
      {"OutPaperSize", kRecords, 320},        {"MediaType", kRecords, 156},
      {"InTray", kRecords, 156},              {"ALL_InTray", kRecords, 156},
      {"OutputTray", kRecords, 148},          {"MediaWeight", kRecords, 148},
      {"MediaColor", kRecords, 148},          {"Resolution", kRecords, 32},
      {"Combination", kRecords, 148},         {"Folding", kRecords, 148},
      {"HolePunch", kRecords, 148},           {"OutputOrder", kRecords, 148},
      {"PerPageListPrintType", kRecords, 148}, {"MediaPrePunched", kRecords, 148},
      {"Staple", kRecords, 148},              {"PerPageListStaple", kRecords, 148},
      {"OutputMethod", kRecords, 148},        {"OvlForm_Location", kRecords, 148},
      {"Prof_Location", kRecords, 148},       {"TabPaperPaperSize", kRecords, 28},
      {"Collate", kRecords, 156},             {"OHP_Interleave", kRecords, 148},
      {"PaperArrangement", kRecords, 148},    {"NME_Density", kItems, 16},
      {"MediaTypeList_Tray", kItems, 16},     {"FCoverTray", kItems, 16},
      {"BCoverTray", kItems, 16},             {"SeparatePageTray", kItems, 16},
      {"OHPIntTray", kItems, 16},             {"PIFrontCover", kItems, 16},
      {"PIBackCover", kItems, 16},            {"PerPageListPaperSrc", kItems, 16},
      {"Smoothing_op", kItems, 16},           {"Thinning_op", kItems, 16},
      {"BindingEdge_MFP", kItems, 16},        {"MediaTypeList_Size", kItems, 16},
      {"MediaTypeList_Orient", kItems, 16},   {"MediaTypeList_Type", kItems, 16},
      {"MediaTypeList_Weight", kItems, 16},   {"MediaTypeList_Color", kItems, 16},
      {"MediaTypeList_Hole", kItems, 16},     {"DeviceOption", kRecords, 28},
      {"AutoAcquisition", kRecords, 28},      {"EMFSpool", kRecords, 28},
      {"EncryptionKey", kRecords, 28},        {"BindShift_Front", kEditRule, 48},
      {"BindShift_Back", kEditRule, 48},         {"ImgShiftPrn_FrontH", kEditRule, 48},
      {"ImgShiftPrn_FrontV", kEditRule, 48},     {"ImgShiftPrn_BackH", kEditRule, 48},
      {"ImgShiftPrn_BackV", kEditRule, 48},      {"DivideFinish", kRange, 48},
      {"PPSInsertPage", kRange, 48},          {"PaperOption1", kRecords, 28},
      {"PaperOption2", kRecords, 28},         {"Img_Edge", kRecords, 28},
      {"Text_Edge", kRecords, 28},            {"Graph_Edge", kRecords, 28},
      {"EdgeType", kRecords, 28},             {"RectOutMode", kRecords, 28},
      {"ExcelJobCtrl", kRecords, 28},         {"Watermark", kRecords, 80},
      {"XLFontSubList", kRecords, 64},        {"ColorSetting", kItems, 16},
      {"Text_RGBColorMatch", kItems, 16},     {"Img_RGBColorMatch", kItems, 16},
      {"Graph_RGBColorMatch", kItems, 16},    {"Text_Halftone", kItems, 16},
      {"Img_Halftone", kItems, 16},           {"Graph_Halftone", kItems, 16},
      {"Text_RGBGray", kItems, 16},           {"Img_RGBGray", kItems, 16},
      {"Graph_RGBGray", kItems, 16},          {"Graphics", kItems, 16},
      {"RGBProf", kItems, 16},                {"Text_RGBProf", kItems, 16},
      {"Img_RGBProf", kItems, 16},            {"Graph_RGBProf", kItems, 16},
      {"Text_Destination", kItems, 16},       {"Img_Destination", kItems, 16},
      {"Graph_Destination", kItems, 16},      {"SimulationProf", kItems, 16},
      {"DestinationProf", kItems, 16},        {"MatchPaperColor", kItems, 16},
      {"Simu_CMYKGray", kItems, 16},          {"EdgeType_op", kItems, 16},
      {"CPE_StringTYPE3_op", kItems, 16},     {"CPE_CP_Pattern", kItems, 16},
  };
  XdtView v = View();
  for (const Expected& e : kSections) {
    SCOPED_TRACE(e.name);
    const uint32_t h = v.FindSection(e.name);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(v.U32(h + 36), e.kind);
    // An edit rule's record begins with the range record that range readers read.
    if (e.kind == kEditRule) {
      EXPECT_GE(v.U32(h + 40), e.size);
    } else {
      EXPECT_EQ(v.U32(h + 40), e.size);
    }
    if (e.kind == kRange || e.kind == kEditRule) {
      const auto r = Range(e.name);
      EXPECT_LT(r[0], r[1]);
      EXPECT_TRUE(r[2] >= r[0] && r[2] <= r[1]);
      continue;
    }
    const uint32_t count = v.U32(h + 52), def = v.U32(h + 52 + 4), table = v.U32(h + 52 + 8);
    EXPECT_GT(count, 0u);
    // The default is one of the entries, so that its key and record are real.
    bool default_listed = false;
    for (uint32_t i = 0; i < count; ++i) default_listed = default_listed || v.U32(table + 4 * i) == def;
    EXPECT_TRUE(default_listed);
    if (e.kind == kItems) {
      std::set<std::string> keys;
      for (const Item& item : Items(e.name)) {
        EXPECT_TRUE(keys.insert(item.key).second) << "key given twice: " << item.key;
        EXPECT_FALSE(item.key.empty());
        EXPECT_LT(item.key.size(), 32u) << item.key;
        EXPECT_FALSE(item.text.empty()) << item.key;
      }
    } else if (strcmp(e.name, "XLFontSubList") != 0) {  // its records hold fixed names, not key offsets
      RecordsByKey(e.name);                              // keys unique
      for (uint32_t r : Records(e.name)) {
        EXPECT_FALSE(KeyOf(r).empty());
        EXPECT_LT(KeyOf(r).size(), 32u) << KeyOf(r);
      }
    }
  }
}

// The trays as the driver's built-in tray table knows them: each tray key
// with its DEVMODE id and its alias per special-sheet feature.
struct TrayRow {
  const char* key;
  int32_t id;
  const char* alias[7];  // FCoverTray, BCoverTray, SeparatePageTray, OHPIntTray, PIFrontCover, PIBackCover, PPS
};
constexpr TrayRow kTrayTable[] = {
    {"InTrayAuto", 7, {"", "", "", "", "", "", ""}},
    {"SAMEASBODY", 32767, {"FCover_Auto", "BCover_Auto", "SPage_Auto", "", "", "", "PPSTraySameAsBody"}},
    {"InTray1", 257, {"FCover_Tray1", "BCover_Tray1", "SPage_Tray1", "OHPInt_Tray1", "", "", "PPSTray1"}},
    {"InTray2", 258, {"FCover_Tray2", "BCover_Tray2", "SPage_Tray2", "OHPInt_Tray2", "", "", "PPSTray2"}},
    {"InTray3", 259, {"FCover_Tray3", "BCover_Tray3", "SPage_Tray3", "OHPInt_Tray3", "", "", "PPSTray3"}},
    {"InTray4", 260, {"FCover_Tray4", "BCover_Tray4", "SPage_Tray4", "OHPInt_Tray4", "", "", "PPSTray4"}},
    {"InTray5", 261, {"FCover_Tray5", "BCover_Tray5", "SPage_Tray5", "OHPInt_Tray5", "", "", "PPSTray5"}},
    {"InTrayManual", 4, {"FCover_Manual", "BCover_Manual", "SPage_Manual", "OHPInt_Manual", "", "", "PPSMANUAL"}},
    {"PITray1", 1001, {"", "", "", "", "PIFTray1", "PIBTray1", "PPSPITray1"}},
    {"PITray2", 1002, {"", "", "", "", "PIFTray2", "PIBTray2", "PPSPITray2"}},
    {"InTrayLCT", 1000, {"FCover_LCT", "BCover_LCT", "", "OHPInt_LCT", "", "", "PPSLCT"}},
};
const TrayRow* FindTray(const std::string& key) {
  for (const TrayRow& row : kTrayTable)
    if (SameKey(row.key, key)) return &row;
  return nullptr;
}

TEST_F(ProductData, TraysUseTheKeysAndIdsOfTheBuiltInTrayTable) {
  XdtView v = View();
  // InTray: every row is a full row (entry flag set) of a known tray with its id.
  std::set<std::string> model_trays;
  for (uint32_t r : Records("InTray")) {
    const std::string key = KeyOf(r);
    SCOPED_TRACE(key);
    const TrayRow* tray = FindTray(key);
    ASSERT_NE(tray, nullptr) << "not a tray of the built-in table";
    EXPECT_EQ(v.I32(r + 12), tray->id);
    EXPECT_EQ(v.I32(r + 24), 1);  // 0 would end the tray list at this row
    EXPECT_FALSE(v.Fixed(r + 28, 128).empty());
    model_trays.insert(key);
  }
  EXPECT_EQ(DefaultKey("InTray"), "InTrayAuto");
  EXPECT_GE(model_trays.size(), 7u);  // automatic selection, trays 1 to 5, bypass
  EXPECT_LE(model_trays.size(), 11u);  // the automatic row and the ten tray entries of the settings
  // ALL_InTray: the same trays with the same ids and device texts.
  const auto all = RecordsByKey("ALL_InTray");
  for (uint32_t r : Records("InTray")) {
    ASSERT_TRUE(all.count(KeyOf(r))) << KeyOf(r);
    const uint32_t a = all.at(KeyOf(r));
    EXPECT_EQ(v.I32(a + 12), v.I32(r + 12)) << KeyOf(r);
    EXPECT_EQ(v.Fixed(a + 28, 128), v.Fixed(r + 28, 128)) << KeyOf(r);
  }
  for (const auto& [key, r] : all) {
    ASSERT_NE(FindTray(key), nullptr) << key;
    EXPECT_EQ(v.I32(r + 12), FindTray(key)->id) << key;
  }

  // Special-sheet tray lists: every key, the default included, is an alias
  // of the feature's column, and names a tray the model has (or the body
  // paper's tray, or the post inserter).
  static const char* const kFeatures[7] = {"FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray",
                                           "PIFrontCover", "PIBackCover", "PerPageListPaperSrc"};
  for (int f = 0; f < 7; ++f) {
    SCOPED_TRACE(kFeatures[f]);
    std::vector<std::string> keys = Keys(kFeatures[f]);
    keys.push_back(DefaultKey(kFeatures[f]));
    for (const std::string& key : keys) {
      const TrayRow* tray = nullptr;
      for (const TrayRow& row : kTrayTable)
        if (row.alias[f][0] && SameKey(row.alias[f], key)) tray = &row;
      ASSERT_NE(tray, nullptr) << key << " is not an alias of this feature";
      const std::string k = tray->key;
      EXPECT_TRUE(model_trays.count(k) || k == "SAMEASBODY" || k.rfind("PITray", 0) == 0) << key;
    }
  }
  EXPECT_EQ(DefaultKey("FCoverTray"), "FCover_Auto");  // 32767, the template's "not set"
  EXPECT_EQ(DefaultKey("OHPIntTray"), "OHPInt_Tray1");  // 257, the template's interleave tray

  // MediaTypeList_Tray renames each tray row but the automatic one: the first
  // row whose key ends the item's key (and is shorter) takes the item's key.
  std::vector<std::string> rows;
  for (uint32_t r : Records("InTray")) rows.push_back(KeyOf(r));
  std::vector<int> renamed(rows.size(), 0);
  for (const Item& item : Items("MediaTypeList_Tray")) {
    SCOPED_TRACE(item.key);
    EXPECT_EQ(item.key.rfind("MediaTypeList_", 0), 0u);
    size_t hit = rows.size();
    for (size_t i = 0; i < rows.size() && hit == rows.size(); ++i)
      if (rows[i].size() < item.key.size() && SameKey(rows[i], item.key.substr(item.key.size() - rows[i].size())))
        hit = i;
    ASSERT_LT(hit, rows.size()) << "renames no tray";
    ++renamed[hit];
    EXPECT_LT(item.text.size(), 32u);
  }
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(renamed[i], rows[i] == "InTrayAuto" ? 0 : 1) << rows[i];
}

TEST_F(ProductData, DeviceOptionsHaveValueListsWithDefaults) {
  XdtView v = View();
  const auto options = Records("DeviceOption");
  EXPECT_LE(options.size(), 64u);  // the settings keep the current value of 64 options
  std::map<std::string, std::vector<std::string>> values;
  for (uint32_t r : options) {
    const std::string key = KeyOf(r);
    SCOPED_TRACE(key);
    EXPECT_FALSE(TextOf(r).empty());
    EXPECT_LT(TextOf(r).size(), 48u);
    const uint32_t h = v.FindSection(key);
    ASSERT_NE(h, 0u) << "no value section: the whole option table would be dropped";
    EXPECT_EQ(v.U32(h + 36), uint32_t{kItems});
    values[key] = Keys(key);
    EXPECT_GE(values[key].size(), 2u);
    for (const Item& item : Items(key)) EXPECT_LT(item.text.size(), 48u) << item.key;
  }
  auto has = [&](const std::string& option, const std::string& value) {
    for (const std::string& k : values[option])
      if (k == value) return true;  // the driver compares these keys exactly
    return false;
  };
  static const struct {
    const char* option;
    const char* values[2];
  } kRequired[] = {
      {"OpDuplex", {"EnaOpDuplex", "DisOpDuplex"}},       {"OpOutTray1", {"EnaOpOutTray1", "DisOpOutTray1"}},
      {"OpHDD", {"EnaOpHDD", "DisOpHDD"}},                 {"OpInTray3", {"EnaOpInTray3", "DisOpInTray3"}},
      {"OpInTray4", {"EnaOpInTray4", "DisOpInTray4"}},     {"OpMemoryCard1", {"EnaOpMemoryCard1COK", "DisOpMemoryCard1"}},
      {"OpFinisher", {"EnaOpFinisher", "DisOpFinisher"}}, {"DevAccountTrack", {"DevAccountTrack_Dis", "DevAccountTrack_Ena"}},
      {"OpMemory", {"512MB", "1024MB"}},                   {"DevUserAuthentication", {"DevUserAuthentic_Dis", "DevUserAuthentic_InterSV"}},
  };
  for (const auto& r : kRequired)
    for (const char* value : r.values) EXPECT_TRUE(has(r.option, value)) << r.option << " " << value;
  EXPECT_TRUE(has("DevUserAuthentication", "DevUserAuthentic_Engin"));
  EXPECT_TRUE(has("DevUserAuthentication", "DevUserAuthentic_GeneralSV"));
  EXPECT_EQ(DefaultKey("DevUserAuthentication"), "DevUserAuthentic_Dis");
  EXPECT_EQ(DefaultKey("DevAccountTrack"), "DevAccountTrack_Dis");

  // OpMachine's values name the machines whose print rate and printable width apply.
  ASSERT_TRUE(values.count("OpMachine"));
  std::set<std::string> machines;
  for (uint32_t m : Records("MachineInfo")) machines.insert(v.Fixed(m, 16));
  for (const std::string& machine : values["OpMachine"]) EXPECT_TRUE(machines.count(machine)) << machine;
  EXPECT_EQ(DefaultKey("OpMachine"), "ZT7210");

  // Printer-wide switches: a 28-byte default record with its value at offset 12.
  for (const char* name : {"AutoAcquisition", "EMFSpool", "EncryptionKey"}) {
    const int32_t value = v.I32(DefaultRecord(name) + 12);
    EXPECT_TRUE(value == 0 || value == 1) << name;
  }
  EXPECT_EQ(v.I32(DefaultRecord("EMFSpool") + 12), 0);  // the EMFSpool feature is off
}

TEST_F(ProductData, MediaListsAndTheirUnknownEntries) {
  XdtView v = View();
  // Each tray-media list ends with an "unknown" entry whose text comes from here.
  for (const char* list : {"Size", "Type", "Weight", "Color", "Hole", "Orient"}) {
    const std::string section = std::string("MediaTypeList_") + list;
    const std::string key = section + "_Unknown";
    bool found = false;
    for (const Item& item : Items(section))
      if (item.key == key) found = !item.text.empty() && item.text.size() < 48;
    EXPECT_TRUE(found) << key;
  }
  const auto orient = Keys("MediaTypeList_Orient");
  EXPECT_EQ(std::set<std::string>(orient.begin(), orient.end()),
            (std::set<std::string>{"MediaTypeList_Portrait", "MediaTypeList_Landscape", "MediaTypeList_Orient_Unknown"}));

  // Media values: not 0 (walkers of these lists stop at value 0), not -1
  // (the unknown entry), unique; the defaults of the settings template
  // (media 256 for a tray, 257 plain paper; weight and colour 257) are rows.
  for (const char* section : {"MediaType", "MediaWeight", "MediaColor"}) {
    SCOPED_TRACE(section);
    std::set<int32_t> seen;
    for (uint32_t r : Records(section)) {
      const int32_t value = v.I32(r + 12);
      EXPECT_TRUE(value > 0 && seen.insert(value).second) << KeyOf(r) << " " << value;
    }
    EXPECT_TRUE(seen.count(257));
  }
  EXPECT_TRUE(RecordsByKey("MediaType").count("PrinterDefault"));
  EXPECT_EQ(v.I32(RecordsByKey("MediaType").at("PrinterDefault") + 12), 256);
  EXPECT_EQ(v.I32(DefaultRecord("MediaType") + 12), 257);
  EXPECT_EQ(v.I32(RecordsByKey("MediaType").at("Plain") + 12), 257);  // interleave sheets are plain paper
  EXPECT_EQ(v.I32(DefaultRecord("MediaWeight") + 12), 257);
  EXPECT_EQ(v.I32(DefaultRecord("MediaColor") + 12), 257);
  // The media names the printer reports for its trays are keys of the lists.
  const auto types = RecordsByKey("MediaType");
  for (const char* key : {"Plain", "Color", "PlainPaper2nd", "Special", "Envelope", "Letterhead", "SingleSided",
                          "Thick1", "Thick1_2nd", "Thick2", "Thick3", "Thick4", "OHP"})
    EXPECT_TRUE(types.count(key)) << key;
  EXPECT_TRUE(RecordsByKey("MediaWeight").count("NoSettingW"));
  EXPECT_TRUE(RecordsByKey("MediaColor").count("ColorNoSet"));
  EXPECT_TRUE(RecordsByKey("MediaPrePunched").count("Punch_OFF"));
  EXPECT_EQ(v.I32(RecordsByKey("MediaPrePunched").at("Punch_OFF") + 12), 0);
}

// Texts are cut to the width of the row they are copied into; none of ours may be.
TEST_F(ProductData, TextsFitTheRowsTheyAreCopiedInto) {
  XdtView v = View();
  static const struct {
    const char* section;
    uint32_t text_width;   // wide characters including the terminator
    uint32_t device_text;  // offset of the 128-byte device text, 0 when none
  } kLists[] = {
      {"MediaType", 32, 28},       {"InTray", 32, 28},         {"MediaWeight", 32, 16},
      {"MediaColor", 32, 16},      {"MediaPrePunched", 32, 16}, {"Combination", 32, 16},
      {"Folding", 32, 16},         {"OutputOrder", 32, 16},    {"PerPageListPrintType", 32, 16},
      {"PerPageListStaple", 32, 16}, {"Staple", 32, 16},       {"HolePunch", 32, 16},
      {"Resolution", 32, 0},       {"OutputTray", 48, 16},     {"OutputMethod", 48, 16},
      {"OvlForm_Location", 48, 16}, {"Prof_Location", 48, 16}, {"OHP_Interleave", 48, 16},
      {"PaperArrangement", 48, 16}, {"TabPaperPaperSize", 48, 0}, {"OutPaperSize", 48, 0},
  };
  for (const auto& list : kLists) {
    for (uint32_t r : Records(list.section)) {
      SCOPED_TRACE(std::string(list.section) + " " + KeyOf(r));
      EXPECT_FALSE(TextOf(r).empty());
      EXPECT_LT(TextOf(r).size(), list.text_width);
      if (list.device_text) v.Fixed(r + list.device_text, 128);  // terminated within its field
    }
  }
  for (uint32_t r : Records("OutPaperSize")) EXPECT_LT(v.Wide(v.U32(r + 308)).size(), 48u) << KeyOf(r);
}

TEST_F(ProductData, FinishingAndQualityValuesFollowTheDriversRules) {
  XdtView v = View();
  // Staple and punch positions: the job header turns values 3, 4 and 5..7
  // into one staple left, one staple right and two staples; 4..6, 7..9 and
  // 10..12 into two, three and four holes.  The start-up's position table
  // moves a position to the binding side by replacing its value with the
  // value listed for that side, which must be a row of the same list.
  static const struct {
    const char* key;
    int32_t low, high;      // the value class of the key
    int32_t alternative[3];  // for binding left, right, top; 0 none
  } kPositions[] = {
      {"OneStapleLeftTop", 3, 3, {0, 4, 0}},    {"OneStapleRightTop", 4, 4, {3, 0, 0}},
      {"TwoStaplesLeft", 5, 7, {0, 6, 7}},      {"TwoStaplesRight", 5, 7, {5, 0, 7}},
      {"TwoStaplesTop", 5, 7, {5, 6, 0}},       {"TwoHolesLeft", 4, 6, {0, 5, 6}},
      {"TwoHolesRight", 4, 6, {4, 0, 6}},       {"TwoHolesTop", 4, 6, {4, 5, 0}},
      {"ThreeHolesLeft", 7, 9, {0, 8, 9}},      {"ThreeHolesRight", 7, 9, {7, 0, 9}},
      {"ThreeHolesTop", 7, 9, {7, 8, 0}},       {"FourHolesLeft", 10, 12, {0, 11, 12}},
      {"FourHolesRight", 10, 12, {10, 0, 12}},  {"FourHolesTop", 10, 12, {10, 11, 0}},
  };
  for (const char* section : {"Staple", "HolePunch"}) {
    std::set<int32_t> listed;
    for (uint32_t r : Records(section)) listed.insert(v.I32(r + 12));
    for (uint32_t r : Records(section)) {
      SCOPED_TRACE(std::string(section) + " " + KeyOf(r));
      bool known = false;
      for (const auto& p : kPositions) {
        if (KeyOf(r) != p.key) continue;
        known = true;
        EXPECT_TRUE(v.I32(r + 12) >= p.low && v.I32(r + 12) <= p.high) << v.I32(r + 12);
        for (int32_t alternative : p.alternative)
          EXPECT_TRUE(alternative == 0 || listed.count(alternative)) << alternative;
      }
      EXPECT_TRUE(known) << "not a key of the position table";
    }
  }
  // Combination rows: the Layout page lists exactly these keys.
  static const std::map<std::string, int32_t> kCombination = {{"TwoInOne", 0},     {"TwoRepeat", 1},
                                                               {"TwoRepeatR_L", 2}, {"TwoRepeatR_R", 3},
                                                               {"TwoRepeatR_U", 4}, {"TwoRepeatR_D", 5}};
  for (const auto& [key, r] : RecordsByKey("Combination")) {
    ASSERT_TRUE(kCombination.count(key)) << key;
    EXPECT_EQ(v.I32(r + 12), kCombination.at(key)) << key;
  }
  for (const std::string& key : Keys("BindingEdge_MFP"))
    EXPECT_TRUE(key == "AutoBinding" || key == "LeftBinding" || key == "RightBinding" || key == "TopBinding") << key;
  // Output bins: not 0 (the job header's walk stops there), unique.
  std::set<int32_t> bins;
  for (uint32_t r : Records("OutputTray")) EXPECT_TRUE(v.I32(r + 12) > 0 && bins.insert(v.I32(r + 12)).second);
  EXPECT_EQ(v.I32(DefaultRecord("OutputTray") + 12), 257);

  // Resolutions: "<dpi>dpi_<bits>bit"; the bits are the first number from the
  // key's sixth character on; the third value is the diagonal resolution.
  for (uint32_t r : Records("Resolution")) {
    const std::string key = KeyOf(r);
    SCOPED_TRACE(key);
    ASSERT_GT(key.size(), 5u);
    const size_t digit = key.find_first_of("0123456789", 5);
    ASSERT_NE(digit, std::string::npos);
    const int bits = std::atoi(key.c_str() + digit);
    EXPECT_TRUE(bits == 1 || bits == 4 || bits == 8) << bits;
    const int dpi = std::atoi(key.c_str());
    EXPECT_EQ(v.I32(r + 20), dpi);
    EXPECT_EQ(v.I32(r + 24), dpi);
    EXPECT_EQ(v.I32(r + 28), static_cast<int32_t>(dpi * std::sqrt(2.0)));
    EXPECT_LE(dpi, 32767);  // kept as int16
  }
  EXPECT_EQ(DefaultKey("Resolution"), "600dpi_4bit");  // the job header's default row
  // Levels are the last digit of the key.
  for (const char* section : {"Smoothing_op", "Thinning_op"})
    for (const std::string& key : Keys(section)) EXPECT_TRUE(key.back() >= '1' && key.back() <= '3') << key;
  const auto density = Keys("NME_Density");
  EXPECT_EQ(density, (std::vector<std::string>{"NME_Density_Light", "NME_Density_Normal", "NME_Density_Dark"}));
  // On/off records: the ON record has value 1, the OFF record 0.
  for (const char* section : {"PaperOption1", "PaperOption2", "Img_Edge", "Text_Edge", "Graph_Edge", "EdgeType",
                              "RectOutMode", "ExcelJobCtrl", "AutoAcquisition", "EMFSpool", "EncryptionKey"}) {
    const auto records = RecordsByKey(section);
    EXPECT_EQ(records.size(), 2u) << section;
    for (const auto& [key, r] : records) {
      const bool on = key.size() > 2 && key.compare(key.size() - 2, 2, "ON") == 0;
      EXPECT_EQ(v.I32(r + 12), on ? 1 : 0) << key;
    }
  }
  EXPECT_EQ(v.I32(DefaultRecord("RectOutMode") + 12), 1);
}

// The interface speaks US English: no text the user reads (display texts,
// messages, hints, tips, the factory presets' comments, all wide texts of the
// file) spells "colour".
TEST_F(ProductData, TextsSpellColorTheUsWay) {
  const std::u16string kBritish = u"colour";
  for (size_t at = 0; at + 2 * kBritish.size() <= bytes_.size(); ++at) {
    size_t i = 0;
    for (; i < kBritish.size(); ++i) {
      const char16_t u = static_cast<char16_t>(bytes_[at + 2 * i] | (bytes_[at + 2 * i + 1] << 8));
      if ((u | 0x20) != kBritish[i]) break;
    }
    if (i < kBritish.size()) continue;
    size_t start = at;  // the text holding it, from its start
    while (start >= 2 && (bytes_[start - 2] | bytes_[start - 1]) != 0) start -= 2;
    const std::u16string text = View().Wide(start);
    ADD_FAILURE() << "at " << at << ": " << std::string(text.begin(), text.end());
  }
}

TEST_F(ProductData, ColourSectionsUseTheDriversIdentifiers) {
  // Names of the identifier tables; a key is the object prefix and a name.
  static const std::vector<std::string> kRgb = {"DeviceRGB",    "sRGB",          "AdobeRGB1998", "AppleRGB",
                                                "CIERGB",       "ColorMatchRGB", "NTSC1953",     "PAL",
                                                "SMPTE_C",      "sRGB_MS",       "WideGamutRGB", "SMPTE_240M",
                                                "EFIRGB",       "sRGB_Standard", "ProPhotoRGB",  "BlueAdjust"};
  static const std::vector<std::string> kMatch = {"Vivid", "Photographic", "Proof", "Match"};
  static const std::vector<std::string> kHalftone = {"UltraDetail", "Detail", "Smooth"};
  static const std::vector<std::string> kGray = {"4Color", "BandG", "BlackOnly"};
  static const struct {
    const char* section;
    const char* prefix;
    const std::vector<std::string>* names;
    std::vector<std::string> extra;  // further keys of this section only
    size_t capacity;                 // rows of the driver's list, closing row included
  } kColour[] = {
      {"Text_RGBProf", "Text_", &kRgb, {}, 17},
      {"Img_RGBProf", "Img_", &kRgb, {}, 17},
      {"Graph_RGBProf", "Graph_", &kRgb, {}, 17},
      {"Text_RGBColorMatch", "Text_", &kMatch, {}, 5},
      {"Img_RGBColorMatch", "Img_", &kMatch, {}, 5},
      {"Graph_RGBColorMatch", "Graph_", &kMatch, {}, 5},
      {"Text_Halftone", "Text_", &kHalftone, {}, 4},
      {"Img_Halftone", "Img_", &kHalftone, {}, 4},
      {"Graph_Halftone", "Graph_", &kHalftone, {"Graph_HalftoneText", "Graph_HalftoneImage"}, 6},
      {"Text_RGBGray", "Text_", &kGray, {}, 4},
      {"Img_RGBGray", "Img_", &kGray, {}, 4},
      {"Graph_RGBGray", "Graph_", &kGray, {}, 4},
      {"RGBProf", "", nullptr, {"DeviceRGB", "sRGB"}, 3},
      {"SimulationProf", "", nullptr,
       {"Simu_None", "Simu_SWOP", "Simu_Euroscale", "Simu_CommercialPress", "Simu_TOYO", "Simu_DIC"}, 7},
      {"DestinationProf", "", nullptr, {"Dest_Auto"}, 2},
      {"Simu_CMYKGray", "", nullptr, {"Simu_4Color", "Simu_BandG", "Simu_BlackOnly"}, 4},
      {"Text_Destination", "", nullptr, {"Text_DestAuto"}, 2},
      {"Img_Destination", "", nullptr, {"Img_DestAuto"}, 2},
      {"Graph_Destination", "", nullptr, {"Graph_DestAuto"}, 2},
      {"ColorSetting", "", nullptr,
       {"Color_Auto", "Color_Doc", "Color_Photo", "Color_Presen", "Color_DTP", "Color_Web", "Color_CAD", "Color_ICM",
        "Color_Custom", "Color_Disable"},
       10},
      {"Graphics", "", nullptr, {"Graph_MatchText", "Graph_MatchImage"}, 3},
      {"MatchPaperColor", "", nullptr, {"MatchPaperColorOFF", "MatchPaperColorON"}, 3},
      {"EdgeType_op", "", nullptr, {"EdgeB", "EdgeC", "EdgeD"}, 4},
  };
  for (const auto& c : kColour) {
    SCOPED_TRACE(c.section);
    std::set<std::string> allowed(c.extra.begin(), c.extra.end());
    if (c.names)
      for (const std::string& name : *c.names) allowed.insert(c.prefix + name);
    const auto items = Items(c.section);
    EXPECT_LT(items.size(), c.capacity);
    for (const Item& item : items) {
      EXPECT_TRUE(allowed.count(item.key)) << item.key << " is not an identifier of this list";
      EXPECT_LT(item.text.size(), 48u) << item.key;
    }
  }
  // The default RGB source profile's text becomes the profile name of the settings.
  for (const char* section : {"Text_RGBProf", "Img_RGBProf", "Graph_RGBProf"}) {
    const std::string def = DefaultKey(section);
    for (const Item& item : Items(section)) {
      if (item.key != def) continue;
      EXPECT_EQ(item.text, u"sRGB") << section;
    }
  }
  // Copy-protection stamps and patterns.
  std::vector<std::string> stamps = {"CPE_InvalidCopy", "CPE_COPY",     "CPE_Invalid",   "CPE_InternalUse",
                                     "CPE_Confidential", "CPE_DRAFT",   "CPE_TopSecret", "CPE_IllegalCopy"};
  for (int i = 1; i <= 8; ++i) stamps.push_back("CPE_MachineSetting" + std::to_string(i));
  EXPECT_EQ(Keys("CPE_StringTYPE3_op"), stamps);
  std::vector<std::string> patterns;
  for (int i = 1; i <= 8; ++i) patterns.push_back("CPE_CP_Pattern" + std::to_string(i));
  EXPECT_EQ(Keys("CPE_CP_Pattern"), patterns);
}

TEST_F(ProductData, WatermarksAndFontSubstitutes) {
  XdtView v = View();
  EXPECT_EQ(DefaultKey("Watermark"), "WM_None");
  const auto watermarks = RecordsByKey("Watermark");
  ASSERT_TRUE(watermarks.count("WM_None"));
  EXPECT_FALSE(TextOf(watermarks.at("WM_None")).empty());  // the "<None>" entry's text
  EXPECT_GE(watermarks.size(), 4u);
  EXPECT_LE(watermarks.size(), 21u);  // the driver keeps 20 built-in watermarks
  std::set<std::u16string> titles;
  for (const auto& [key, r] : watermarks) {
    if (key == "WM_None") continue;
    SCOPED_TRACE(key);
    const std::u16string title = v.Wide(v.U32(r + 20)), text = v.Wide(v.U32(r + 32)), face = v.Wide(v.U32(r + 44));
    EXPECT_TRUE(!title.empty() && title.size() < 32 && titles.insert(title).second);
    EXPECT_TRUE(!text.empty() && text.size() <= 128);
    EXPECT_TRUE(!face.empty() && face.size() < 32);
    EXPECT_TRUE(v.I16(r + 48) >= 1 && v.I16(r + 48) <= 4);      // style
    EXPECT_TRUE(v.I16(r + 52) >= 8 && v.I16(r + 52) <= 300);    // size in points
    EXPECT_EQ(v.U32(r + 56) >> 24, 0u);                         // a COLORREF
    EXPECT_TRUE(v.I16(r + 60) >= -90 && v.I16(r + 60) <= 90);   // angle
    for (uint32_t at : {r + 64, r + 68}) EXPECT_TRUE(v.I32(at) >= -100 && v.I32(at) <= 100);
    EXPECT_TRUE(v.I16(r + 72) >= 1 && v.I16(r + 72) <= 3);      // frame
  }

  // Font substitutes: the device names must be families of the driver's
  // device-font list, else the row is dropped.
  static const std::set<std::string> kFamilies = {
      "ITC AvantGarde Book", "Albertus Extra",    "Albertus Medium",     "Antique Olive",     "Arial",
      "ITC Bookman Light",   "Clarendon Condensed", "CG Omega",          "CG Times",          "Coronet",
      "Courier",             "Courier PS",        "Garamond",            "Helvetica",         "Helvetica Narrow",
      "Letter Gothic",       "Marigold",          "New Century Schoolbook", "Palatino",       "Symbol",
      "Symbol PS",           "Times",             "Times New Roman",     "Univers",           "Univers Condensed",
      "Wingdings",           "ITC Zapf Chancery", "ITC Zapf Dingbats"};
  const auto fonts = Records("XLFontSubList");
  EXPECT_GE(fonts.size(), 5u);
  EXPECT_LE(fonts.size(), 27u);  // rows of the substitution table
  std::set<std::string> faces;
  for (uint32_t r : fonts) {
    const std::string face = v.Fixed(r, 32), device = v.Fixed(r + 32, 32);
    EXPECT_TRUE(!face.empty() && faces.insert(face).second) << face;
    EXPECT_TRUE(kFamilies.count(device)) << face << " -> " << device;
  }
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Symbol", "Wingdings"})
    EXPECT_TRUE(faces.count(face)) << face;
}

}  // namespace
