// The rendering library's questions to its device model: duplex limits,
// binding edges, output and special-layout papers, tray settings and the
// selected machine's printable width. The model is the shipped one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_lists.h"
#include "jobset_fixture.h"
#include "job/model_queries.h"
#include "page_rules.h"

namespace {

class ModelQueriesTest : public RenderSettingsTest {
 protected:
  void SetUp() override {
    RenderSettingsTest::SetUp();
    block_ = DefaultBlock();
    rec_ = &Settings(block_)->DriverDM.OemDev;
  }
  DeviceModel *Model() { return g_Drender.pModel; }
  // A device record carrying the block's settings at its fixed position.
  const PDEV *Device() {
    device_.assign(PDEV_SIZE, 0);
    memcpy(device_.data() + 8, block_.data(), block_.size());
    return reinterpret_cast<const PDEV *>(device_.data());
  }
  int MachineOptionSlot() {
    for (int i = 0; g_Drender.pDeviceOptions && g_Drender.pDeviceOptions[i].szKey[0]; ++i)
      if (strcmp(g_Drender.pDeviceOptions[i].szKey, "OpMachine") == 0) return i;
    return -1;
  }

  std::vector<BYTE> block_, device_;
  OEMDEV *rec_ = nullptr;
};

TEST_F(ModelQueriesTest, DuplexLimitsJudgeTheOutputOrTheDocumentPaper) {
  struct Case {
    int type;
    int16_t out, outW, outL, doc, docW, docL, media;
    int expected;
  } cases[] = {
      {3, 256, 1396, 2970, 9, 2100, 2970, 0, 0},  // one tenth of a millimetre too narrow
      {3, 256, 1397, 2970, 9, 2100, 2970, 0, 1},
      {3, 256, 3112, 4572, 9, 2100, 2970, 0, 1},
      {3, 256, 3113, 2970, 9, 2100, 2970, 0, 0},
      {3, 256, 2100, 4573, 9, 2100, 2970, 0, 0},
      {3, 256, 2100, 1479, 9, 2100, 2970, 0, 0},
      {3, 20, 2100, 2970, 9, 2100, 2970, 0, 0},     // a paper that never prints two-sided
      {3, 9, 2100, 2970, 9, 2100, 2970, 265, 0},    // a media type that never does
      {3, 9, 2100, 2970, 9, 2100, 2970, 272, 1},
      {3, 357, 0, 0, 9, 2100, 2970, 0, 1},          // judged by the document paper
      {3, 357, 2100, 2970, 20, 2100, 2970, 0, 0},
      {3, 356, 2100, 2970, 256, 1396, 2970, 0, 0},
      {4, 6, 2100, 2970, 9, 2100, 2970, 0, 0},
      {4, 9, 1819, 2970, 9, 2100, 2970, 0, 0},
      {4, 9, 1820, 9000, 9, 2100, 2970, 0, 1},
      {4, 9, 2100, 2970, 9, 2100, 2970, 273, 0},
      {1, 20, 10, 10, 9, 2100, 2970, 265, 1},       // no limits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " out " << c.out << " " << c.outW << "x" << c.outL);
    Model()->Dlg_ColorSetting = c.type;
    PageSettingsSnapshot s = {};
    s.nOutPaperSize = c.out;
    s.nOutPaperWidth = c.outW;
    s.nOutPaperLength = c.outL;
    s.nPaperSize = c.doc;
    s.nPaperWidth = c.docW;
    s.nPaperLength = c.docL;
    s.nMediaType = c.media;
    EXPECT_EQ(Dev_PageFitsDuplex(Device(), &s), c.expected);
  }
}

TEST_F(ModelQueriesTest, TraySettingsFollowTheDocumentTrayForTray7FFF) {
  const int nAuto = Page_GetAutoTrayId();
  ASSERT_EQ(nAuto, 7);
  rec_->PTInfoAuto.nValue = 7;
  rec_->PTInfoAuto.nPaperWeight = 3;
  rec_->PTInfoAuto.nPaperColor = 4;
  rec_->PTInfoAuto.nPaperPrePunched = 1;
  for (int i = 0; i < ODM_TRAY_ENTRIES; ++i) rec_->PTInfoEach[i].nValue = int16_t(100 + i);
  rec_->PTInfoEach[2].nValue = 2;
  rec_->PTInfoEach[2].nPaperWeight = 5;
  rec_->PTInfoEach[2].nPaperColor = 6;
  rec_->PTInfoEach[2].nPaperPrePunched = 0;
  struct Case {
    int16_t defaultSource;
    int tray;
    int weight, color, punched;
  } cases[] = {
      {7, TRAY_SAME_AS_DOCUMENT, 3, 4, 1},  // the automatic tray: PTInfoAuto
      {2, TRAY_SAME_AS_DOCUMENT, 5, 6, 0},
      {2, 7, 3, 4, 1},
      {7, 2, 5, 6, 0},
      {7, 9, 0, 0, 0},  // no entry names the tray
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.defaultSource << " " << c.tray);
    rec_->nDefaultSource = c.defaultSource;
    EXPECT_EQ(Dev_GetTrayPaperWeight(Model(), c.tray, rec_), c.weight);
    EXPECT_EQ(Dev_GetTrayPaperColor(Model(), c.tray, rec_), c.color);
    EXPECT_EQ(Dev_GetTrayPrePunched(Model(), c.tray, rec_), c.punched);
  }
}

TEST_F(ModelQueriesTest, SpecialLayoutTakesTheCounterpartOrTheHalvedSize) {
  struct Case {
    int paper;
    BOOL output;
    int32_t id, width, length;
    const char *name, *text;
  } cases[] = {
      {9, FALSE, 11, 1480, 2100, "A5", "A5"},  // A4's counterpart row
      {8, TRUE, 9, 2100, 2970, "A4", "A4"},
      {512, TRUE, 256, 1485, 2100, "UserPaper", "CUSTOM"},   // sizOutPaper 2100 x 2970
      {0x1002, FALSE, 256, 1500, 2000, "UserPaper", "CUSTOM"},  // sizPaper 2000 x 3000
      {256, FALSE, 256, 1000, 1200, "UserPaper", "CUSTOM"},  // sizInUserDefPaperMM 1200 x 2000
      {256, TRUE, 256, 500, 900, "UserPaper", "CUSTOM"},     // sizOutUserDefPaperMM 900 x 1000
      {999, FALSE, 0, 0, 0, "", ""},                         // not listed
  };
  rec_->sizOutPaper.cx = 2100;
  rec_->sizOutPaper.cy = 2970;
  rec_->sizPaper.cx = 2000;
  rec_->sizPaper.cy = 3000;
  rec_->sizInUserDefPaperMM.cx = 1200;
  rec_->sizInUserDefPaperMM.cy = 2000;
  rec_->sizOutUserDefPaperMM.cx = 900;
  rec_->sizOutUserDefPaperMM.cy = 1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paper);
    char szName[DEV_PAPER_NAME_SIZE], szText[DEV_PAPER_TEXT_SIZE];
    memset(szName, 'x', sizeof(szName));
    memset(szText, 'x', sizeof(szText));
    int32_t nId = -1;
    PaperGeometry g;
    memset(&g, 0x55, sizeof(g));
    EXPECT_EQ(Dev_GetSpecialLayoutEntry(Model(), c.paper, c.output, rec_, szName, &nId, &g, szText), c.id ? 1 : 0);
    EXPECT_EQ(nId, c.id);
    EXPECT_EQ(g.nWidth, c.width);
    EXPECT_EQ(g.nLength, c.length);
    EXPECT_STREQ(szName, c.name);
    EXPECT_STREQ(szText, c.text);
    if (c.id) {
      EXPECT_EQ(g.Margins[0], 42);
    }
  }
  // Null outputs are allowed.
  EXPECT_EQ(Dev_GetSpecialLayoutEntry(Model(), 9, FALSE, rec_, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(ModelQueriesTest, OutputPaperIsTheDocumentPaperUnlessASpecialLayoutApplies) {
  rec_->nPaperSize = 9;
  rec_->sizPaper.cx = 2100;
  rec_->sizPaper.cy = 2970;
  rec_->rcMargin.left = 11;
  rec_->sizOutPaper.cx = 1000;
  rec_->sizOutPaper.cy = 1500;
  struct Case {
    int16_t out;
    uint8_t layout;
    int result;
    int32_t width, length, left;
    int same;
  } cases[] = {
      {357, 0, 1, 2100, 2970, 11, 1},
      {356, 0, 1, 2100, 2970, 11, 1},
      {358, 1, 1, 2100, 2970, 11, 1},   // 358 is the document paper even in a special layout
      {357, 1, 1, 1480, 2100, 42, 0},   // the counterpart of A4
      {8, 0, 1, 2970, 4200, 42, 0},     // a paper row
      {512, 0, 1, 1000, 1500, 42, 0},   // sizOutPaper with the user-defined row's margins
      {999, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.out << " layout " << int(c.layout));
    rec_->nOutPaperSize = c.out;
    rec_->bLayout = c.layout;
    SIZE size = {-1, -1};
    RECT margins = {-1, -1, -1, -1};
    EXPECT_EQ(Dev_GetOutputPaperGeometry(Model(), rec_, &size, &margins), c.result);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.length);
    EXPECT_EQ(margins.left, c.left);
    EXPECT_EQ(Dev_IsOutputSameAsDocument(Model(), rec_), c.same);
  }
  // The entry of a page: the snapshot's papers, not the job's.
  rec_->bLayout = 0;
  rec_->nOutPaperSize = 8;
  PageSettingsSnapshot s = {};
  s.nPaperSize = 9;
  s.nPaperWidth = 2100;
  s.nPaperLength = 2970;
  s.nOutPaperSize = 357;
  s.nOrientation = 1;
  char szName[DEV_PAPER_NAME_SIZE];
  int32_t nId = 0;
  PaperGeometry g;
  const PDEV *pDevice = Device();
  ASSERT_EQ(Dev_GetSnapshotPaperEntry(Model(), pDevice, &s, szName, &nId, &g), 1);
  EXPECT_STREQ(szName, "A4");
  EXPECT_EQ(nId, 9);
  EXPECT_EQ(g.nWidth, 2100);
  EXPECT_EQ(g.nLength, 2970);
  EXPECT_EQ(Dev_GetJobRecord(pDevice)->nOutPaperSize, 8);  // the job's settings are not changed
}

TEST_F(ModelQueriesTest, PrintableWidthOfTheSelectedMachine) {
  const int nSlot = MachineOptionSlot();
  ASSERT_GE(nSlot, 0);
  DevOption option = Settings(block_)->DevDM.Option;
  struct Case {
    int32_t value;  // the option's value: the machine's position in its list
    int32_t expected;
  } cases[] = {{1, 2886}, {7, 2886}, {-1, 2886}, {2, 3116}, {1, 2886}, {0, 3116}};
  Model()->PrintableWidth = 3116;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    option.nOptionValue[nSlot] = c.value;
    Dev_ApplyMachinePrintableWidth(&option, nullptr);
    EXPECT_EQ(Model()->PrintableWidth, c.expected);
  }
  // Without the block or the option table nothing changes.
  option.nOptionValue[nSlot] = 1;
  Model()->PrintableWidth = 1234;
  Dev_ApplyMachinePrintableWidth(nullptr, nullptr);
  DeviceOptionRow *pTable = g_Drender.pDeviceOptions;
  g_Drender.pDeviceOptions = nullptr;
  Dev_ApplyMachinePrintableWidth(&option, nullptr);
  g_Drender.pDeviceOptions = pTable;
  EXPECT_EQ(Model()->PrintableWidth, 1234);
}

TEST_F(ModelQueriesTest, FlagsBindingAndPrinterName) {
  EXPECT_EQ(Dev_GetModelFlag(9), 1);
  EXPECT_EQ(Dev_GetModelFlag(-1), 1);
  Model()->BookletPrint = 1;
  EXPECT_EQ(Dev_GetModelFlag(DEV_FLAG_BOOKLET_PRINT), 1);
  Model()->OHPPrint = 0;
  EXPECT_EQ(Dev_GetModelFlag(DEV_FLAG_OHP_PRINT), 0);

  rec_->nDuplex = 3;
  EXPECT_EQ(Dev_IsBookletOn(Device()), 1);
  EXPECT_EQ(Dev_IsImposed(Device()), 1);
  rec_->nDuplex = 1;
  EXPECT_EQ(Dev_IsImposed(Device()), 0);
  EXPECT_EQ(Dev_IsBookletOn(nullptr), 0);

  // A4's binding-edge value is 0: portrait binds left, landscape top; the
  // combination layout judges the other orientation.
  struct Case {
    int orientation;
    uint8_t layout;
    int expected;
  } cases[] = {{1, 0, BINDING_LEFT}, {2, 0, BINDING_TOP}, {1, 1, BINDING_TOP}, {2, 1, BINDING_LEFT}};
  for (const Case &c : cases) {
    rec_->bLayout = c.layout;
    EXPECT_EQ(Dev_ResolveAutoBindingPosition(Model(), 9, c.orientation, rec_), c.expected)
        << c.orientation << " " << int(c.layout);
  }

  AddPrinter(kJobsetPrinter);
  WCHAR szName[DEV_PRINTER_NAME_CCH];
  ASSERT_TRUE(Reg_GetPrinterName(Open(), szName));
  EXPECT_EQ(std::u16string(szName), u"P1");
  EXPECT_FALSE(Reg_GetPrinterName(nullptr, szName));
}

}  // namespace
