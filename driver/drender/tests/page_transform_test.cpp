// The page transform, stream execution, clip operators and the page-area
// clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_lists.h"
#include "draw/page_transform.h"
#include "xl_capture_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class PageTransformTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    // A paper of 1000 x 1400 pixels whose printable area leaves 50 and 70
    // pixels left and right, 60 and 40 top and bottom; document paper as
    // output paper, automatic zoom.
    PageGeometry &g = Dev()->Geometry;
    g = {};
    g.nPaperWidthMM = 2100;
    g.nPaperHeightMM = 2970;
    g.nPrintableWidthMM = 2000;
    g.nPrintableHeightMM = 2870;
    g.nPaperWidth = 1000;
    g.nPaperHeight = 1400;
    g.nPrintableWidth = 880;
    g.nPrintableHeight = 1300;
    g.nLeftMargin = 50;
    g.nTopMargin = 60;
    Record().nOutPaperSize = OUT_PAPER_COUNTERPART;
    Record().bScaleAuto = 1;
    Record().nScale = 100;
  }
};

TEST_F(PageTransformTest, FixedSequences) {
  Xl_WriteSetPageScale(Dev(), 500000, 500000);
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xF8, 0x2B, 0x77}));
  Xl_WriteExecStream(Dev(), "P12");
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0xC8, 0xC1, 0x03, 0x00, 0x50, 0x31, 0x32, 0xF8, 0x8B, 0x5E}));

  Dev()->nPageOriginX = -120;
  Dev()->nPageOriginY = 340;
  Xl_WriteSetPageOrigin(Dev());
  Xl_WriteSetPageRotation(Dev(), 90);
  Xl_WriteSetPageScale(Dev(), 1000000, -1500000);
  Xl_WriteSetClipRectangle(Dev(), -5, 10, 300, 400);
  Xl_WriteSetClipIntersect(Dev());
  Xl_WriteRectanglePathU16(Dev(), 1, 2, 60000, 4);
  EXPECT_EQ(TakeListing(), (Lines{
                               "SetPageOrigin PageOrigin=sint16_xy{-120,340}",
                               "SetPageRotation PageAngle=sint16{90}",
                               "SetPageScale PageScale=real32_xy{1,-1.5}",
                               "SetClipRectangle BoundingBox=sint16_box{-5,10,300,400} ClipRegion=ubyte{0}",
                               "SetClipIntersect ClipRegion=ubyte{0}",
                               "RectanglePath BoundingBox=uint16_box{1,2,60000,4}",
                           }));
}

// The page-area restriction that a due clip receives, by layout.
TEST_F(PageTransformTest, ClipToPageArea) {
  struct Case {
    const char *name;
    BYTE bNup, nNup, bScaleAuto;
    int16_t nScale;
    Lines expected;
    int16_t nOutPaper = OUT_PAPER_COUNTERPART;
  } cases[] = {
      {"ordinary page at 100 %", 0, 0, 1, 100, {"SetClipToPage"}},
      {"ordinary page, document paper by its own id", 0, 0, 1, 100, {"SetClipToPage"}, OUT_PAPER_SAME_AS_DOC_1},
      // An output paper unlike the document's (none known here): the
      // printable size, also intersected.
      {"another output paper", 0, 0, 1, 100,
       {"SetClipRectangle BoundingBox=uint16_box{0,0,880,1300} ClipRegion=ubyte{0}",
        "RectanglePath BoundingBox=uint16_box{0,0,880,1300}", "SetClipIntersect ClipRegion=ubyte{0}"},
       5},
      // Equal margins of 70 and 60: 860 x 1280, exchanged for 2-up.
      {"2-up", 1, 1, 1, 100,
       {"SetClipRectangle BoundingBox=uint16_box{0,0,1280,860} ClipRegion=ubyte{0}",
        "RectanglePath BoundingBox=uint16_box{0,0,1280,860}", "SetClipIntersect ClipRegion=ubyte{0}"}},
      {"4-up keeps the order", 1, 2, 1, 100,
       {"SetClipRectangle BoundingBox=uint16_box{0,0,860,1280} ClipRegion=ubyte{0}",
        "RectanglePath BoundingBox=uint16_box{0,0,860,1280}", "SetClipIntersect ClipRegion=ubyte{0}"}},
      {"2-up zoomed to 50 % doubles the area", 1, 1, 0, 50,
       {"SetClipRectangle BoundingBox=uint16_box{0,0,2560,1720} ClipRegion=ubyte{0}",
        "RectanglePath BoundingBox=uint16_box{0,0,2560,1720}", "SetClipIntersect ClipRegion=ubyte{0}"}},
      {"2-up with a zoom of 0 is not scaled", 1, 1, 0, 0,
       {"SetClipRectangle BoundingBox=uint16_box{0,0,1280,860} ClipRegion=ubyte{0}",
        "RectanglePath BoundingBox=uint16_box{0,0,1280,860}", "SetClipIntersect ClipRegion=ubyte{0}"}},
      // Poster: the printable size; the document paper is the output paper,
      // so nothing is intersected.
      {"poster", 1, 8, 1, 100, {"SetClipRectangle BoundingBox=uint16_box{0,0,880,1300} ClipRegion=ubyte{0}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Record().bNup = c.bNup;
    Record().nNup = c.nNup;
    Record().bScaleAuto = c.bScaleAuto;
    Record().nScale = c.nScale;
    Record().nOutPaperSize = c.nOutPaper;
    Xl_ResetGraphicsStateCache(Dev());
    Take();
    Xl_ClipToPageArea(Dev());  // no clip set on the page yet: nothing
    EXPECT_TRUE(Take().empty());
    Cache().nPageClipState = XL_PAGE_CLIP_DUE;
    Xl_ClipToPageArea(Dev());
    EXPECT_EQ(TakeListing(), c.expected);
    EXPECT_EQ(Cache().nPageClipState, XL_PAGE_CLIP_DONE);
    Xl_ClipToPageArea(Dev());  // done until a new clip is set
    EXPECT_TRUE(Take().empty());
  }
}

// A replaced clip is intersected with the page area at once and leaves the
// restriction due.
TEST_F(PageTransformTest, ClipReplaceIntersectsPageArea) {
  Xl_WriteSetClipReplace(Dev());
  EXPECT_EQ(TakeListing(), Lines{"SetClipReplace ClipRegion=ubyte{0}"});
  EXPECT_EQ(Cache().nPageClipState, XL_PAGE_CLIP_DUE);

  Record().bNup = 1;
  Record().nNup = 3;  // 6-up: exchanged
  Xl_WriteSetClipReplace(Dev());
  EXPECT_EQ(TakeListing(), (Lines{"SetClipReplace ClipRegion=ubyte{0}",
                                  "RectanglePath BoundingBox=uint16_box{0,0,1280,860}",
                                  "SetClipIntersect ClipRegion=ubyte{0}"}));
  Xl_ClipToPageBox(Dev(), 10, 20);
  EXPECT_EQ(TakeListing(), (Lines{"SetClipRectangle BoundingBox=uint16_box{0,0,10,20} ClipRegion=ubyte{0}",
                                  "RectanglePath BoundingBox=uint16_box{0,0,1280,860}",
                                  "SetClipIntersect ClipRegion=ubyte{0}"}));
  EXPECT_EQ(Cache().nPageClipState, XL_PAGE_CLIP_DUE);
}

TEST_F(PageTransformTest, PageAreaSize) {
  struct Case {
    const char *name;
    int32_t left, top, printableWidth, printableHeight;
    BYTE nNup;
    int32_t first, second;
  } cases[] = {
      {"larger right margin", 50, 60, 880, 1300, 0, 860, 1280},
      {"larger left margin and bottom margin", 90, 10, 880, 1300, 0, 820, 1220},
      {"2-up exchanged", 50, 60, 880, 1300, 1, 1280, 860},
      {"printable wider than the paper: no margins", 0, 0, 1200, 1400, 0, 1000, 1400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Dev()->Geometry.nLeftMargin = c.left;
    Dev()->Geometry.nTopMargin = c.top;
    Dev()->Geometry.nPrintableWidth = c.printableWidth;
    Dev()->Geometry.nPrintableHeight = c.printableHeight;
    Record().bNup = c.nNup != 0;
    Record().nNup = c.nNup;
    int32_t a = 0, b = 0;
    Xl_GetPageAreaSize(Dev(), &a, &b);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
  }
  // Without a manual zoom the scaled page size is the printable size.
  int32_t w = 0, h = 0;
  Xl_GetScaledPageSize(Dev(), &w, &h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 1400);
}

// A manual zoom above the page's fit on the output paper (here the document
// paper: a fit of 100 %) shrinks the page area by the zoom.
TEST_F(PageTransformTest, ScaledPageSizeUnderManualZoom) {
  Record().sizPaper = {2100, 2970};
  Record().rcMargin = {50, 50, 50, 50};
  Record().nResoH = Record().nResoV = 600;
  Record().nOrientation = 1;
  Pdev_ComputePageGeometry(&Dev()->Geometry, &Dev()->Settings, 1);
  const int32_t w = Dev()->Geometry.nPrintableWidth, h = Dev()->Geometry.nPrintableHeight;
  ASSERT_GT(w, 0);
  struct Case {
    BYTE bScaleAuto;
    int16_t nScale;
    int32_t width, height;
  } cases[] = {
      {0, 200, w / 2, h / 2},
      {0, 400, w / 4, h / 4},
      {0, 100, w, h},  // not above the fit
      {0, 50, w, h},
      {1, 200, w, h},  // automatic zoom
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nScale);
    Record().bScaleAuto = c.bScaleAuto;
    Record().nScale = c.nScale;
    int32_t sw = 0, sh = 0;
    Xl_GetScaledPageSize(Dev(), &sw, &sh);
    EXPECT_EQ(sw, c.width);
    EXPECT_EQ(sh, c.height);
  }
}

}  // namespace
