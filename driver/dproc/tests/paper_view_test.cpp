// The paper view on the shipped model: decimal texts, paper names and sizes
// from the sheet's lists, the override slots drawn and taken back out of
// the record, the caption of a narrow preview and missing pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "custom_paper.h"
#include "preview/paper_view.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"

namespace {

// Each test starts from reset settings on an open sheet, with the picture library loaded from the
// test binaries; if the library is missing, the test stops in SetUp.
class PaperViewTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    OpenSheet(hPrinter_);
    g_UiModule.hImgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    ASSERT_NE(g_UiModule.hImgRes, nullptr);
  }
  void TearDown() override {
    // Clearing the handle means a test that already freed the library leaves nothing to free a
    // second time.
    if (g_UiModule.hImgRes) FreeLibrary(g_UiModule.hImgRes);
    g_UiModule.hImgRes = nullptr;
    UiModuleTest::TearDown();
  }

  // The record the paper view draws from.
  OEMDEV &Drawn() { return sheet_->record(); }

  // The drawing steps of the paper view at the given size.
  std::vector<std::string> Draw(int cx = 208, int cy = 204) {
    // Draws into a memory DC holding a cx by cy bitmap. The view reports each drawing step as one
    // text line through Collect. The bitmap is deselected before it is deleted.
    std::vector<std::string> lines;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateCompatibleBitmap(hdc, cx, cy);
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    const RECT item = {0, 0, cx, cy};
    EXPECT_EQ(Page_DrawViewForHost("paper", hdc, &item, sheet_->page(), Collect, &lines), 1);
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);
    return lines;
  }
  static void Collect(void *pContext, LPCSTR pszLine) {
    // pContext is the vector that Draw passed in.
    static_cast<std::vector<std::string> *>(pContext)->push_back(pszLine);
  }
  // The texts drawn, in order.
  static std::vector<std::string> Texts(const std::vector<std::string> &lines) {
    // Keeps lines starting with text " and takes what lies before the first " at; 6 is the length
    // of that prefix. A backslash keeps the character after it, so an escaped quote comes back
    // bare, as in User Defined (8.5x11").
    std::vector<std::string> texts;
    for (const std::string &l : lines)
      if (l.rfind("text \"", 0) == 0) {
        std::string text = l.substr(6, l.find("\" at ") - 6), plain;
        for (size_t i = 0; i < text.size(); ++i) plain += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
        texts.push_back(plain);
      }
    return texts;
  }
  static bool Has(const std::vector<std::string> &lines, const std::string &prefix) {
    // True when any line starts with the prefix.
    for (const std::string &l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

};

std::u16string Decimal(int value, int divisor) {
  // Formats into a buffer of DECIMAL_TEXT_CCH characters and returns the text as a UTF-16 string.
  WCHAR text[DECIMAL_TEXT_CCH];
  Page_FormatDecimal(value, divisor, text);
  return text;
}

TEST(PaperViewText, DecimalsDropTrailingZeros) {
  struct Case {
    int value, divisor;
    const char16_t *text;
  } cases[] = {
      {2159, 10, u"215.9"}, {2100, 10, u"210"},   {8500, 1000, u"8.5"}, {8050, 1000, u"8.05"},
      {1169, 100, u"11.69"}, {1101, 100, u"11.01"}, {7, 1, u"7"},       {2159, 0, u"2159"},
      {-5, 10, u"-0.5"},    {-25, 10, u"-2.5"},    {0, 10, u"0"},
  };
  // The value is divided by the divisor and trailing fractional zeros are dropped. So 8050 over
  // 1000 is 8.05 and 2100 over 10 is 210 with no point. A divisor of 0 leaves the value whole. A
  // negative value keeps its sign in front: -5 over 10 gives -0.5.
  for (const Case &c : cases) EXPECT_EQ(Decimal(c.value, c.divisor), c.text) << c.value << "/" << c.divisor;
}

TEST_F(PaperViewTest, PaperNamesAndSizesComeFromTheSheetsListsAndTheModel) {
  const int A4 = 9;
  WCHAR name[PAPER_NAME_CCH];
  BYTE unit = 7;
  int32_t w = -1, l = -1;
  // Without the sheet's lists no size is known, not even a model paper's.
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), A4, FALSE, &w, &l), 0);
  EXPECT_EQ(w, -1);

  // Each vector has one more row than the count set below; the zeroed extra row ends the list.
  std::vector<PaperSizeOptionRow> doc(3), out(2);
  strcpy(doc[0].Row.szKey, "A4");
  doc[0].nPaperId = A4;
  strcpy(doc[1].Row.szKey, "CustomPaper");
  doc[1].nPaperId = 512;
  doc[1].nWidth = 1500;
  doc[1].nLength = 2500;
  doc[1].nUnit = 1;
  // Twelve bytes: five UTF-16 characters and the terminator.
  memcpy(doc[1].Row.szText, u"Flyer", 12);
  strcpy(out[0].Row.szKey, "OutCustomPaper");
  out[0].nPaperId = 512;
  out[0].nWidth = 1400;
  out[0].nLength = 2400;
  PageWorkArea &area = sheet_->workArea();
  area.pDocPaperList = doc.data();
  area.nDocPaperCount = 2;
  area.pOutPaperList = out.data();
  area.nOutPaperCount = 1;

  // The A4 row gives no size, so 2100 by 2970 comes from the model.
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), A4, FALSE, &w, &l), 1);
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  // TRUE looks in the output list, whose row for 512 is 1400 wide rather than the document row's
  // 1500.
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), 512, TRUE, &w, &l), 1);
  EXPECT_EQ(w, 1400) << "the output side's own list";
  w = l = -1;
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), 513, FALSE, &w, &l), 1);
  EXPECT_EQ(w, -1) << "a custom id the list lacks leaves the size";
  // Id 256 takes its size from the record's user-defined millimetre size.
  Drawn().sizInUserDefPaperMM = OdmSize16{1234, 2345};
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), 256, FALSE, &w, &l), 1);
  EXPECT_EQ(l, 2345);
  EXPECT_EQ(Page_GetListPaperSize(sheet_->page(), &Drawn(), 999, FALSE, &w, &l), 0);

  // The custom name is the document row's text, and the unit is that row's nUnit, whatever the
  // third argument is.
  Page_GetPaperSizeName(512, sheet_->page(), name, 3, &unit);
  EXPECT_EQ(std::u16string(name), u"Flyer") << "custom names are the document list's whatever the kind";
  EXPECT_EQ(unit, 1);
  Drawn().byUnitInUserDefPaper = 0;
  Page_GetPaperSizeName(A4, sheet_->page(), name, 1, &unit);
  EXPECT_EQ(std::u16string(name), u"A4");
  EXPECT_EQ(unit, 0);
  // Kind 0 appends the size in millimetres, with 2100 tenths shown as 210, and accepts a null unit
  // pointer.
  Page_GetPaperSizeName(A4, sheet_->page(), name, 0, nullptr);
  EXPECT_EQ(std::u16string(name), u"A4 (210 x 297 mm)");
  Page_GetPaperSizeName(999, sheet_->page(), name, 1, &unit);
  EXPECT_EQ(std::u16string(name), u"");
  // The lists point into local vectors, so the sheet is cleared of them before the vectors are
  // destroyed.
  area.pDocPaperList = area.pOutPaperList = nullptr;
}

// A page that is checking a change of paper keeps the preview on the old
// paper while a message box makes it repaint; the record keeps the new one.
TEST_F(PaperViewTest, OverrideSlotsAreDrawnAndTakenBackOut) {
  const int A4 = 9, Letter = 1;
  Drawn().nPaperSize = Letter;
  Drawn().nOutPaperSize = 357;
  Drawn().nOrientation = 1;
  std::vector<BYTE> before(sizeof(OEMDEV));
  memcpy(before.data(), &Drawn(), sizeof(OEMDEV));
  PreviewOverrides &o = sheet_->workArea().Overrides;
  // Each slot holds an on flag, then the value to draw in place of the record's.
  o.nPaperSize = PreviewSlot16{1, A4};
  o.nOrientation = PreviewSlot8{1, 2};
  const std::vector<std::string> lines = Draw();
  const std::vector<std::string> texts = Texts(lines);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "A4") << "the paper from before the change";
  EXPECT_EQ(texts[1], "A4") << "output 357 repeats the first line";
  EXPECT_TRUE(Has(lines, "masked 215 ") || Has(lines, "missing 215")) << "the landscape sheet of the old orientation";
  EXPECT_EQ(memcmp(before.data(), &Drawn(), sizeof(OEMDEV)), 0) << "the record is left as it was found";

  // Drawing the snapshot: the overrides go into the snapshot and out again.
  sheet_->state().SnapshotOemDev = Drawn();
  HDC hdc = CreateCompatibleDC(nullptr);
  HBITMAP hBitmap = CreateCompatibleBitmap(hdc, 100, 100);
  HGDIOBJ hOld = SelectObject(hdc, hBitmap);
  const RECT item = {0, 0, 100, 100};
  Page_DrawPaperView(hdc, &item, sheet_->page(), 1);
  SelectObject(hdc, hOld);
  DeleteObject(hBitmap);
  DeleteDC(hdc);
  EXPECT_EQ(memcmp(before.data(), &sheet_->state().SnapshotOemDev, sizeof(OEMDEV)), 0);
}

// The caption's two lines: standard papers by name, user-defined and custom
// sizes with their sizes in the unit they were typed in.
TEST_F(PaperViewTest, CaptionLinesShowSizesInTheirUnits) {
  std::vector<PaperSizeOptionRow> doc(3), out(2);
  strcpy(doc[0].Row.szKey, "A4");
  doc[0].nPaperId = 9;
  strcpy(doc[1].Row.szKey, "CustomPaper");
  doc[1].nPaperId = 512;
  doc[1].nWidth = 2100;
  doc[1].nLength = g_pDeviceModel->UserPaperLengthMin;
  doc[1].nUnit = 1;
  memcpy(doc[1].Row.szText, u"Flyer", 12);
  strcpy(out[0].Row.szKey, "OutCustomPaper");
  out[0].nPaperId = 512;
  out[0].nWidth = g_pDeviceModel->UserPaperWidthMin;
  out[0].nLength = g_pDeviceModel->UserPaperLengthMax;
  PageWorkArea &area = sheet_->workArea();
  area.pDocPaperList = doc.data();
  area.nDocPaperCount = 2;
  area.pOutPaperList = out.data();
  area.nOutPaperCount = 1;
  // Converts tenths of a millimetre to hundredths of an inch. An r of 253 rounds up and 0 rounds
  // down, so 2100 gives 210253 / 254 = 827, shown as 8.27.
  auto inches = [](int v, int r) { return (v * 100 + r) / 254; };
  // Hundredths as text without trailing zeros: 850 gives 8.5, 1100 gives 11 and 805 gives 8.05.
  auto decimal = [](int v) {
    std::string s = std::to_string(v / 100);
    if (v % 100) s += "." + std::to_string(v % 100 / 10) + (v % 10 ? std::to_string(v % 10) : "");
    return s;
  };
  struct Case {
    int paper, outPaper, unit, outUnit;
    std::string first, second;
  } cases[] = {
      {9, 357, 0, 0, "A4", "A4"},
      {9, 358, 0, 0, "A4", "A3"},  // the paper whose counterpart A4 is
      {256, 356, 0, 0, "User Defined (150.5x250mm)", "User Defined (150.5x250mm)"},
      {256, 256, 1, 1, "User Defined (8.5x11\")", "User Defined (4.25x5.5\")"},
      {512, 512, 0, 0,
       "Flyer (8.27x" + decimal(inches(g_pDeviceModel->UserPaperLengthMin, 253)) + "\")",
       "Flyer (" + decimal(inches(g_pDeviceModel->UserPaperWidthMin, 253)) + "x" +
           decimal(inches(g_pDeviceModel->UserPaperLengthMax, 0)) + "\")"},
  };
  for (const Case &c : cases) {
    Drawn().nPaperSize = static_cast<int16_t>(c.paper);
    Drawn().nOutPaperSize = static_cast<int16_t>(c.outPaper);
    Drawn().byUnitInUserDefPaper = static_cast<uint8_t>(c.unit);
    Drawn().byUnitOutUserDefPaper = static_cast<uint8_t>(c.outUnit);
    // The millimetre size is in tenths, so 1505 by 2500 shows as 150.5x250mm. The inch sizes are
    // in hundredths, so 850 by 1100 shows as 8.5x11.
    Drawn().sizInUserDefPaperMM = OdmSize16{1505, 2500};
    Drawn().sizInUserDefPaperIN = OdmSize32{850, 1100};
    Drawn().sizOutUserDefPaperIN = OdmSize32{425, 550};
    // A 400-wide view leaves the captions whole; the third text is the copy count.
    const std::vector<std::string> texts = Texts(Draw(400, 204));
    ASSERT_EQ(texts.size(), 3u) << c.paper;
    EXPECT_EQ(texts[0], c.first) << c.paper;
    EXPECT_EQ(texts[1], c.second) << c.paper;
    EXPECT_EQ(texts[2], "x" + std::to_string(Drawn().nCopies));
  }
  area.pDocPaperList = area.pOutPaperList = nullptr;
}

// A preview narrower than "..." leaves the caption as just the ellipsis,
// and every step still runs.
TEST_F(PaperViewTest, NarrowPreviewsCutTheCaptionToTheEllipsis) {
  Drawn().nOutPaperSize = 357;
  // At 1, 6 and 12 pixels both caption lines shrink to the ellipsis, and all three texts are still
  // drawn.
  for (int cx : {1, 6, 12}) {
    const std::vector<std::string> texts = Texts(Draw(cx, 60));
    ASSERT_EQ(texts.size(), 3u) << cx;
    EXPECT_EQ(texts[0], "...") << cx;
    EXPECT_EQ(texts[1], "...") << cx;
  }
  // A wide one shows the names whole.
  EXPECT_EQ(Texts(Draw())[0], "Letter");
}

// Without the image library nothing is placed by a picture's size: the
// steps run and list what is missing.
TEST_F(PaperViewTest, MissingPicturesAreLeftOut) {
  // With the handle cleared, the view has no pictures, and TearDown frees nothing a second time.
  FreeLibrary(g_UiModule.hImgRes);
  g_UiModule.hImgRes = nullptr;
  // Switches on n-up, borders, colour and watermark, so the steps that need pictures run.
  Drawn().bNup = 1;
  Drawn().nNup = 2;
  Drawn().nPageLayout = 4;
  Drawn().bNupBorder_ui = 1;
  Drawn().bPageBorder = 1;
  Drawn().nColorMode = 2;
  Drawn().bWmk = 1;
  const std::vector<std::string> lines = Draw();
  for (const char *missing : {"missing 204", "missing 213", "missing 296", "missing 307"})
    EXPECT_TRUE(Has(lines, missing)) << missing;
  EXPECT_FALSE(Has(lines, "masked ")) << "nothing is drawn without its picture";
  // The frame covers the whole 208 by 204 item even without pictures.
  EXPECT_TRUE(Has(lines, "sunken frame 0,0,208,204"));
}

TEST_F(PaperViewTest, WatermarkAnglesBecomeEscapements) {
  Drawn().bWmk = 1;
  struct Case {
    int angle, escapement;
  } cases[] = {{-45, 3150}, {0, 0}, {90, 900}, {360, 3600}, {400, 400}, {-400, 3200}};
  // Escapements are in tenths of a degree. Angles past 360 wrap, and negative angles are brought
  // up into range: 400 gives 40 degrees (400) and -400 gives 320 degrees (3200). 360 itself stays
  // 3600.
  for (const Case &c : cases) {
    Drawn().WmkInfo.nAngle = static_cast<int16_t>(c.angle);
    const std::vector<std::string> lines = Draw();
    EXPECT_TRUE(Has(lines, "font \"Times New Roman\" height -13 weight 400 escapement " + std::to_string(c.escapement)))
        << c.angle;
  }
}

}  // namespace
