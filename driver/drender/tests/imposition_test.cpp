// Page placement (binding margin, image shift, shrink, reduction, poster
// tiles) and the n-up cells (grid, order, transform, borders) on a device
// record whose output is captured, with a small device model of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_lists.h"
#include "imposition/imposition.h"
#include "imposition/page_capture.h"
#include "draw/page_transform.h"
#include "xl_capture_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ImpositionTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    model_.ImageShiftPrint = 1;
    g_Drender.pModel = &model_;
    OEMDEV &r = Record();
    r.nResoH = r.nResoV = 600;
    r.nPaperSize = 256;  // user-defined: no paper row needed
    r.sizPaper = {2100, 2970};
    r.sizInUserDefPaperMM = {2100, 2970};
    r.nOutPaperSize = 358;
    r.nOrientation = 1;
    r.nScale = 100;
    r.bScaleAuto = 0;
    Pdev_ComputePageGeometry(&Dev()->Geometry, &Dev()->Settings, 1);
  }
  void TearDown() override {
    g_Drender.pModel = nullptr;
    XlCaptureTest::TearDown();
  }
  DeviceModel model_{};
};

// Binding margins and image shifts by sheet side.
TEST_F(ImpositionTest, BindingMarginAndImageShiftFollowTheSheetSide) {
  OEMDEV &r = Record();
  r.bBinding = 1;
  r.nBinding = 15;
  r.nBindingUp = 5;
  r.nBindingDown = 5;
  struct Case {
    int nPosition, nSide;
    int32_t x, y;
  } cases[] = {{15, 0, 119, 0}, {15, 1, -119, 0}, {16, 0, -119, 0}, {17, 0, 0, 119}, {3, 1, 0, 119}, {12, 0, 0, 0}};
  for (const Case &c : cases) {
    r.nBinding = static_cast<uint8_t>(c.nPosition);
    Dev()->nSideCounter = c.nSide;
    int32_t x = 7, y = 7;
    Imp_GetBindingOffset(Dev(), &r, &x, &y);
    EXPECT_EQ(x, c.x) << c.nPosition << "/" << c.nSide;
    EXPECT_EQ(y, c.y) << c.nPosition << "/" << c.nSide;
  }

  r.bImgShift = 1;
  r.nFrontImgShiftY = 20;
  r.nBackImgShiftY = -20;
  r.nFrontImgShiftX = -20;
  int32_t x, y;
  Dev()->nSideCounter = 0;
  Imp_GetImageShiftOffset(Dev(), &r, &x, &y);
  EXPECT_EQ(x, -48);
  EXPECT_EQ(y, -48);
  Dev()->nSideCounter = 1;
  Imp_GetImageShiftOffset(Dev(), &r, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 48);
  // Without the model's driver-side image shift nothing moves.
  model_.ImageShiftPrint = 0;
  Imp_GetImageShiftOffset(Dev(), &r, &x, &y);
  EXPECT_EQ(y, 0);
}

TEST_F(ImpositionTest, BindingShrinkMakesRoomForTheMargin) {
  OEMDEV &r = Record();
  // Printable width 1900 (0.1 mm): 2000 wide with 5 mm side margins.
  r.sizPaper = {2000, 2970};
  r.rcMargin = {50, 50, 50, 50};
  r.bBinding = 1;
  r.nBinding = 15;
  r.nBindingUp = 10;
  r.nBindingMode = 1;
  EXPECT_EQ(Imp_GetBindingShrinkScale(Dev()), 947368);
  r.nBindingMode = 0;
  EXPECT_EQ(Imp_GetBindingShrinkScale(Dev()), 1000000);
}

TEST_F(ImpositionTest, ReductionOutsideQuarterToFourTimesIsFullSize) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 2;  // imposed
  r.sizInUserDefPaperMM = {1000, 1000};
  r.nOutPaperSize = 256;
  struct Case {
    int16_t cx;
    int nPercent;
  } cases[] = {{500, 50}, {200, 100}, {5000, 100}, {4000, 400}, {250, 25}};
  for (const Case &c : cases) {
    r.sizOutUserDefPaperMM = {c.cx, c.cx};
    EXPECT_EQ(Imp_GetReductionPercent(Dev()), c.nPercent) << c.cx;
  }
  r.bNup = 0;
  r.sizOutUserDefPaperMM = {500, 500};
  EXPECT_EQ(Imp_GetReductionPercent(Dev()), 100);
}

TEST_F(ImpositionTest, PageTransformOfAOneUpPageWithZeroZoomStaysFullSize) {
  Record().nScale = 0;  // from an outside record: not a divisor, not a zero scale
  Imp_WritePageTransform(Dev(), 0);
  Lines lines = TakeListing();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "SetPageScale PageScale=real32_xy{1,1}");
}

TEST_F(ImpositionTest, PosterTileOfAThreeByThreePoster) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 8;
  ASSERT_EQ(Imp_GetPosterTiles(&r), 3);
  int32_t x, y, w, h;
  Imp_GetFittedPageBox(Dev(), &x, &y, &w, &h);
  const int32_t tw = w * 100 / 300, th = h * 100 / 300;
  Imp_WritePosterTile(Dev(), "P1", 3, 2, 0);
  Lines lines = TakeListing();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "PushGS");
  EXPECT_EQ(lines[1], "SetPageScale PageScale=real32_xy{3,3}");
  EXPECT_EQ(lines[2], "SetPageOrigin PageOrigin=sint16_xy{" + std::to_string(-2 * tw) + ",0}");
  EXPECT_EQ(lines[3], "ExecStream StreamName=ubyte_array[2]\"P1\"");
  EXPECT_EQ(lines.back(), "PopGS");
  // The mask keeps only the tile: the whole poster and the tile's rectangle.
  const std::string tile = "RectanglePath BoundingBox=sint16_box{" + std::to_string(2 * tw) + ",0," +
                           std::to_string(3 * tw - 1) + "," + std::to_string(th - 1) + "}";
  EXPECT_NE(std::find(lines.begin(), lines.end(), tile), lines.end());
}

// ---- n-up --------------------------------------------------------------------------

TEST_F(ImpositionTest, LayoutRowsOrientationAndBoundedIndexes) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 1;
  EXPECT_EQ(Imp_GetLayoutRow(Dev())[NUP_COL_SHEET_FOR_PORTRAIT], 2);
  EXPECT_EQ(Imp_GetPlacementOrientation(Dev()), 2);
  r.nNup = 2;
  EXPECT_EQ(Imp_GetPlacementOrientation(Dev()), 1);
  // Values outside the table impose nothing and read no row beyond it.
  for (int n : {0, 6, 7, 9, 10, 200, 255}) {
    r.nNup = static_cast<uint8_t>(n);
    EXPECT_EQ(Imp_GetNupIndex(&r), n >= 1 && n <= 5 ? n : 0) << n;
    EXPECT_EQ(Imp_GetCellsPerSheet(Dev()), 1) << n;
  }
}

// The cell each page of a sheet side takes: the order of the origins written.
std::vector<std::pair<int, int>> CellOrigins(ImpositionTest *t, PDEV *p, int nCells) {
  std::vector<std::pair<int, int>> out;
  for (int c = 0; c < nCells; ++c) {
    Imp_SetupCell(p, &p->Settings, c);
    out.emplace_back(p->nPageOriginX, p->nPageOriginY);
  }
  t->Take();
  return out;
}

TEST_F(ImpositionTest, SixUpOrderFollowsTheSheetOrientation) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 3;
  r.nPageLayout = 5;
  // Portrait sheet: 2 columns, 3 rows, columns first.
  Dev()->nLastOrientation = 1;
  auto portrait = CellOrigins(this, Dev(), 6);
  const ImpositionState &st = Dev()->Imposition;
  EXPECT_EQ(std::vector<int>(st.Order, st.Order + 6), (std::vector<int>{0, 2, 4, 1, 3, 5}));
  EXPECT_LT(portrait[0].second, portrait[1].second);  // second page below the first
  EXPECT_EQ(portrait[0].first, portrait[1].first);
  EXPECT_LT(portrait[0].first, portrait[3].first);    // fourth page in the second column
  // Landscape sheet: 3 columns, 2 rows.
  Dev()->nLastOrientation = 2;
  r.nOrientation = 2;
  CellOrigins(this, Dev(), 6);
  EXPECT_EQ(std::vector<int>(st.Order, st.Order + 6), (std::vector<int>{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(st.CellOrigin[2][1], st.CellOrigin[0][1]);
  EXPECT_GT(st.CellOrigin[3][1], st.CellOrigin[0][1]);
}

TEST_F(ImpositionTest, TwoUpRightToLeftStartsInTheRightCell) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 1;
  r.nOrientation = 2;  // the sheet orientation the job start sets
  Dev()->nLastOrientation = 2;
  r.nPageLayout = 1;
  auto origins = CellOrigins(this, Dev(), 2);
  EXPECT_GT(origins[0].first, origins[1].first);
  EXPECT_EQ(Dev()->bPageBegun, 1);
  r.nPageLayout = 0;
  origins = CellOrigins(this, Dev(), 2);
  EXPECT_LT(origins[0].first, origins[1].first);
}

TEST_F(ImpositionTest, LaterCellsLeaveThePreviousTransformAndTurnOnlyDifferingPages) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 2;
  Dev()->nLastOrientation = 1;
  Imp_SetupCell(Dev(), &Dev()->Settings, 0);
  Lines first = TakeListing();
  EXPECT_EQ(first[0].rfind("SetPageOrigin", 0), 0u);
  for (const auto &l : first) EXPECT_EQ(l.find("SetPageRotation"), std::string::npos) << l;
  Imp_SetupCell(Dev(), &Dev()->Settings, 1);
  Lines second = TakeListing();
  EXPECT_EQ(second[0], "SetPageDefaultCTM");
  EXPECT_EQ(second[1], "SetPageScale PageScale=real32_xy{1,1}");
  // A page whose bRotate180 differs from the sheet's first page turns by
  // 180; on the next sheet, whose first page has it too, no page turns.
  r.bRotate180 = 1;
  Imp_SetupCell(Dev(), &Dev()->Settings, 2);
  Lines third = TakeListing();
  EXPECT_EQ(std::count(third.begin(), third.end(), "SetPageRotation PageAngle=sint16{180}"), 1);
  Imp_SetupCell(Dev(), &Dev()->Settings, 4);
  Imp_SetupCell(Dev(), &Dev()->Settings, 5);
  Lines next = TakeListing();
  EXPECT_EQ(std::count(next.begin(), next.end(), "SetPageRotation PageAngle=sint16{180}"), 0);
}

TEST_F(ImpositionTest, LineBordersDrawOnlyTheEdgesFacingOtherCells) {
  OEMDEV &r = Record();
  r.bNup = 1;
  r.nNup = 2;  // 2 x 2
  r.bPageBorder = 2;
  Dev()->nLastOrientation = 1;
  Imp_SetupCell(Dev(), &Dev()->Settings, 0);
  Take();
  Imp_DrawCellBorder(Dev(), &Dev()->Settings, 1);
  Lines lines = TakeListing();
  const ImpositionState &st = Dev()->Imposition;
  const int w = st.nCellWidth, h = st.nCellHeight;
  Lines paths;
  for (const auto &l : lines)
    if (l.rfind("SetCursor", 0) == 0 || l.rfind("LinePath", 0) == 0 || l.rfind("PaintPath", 0) == 0)
      paths.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(paths, (Lines{"SetCursor", "LinePath", "SetCursor", "LinePath", "PaintPath"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "SetCursor Point=sint16_xy{" + std::to_string(w) + ",0}"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "SetCursor Point=sint16_xy{0," + std::to_string(h) + "}"),
            lines.end());
  // A frame is one rectangle.
  r.bPageBorder = 1;
  Imp_DrawCellBorder(Dev(), &Dev()->Settings, 1);
  lines = TakeListing();
  EXPECT_EQ(lines.back(), "Rectangle BoundingBox=sint16_box{0,0," + std::to_string(w) + "," + std::to_string(h) + "}");
}

}  // namespace

namespace {

// The overlay's page number: the cover's sides and the interleave sheets are
// not counted.
TEST_F(ImpositionTest, OverlayPageNumbering) {
  OEMDEV &r = Record();
  r.bOverlay = 1;
  r.nFormListPos = 0;
  Dev()->Imposition.bOverlayDefined = 1;
  model_.FCoverPrint = 1;
  model_.OHPPrint = 1;
  struct Case {
    const char *name;
    int nDuplex, nOverlay, bCover, bOhp, nSides;
    bool bApplied;
  } cases[] = {
      {"duplex, first side", 2, 4, 0, 0, 0, false},
      {"duplex, second side", 2, 4, 0, 0, 1, true},
      {"blank cover, first document page", 2, 4, 1, 0, 2, false},
      {"blank cover, second document page", 2, 4, 1, 0, 3, true},
      {"first page only", 1, 3, 0, 0, 0, true},
      {"first page only, second sheet", 1, 3, 0, 0, 2, false},
      {"transparency 1", 1, 5, 0, 1, 0, true},
      {"transparency 2 after its interleave sheet", 1, 5, 0, 1, 4, false},
      {"transparency 3", 1, 5, 0, 1, 8, true},
  };
  for (const Case &c : cases) {
    r.nDuplex = static_cast<uint8_t>(c.nDuplex);
    r.nOverlay = static_cast<uint8_t>(c.nOverlay);
    r.bFrontCover = static_cast<uint8_t>(c.bCover);
    r.nFrontCoverMode = 1;
    r.bOHP = static_cast<uint8_t>(c.bOhp);
    r.nOHPMode = 1;
    Dev()->nSideCounter = c.nSides;
    Imp_ApplyOverlayIfDue(Dev());
    Lines lines = TakeListing();
    const bool bApplied = std::find(lines.begin(), lines.end(), "ExecStream StreamName=ubyte_array[2]\"O0\"") != lines.end();
    EXPECT_EQ(bApplied, c.bApplied) << c.name;
  }
}

}  // namespace
