// The product's device description (data/TAVLIN_D.xdts): it compiles, and the
// content the driver reads is complete and consistent.
#include <cmath>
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

}  // namespace
