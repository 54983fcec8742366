// The quality view over the small pictures of PVFIX.DLL: the picture of the
// colour matching centred, the two-colour badge at its offset, the snapshot
// record while a sub-dialog is open.
#include <gtest/gtest.h>
#include <win/windows.h>

#include "preview.h"
#include "gdi_canvas.h"
#include "testing/standin_fixture.h"
#include "testing/ui_sheet.h"
#include "dproc.h"

namespace {

class QualityViewTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    hImages_ = LoadLibraryW(TestWinPath(PVFIX_DLL).c_str());
    ASSERT_NE(hImages_, nullptr);
    saved_ = g_UiModule.hImgRes;
    g_UiModule.hImgRes = hImages_;
  }
  void TearDown() override {
    g_UiModule.hImgRes = saved_;
    if (hImages_) FreeLibrary(hImages_);
    StandinTest::TearDown();
  }
  HMODULE hImages_ = nullptr, saved_ = nullptr;
  UiSheet sheet_;
};

constexpr COLORREF kOrange = RGB(255, 128, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

TEST_F(QualityViewTest, PictureCentredAndBadgeBelowItsOffset) {
  OEMDEV &rec = sheet_.record();
  rec.nColorMode = 2;
  rec.nColorMatch = 6;  // picture index 1: 373
  rec.nSelectTwoColors = 0;
  const RECT rc = {0, 0, 60, 200};
  gdi_test::Canvas canvas(60, 200);
  Page_DrawQualityView(canvas.dc(), &rc, sheet_.page(), 0);
  // 10 x 8 centred on 30, 100.
  EXPECT_EQ(canvas.At(25, 96), kOrange);
  EXPECT_EQ(canvas.At(34, 103), kOrange);
  EXPECT_EQ(canvas.At(24, 96), kWhite);
  EXPECT_EQ(canvas.At(25, 104), kWhite);
  // The badge 17 pixels below the default: y = 100 - 67 + 17.
  EXPECT_EQ(canvas.At(15, 50), kBlue);
  EXPECT_EQ(canvas.At(16, 51), kBlue);
  EXPECT_EQ(canvas.At(15, 49), kWhite);

  // Another matching: its picture is missing (nothing centred by it), the
  // badge at + 3.
  rec.nColorMatch = 0;
  gdi_test::Canvas other(60, 200);
  Page_DrawQualityView(other.dc(), &rc, sheet_.page(), 0);
  EXPECT_EQ(other.At(30, 100), kWhite);
  EXPECT_EQ(other.At(15, 36), kBlue);
  EXPECT_EQ(other.At(15, 50), kWhite);
  // No badge outside two-colour printing, nor for a pair outside 0 to 5.
  rec.nColorMode = 0;
  gdi_test::Canvas colour(60, 200);
  Page_DrawQualityView(colour.dc(), &rc, sheet_.page(), 0);
  EXPECT_EQ(colour.At(15, 36), kWhite);
  EXPECT_EQ(Page_GetTwoColourBadge(6), 0);
  EXPECT_EQ(Page_GetTwoColourBadge(5), 9958);
}

TEST_F(QualityViewTest, SnapshotWhileASubDialogIsOpen) {
  sheet_.record().nColorMatch = 6;
  Ui_SetSubDialogOpen(sheet_.page(), 1);  // the snapshot holds matching 6
  sheet_.record().nColorMatch = 0;
  const RECT rc = {0, 0, 60, 200};
  gdi_test::Canvas snap(60, 200), work(60, 200);
  Page_DrawQualityView(snap.dc(), &rc, sheet_.page(), 1);
  Page_DrawQualityView(work.dc(), &rc, sheet_.page(), 0);
  EXPECT_EQ(snap.At(30, 100), kOrange);
  EXPECT_EQ(work.At(30, 100), kWhite);
  // The frame both times.
  EXPECT_EQ(snap.At(1, 100), GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
}

}  // namespace
