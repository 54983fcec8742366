// Settings normalisers, paper metrics and the fit-to-paper zoom, and the
// watermark resynchronisation.
#include "normalizers.h"

#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <win/wcrt.h>

#include <cstring>
#include <string>

#include "paper_metrics.h"
#include "settings_printer.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_queries.h"

namespace {

// A model with A3, A4, A6 and the user-defined size (every margin 43), the
// A4 row's half-size counterpart A5, and staple and punch rows whose
// positions the finishing tables fill.
class NormModel {
 public:
  NormModel() {
    AddPaper("A3", 8, 2970, 4200);
    AddPaper("A4", 9, 2100, 2970);
    // papers_[1] is the A4 row because AddPaper fills rows in call order. Its counterpart is id 11
    // with a 1480 by 2100 sheet, the size the layout-sheet test expects back.
    papers_[1].bCounterpart = 1;
    papers_[1].CounterpartValues[0] = 11;
    papers_[1].CounterpartValues[1] = 1480;
    papers_[1].CounterpartValues[2] = 2100;
    AddPaper("A6", 70, 1050, 1480);
    // Huge and Tiny put the fit ratio outside the 25 to 400 window. Huge's printable 8914 over
    // A4's 2014 is about 443 percent, and Tiny's 414 over 2014 is about 21.
    AddPaper("Huge", 301, 9000, 12000);
    AddPaper("Tiny", 302, 500, 700);
    AddPaper("Margins", 303, 86, 2970);  // no printable width
    // Id 256 is the user-defined size, and the metrics test expects its margins from
    // UserPaperRowMargins (50) rather than this row's 43.
    AddPaper("UserPaper", 256, 900, 1480);
    // The model keeps a pointer into papers_, so these rows must outlive every call made through
    // g_pDeviceModel.
    model_.PaperSizeList = papers_;
    for (int i = 0; i < 4; ++i) model_.UserPaperRowMargins[i] = 50;
    strcpy(staples_[0].szKey, "OneStapleLeftTop");
    staples_[0].nValue = 1;
    strcpy(staples_[1].szKey, "TwoStaplesCenter");
    staples_[1].nValue = 9;
    strcpy(punches_[0].szKey, "TwoHolesLeft");
    punches_[0].nValue = 2;
    model_.StapleList = staples_;
    model_.HolePunchList = punches_;
    model_.Poster = 1;
    Ui_SetFinishPositions(&model_);
    // Code under test reaches the model through this global. The destructor clears it so nothing
    // reads this object after it is gone.
    g_pDeviceModel = &model_;
  }
  ~NormModel() { g_pDeviceModel = nullptr; }
  DeviceModel &model() { return model_; }

 private:
  // Fills the next free row with every margin at 43, so a paper's printable area is its size minus
  // 86 each way. papers_ has room for ten rows.
  void AddPaper(const char *key, int32_t id, int32_t w, int32_t l) {
    PaperSizeRow &row = papers_[n_++];
    strcpy(row.szKey, key);
    row.nValue = id;
    row.nWidth = w;
    row.nLength = l;
    for (int32_t &m : row.Margins) m = 43;
  }
  PaperSizeRow papers_[10] = {};
  int n_ = 0;
  FinishPositionRow staples_[3] = {};
  FinishPositionRow punches_[2] = {};
  DeviceModel model_ = {};
};

// Starts from the template and sets portrait, no n-up, no layout, nDuplex 1 and bMusenToji off, so
// each case changes only what it tests.
OEMDEV Record() {
  OEMDEV r = g_OemDevTemplate;
  r.nOrientation = 1;
  r.bNup = 0;
  r.nNup = 1;
  r.bLayout = 0;
  r.nLayoutMode = 0;
  r.nDuplex = 1;
  r.bMusenToji = 0;
  return r;
}

TEST(FitScale, RatioOfThePrintableAreas) {
  NormModel m;
  // The zoom comes from the printable areas, each paper minus 86 of margin. For A4 on A6,
  // 964*100/2014 and 1394*100/2884 both round to 48. For the booklet case on A5, 1394*100/2014 is
  // about 69 and 2014*100/2884 about 70, and 69 is expected. The remaining cases fall back to 100:
  // a ratio out of range, an unknown paper, or the document's own paper.
  struct Case {
    const char *what;
    int16_t outPaper;
    uint8_t duplex;
    int zoom;
  } cases[] = {
      {"A4 on A3: MulDiv(2884, 100, 2014) and MulDiv(4114, 100, 2884)", 8, 1, 143},
      {"A4 on A6", 70, 1, 48},
      {"the counterpart id 358", 358, 1, 100},
      {"above 400", 301, 1, 100},
      {"below 25", 302, 1, 100},
      {"an output paper the model lacks", 300, 1, 100},
      {"same as the document without a layout", 357, 1, 100},
      {"a driver-made booklet on the document paper prints on its half, A5", 357, 3, 69},
  };
  // Every case prints an A4 document (id 9), so the divisors are A4's printable 2014 and 2884.
  for (const Case &c : cases) {
    OEMDEV r = Record();
    r.nPaperSize = 9;
    r.nOutPaperSize = c.outPaper;
    r.nDuplex = c.duplex;
    EXPECT_EQ(Odm_CalcFitScale(nullptr, &r, 0), c.zoom) << c.what;
  }
  OEMDEV r = Record();
  r.nPaperSize = 303;  // no printable width: MulDiv gives -1
  r.nOutPaperSize = 8;
  EXPECT_EQ(Odm_CalcFitScale(nullptr, &r, 0), 100);
  // An unknown document paper also gives 100, and so does a null record.
  r.nPaperSize = 300;
  EXPECT_EQ(Odm_CalcFitScale(nullptr, &r, 0), 100);
  EXPECT_EQ(Odm_CalcFitScale(nullptr, nullptr, 0), 100);
}

TEST(PaperMetrics, UserDefinedCustomAndModelPapers) {
  NormModel m;
  OEMDEV r = Record();
  r.sizInUserDefPaperMM = {1000, 2000};
  r.sizOutUserDefPaperMM = {1100, 2100};
  r.sizServerPaper = {1200, 2200};
  r.sizOutPaper = {1300, 2300};
  // Ids 256, 512 and 0x1003 read their sizes from the record, not the model. 256 takes the input
  // or the output user-defined size depending on output, 512 the server paper, and 0x1003 the
  // output paper, each with the user paper margins of 50. Model ids 9 and 70 take their row's size
  // and its 43.
  struct Case {
    int32_t id;
    BOOL output;
    LONG cx, cy, margin;
  } cases[] = {
      {256, FALSE, 1000, 2000, 50},   {256, TRUE, 1100, 2100, 50}, {512, FALSE, 1200, 2200, 50},
      {0x1003, TRUE, 1300, 2300, 50}, {9, TRUE, 2100, 2970, 43},   {70, FALSE, 1050, 1480, 43},
  };
  for (const Case &c : cases) {
    SIZEL size = {};
    RECTL margins = {};
    EXPECT_TRUE(Odm_GetPaperMetrics(nullptr, &r, 0, c.id, c.output, &size, &margins)) << c.id;
    EXPECT_EQ(size.cx, c.cx) << c.id;
    EXPECT_EQ(size.cy, c.cy) << c.id;
    EXPECT_EQ(margins.left, c.margin) << c.id;
    EXPECT_EQ(margins.bottom, c.margin) << c.id;
  }
  // The -1 sentinels show that the failed lookup of unknown id 300 leaves both outputs unwritten.
  SIZEL size = {-1, -1};
  RECTL margins = {-1, -1, -1, -1};
  EXPECT_FALSE(Odm_GetPaperMetrics(nullptr, &r, 0, 300, FALSE, &size, &margins));
  EXPECT_EQ(size.cx, -1);
  EXPECT_EQ(margins.top, -1);
}

TEST(LayoutSheet, OnlyBookletsLayoutsAndAdhesiveBindingHaveOne) {
  NormModel m;
  OEMDEV r = Record();
  r.nPaperSize = 9;
  r.nOutPaperSize = 357;
  PaperSheetInfo sheet;
  EXPECT_FALSE(Ui_GetLayoutSheetSize(&m.model(), &r, &sheet)) << "a normal one-sided job";
  // Setting bMusenToji makes a layout sheet: the A4 document's counterpart row, 1480 by 2100, with
  // margin 43.
  r.bMusenToji = 1;
  ASSERT_TRUE(Ui_GetLayoutSheetSize(&m.model(), &r, &sheet));
  EXPECT_EQ(sheet.nWidth, 1480);
  EXPECT_EQ(sheet.nLength, 2100);
  EXPECT_EQ(sheet.Margins[2], 43);
  r.nPaperSize = 256;  // the user size: half its length on the UserPaper row
  // For the user size 2000 by 3000 the sheet is 1500 by 2000. Half of the 3000 length becomes the
  // width, and the 2000 width becomes the length.
  r.sizInUserDefPaperMM = {2000, 3000};
  ASSERT_TRUE(Ui_GetLayoutSheetSize(&m.model(), &r, &sheet));
  EXPECT_EQ(sheet.nWidth, 1500);
  EXPECT_EQ(sheet.nLength, 2000);
  r.nPaperSize = 70;  // A6 has no counterpart
  EXPECT_FALSE(Ui_GetLayoutSheetSize(&m.model(), &r, &sheet));
  // With BookletPrint set on the model, a booklet (nDuplex 3) gets no layout sheet.
  m.model().BookletPrint = 1;
  r.bMusenToji = 0;
  r.nDuplex = 3;
  r.nPaperSize = 9;
  EXPECT_FALSE(Ui_GetLayoutSheetSize(&m.model(), &r, &sheet)) << "the device makes the booklet";
}

TEST(RemapBindingEdge, FourEdgeAndAutomaticModels) {
  NormModel m;
  // Each row gives the model's BindingEdge, the record's orientation and n-up, and the binding
  // before and after. On four-edge models, portrait maps 2, 3, 4, 5 and 9 to 0, 1, 6, 7 and 0, and
  // landscape maps 0, 1, 6, 7 and 8 to 2, 3, 4, 5 and 2. Other codes stay. The automatic model
  // turns 0 and 18 into 14 and keeps 16.
  struct Case {
    const char *what;
    int32_t fourEdge;
    uint8_t orientation, bNup, nNup, binding, expected;
  } cases[] = {
      {"portrait sheet, 3", 1, 1, 0, 1, 3, 1},
      {"portrait sheet, 2", 1, 1, 0, 1, 2, 0},
      {"portrait sheet, 4", 1, 1, 0, 1, 4, 6},
      {"portrait sheet, 5", 1, 1, 0, 1, 5, 7},
      {"portrait sheet, 9", 1, 1, 0, 1, 9, 0},
      {"portrait sheet, 7 stays", 1, 1, 0, 1, 7, 7},
      {"landscape sheet, 0", 1, 2, 0, 1, 0, 2},
      {"landscape sheet, 1", 1, 2, 0, 1, 1, 3},
      {"landscape sheet, 6", 1, 2, 0, 1, 6, 4},
      {"landscape sheet, 7", 1, 2, 0, 1, 7, 5},
      {"landscape sheet, 8", 1, 2, 0, 1, 8, 2},
      {"landscape sheet, 4 stays", 1, 2, 0, 1, 4, 4},
      {"2-up turns a portrait document", 1, 1, 1, 1, 0, 2},
      {"n-up index above 5 leaves it", 1, 1, 1, 6, 3, 3},
      {"automatic model, 0", 0, 1, 0, 1, 0, 14},
      {"automatic model, 16 stays", 0, 1, 0, 1, 16, 16},
      {"automatic model, 18", 0, 1, 0, 1, 18, 14},
  };
  for (const Case &c : cases) {
    m.model().BindingEdge = c.fourEdge;
    OEMDEV r = Record();
    r.nOrientation = c.orientation;
    r.bNup = c.bNup;
    r.nNup = c.nNup;
    r.nBinding = c.binding;
    // The return value is true exactly when the binding changed.
    EXPECT_EQ(Odm_RemapBindingEdge(&r), c.binding != c.expected) << c.what;
    EXPECT_EQ(r.nBinding, c.expected) << c.what;
  }
  // The page form applies it only on four-edge models.
  UiSheet sheet;
  OEMDEV &r = sheet.record();
  r = Record();
  // Odm_NormalizeBindingEdge reads the record through the page, so edits made through r reach it.
  r.nBinding = 0;
  m.model().BindingEdge = 0;
  EXPECT_EQ(Odm_NormalizeBindingEdge(sheet.page()), 0);
  EXPECT_EQ(r.nBinding, 0);
  // On a four-edge model, landscape turns binding 0 into 2, as in the table, and the call reports
  // 1.
  m.model().BindingEdge = 1;
  r.nOrientation = 2;
  EXPECT_EQ(Odm_NormalizeBindingEdge(sheet.page()), 1);
  EXPECT_EQ(r.nBinding, 2);
}

TEST(RemapOrders, PageLayoutBookletOrderAndLayoutMode) {
  NormModel m;
  struct PageLayout {
    uint8_t orientation, bNup, nNup, layout, expected;
  } layouts[] = {
      {1, 1, 1, 3, 1}, {1, 1, 1, 2, 0}, {1, 1, 1, 1, 1},  // portrait 2-up
      {2, 1, 1, 1, 3}, {2, 1, 1, 0, 2}, {2, 1, 1, 2, 2},  // landscape 2-up
      {1, 1, 3, 3, 4}, {1, 1, 5, 6, 6},                   // larger n-up
      {1, 0, 1, 3, 3}, {1, 1, 8, 3, 3},                   // no n-up, poster
  };
  // Each remapper returns whether it changed the value. Only 2-up (nNup 1) depends on orientation:
  // portrait maps 3 and 2 to 1 and 0, and landscape maps 1 and 0 to 3 and 2. Index 3 maps 3 to 4,
  // index 5 keeps 6, and no n-up or index 8 leaves the layout alone.
  for (const PageLayout &c : layouts) {
    OEMDEV r = Record();
    r.nOrientation = c.orientation;
    r.bNup = c.bNup;
    r.nNup = c.nNup;
    r.nPageLayout = c.layout;
    EXPECT_EQ(Odm_RemapPageLayout(&r), c.layout != c.expected) << int(c.nNup) << "/" << int(c.layout);
    EXPECT_EQ(r.nPageLayout, c.expected) << int(c.nNup) << "/" << int(c.layout);
  }
  struct Booklet {
    uint8_t orientation, order, expected;
  } booklets[] = {{1, 0, 1}, {2, 0, 3}, {2, 1, 3}, {2, 2, 4}, {1, 3, 1}, {1, 4, 2}, {1, 2, 2}, {2, 4, 4}, {1, 9, 1}};
  // Portrait orders fold into 1 and 2, and landscape orders into 3 and 4. In portrait, 0, 3 and 9
  // become 1 and 4 becomes 2. In landscape, 0 and 1 become 3 and 2 becomes 4.
  for (const Booklet &c : booklets) {
    OEMDEV r = Record();
    r.nOrientation = c.orientation;
    r.nBookletOrder = c.order;
    EXPECT_EQ(Odm_RemapBookletOrder(&r), c.order != c.expected) << int(c.order);
    EXPECT_EQ(r.nBookletOrder, c.expected) << int(c.order);
  }
  struct LayoutMode {
    uint8_t orientation, bLayout, mode, expected;
  } modes[] = {{1, 0, 2, 4}, {1, 0, 3, 5}, {1, 0, 4, 4}, {2, 0, 4, 2}, {2, 0, 5, 3},
               {2, 0, 2, 2}, {1, 0, 6, 6}, {1, 1, 2, 4}, {2, 1, 7, 7}};
  // Layout modes pair up: portrait turns 2 and 3 into 4 and 5, and landscape turns 4 and 5 into 2
  // and 3. bLayout does not change the mapping, and 6 and 7 stay.
  for (const LayoutMode &c : modes) {
    OEMDEV r = Record();
    r.nOrientation = c.orientation;
    r.bLayout = c.bLayout;
    r.nLayoutMode = c.mode;
    EXPECT_EQ(Odm_RemapLayoutMode(&r), c.mode != c.expected) << int(c.mode);
    EXPECT_EQ(r.nLayoutMode, c.expected) << int(c.mode);
  }
}

TEST(RemapFinishing, PositionsThatTheBindingSideRulesOutAreReplaced) {
  NormModel m;
  // Right binding (16) moves staple 1 to 4 and punch 2 to 5, while top binding (17) moves only the
  // punch, to 6. Staple 9 has a row but no alternative, so it stays while the punch still moves.
  // Code 3, a four-edge code, leaves both.
  struct Case {
    const char *what;
    uint8_t binding, staple, punch, expectedStaple, expectedPunch;
  } cases[] = {
      {"right binding", 16, 1, 2, 4, 5},
      {"left binding keeps them", 15, 1, 2, 1, 2},
      {"top binding", 17, 1, 2, 1, 6},
      {"positions without a row stay", 16, 7, 8, 7, 8},
      {"a row without alternatives", 16, 9, 2, 9, 5},
      {"four-edge codes are no side", 3, 1, 2, 1, 2},
  };
  for (const Case &c : cases) {
    UiSheet sheet;
    OEMDEV &r = sheet.record();
    r = Record();
    r.nBinding = c.binding;
    r.nStapleMode = c.staple;
    r.nPunchNum = c.punch;
    // The staple remapper takes the page and the punch remapper the record. Both return whether
    // they changed the value.
    EXPECT_EQ(Odm_RemapStaplePosition(sheet.page()), c.staple != c.expectedStaple) << c.what;
    EXPECT_EQ(Odm_RemapPunchPosition(&r), c.punch != c.expectedPunch) << c.what;
    EXPECT_EQ(r.nStapleMode, c.expectedStaple) << c.what;
    EXPECT_EQ(r.nPunchNum, c.expectedPunch) << c.what;
  }
  EXPECT_EQ(Odm_RemapStaplePosition(nullptr), 0);
  EXPECT_EQ(Odm_RemapPunchPosition(nullptr), 0);
}

// Page contexts over printers: an ordinary queue, a RAW-only one and one of
// the monochrome driver.
class SheetTest : public StandinTest {
 protected:
  // Three queues over two drivers let one case vary the queue's RAW-only attribute and another the
  // driver's colour support.
  void SetUp() override {
    StandinTest::SetUp();
    InstallSettingsDriver(kSettingsDriver);
    InstallSettingsDriver(kSettingsMonoDriver);
    AddSettingsPrinter(u"Plain", kSettingsDriver);
    AddSettingsPrinter(u"Raw", kSettingsDriver, PRINTER_ATTRIBUTE_RAW_ONLY);
    AddSettingsPrinter(u"Grey", kSettingsMonoDriver);
    hPlain_ = OpenSettingsPrinter(u"Plain");
    hRaw_ = OpenSettingsPrinter(u"Raw");
    hGrey_ = OpenSettingsPrinter(u"Grey");
    // g_DefaultOemDev is a global that this fixture edits, so it is saved here and put back in
    // TearDown.
    savedDefault_ = g_DefaultOemDev;
    g_DefaultOemDev.nDuplex = 1;
    g_DefaultOemDev.nNup = 1;
  }
  void TearDown() override {
    g_DefaultOemDev = savedDefault_;
    for (HANDLE h : {hPlain_, hRaw_, hGrey_})
      if (h) ClosePrinter(h);
    StandinTest::TearDown();
  }
  NormModel model_;
  HANDLE hPlain_ = nullptr, hRaw_ = nullptr, hGrey_ = nullptr;
  OEMDEV savedDefault_;
};

TEST_F(SheetTest, BookletAndPosterNeedEmfSpoolingAndAQueueThatIsNotRawOnly) {
  enum Host { OWN_SHEET, EMF_ON, EMF_OFF };  // the printer interface's sheet, or a core driver's with item 419
  struct Case {
    const char *what;
    int printer;  // 0 plain, 1 RAW-only
    Host host;
    DWORD osMajor;
    int32_t poster;
    int booklet, nup;  // changed?
  } cases[] = {
      {"EMF on", 0, EMF_ON, 10, 1, 0, 0},
      {"no host items", 0, OWN_SHEET, 10, 1, 0, 0},
      {"the core driver's EMF features off", 0, EMF_OFF, 10, 1, 1, 1},
      {"EMF features are not asked on Windows NT 4.0", 0, EMF_OFF, 4, 1, 0, 0},
      {"RAW-only queue", 1, OWN_SHEET, 10, 1, 1, 1},
      {"a model without posters", 0, EMF_ON, 10, 0, 0, 1},
  };
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.osMajor, 0, 1000, VER_PLATFORM_WIN32_NT);
    model_.model().Poster = c.poster;
    HANDLE hPrinter = c.printer ? hRaw_ : hPlain_;
    UiSheet sheet(hPrinter);
    PluginHost host;
    host.uiParam().hPrinter = hPrinter;
    // On the core driver's sheet, Sel 1 on the item with resource 419 is the EMF_OFF case and 0 is
    // EMF on.
    host.items()[host.itemByResource(419)].Sel = c.host == EMF_OFF ? 1 : 0;
    PageContext pluginPage = {};
    // A zeroed page whose lParam is the host state makes the checks use the core driver's sheet.
    // Ui_GetOemDev then returns the host's record, which r aliases.
    pluginPage.lParam = reinterpret_cast<LPARAM>(host.state());
    PageContext *page = c.host == OWN_SHEET ? sheet.page() : &pluginPage;
    OEMDEV &r = *Ui_GetOemDev(page);
    r = Record();
    // nDuplex 3 is the booklet and nNup 8 the poster. Each check returns 1 and resets its value to
    // 1 only where the case rules the feature out. A model without posters resets only the n-up.
    r.nDuplex = 3;
    r.bNup = 1;
    r.nNup = 8;
    EXPECT_EQ(Odm_CheckEmfBooklet(page), c.booklet) << c.what;
    EXPECT_EQ(r.nDuplex, c.booklet ? 1 : 3) << c.what;
    EXPECT_EQ(Odm_CheckEmfNupLayout(page), c.nup) << c.what;
    EXPECT_EQ(r.nNup, c.nup ? 1 : 8) << c.what;
  }
}

TEST_F(SheetTest, TheSheetFormChoosesTheRecordAndThePrinter) {
  // A core driver's secondary state works on its own record and printer.
  PluginHost host;
  host.uiParam().hPrinter = hPlain_;
  OEMDEV &primary = *reinterpret_cast<OEMDEV *>(host.oemDm().data());
  // The secondary state carries its own record and printer, and its pPrimary points at the host
  // state that owns the primary record.
  auto second = std::make_unique<PluginSheetStateSecondary>();
  second->byForm = 1;
  second->byKind = PLUGIN_STATE_SECONDARY;
  second->hPrinter = hRaw_;
  second->pPrimary = reinterpret_cast<PluginSheetState *>(host.state());
  primary = second->Settings = Record();
  primary.nDuplex = second->Settings.nDuplex = 3;
  PageContext page = {};
  page.lParam = reinterpret_cast<LPARAM>(second.get());
  // Ui_GetOemDev picks the secondary's Settings, and the booklet check sees its RAW-only printer.
  // So only that record loses its booklet, and primary keeps nDuplex 3.
  EXPECT_EQ(Ui_GetOemDev(&page), &second->Settings);
  EXPECT_EQ(Odm_CheckEmfBooklet(&page), 1);
  EXPECT_EQ(second->Settings.nDuplex, 1);
  EXPECT_EQ(primary.nDuplex, 3);

  second->byKind = 3;  // neither form
  second->Settings.nDuplex = 3;
  EXPECT_EQ(Odm_CheckEmfBooklet(&page), 0);
  EXPECT_EQ(Odm_CheckEmfNupLayout(&page), 0);
  EXPECT_EQ(second->Settings.nDuplex, 3);
  // A page whose lParam is 0 has no state, so the check returns 0.
  PageContext noSheet = {};
  EXPECT_EQ(Odm_CheckEmfBooklet(&noSheet), 0);
  EXPECT_EQ(Odm_CheckEmfBooklet(nullptr), 0);
  EXPECT_EQ(Odm_CheckEmfNupLayout(nullptr), 0);
  // Without its primary a secondary state still has its own record and printer.
  second->byKind = PLUGIN_STATE_SECONDARY;
  second->pPrimary = nullptr;
  EXPECT_EQ(Odm_CheckEmfBooklet(&page), 1);
}

TEST_F(SheetTest, NormalizeForDeviceWorksOnACopyAndLeavesThePageRecord) {
  model_.model().BindingEdge = 1;
  OEMDEV pageRecord = Record();
  pageRecord.nBinding = 5;
  pageRecord.nBookletOrder = 3;
  // The page uses the monochrome driver's queue. Its record differs from the buffer, so any
  // write-back into it would show.
  UiSheet sheet(hGrey_);
  sheet.record() = pageRecord;
  PageContext &page = *sheet.page();

  OEMDEV buffer = Record();
  buffer.nOrientation = 2;
  buffer.nBinding = 0;
  buffer.nBookletOrder = 0;
  buffer.nColorMode = 2;
  // In the landscape buffer, binding 0 becomes 2 and booklet order 0 becomes 3, as in the remap
  // tables. Colour mode 2 becomes 1, and the call reports 1.
  EXPECT_EQ(Odm_NormalizeForDevice(&page, &buffer), 1);
  EXPECT_EQ(buffer.nBinding, 2);
  EXPECT_EQ(buffer.nBookletOrder, 3);
  EXPECT_EQ(buffer.nColorMode, 1) << "the monochrome driver";
  EXPECT_EQ(memcmp(&sheet.record(), &pageRecord, sizeof(pageRecord)), 0) << "the page's record is put back";

  // A buffer that needs nothing but the colour: the colour is not reported.
  EXPECT_EQ(Odm_NormalizeForDevice(&page, &buffer), 0);
  buffer.nColorMode = 2;
  // Colour is forced back to 1 on the monochrome queue, yet the call reports 0, so only the other
  // normalisers count toward the result.
  EXPECT_EQ(Odm_NormalizeForDevice(&page, &buffer), 0);
  EXPECT_EQ(buffer.nColorMode, 1);

  // The page's own record is normalised in place; a colour printer keeps colour.
  sheet.state().hPrinter = hPlain_;
  OEMDEV &pageOwn = sheet.record();
  pageOwn.nOrientation = 2;
  pageOwn.nColorMode = 2;
  EXPECT_EQ(Odm_NormalizeForDevice(&page, &pageOwn), 0);
  pageOwn.nBinding = 0;
  EXPECT_EQ(Odm_NormalizeForDevice(&page, &pageOwn), 1);
  EXPECT_EQ(pageOwn.nBinding, 2);
  EXPECT_EQ(pageOwn.nColorMode, 2);

  EXPECT_EQ(Odm_NormalizeForDevice(nullptr, &buffer), 0);
  EXPECT_EQ(Odm_NormalizeForDevice(&page, nullptr), 0);
}

// A watermark record with a title, text and face.
WatermarkRecord Watermark(const char *key, const char16_t *title, const char16_t *face, int16_t angle) {
  // Zeroing first leaves every field the arguments do not set at 0, so records built from the same
  // arguments differ in nothing else.
  WatermarkRecord w;
  memset(&w, 0, sizeof(w));
  strcpy(w.szKey, key);
  // Copies the text and its terminator to a byte offset found with offsetof.
  auto put = [&](size_t offset, const std::u16string &text) {
    memcpy(reinterpret_cast<BYTE *>(&w) + offset, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  };
  put(offsetof(WatermarkRecord, szWmkTitle), title);
  put(offsetof(WatermarkRecord, szWmkStr), std::u16string(title) + u" text");
  put(offsetof(WatermarkRecord, szFontName), face);
  w.nAngle = angle;
  w.wSize = 72;
  return w;
}

std::string Face(const WatermarkRecord &w) {
  WCHAR face[33] = {};
  // 64 bytes are 32 WCHARs. The 33rd element stays zero, so the string is always terminated.
  memcpy(face, reinterpret_cast<const BYTE *>(&w) + offsetof(WatermarkRecord, szFontName), 64);
  return Standin_Utf16ToUtf8(face);
}

std::string Title(const WatermarkRecord &w) {
  WCHAR title[33] = {};
  memcpy(title, reinterpret_cast<const BYTE *>(&w) + offsetof(WatermarkRecord, szWmkTitle), 64);
  return Standin_Utf16ToUtf8(title);
}

// For EnumFontFamiliesExW: non-TrueType faces return 1 so enumeration goes on. The first TrueType
// face is stored through lParam, and returning 0 stops the enumeration.
int CALLBACK FirstTrueType(const LOGFONTW *plf, const TEXTMETRICW *, DWORD type, LPARAM lParam) {
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  *reinterpret_cast<std::u16string *>(lParam) = plf->lfFaceName;
  return 0;
}

TEST(WatermarkFont, AFaceThatIsNotInstalledBecomesArial) {
  WatermarkRecord w = Watermark("K", u"Title", u"No Such Face 12", 45);
  // A face that is not installed is replaced with Arial. The null call only has to return.
  Odm_ValidateWatermarkFont(&w);
  EXPECT_EQ(Face(w), "Arial");
  Odm_ValidateWatermarkFont(nullptr);

  std::u16string installed;
  HDC hdc = GetDC(nullptr);
  ASSERT_NE(hdc, nullptr);
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The first installed TrueType face shows that an installed face survives validation. Without
  // one, the test is skipped.
  EnumFontFamiliesExW(hdc, &lf, FirstTrueType, reinterpret_cast<LPARAM>(&installed), 0);
  ReleaseDC(nullptr, hdc);
  if (installed.empty()) GTEST_SKIP() << "no TrueType font installed";
  WatermarkRecord kept = Watermark("K", u"Title", installed.c_str(), 45);
  Odm_ValidateWatermarkFont(&kept);
  EXPECT_EQ(Face(kept), Standin_Utf16ToUtf8(installed));
}

// The sheet's lists: shared "Confidential" and "Draft", per-user "Mine";
// the order list shows them in that order.
class ResyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_[0] = Watermark("WM_Conf", u"Confidential", u"Missing Face A", 45);
    shared_[1] = Watermark("WM_Draft", u"Draft", u"Missing Face B", 30);
    user_[0] = Watermark("", u"Mine", u"Missing Face C", 0);
    auto order = [](WatermarkOrderEntry &e, int32_t kind, const std::u16string &name) {
      e.nKind = kind;
      memcpy(e.szName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    };
    // Shared entries have order kind 1 and the user entry kind 0. The faces given are not
    // installed, so validation turns each into Arial.
    order(order_[0], 1, u"Confidential");
    order(order_[1], 1, u"Draft");
    order(order_[2], 0, u"Mine");
    sheet_.workArea().SharedWatermarks = {2, {}, shared_};
    sheet_.workArea().UserWatermarks = {1, {}, user_};
    sheet_.workArea().nOrderCount = 3;
    sheet_.workArea().pOrder = order_;
    record_ = Record();
  }
  WatermarkRecord shared_[2], user_[1];
  WatermarkOrderEntry order_[3] = {};
  UiSheet sheet_;
  PageContext &page_ = *sheet_.page();
  OEMDEV record_;
};

TEST_F(ResyncTest, TheSameWatermarkIsFoundByContent) {
  // Only bFstPg differs, and the faces differ but neither is installed: the
  // same watermark.
  WatermarkRecord mine = shared_[1];
  mine.bFstPg = 1;
  // 28 bytes are the 13 UTF-16 characters of Other Missing plus the terminator.
  memcpy(reinterpret_cast<BYTE *>(&mine) + offsetof(WatermarkRecord, szFontName), u"Other Missing", 28);
  record_.WmkInfo = mine;
  record_.bWmk = 1;
  record_.wWmkListPos = 0;
  // The record matches Draft in everything but bFstPg and the face. So the position moves from 0
  // to Draft's 1, while the record keeps its own copy.
  Odm_ResyncWatermark(&page_, &record_);
  EXPECT_EQ(record_.wWmkListPos, 1);
  EXPECT_EQ(record_.WmkInfo.bFstPg, 1) << "the record's own watermark is kept";
  EXPECT_EQ(Face(record_.WmkInfo), "Arial");
}

TEST_F(ResyncTest, OtherwiseTheEntryAtTheListPositionIsTaken) {
  struct Case {
    const char *what;
    uint8_t bWmk;
    uint16_t pos;
    int16_t angle;  // of the record's watermark, a copy of "Mine" otherwise
    uint16_t expectedPos;
    const char *expectedTitle;
  } cases[] = {
      {"no entry agrees", 1, 2, 10, 2, "Mine"},
      {"watermark off", 0, 2, 0, 2, "Mine"},
      {"a position past the order list", 0, 9, 0, 0, "Confidential"},
  };
  // Each case starts from a copy of Mine with its angle changed. With angle 10 no entry matches,
  // so position 2 (Mine, angle 0) is copied in. Position 9 is past the three order entries and
  // falls back to 0, Confidential with angle 45. Every copied face ends as Arial.
  for (const Case &c : cases) {
    record_.WmkInfo = user_[0];
    record_.WmkInfo.nAngle = c.angle;
    record_.bWmk = c.bWmk;
    record_.wWmkListPos = c.pos;
    Odm_ResyncWatermark(&page_, &record_);
    EXPECT_EQ(record_.wWmkListPos, c.expectedPos) << c.what;
    EXPECT_EQ(Title(record_.WmkInfo), c.expectedTitle) << c.what;
    EXPECT_EQ(Face(record_.WmkInfo), "Arial") << c.what;
    EXPECT_EQ(record_.WmkInfo.nAngle, c.expectedPos == 2 ? 0 : 45) << c.what;
  }
}

TEST_F(ResyncTest, MissingListsAndEmptyOrdersChangeNothing) {
  record_.WmkInfo = Watermark("X", u"Elsewhere", u"Arial", 5);
  record_.bWmk = 1;
  record_.wWmkListPos = 1;
  // With the shared list's records missing, the record keeps its watermark and its position.
  sheet_.workArea().SharedWatermarks.pRecords = nullptr;
  Odm_ResyncWatermark(&page_, &record_);
  EXPECT_EQ(Title(record_.WmkInfo), "Elsewhere");
  EXPECT_EQ(record_.wWmkListPos, 1);

  sheet_.workArea().SharedWatermarks.pRecords = shared_;
  // An empty order list also leaves the record untouched. The null page and null record calls only
  // have to return.
  sheet_.workArea().nOrderCount = 0;
  Odm_ResyncWatermark(&page_, &record_);
  EXPECT_EQ(Title(record_.WmkInfo), "Elsewhere");
  Odm_ResyncWatermark(nullptr, &record_);
  Odm_ResyncWatermark(&page_, nullptr);
}

}  // namespace
