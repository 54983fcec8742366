// The settings icon panel: what each cell shows for the settings and the
// model, and its drawing with tooltips on a page, over the small pictures of
// PVFIX.DLL.
#include <gtest/gtest.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/windows.h>

#include <string>
#include <vector>

#include "dialog_builder.h"
#include "hints.h"
#include "preview.h"
#include "gdi_canvas.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

struct Shown {
  std::vector<int> images, masks, tips;
  bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Shown &s) {
  auto list = [&](const char *name, const std::vector<int> &v) {
    os << name;
    for (int n : v) os << " " << n;
    os << "; ";
  };
  list("images", s.images);
  list("masks", s.masks);
  list("tips", s.tips);
  return os;
}

class IconPanelTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    ResetSettings();
    sheet_.record() = Record();
    model_ = g_pDeviceModel;
  }
  void TearDown() override {
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  Shown Cell(int nRow, int nColumn, BOOL bStandAlone = TRUE) {
    const IconPanelCell cell =
        Page_GetIconPanelCell(nRow, nColumn, &sheet_.record(), Ui_GetDevOption(sheet_.page()), bStandAlone);
    Shown s;
    s.images.assign(cell.Images, cell.Images + cell.nIcons);
    s.masks.assign(cell.Masks, cell.Masks + cell.nIcons);
    s.tips.assign(cell.Tips, cell.Tips + cell.nTips);
    return s;
  }
  UiSheet sheet_;
  DeviceModel *model_ = nullptr;
};

TEST_F(IconPanelTest, RowZeroWithoutItsOptionalFeatures) {
  model_->ImageShift = model_->Chapter = model_->DivideOutput = 0;
  model_->Folding = model_->CenterStaple = 0;
  EXPECT_EQ(Cell(0, 0), (Shown{{803}, {804}, {1}}));
  for (int j = 1; j < 5; ++j) EXPECT_EQ(Cell(0, j), Shown{}) << j;
  model_->ImageShift = 1;
  sheet_.record().bImgShift = 1;
  EXPECT_EQ(Cell(0, 1), (Shown{{819}, {820}, {21}}));
  EXPECT_EQ(Cell(1, 4), Shown{});
  EXPECT_EQ(Cell(2, 3), Shown{});
}

TEST_F(IconPanelTest, OutputMethods) {
  OEMDEV &rec = sheet_.record();
  model_->Tandem = 1;
  const struct {
    int nMethod;
    bool bTandem, bForm;
    Shown shown;
  } cases[] = {
      {3, false, false, {{803, 811}, {804, 812}, {4}}},
      {9, false, false, {{803, 815}, {804, 816}, {6}}},
      {7, false, false, {{807}, {808}, {2}}},
      {11, false, false, {{1086}, {1087}, {9}}},
      {0, false, false, {{803}, {804}, {1}}},
      {10, true, false, {{813, 805}, {814, 806}, {5, 7}}},
      {3, true, true, {{801}, {802}, {8}}},
  };
  for (const auto &c : cases) {
    rec.nOutputMethod = uint8_t(c.nMethod);
    rec.bTandem = c.bTandem;
    rec.bCreateForm = c.bForm;
    EXPECT_EQ(Cell(0, 0), c.shown) << c.nMethod;
  }
  model_->Tandem = 0;
  rec.bCreateForm = 0;
  EXPECT_EQ(Cell(0, 0), (Shown{{803, 811}, {804, 812}, {4}})) << "tandem needs the model's feature";
}

TEST_F(IconPanelTest, FoldingAndTrim) {
  OEMDEV &rec = sheet_.record();
  const struct {
    bool bFolding, bCenterStaple, bTrim;  // the model's
    uint8_t bFold, nMode, bStapleFold, bTrimSet;
    Shown shown;
  } cases[] = {
      {false, true, false, 0, 0, 1, 0, {{837}, {838}, {81}}},
      {false, true, true, 0, 0, 1, 1, {{839}, {840}, {81, 91}}},
      {false, true, false, 0, 0, 0, 0, {{833}, {834}, {80}}},
      {true, false, false, 1, 4, 0, 0, {{847}, {848}, {52}}},
      {true, true, true, 1, 15, 1, 1, {{855}, {856}, {65, 81, 91}}},
      {true, false, true, 1, 99, 0, 0, {{845}, {846}, {51, 90}}},
      {true, true, false, 0, 4, 0, 0, {{833}, {834}, {50, 80}}},
  };
  for (const auto &c : cases) {
    model_->Folding = c.bFolding;
    model_->CenterStaple = c.bCenterStaple;
    model_->Trim = c.bTrim;
    rec.bFolding = c.bFold;
    rec.nFoldingMode = c.nMode;
    rec.bCenterStapleFold = c.bStapleFold;
    rec.bTrim = c.bTrimSet;
    EXPECT_EQ(Cell(0, 4), c.shown) << c.bFolding << c.bCenterStaple << c.bTrim << " mode " << int(c.nMode);
  }
}

TEST_F(IconPanelTest, CoversSeparatorsAndTransparencies) {
  OEMDEV &rec = sheet_.record();
  EXPECT_EQ(Cell(1, 0), (Shown{{871}, {872}, {103, 108}}));
  rec.bFrontCover = 1;
  rec.nFrontCoverMode = 2;
  rec.bBackCover = 1;
  rec.nBackCoverMode = 4;
  EXPECT_EQ(Cell(1, 0), (Shown{{867, 873, 879}, {868, 874, 880}, {106, 109}}));

  model_->SeparatePagePrint = 1;
  rec.CoverPrinter.bSeparator = 1;
  rec.CoverPrinter.nSeparatorMode = 3;
  EXPECT_EQ(Cell(1, 1), (Shown{{889}, {890}, {124}}));
  model_->OHP_Interleave = 1;
  rec.bOHP = 1;
  rec.nOHPMode = 2;
  EXPECT_EQ(Cell(1, 2), (Shown{{900}, {898}, {132}}));
  rec.bOHP = 0;
  EXPECT_EQ(Cell(1, 2), (Shown{{899}, {898}, {130}}));
}

TEST_F(IconPanelTest, WatermarkAndOverlay) {
  OEMDEV &rec = sheet_.record();
  model_->Overlay = 0;
  rec.bWmk = 1;
  rec.WmkInfo.bBkGrnd = 1;
  EXPECT_EQ(Cell(1, 3), (Shown{{909}, {906}, {151}}));
  rec.WmkInfo.bBkGrnd = 0;
  EXPECT_EQ(Cell(1, 3), (Shown{{908}, {906}, {152}}));
  // A core driver's booklet on a model that makes booklets shows none.
  model_->BookletPrint = 1;
  rec.nDuplex = 3;
  EXPECT_EQ(Cell(1, 3, FALSE), (Shown{{907}, {906}, {150}}));
  EXPECT_EQ(Cell(1, 3, TRUE), (Shown{{908}, {906}, {152}}));

  model_->Overlay = 1;
  rec.nDuplex = 0;
  rec.bOverlay = 1;
  EXPECT_EQ(Cell(1, 3), (Shown{{11120}, {11121}, {225}}));
  rec.bCreateForm = 1;
  EXPECT_EQ(Cell(1, 3), (Shown{{11122}, {11123}, {224}}));
  rec.bWmk = 0;
  EXPECT_EQ(Cell(1, 3), (Shown{{11116}, {11117}, {221}}));
  rec.bCreateForm = 0;
  rec.bOverlay = 0;
  EXPECT_EQ(Cell(1, 3), (Shown{{11112}, {11113}, {220}}));
}

TEST_F(IconPanelTest, ColourAndDeviceFunctions) {
  OEMDEV &rec = sheet_.record();
  rec.nColorMode = 0;
  rec.nColorMatch = 6;
  EXPECT_EQ(Cell(2, 0), (Shown{{912}, {913}, {166}}));
  rec.nColorMode = 1;
  rec.nColorMatch = 7;
  EXPECT_EQ(Cell(2, 0), (Shown{{930}, {931}, {187}}));
  rec.nColorMatch = 200;
  EXPECT_EQ(Cell(2, 0), (Shown{{930}, {931}, {180}}));

  model_->UserAuthentication = model_->AccountTrackSetting = 1;
  DevOption *pOptions = Ui_GetDevOption(sheet_.page());
  ASSERT_TRUE(Dev_SetDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_Dis"));
  ASSERT_TRUE(Dev_SetDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevAccountTrack", "DevAccountTrack_Ena"));
  EXPECT_EQ(Cell(2, 1), (Shown{{948}, {949}, {200}}));
  EXPECT_EQ(Cell(2, 2), (Shown{{954}, {955}, {211}}));
}

// The panel on a page: icons over the fixture's pictures, and one tooltip
// per cell that shows something.
class IconPanelDrawTest : public IconPanelTest {
 protected:
  void SetUp() override {
    IconPanelTest::SetUp();
    // The tooltip texts, as start-up loads them.
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadMessageSection(pFile, "ViewTipsStr", g_MessageStrTable.hBlocks[MSG_VIEW_TIP]);
    Xdt_Close(pFile);
    hImages_ = LoadLibraryW(TestWinPath(PVFIX_DLL).c_str());
    ASSERT_NE(hImages_, nullptr);
    saved_ = g_UiModule.hImgRes;
    g_UiModule.hImgRes = hImages_;
    DialogSpec spec;
    spec.style = WS_POPUP | WS_VISIBLE;
    spec.items = {{kStatic, nullptr, u"", IDC_ICON_PANEL, WS_CHILD | WS_VISIBLE, 20, 10, 40, 30}};
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    page_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
    ASSERT_NE(page_, nullptr);
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet_.page()));
    tooltip_ = Hint_CreateTooltipWindow(page_);
    // Only the cells of the output method and the chapter, so that the
    // picture holds the fixture's pictures alone.
    model_->ImageShift = model_->DivideOutput = model_->Folding = model_->CenterStaple = 0;
    model_->SeparatePagePrint = model_->OHP_Interleave = model_->Overlay = 0;
    model_->UserAuthentication = model_->AccountTrackSetting = model_->Tandem = 0;
    model_->Chapter = 1;
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    g_UiModule.hImgRes = saved_;
    if (hImages_) FreeLibrary(hImages_);
    Ui_FreeMessageTables();
    IconPanelTest::TearDown();
  }
  std::string TipOfCell(const RECT &rcCell) {
    RECT rcPanel;
    Hint_GetControlClientRect(page_, IDC_ICON_PANEL, &rcPanel);
    const int nTools = int(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < nTools; ++i) {
      WCHAR text[512] = {};
      TOOLINFOW ti = {};
      ti.cbSize = sizeof ti;
      if (!SendMessageW(tooltip_, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti))) continue;
      if (ti.rect.left != rcPanel.left + rcCell.left || ti.rect.top != rcPanel.top + rcCell.top) continue;
      ti.lpszText = text;
      SendMessageW(tooltip_, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&ti));
      return U8(text);
    }
    return "(none)";
  }
  HMODULE hImages_ = nullptr, saved_ = nullptr;
  HWND page_ = nullptr, tooltip_ = nullptr;
};

TEST_F(IconPanelDrawTest, IconsFitTheirCellsAndCarryTheirTips) {
  OEMDEV &rec = sheet_.record();
  rec.nOutputMethod = 3;
  rec.bChapterMode = 0;
  rec.bWmk = 1;
  rec.WmkInfo.bBkGrnd = 1;
  const std::u16string title = u"DRAFT";
  memcpy(rec.WmkInfo.szWmkTitle, title.c_str(), (title.size() + 1) * sizeof(WCHAR));
  // Cells of 10 x 10 from 3, 3.
  gdi_test::Canvas canvas(56, 36);
  const RECT rc = {0, 0, 56, 36};
  Page_DrawSettingsIconPanel(canvas.dc(), &rc, page_, tooltip_);

  // 803 at the output cell's corner 1:1, 811's blue middle over it.
  EXPECT_EQ(canvas.At(3 + 0, 3 + 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(3 + 2, 3 + 2), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(3 + 7, 3 + 7), RGB(255, 255, 255));
  // 821 (40 x 20) scaled by a quarter to 10 x 5, centred in its cell at 23, 3.
  EXPECT_EQ(canvas.At(27, 3 + 5 - 2), RGB(255, 255, 0));
  EXPECT_EQ(canvas.At(27, 3 + 5 - 2 + 4), RGB(255, 255, 0));
  EXPECT_EQ(canvas.At(27, 3 + 1), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(27, 3 + 9), RGB(255, 255, 255));
  // 909 over its shared mask 906 in the watermark cell (row 1, column 3).
  EXPECT_EQ(canvas.At(33 + 1, 13 + 1), RGB(0, 128, 0));
  // The colour cell's 910 has no mask in the fixture: not drawn, yet its tip is there.
  EXPECT_EQ(canvas.At(3 + 1, 23 + 1), RGB(255, 255, 255));

  EXPECT_EQ(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0), 5);  // output, chapter, covers, watermark, colour
  EXPECT_EQ(TipOfCell({3, 3, 13, 13}), "Output Method: Proof and Print");
  EXPECT_EQ(TipOfCell({33, 13, 43, 23}), "Watermark: DRAFT (Transparent)");
  EXPECT_EQ(TipOfCell({3, 13, 13, 23}), "Front Cover: Off\r\nBack Cover: Off");
  EXPECT_EQ(TipOfCell({43, 3, 53, 13}), "(none)") << "a cell without its feature";

  // Drawn again after a change: one tool a cell still, with the new text.
  rec.nOutputMethod = 1;
  Page_DrawSettingsIconPanel(canvas.dc(), &rc, page_, tooltip_);
  EXPECT_EQ(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0), 5);
  EXPECT_EQ(TipOfCell({3, 3, 13, 13}), "Output Method: Secure Print");
}

TEST_F(IconPanelDrawTest, MissingPicturesLeaveTheirCellsWhite) {
  g_UiModule.hImgRes = nullptr;
  gdi_test::Canvas canvas(56, 36);
  const RECT rc = {0, 0, 56, 36};
  Page_DrawSettingsIconPanel(canvas.dc(), &rc, page_, tooltip_);
  for (int y = 4; y < 32; ++y)
    for (int x = 4; x < 52; ++x) ASSERT_EQ(canvas.At(x, y), RGB(255, 255, 255)) << x << "," << y;
  EXPECT_EQ(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0), 5);
}

}  // namespace
