// The Quality page on the shipped template: what it shows on small models,
// Default, and the watermark fit check of a hosting core driver's sheet.
#include <gtest/gtest.h>

#include <functional>

#include <standin/control.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/prsht.h>

#include "pages/quality.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "testing/xdt_fixture.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

// A small model: colour features, two resolutions, three colour matchings.
constexpr char kModelFeatures[] =
    "section FeatureSetting table\n"
    "  ColorSeparation = Enable\n  TonerSave = Enable\n  EdgeType = Enable\n  EdgeType_op = Enable\n";
constexpr char kTwoResolutions[] =
    "section Resolution records ResolutionRecord\n  default 600dpi\n"
    "  record 600dpi\n    Key = 600dpi_4bit\n    Text = \"600 dpi\"\n    ResoH = 600\n    ResoV = 600\n  end\n"
    "  record 1200dpi\n    Key = 1200dpi_1bit\n    Text = \"1200 dpi\"\n    ResoH = 1200\n    ResoV = 1200\n  end\n"
    "end\n";
constexpr char kColorSettings[] =
    "section ColorSetting items\n  Color_Auto = \"Auto\"\n  Color_ICM = \"ICM\"\n  Color_Custom = \"Custom\"\nend\n";

int g_marks;

class QualityPageTest : public UiModuleTest {
 public:
  // The control's own visibility (the page itself is not shown).
  bool Visible(int id) { return (GetWindowLongW(GetDlgItem(page_, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
  HWND page_ = nullptr;

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    g_PageHooks.pfnMarkPresetModified = [](HWND, OEMDEV *) { ++g_marks; };
    g_marks = 0;
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    Close();
    g_PageHooks = Page_DefaultHooks();
    Standin_UiReset();
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  // The device data of a small model in place of the shipped one.
  void LoadModel(const std::string &source) {
    const std::string path = HomeDir() + "/model.xdt";
    ASSERT_TRUE(WriteXdtFixture(path, source));
    Ui_FreeDeviceDataTables();
    XdtFile *pFile = Xdt_Open(WinPath(path).c_str());
    ASSERT_NE(pFile, nullptr);
    Ui_LoadDeviceData(pFile, nullptr);
    Xdt_Close(pFile);
    ASSERT_NE(g_pDeviceModel, nullptr);
  }
  void Open(PageContext *pPage) {
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(105), host_, Prc_DocQualityProc,
                               reinterpret_cast<LPARAM>(pPage));
    ASSERT_NE(page_, nullptr);
    Notify(PSN_SETACTIVE);
  }
  void Close() {
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    page_ = host_ = nullptr;
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  void ChooseResolution(int nItem) {
    SendDlgItemMessageW(page_, 1013, CB_SETCURSEL, WPARAM(nItem), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1013, CBN_SELENDOK), 0);
  }
  HWND host_ = nullptr;
};

// What the page shows on small models and printers.
TEST_F(QualityPageTest, PageCasesOnSmallModels) {
  struct Case {
    const char *name;
    std::string source;
    bool mono;
    uint8_t nColorMode;
    std::function<void(QualityPageTest &)> check;
  };
  const std::string base = std::string(kModelFeatures) + "end\n" + kTwoResolutions + kColorSettings;
  const Case cases[] = {
      {"two colours: lists instead of radios", std::string(kModelFeatures) + "  2Color = Enable\nend\n" +
                                                   kTwoResolutions + kColorSettings,
       false, 2,
       [](QualityPageTest &t) {
         for (int id : {1292, 1060, 1061}) EXPECT_FALSE(t.Visible(id)) << id;
         for (int id : {1833, 1835}) EXPECT_TRUE(t.Visible(id) && t.Enabled(id)) << id;
         EXPECT_FALSE(t.Visible(2220));
         EXPECT_EQ(SendDlgItemMessageW(t.page_, 1833, CB_GETCURSEL, 0, 0), 2);
       }},
      {"monochrome driver", base, true, 0,
       [](QualityPageTest &t) {
         for (int id : {1292, 1060, 1061}) EXPECT_TRUE(t.Visible(id) && !t.Enabled(id)) << id;
         EXPECT_EQ(IsDlgButtonChecked(t.page_, 1060), UINT(BST_CHECKED));
       }},
      {"one resolution", std::string(kModelFeatures) + "end\n" +
                             "section Resolution records ResolutionRecord\n  default 600dpi\n  record 600dpi\n"
                             "    Key = 600dpi_4bit\n    Text = \"600 dpi\"\n    ResoH = 600\n    ResoV = 600\n"
                             "  end\nend\n" + kColorSettings,
       false, 0,
       [](QualityPageTest &t) {
         EXPECT_FALSE(t.Enabled(1013));
         EXPECT_FALSE(t.Enabled(1165));
         EXPECT_TRUE(t.Visible(1007));
       }},
      {"no ICM or custom colour matching", std::string(kModelFeatures) + "end\n" + kTwoResolutions +
                                               "section ColorSetting items\n  Color_Auto = \"Auto\"\nend\n",
       false, 0,
       [](QualityPageTest &t) {
         EXPECT_TRUE(t.Enabled(1013));
         EXPECT_FALSE(t.Visible(1007));
         EXPECT_FALSE(t.Visible(1119));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoadModel(c.source));
    HANDLE hPrinter = hPrinter_;
    if (c.mono) {
      InstallSettingsDriver(kSettingsMonoDriver);
      AddSettingsPrinter(u"Mono", kSettingsMonoDriver);
      hPrinter = OpenSettingsPrinter(u"Mono");
    }
    UiSheet sheet(hPrinter);
    sheet.record().nColorMode = c.nColorMode;
    ASSERT_NO_FATAL_FAILURE(Open(sheet.page()));
    c.check(*this);
    Close();
    if (c.mono) ClosePrinter(hPrinter);
  }
}

// Default brings back the counted members as a change, and the colour
// details and profiles of the dialogs silently.
TEST_F(QualityPageTest, DefaultCopiesProfilesWithoutMarkingTheSheetChanged) {
  ASSERT_NO_FATAL_FAILURE(Open(sheet_->page()));
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
  ASSERT_NE(pDef, nullptr);
  OEMDEV &rec = sheet_->record();
  rec.ColorICM.nIntent = uint8_t(pDef->ColorICM.nIntent + 1);
  rec.nSimCMYKGray = int16_t(pDef->nSimCMYKGray + 1);
  rec.CharRGBSc.dwSrcType = pDef->CharRGBSc.dwSrcType + 1;
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  EXPECT_EQ(rec.ColorICM.nIntent, pDef->ColorICM.nIntent);
  EXPECT_EQ(rec.nSimCMYKGray, pDef->nSimCMYKGray);
  EXPECT_EQ(rec.CharRGBSc.dwSrcType, pDef->CharRGBSc.dwSrcType);
  EXPECT_EQ(g_marks, 0);

  rec.bTonerSave = uint8_t(!pDef->bTonerSave);
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  EXPECT_EQ(rec.bTonerSave, pDef->bTonerSave);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1009), UINT(pDef->bTonerSave ? BST_CHECKED : BST_UNCHECKED));
  EXPECT_EQ(g_marks, 1);
}

// Without the right to change document settings the edge controls stay
// disabled with the rest of the read-only list.
TEST_F(QualityPageTest, EdgeStrengthIsReadOnlyWithoutRights) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(std::string(kModelFeatures) + "end\n" + kTwoResolutions + kColorSettings));
  sheet_->state().bCanChange = 0;
  ASSERT_NO_FATAL_FAILURE(Open(sheet_->page()));
  for (int id : {2347, 2348, 1013, 1028, 1032}) EXPECT_FALSE(Enabled(id)) << id;
  SendMessageW(page_, WM_COMMAND, 1298, 0);  // a handler's update
  EXPECT_FALSE(Enabled(2347));
}

// The watermark fit check with text measurements failing above a height:
// the hosting core driver's sheet flags the high resolution and refuses it
// with the warning; the printer interface's own sheet does neither.
TEST_F(QualityPageTest, WatermarkFitCheckFlagsAndRefusesHighResolutions) {
  auto setWatermark = [](OEMDEV *pRec, const char16_t *face, uint16_t wSize) {
    WatermarkRecord wm = {};
    memcpy(wm.szFontName, face, std::char_traits<char16_t>::length(face) * 2);
    memcpy(wm.szWmkStr, u"DRAFT", 10);
    wm.nStyle = 3;  // bold
    wm.wSize = wSize;
    memcpy(reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, WmkInfo), &wm, sizeof wm);
    pRec->bWmk = 1;
  };
  const ResolutionRow *pRows = g_pDeviceModel->ResolutionList;
  ASSERT_EQ(pRows[0].ResoV, 600);
  ASSERT_EQ(pRows[1].ResoV, 1200);
  Standin_GdiFailTextExtentAbove(250);  // 20 points fit at 600 dpi, not at 1200

  PluginHost host;
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  OEMDEV *pRec = Ui_GetOemDev(&hosted);
  *pRec = sheet_->record();
  setWatermark(pRec, u"Times New Roman", 20);
  pRec->byResolution = uint8_t(pRows[0].nValue);
  ASSERT_NO_FATAL_FAILURE(Open(&hosted));
  const PageWorkArea *pArea = Ui_GetPageWorkArea(&hosted);
  EXPECT_EQ(pArea->WatermarkFitSize[0], 20);
  EXPECT_GT(pArea->WatermarkFitSize[1], 1);
  EXPECT_LT(pArea->WatermarkFitSize[1], 20);
  EXPECT_EQ(pRows[0].nMark, 0);
  EXPECT_NE(pRows[1].nMark, 0);
  const int nBoxes = Standin_UiMessageBoxCount();
  ChooseResolution(1);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
  const std::string line = "\n  " + std::to_string(pArea->WatermarkFitSize[1]) + " points";
  EXPECT_NE(std::u16string(box.text).find(std::u16string(line.begin(), line.end())), std::u16string::npos)
      << Standin_Utf16ToUtf8(box.text);
  EXPECT_EQ(pRec->byResolution, pRows[0].nValue);
  EXPECT_EQ(SendDlgItemMessageW(page_, 1013, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(g_marks, 0);
  Close();

  // A text that cannot be measured at any size ends at 1; a face that is not
  // installed leaves every row at the watermark's size.
  Standin_GdiFailTextExtentAbove(0);
  setWatermark(pRec, u"Times New Roman", 3);
  Page_CheckWatermarkFit(&hosted);
  EXPECT_EQ(pArea->WatermarkFitSize[0], 1);
  EXPECT_EQ(pArea->WatermarkFitSize[1], 1);
  setWatermark(pRec, u"No Such Face", 3);
  Page_CheckWatermarkFit(&hosted);
  EXPECT_EQ(pArea->WatermarkFitSize[0], 3);
  EXPECT_EQ(pArea->WatermarkFitSize[1], 3);

  // The printer interface's sheet: no flag, no warning, the change is taken.
  Standin_GdiFailTextExtentAbove(250);
  setWatermark(&sheet_->record(), u"Times New Roman", 20);
  sheet_->record().byResolution = uint8_t(pRows[0].nValue);
  ASSERT_NO_FATAL_FAILURE(Open(sheet_->page()));
  EXPECT_EQ(pRows[1].nMark, 0);
  ChooseResolution(1);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  EXPECT_EQ(sheet_->record().byResolution, pRows[1].nValue);
  EXPECT_EQ(sheet_->record().nResoV, 1200);
  EXPECT_EQ(g_marks, 1);
}

}  // namespace
