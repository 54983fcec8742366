// The default settings record built from the device description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <standin/control.h>
#include <standin/paths.h>

#include "default_oemdev.h"
#include "devdmode.h"
#include "device_options.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Members of the packed record are read as values: they may sit at odd offsets.
#define V(member) (decltype(member)(member))

// A UTF-16 field of the packed record, copied out before it is read.
template <size_t N>
std::u16string Text(const WCHAR (&field)[N]) {
  // The packed field is copied into an aligned local array before reading. The last element is
  // forced to zero, so the string ends within N even when the field is full.
  WCHAR copy[N];
  memcpy(copy, field, sizeof(copy));
  copy[N - 1] = 0;
  return copy;
}

class DefaultOemDevTest : public StandinTest {
 protected:
  // The global default record and the device options are reset. A library copy named SELF.DLL is
  // placed in the driver folder, and Build passes it as the module whose folder should hold
  // TAVLIN_F.DLL.
  void SetUp() override {
    StandinTest::SetUp();
    Odm_ResetDefaultOemDev();
    Dom_InitDefaultDevOption();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    // The module whose folder holds the font library: any library will do.
    self_ = LoadLibraryCopy(DoublePath("TAVLIN_U.DLL"), dir_ + "/SELF.DLL");
    ASSERT_NE(self_, nullptr);
    // The font library reads these variables; only AddFontLibrary and the failure case set them.
    unsetenv("TAVLIN_TEST_FONTS");
    unsetenv("TAVLIN_TEST_FONTS_FAIL");
  }
  void TearDown() override {
    Dev_FreeDeviceModel(model_);
    if (self_) FreeLibrary(self_);
    Odm_ResetDefaultOemDev();
    StandinTest::TearDown();
  }
  void AddFontLibrary(const char *pszFonts) {
    // Copies the font library next to SELF.DLL and puts the font list in TAVLIN_TEST_FONTS.
    std::filesystem::copy_file(DoublePath("TAVLIN_F.DLL"), dir_ + "/TAVLIN_F.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    setenv("TAVLIN_TEST_FONTS", pszFonts, 1);
  }
  // Builds the default record from a file compiled from the source.
  const OEMDEV &Build(const std::string &source, LPCSTR pszLocaleKey = nullptr, int32_t nBuildFlag = 1) {
    // The previous model is freed, and the file is rewritten at the same path. The returned
    // reference is the global g_DefaultOemDev, so the next Build changes what earlier references
    // show. Each test reads its results before building again.
    Dev_FreeDeviceModel(model_);
    std::string path = dir_ + "/TAVLIN_D.XDT";
    EXPECT_TRUE(WriteXdtFixture(path, source));
    XdtFile *pFile = OpenXdtFile(path);
    model_ = Dev_LoadDeviceModel(pFile);
    // nBuildFlag is 1 unless a test passes 0, as the hosted core driver test does.
    Odm_BuildDefaultOemDev(pFile, model_, nBuildFlag, pszLocaleKey, self_, u"TAVLIN_F.DLL");
    Xdt_Close(pFile);
    return g_DefaultOemDev;
  }

  std::string dir_;
  HMODULE self_ = nullptr;
  DeviceModel *model_ = nullptr;
};

// Two paper records: A4 has margins, and A4 is the default.
constexpr char kPapers[] =
    "section PaperSize records PaperSizeRecord\n"
    "  record A4\n    Key = A4\n    PaperId = 9\n    Width = 2100\n    Length = 2970\n"
    "    Margins = 42 43 44 45\n  end\n"
    "  record Letter\n    Key = Letter\n    PaperId = 1\n    Width = 2159\n    Length = 2794\n  end\n"
    "  default A4\n"
    "end\n";

TEST_F(DefaultOemDevTest, PapersFromTheLocaleKeyAndTheOutputPaper) {
  const OEMDEV &r = Build(std::string(kPapers) +
                              "section OutPaperSize records OutPaperSizeRecord\n"
                              "  record Same\n    Key = SameAsPaperSize\n    PaperId = 357\n    Width = 1480\n"
                              "    Length = 2100\n  end\n"
                              "end\n",
                          "letter");
  // The locale key "letter" matches record Letter despite the case, giving PaperId 1.
  EXPECT_EQ(V(r.nPaperSize), 1);
  EXPECT_EQ(V(r.sizPaper.cx), 2159);
  EXPECT_EQ(V(r.sizPaper.cy), 2794);
  // The SameAsPaperSize output record keeps its own id 357, but its size is taken from the
  // document paper.
  EXPECT_EQ(V(r.nOutPaperSize), 357);
  EXPECT_EQ(V(r.sizOutPaper.cx), 2159);  // the document's size, not the record's
  EXPECT_EQ(V(r.sizOutPaper.cy), 2794);

  // No record has the key "Tabloid", so the default A4 applies, along with its margins.
  const OEMDEV &a4 = Build(kPapers, "Tabloid");  // a key no record has: the default record
  EXPECT_EQ(V(a4.nPaperSize), 9);
  EXPECT_EQ(V(a4.rcMargin.left), 42);
  EXPECT_EQ(V(a4.rcMargin.bottom), 45);
}

// The paper figure decides the inch units. For 2100, 2100 / 254 = 8.268, so Printer gives 827 (two
// places) and MFP gives 8268 (three places).
TEST_F(DefaultOemDevTest, UserPaperInchUnitsFollowThePaperFigure) {
  struct {
    const char *figure;
    int32_t expected;
  } cases[] = {{"Printer", 827}, {"MFP", 8268}};
  for (const auto &c : cases) {
    // Build edits the global record in place, so each case starts from the reset template.
    Odm_ResetDefaultOemDev();
    const OEMDEV &r = Build(std::string("section PaperSizeFigure table\n  FigureType = ") + c.figure +
                            "\nend\nsection UserPaper_Width range\n  min = 900\n  max = 3200\n  default = 2100\nend\n");
    EXPECT_EQ(V(r.sizInUserDefPaperMM.cx), 2100);
    EXPECT_EQ(V(r.sizOutUserDefPaperMM.cx), 2100);
    EXPECT_EQ(V(r.sizInUserDefPaperIN.cx), c.expected) << c.figure;
    EXPECT_EQ(V(r.sizOutUserDefPaperIN.cx), c.expected) << c.figure;
    EXPECT_EQ(V(r.sizServerPaper.cx), 2100);
  }
}

constexpr char kWatermarks[] =
    "section Watermark records WatermarkRecord\n"
    "  record None\n    Key = WM_None\n    Text = \"None\"\n  end\n"
    "  record Draft\n    Key = WM_Draft\n    Title = \"Draft\"\n    String = \"DRAFT\"\n    FontName = Arial\n"
    "    Style = 1\n    Size = 72\n    Color = 0x0000FF\n    Angle = 45\n    PosX = 10\n    PosY = 20\n"
    "    Frame = 2\n  end\n";

TEST_F(DefaultOemDevTest, WatermarkDefault) {
  // The template watermark is snapshotted, to show the None default leaves it byte for byte.
  WatermarkRecord before = g_DefaultOemDev.WmkInfo;
  const OEMDEV &none = Build(std::string(kWatermarks) + "  default None\nend\n");
  EXPECT_EQ(V(none.wWmkListPos), 0);
  EXPECT_EQ(memcmp(&none.WmkInfo, &before, sizeof(before)), 0);

  const OEMDEV &draft = Build(std::string(kWatermarks) + "  default Draft\nend\n"
                              "section DevInfo table\n  ColorDevice = TRUE\nend\n");
  // Draft is the second record, so the list position is 1, and its fields are copied in.
  EXPECT_EQ(V(draft.wWmkListPos), 1);
  EXPECT_EQ(Text(draft.WmkInfo.szWmkTitle), u"Draft");
  EXPECT_EQ(Text(draft.WmkInfo.szWmkStr), u"DRAFT");
  EXPECT_EQ(Text(draft.WmkInfo.szFontName), u"Arial");
  EXPECT_EQ(V(draft.WmkInfo.wSize), 72);
  EXPECT_EQ(V(draft.WmkInfo.crColor), 0x0000FFu);
  EXPECT_EQ(V(draft.WmkInfo.nAngle), 45);
  EXPECT_EQ(V(draft.WmkInfo.ptWmkPos.y), 20);
  EXPECT_EQ(V(draft.WmkInfo.wFrame), 2);
  // The record's Key row is not copied: szKey keeps the template's value.
  EXPECT_STREQ(draft.WmkInfo.szKey, before.szKey);  // the key keeps its template value

  // Without ColorDevice = TRUE, the colour becomes 0x808080 in place of the record's 0x0000FF.
  const OEMDEV &grey = Build(std::string(kWatermarks) + "  default Draft\nend\n");  // no colour device
  EXPECT_EQ(V(grey.WmkInfo.crColor), 0x808080u);
}

TEST_F(DefaultOemDevTest, BindingPosition) {
  struct {
    const char *source;
    uint8_t orientation;
    uint8_t expected;
  } cases[] = {
      {"section FeatureSetting table\n  BindingEdge = 4Bind\nend\n"
       "section BindingEdge_MFP items\n  TopBinding = \"Top\"\n  default TopBinding\nend\n",
       DMORIENT_LANDSCAPE, 2},
      {"section FeatureSetting table\n  BindingEdge = 4Bind\nend\n", DMORIENT_PORTRAIT, 0},
      {"section BindingEdge_MFP items\n  TopBinding = \"Top\"\n  default TopBinding\nend\n", DMORIENT_PORTRAIT, 17},
      {"section BindingEdge_MFP items\n  Sideways = \"?\"\n  default Sideways\nend\n", DMORIENT_PORTRAIT, 14},
  };
  // Each case gives the 4Bind setting, the default binding item and the orientation. With 4Bind
  // and TopBinding in landscape, the result is 2; with 4Bind alone it is 0; TopBinding alone gives
  // 17; an unknown item gives 14.
  for (const auto &c : cases) {
    Odm_ResetDefaultOemDev();
    // Orientation is set after the reset, so Build sees it.
    g_DefaultOemDev.nOrientation = c.orientation;
    EXPECT_EQ(V(Build(c.source).nBinding), c.expected) << c.source;
  }
}

// Image shift defaults are millimetres, kept as 0.1 mm in 16 bits: a default
// beyond them stops at their end instead of wrapping.
TEST_F(DefaultOemDevTest, ImageShiftDefaultsStopAtTheRecordsRange) {
  // Each case sets min, max and default to the same value, so the range itself does not clamp.
  // 3276 mm fits as 32760; 3277 and 300000000 stop at 32767; -2147483647 stops at -32768. The inch
  // fields stop at 12900 and -12900.
  struct {
    int32_t mm;
    int16_t tenths, hundredthInch;
  } cases[] = {{5, 50, 20},         {-50, -500, -196},        {3276, 32760, 12898},
               {3277, 32767, 12900}, {300000000, 32767, 12900}, {-2147483647, -32768, -12900}};
  for (const auto &c : cases) {
    const std::string mm = std::to_string(c.mm);
    std::string source;
    for (const char *side : {"FrontH", "FrontV", "BackH", "BackV"})
      source += std::string("section ImgShiftPrn_") + side + " range\n  min = " + mm + "\n  max = " + mm +
                "\n  default = " + mm + "\nend\n";
    const OEMDEV &r = Build(source);
    SCOPED_TRACE(c.mm);
    EXPECT_EQ(V(r.nFrontImgShiftX), c.tenths);
    EXPECT_EQ(V(r.nFrontImgShiftY), c.tenths);
    EXPECT_EQ(V(r.nBackImgShiftX), c.tenths);
    EXPECT_EQ(V(r.nBackImgShiftY), c.tenths);
    EXPECT_EQ(V(r.nFrontImgShiftX_Inch), c.hundredthInch);
    EXPECT_EQ(V(r.nBackImgShiftY_Inch), c.hundredthInch);
  }
}

TEST_F(DefaultOemDevTest, FontSubstitutionTable) {
  constexpr char kSubstitutes[] =
      "section XLFontSubList records FontSubstituteRecord\n"
      "  record\n    TrueTypeFace = Arial\n    DeviceFont = Helvetica\n  end\n"
      "  record\n    TrueTypeFace = Courier New\n    DeviceFont = Courier\n  end\n"
      "end\n";
  struct {
    const char *fonts;   // null: no font library
    const char *colorSetting;
    uint16_t rows;
    const char *firstDevice;
  } cases[] = {
      {nullptr, "TYPE3", 9, nullptr},          // the built-in rows
      {nullptr, "TYPE2", 5, nullptr},          // without the Japanese pairs
      {"Courier;helvetica", "TYPE3", 2, "Helvetica"},
      {"Univers;Garamond", "TYPE3", 0, nullptr},  // loaded, but nothing matches
  };
  // Without a library there are 9 built-in rows for TYPE3 and 5 for TYPE2. "Courier;helvetica"
  // matches both records, with "helvetica" matching Helvetica despite the case. "Univers;Garamond"
  // matches none.
  for (const auto &c : cases) {
    Odm_ResetDefaultOemDev();
    // The previous case's library copy is removed, so a case without a library really has none.
    std::filesystem::remove(dir_ + "/TAVLIN_F.DLL");
    if (c.fonts) AddFontLibrary(c.fonts);
    const OEMDEV &r =
        Build(std::string("section FeatureSetting table\n  Dlg_ColorSetting = ") + c.colorSetting + "\nend\n" + kSubstitutes);
    EXPECT_EQ(V(r.SubFontEntryNum), c.rows) << (c.fonts ? c.fonts : "none") << " " << c.colorSetting;
    if (c.firstDevice) {
      EXPECT_STREQ(r.SubTTFontName[0], "Arial");
      EXPECT_STREQ(r.SubPrnFontName[0], c.firstDevice);
      // The index is the font's position in the library list: Helvetica is second and Courier
      // first.
      EXPECT_EQ(V(r.bySubPrnFontIndex[0]), 2);  // the second font of the library
      EXPECT_EQ(V(r.SubTTFontNameNumber[0]), 489);
      EXPECT_EQ(V(r.bySubPrnFontIndex[1]), 1);
    }
    // Rows past SubFontEntryNum must be zero, up to ODM_FONT_ROWS.
    for (uint16_t i = r.SubFontEntryNum; i < ODM_FONT_ROWS; ++i) EXPECT_EQ(V(r.SubTTFontNameNumber[i]), 0) << i;
  }
  // A library that cannot build its list leaves the built-in rows.
  Odm_ResetDefaultOemDev();
  AddFontLibrary("Courier");
  // If the library fails to build its list, the 9 built-in rows stay.
  setenv("TAVLIN_TEST_FONTS_FAIL", "1", 1);
  EXPECT_EQ(V(Build(std::string("section FeatureSetting table\n  Dlg_ColorSetting = TYPE3\nend\n") + kSubstitutes)
                  .SubFontEntryNum),
            9);
}

TEST_F(DefaultOemDevTest, ColourAndQualityDefaults) {
  const OEMDEV &r = Build(
      "section ColorSetting items\n  Color_Auto = \"Auto\"\n  Color_Photo = \"Photo\"\n  default Color_Photo\nend\n"
      "section Graphics items\n  Graph_MatchText = \"Text\"\n  Graph_MatchImage = \"Image\"\n"
      "  default Graph_MatchImage\nend\n"
      "section Graph_Halftone items\n  Graph_HalftoneText = \"x\"\n  default Graph_HalftoneText\nend\n"
      "section Img_RGBProf items\n  Img_AdobeRGB1998 = \"Adobe\"\n  default Img_AdobeRGB1998\nend\n"
      "section Resolution records ResolutionRecord\n"
      "  record\n    Key = 600dpi_4bit\n    ResoH = 600\n    ResoV = 600\n    ResoHV = 848\n  end\n"
      "  record Fine\n    Key = 1200dpi_1bit\n    ResoH = 1200\n    ResoV = 1200\n    ResoHV = 1697\n  end\n"
      "  default Fine\nend\n"
      "section Dnst_Density range\n  min = -4\n  max = 4\n  default = -2\nend\n"
      "section MatchPaperColor items\n  MatchPaperColorON = \"On\"\n  default MatchPaperColorON\nend\n"
      "section FeatureSetting table\n  CopyProtect_DlgType = TYPE3\nend\n"
      "section CPE_StringTYPE3_op items\n  CPE_DRAFT = \"Draft\"\n  default CPE_DRAFT\nend\n");
  // The defaults come from the default items and records: Color_Photo, Graph_MatchImage, the
  // second resolution record, density -2, paper colour matching on, and the TYPE3 copy-protect
  // item CPE_DRAFT.
  EXPECT_EQ(V(r.nColorMatch), 2);
  EXPECT_EQ(V(r.nColorGraphics), 1);
  EXPECT_EQ(V(r.ColorGraphics.nScreen), 3);
  // The driver's own list has DeviceRGB and sRGB only: the template value stays.
  EXPECT_EQ(V(r.nImageRGBColor), g_OemDevTemplate.nImageRGBColor);
  EXPECT_EQ(V(r.byResolution), 1);
  EXPECT_EQ(V(r.nResoH), 1200);
  EXPECT_EQ(V(r.nResoHV), 1697);
  EXPECT_EQ(V(r.nResoBit), 1);
  EXPECT_EQ(V(r.nMonoDensity), -2);
  EXPECT_EQ(V(r.bMatchPaperColor), 1);
  EXPECT_EQ(V(r.nStampType), 0);
  EXPECT_EQ(V(r.nFixedStamp), 6);
}

TEST_F(DefaultOemDevTest, HostedCoreDriverTakesTheFullProfileList) {
  const OEMDEV &r =
      Build("section Img_RGBProf items\n  Img_AdobeRGB1998 = \"Adobe\"\n  default Img_AdobeRGB1998\nend\n", nullptr, 0);
  // With build flag 0, AdobeRGB is accepted and gives 128, and font download is 0.
  EXPECT_EQ(V(r.nImageRGBColor), 128);
  EXPECT_EQ(V(r.nFontDownLoad), 0);
}

TEST_F(DefaultOemDevTest, TraysAndCovers) {
  const OEMDEV &r = Build(
      "section FeatureSetting table\n  FCoverPrint = Driver\nend\n"
      "section InTray records TrayRecord\n"
      "  record Auto\n    Key = InTrayAuto\n    Value = 7\n    EntryFlag = 1\n  end\n"
      "  record\n    Key = InTray1\n    Value = 257\n    EntryFlag = 1\n  end\n"
      "  record\n    Key = InTrayManual\n    Value = 4\n    EntryFlag = 1\n  end\n"
      "  default Auto\nend\n"
      "section MediaType records TrayRecord\n  record\n    Key = Plain\n    Value = 258\n  end\nend\n"
      "section FCoverTray items\n  FCover_Tray2 = \"Tray 2\"\n  default FCover_Tray2\nend\n"
      "section SeparatePageTray items\n  Unknown = \"?\"\n  default Unknown\nend\n");
  // The default tray comes from the Auto record's value 7.
  EXPECT_EQ(V(r.nDefaultSource), 7);
  EXPECT_EQ(V(r.nMediaType), 258);
  // The Auto record is left out of the tray list, so InTray1 comes first. Each entry's nPaperType2
  // is the MediaType value 258.
  EXPECT_STREQ(r.PTInfoEach[0].szKey, "InTray1");  // the automatic tray is left out
  EXPECT_EQ(V(r.PTInfoEach[0].nValue), 257);
  EXPECT_EQ(V(r.PTInfoEach[0].nPaperType2), 258);
  EXPECT_EQ(V(r.PTInfoEach[1].nValue), 4);
  EXPECT_EQ(V(r.nFrontCoverTray), 258);
  // The unknown SeparatePageTray item leaves the template value.
  EXPECT_EQ(V(r.CoverPrinter.nSeparatorTray), g_OemDevTemplate.CoverPrinter.nSeparatorTray);  // not an alias
  // FCoverPrint = Driver gives cover modes 1 and 4, which match the first values of the cover
  // option lists.
  EXPECT_EQ(V(r.nFrontCoverMode), 1);
  EXPECT_EQ(V(r.nBackCoverMode), 4);
  EXPECT_EQ(Odm_FrontCoverOpList()[0].nValue, 1);
  EXPECT_EQ(Odm_BackCoverOpList()[0].nValue, 4);
}

TEST_F(DefaultOemDevTest, MissingSectionsKeepTheTemplate) {
  OEMDEV before = g_DefaultOemDev;
  // A file with only an unrelated section leaves every checked field at its template value and
  // ExcelJobCtrlDefault at 0.
  const OEMDEV &r = Build("section Other table\n  Key = Value\nend\n");
  EXPECT_EQ(V(r.nPaperSize), before.nPaperSize);
  EXPECT_EQ(V(r.nCopies), before.nCopies);
  EXPECT_EQ(V(r.nColorMatch), before.nColorMatch);
  EXPECT_EQ(V(r.nDefaultSource), before.nDefaultSource);
  EXPECT_EQ(model_->ExcelJobCtrlDefault, 0);
}

TEST(LocalePaperKey, LetterForTheAmericas) {
  struct {
    LCID locale;
    const char *expected;
  } cases[] = {{0x0409, "Letter"}, {0x1009, "Letter"}, {0x0407, "A4"}, {0x0411, "A4"}};
  // The two locales expected to give Letter do so, and the two expected to give A4 do so. The
  // function picks between the rows "A4" and "Letter"; the third row is left zeroed.
  for (const auto &c : cases) {
    ASSERT_TRUE(Standin_SetUserLocale(c.locale));
    PaperSizeRow rows[3] = {};
    rows[0].nValue = 9;
    strcpy(rows[0].szKey, "A4");
    rows[1].nValue = 1;
    strcpy(rows[1].szKey, "Letter");
    DeviceModel model = {};
    model.PaperSizeList = rows;
    char szKey[32];
    Ui_GetLocaleDefaultPaperKey(&model, szKey, sizeof(szKey));
    EXPECT_STREQ(szKey, c.expected) << std::hex << c.locale;
  }
  // Restores the default locale for later tests.
  Standin_ResetDefaults();
}

}  // namespace

namespace {

// The default record built from the shipped description carries a checksum
// that verifies, and that a change to any byte before it breaks.
TEST_F(DefaultOemDevTest, ShippedDefaultRecordChecksum) {
  // Builds the full default settings from the shipped file, then stores and verifies a checksum on
  // a copy of the global record.
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  model_ = Dev_LoadDeviceModel(pFile);
  Ui_BuildDefaultSettings(pFile, model_, self_);
  Xdt_Close(pFile);
  OEMDEV record = g_DefaultOemDev;
  ASSERT_TRUE(Odm_StoreChecksum(&record));
  EXPECT_TRUE(Odm_IsAcceptedRecord(&record));
  int32_t nSum = record.dwCheckSum;
  BYTE *p = reinterpret_cast<BYTE *>(&record);
  // Every byte before dwCheckSum is raised by one, must change the checksum, and is then restored,
  // so each pass tests a single changed byte.
  for (size_t i = 0; i < offsetof(OEMDEV, dwCheckSum); ++i) {
    ++p[i];
    ASSERT_NE(Odm_ComputeChecksum(&record), nSum) << "byte " << i;
    --p[i];
  }
  // Frees the option table the build left in the global and clears the pointer.
  Dev_FreeDeviceOptions(g_pDeviceOptionTable);
  g_pDeviceOptionTable = nullptr;
}

}  // namespace
