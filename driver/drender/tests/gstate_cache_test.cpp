// The graphics-state cache: what each setter writes, and when it writes
// nothing, and the blank-page bookkeeping.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <standin/control.h>

#include "xl_capture_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class GstateCacheTest : public XlCaptureTest {
 public:
  void Brush(BYTE r, BYTE g, BYTE b) {
    const BYTE rgb[3] = {r, g, b};
    Xl_SetBrushSource(Dev(), rgb, 0, 0, 0, Cache().nPatternId, FALSE);
  }
  void Pen(BYTE r, BYTE g, BYTE b) {
    const BYTE rgb[3] = {r, g, b};
    Xl_SetPenSource(Dev(), rgb, FALSE);
  }
};

// Runs of settings and the operators they write, from the enable state.
TEST_F(GstateCacheTest, SettersWriteOnlyWhatChanges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  static const WORD kDash105[] = {10, 5}, kDash1020[] = {10, 20};
  static const BYTE kPalette[] = {255, 255, 255, 0, 0, 255};
  struct Case {
    const char *name;
    std::function<void(GstateCacheTest *, PDEV *)> run;
    Lines expected;
  } cases[] = {
      {"a repeated RGB brush is written once",
       [](GstateCacheTest *t, PDEV *) { t->Brush(10, 20, 30), t->Brush(10, 20, 30), t->Brush(10, 20, 31); },
       {"SetBrushSource RGBColor=ubyte_array[3]{10,20,30}", "SetBrushSource RGBColor=ubyte_array[3]{10,20,31}"}},
      {"grey brushes in greyscale mode",
       [](GstateCacheTest *t, PDEV *) {
         t->Record().nColorMode = 1;
         const BYTE g = 128;
         Xl_SetBrushSource(t->Dev(), &g, 0, 0, 0, 1, FALSE);
         Xl_SetBrushSource(t->Dev(), &g, 0, 0, 0, 1, FALSE);
       },
       {"SetBrushSource GrayLevel=ubyte{128}"}},
      {"null brush and null pen once each",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetBrushSource(p, nullptr, 0, 0, 0, 1, TRUE), Xl_SetBrushSource(p, nullptr, 0, 0, 0, 1, TRUE);
         Xl_SetPenSource(p, nullptr, TRUE), Xl_SetPenSource(p, nullptr, TRUE);
       },
       {"SetBrushSource NullBrush=ubyte{0}", "SetPenSource NullPen=ubyte{0}"}},
      {"pen colours",
       [](GstateCacheTest *t, PDEV *) { t->Pen(1, 2, 3), t->Pen(1, 2, 3), t->Pen(255, 255, 255); },
       {"SetPenSource RGBColor=ubyte_array[3]{1,2,3}", "SetPenSource RGBColor=ubyte_array[3]{255,255,255}"}},
      {"the ROP after a reset restores opaque transparency once",
       [](GstateCacheTest *, PDEV *p) { Xl_ResetGraphicsStateCache(p), Xl_SetRop3(p, 0xCC), Xl_SetRop3(p, 0xCC); },
       {"SetPatternTxMode TxMode=ubyte{0}", "SetSourceTxMode TxMode=ubyte{0}", "SetROP ROP3=ubyte{204}"}},
      {"pen widths 300, 44, 44",
       [](GstateCacheTest *, PDEV *p) { Xl_SetPenWidth(p, 300), Xl_SetPenWidth(p, 44), Xl_SetPenWidth(p, 44); },
       {"SetPenWidth PenWidth=uint16{300}", "SetPenWidth PenWidth=uint16{44}"}},
      {"the widest pen is a width like any other after a reset",
       [](GstateCacheTest *, PDEV *p) { Xl_ResetGraphicsStateCache(p), Xl_SetPenWidth(p, 0xFFFF); },
       {"SetPenWidth PenWidth=uint16{65535}"}},
      {"dash arrays (10, 5) and (10, 20) differ; solid once",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetLineDash(p, kDash105, 2), Xl_SetLineDash(p, kDash1020, 2), Xl_SetLineDash(p, kDash1020, 2);
         Xl_SetLineDash(p, nullptr, XL_DASH_SOLID), Xl_SetLineDash(p, nullptr, XL_DASH_SOLID);
         Xl_SetLineDash(p, nullptr, 3);  // no array: nothing
       },
       {"SetLineDash LineDashStyle=uint16_array[2]{10,5} DashOffset=uint16{0}",
        "SetLineDash LineDashStyle=uint16_array[2]{10,20} DashOffset=uint16{0}", "SetLineDash SolidLine=ubyte{0}"}},
      {"CharScale forces the next CharAngle",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetCharAngle(p, 0);  // known since enable
         Xl_SetCharScale(p, 1.0f, 1.0f), Xl_SetCharScale(p, 1.0f, 1.0f);
         Xl_SetCharAngle(p, 0), Xl_SetCharAngle(p, 0);
       },
       {"SetCharScale CharScale=real32_xy{1,1}", "SetCharAngle CharAngle=sint16{0}"}},
      {"a NaN bold value is written every time",
       [nan](GstateCacheTest *, PDEV *p) {
         Xl_SetCharBoldValue(p, nan), Xl_SetCharBoldValue(p, nan), Xl_SetCharBoldValue(p, 0.5f);
         Xl_SetCharBoldValue(p, 0.5f);
       },
       {"SetCharBoldValue CharBoldValue=real32{nan}", "SetCharBoldValue CharBoldValue=real32{nan}",
        "SetCharBoldValue CharBoldValue=real32{0.5}"}},
      {"char shear by either coordinate",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetCharShear(p, 0.0f, 0.0f), Xl_SetCharShear(p, 0.0f, 0.25f), Xl_SetCharShear(p, 0.0f, 0.25f);
       },
       {"SetCharShear CharShear=real32_xy{0,0.25}"}},
      {"fill and clip modes",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetFillMode(p, 0), Xl_SetFillMode(p, 1), Xl_SetFillMode(p, 1);
         Xl_SetClipMode(p, 0), Xl_SetClipMode(p, 1);
       },
       {"SetFillMode FillMode=ubyte{1}", "SetClipMode ClipMode=ubyte{1}"}},
      {"colour spaces with and without palette",
       [](GstateCacheTest *, PDEV *p) {
         Xl_SetColorSpace(p, XL_COLOR_SPACE_RGB, kPalette, 6), Xl_SetColorSpace(p, XL_COLOR_SPACE_RGB, kPalette, 6);
         Xl_SetColorSpace(p, XL_COLOR_SPACE_RGB, nullptr, 0), Xl_SetColorSpace(p, XL_COLOR_SPACE_RGB, nullptr, 0);
         Xl_SetColorSpace(p, XL_COLOR_SPACE_GRAY, nullptr, 0);
       },
       {"SetColorSpace ColorSpace=ubyte{2} PaletteDepth=ubyte{2} PaletteData=ubyte_array[6]{255,255,255,0,0,255}",
        "SetColorSpace ColorSpace=ubyte{2}", "SetColorSpace ColorSpace=ubyte{1}"}},
      {"a pattern brush is defined once, then selected",
       [](GstateCacheTest *t, PDEV *p) {
         static const BYTE kHatch[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
         Xl_SetBrushSource(p, kHatch, 8, 8, 8, t->Cache().nPatternId, FALSE);
         Xl_SetBrushSource(p, kHatch, 8, 8, 8, t->Cache().nPatternId, FALSE);
         Xl_SetBrushSource(p, kHatch, 8, 8, 8, t->Cache().nPatternId, FALSE);
       },
       {"BeginRastPattern ColorMapping=ubyte{1} ColorDepth=ubyte{0} SourceWidth=uint16{8} SourceHeight=uint16{8} "
        "DestinationSize=uint16_xy{8,8} PatternDefineID=sint16{1} PatternPersistence=ubyte{1}",
        "ReadRastPattern StartLine=uint16{0} BlockHeight=uint16{8} CompressMode=ubyte{0} dataLengthByte[32]",
        "EndRastPattern", "SetBrushSource PatternSelectID=sint16{1}", "SetBrushSource PatternSelectID=sint16{1}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Xl_FreeGraphicsStateCache(Dev());
    Xl_InitGraphicsStateCache(Dev());
    Record().nColorMode = 0;
    Take();
    c.run(this, Dev());
    EXPECT_EQ(TakeListing(), c.expected);
  }
}

// The byte sequences of the brush and the ROP.
TEST_F(GstateCacheTest, BrushAndRopBytes) {
  Brush(10, 20, 30);
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0xC8, 0xC1, 0x03, 0x00, 10, 20, 30, 0xF8, 0x0B, 0x63}));
  Xl_ResetGraphicsStateCache(Dev());
  Xl_SetRop3(Dev(), 0xCC);
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0xC0, 0x00, 0xF8, 0x2D, 0x78, 0xC0, 0x00, 0xF8, 0x2D, 0x7C, 0xC0, 0xCC,
                                          0xF8, 0x2C, 0x7B}));
}

// Built-in pen-style dashes, scaled from 600 dpi to the device resolution.
TEST_F(GstateCacheTest, PenStyleDashes) {
  struct Case {
    int style;
    int32_t resolution;
    const char *expected;
  } cases[] = {
      {XL_PEN_STYLE_DASH, 600, "SetLineDash LineDashStyle=uint16_array[2]{60,30} DashOffset=uint16{0}"},
      {XL_PEN_STYLE_DOT, 600, "SetLineDash LineDashStyle=uint16_array[2]{15,30} DashOffset=uint16{0}"},
      {XL_PEN_STYLE_DASH_DOT, 300, "SetLineDash LineDashStyle=uint16_array[4]{7,15,30,15} DashOffset=uint16{0}"},
      {XL_PEN_STYLE_DASH_DOT_DOT, 1200,
       "SetLineDash LineDashStyle=uint16_array[6]{120,60,30,60,30,60} DashOffset=uint16{0}"},
      {0, 600, "SetLineDash SolidLine=ubyte{0}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    Xl_ResetGraphicsStateCache(Dev());
    Dev()->nResoH = c.resolution;
    Xl_SetPenStyleDash(Dev(), c.style, nullptr, 0);
    EXPECT_EQ(TakeListing(), Lines{c.expected});
  }
  // A caller's dash array wins over the style.
  static const WORD kDash[] = {3, 4, 5};
  Xl_SetPenStyleDash(Dev(), XL_PEN_STYLE_DOT, kDash, 3);
  EXPECT_EQ(TakeListing(), Lines{"SetLineDash LineDashStyle=uint16_array[3]{3,4,5} DashOffset=uint16{0}"});
}

// The page-state reset: data copies freed, settings unknown, the character
// state unknown only under n-up, the brush blank flag kept.
TEST_F(GstateCacheTest, ResetForgetsSettings) {
  struct Case {
    const char *name;
    BYTE bNup, nNup;
    Lines expected;  // after a reset, brush (1,2,3), CharScale (0,0), CharAngle -1, CharBold 0
  } cases[] = {
      {"no n-up", 0, 0,
       {"SetBrushSource RGBColor=ubyte_array[3]{1,2,3}", "SetCharAngle CharAngle=sint16{-1}"}},
      {"2-up", 1, 1,
       {"SetBrushSource RGBColor=ubyte_array[3]{1,2,3}", "SetCharScale CharScale=real32_xy{0,0}",
        "SetCharAngle CharAngle=sint16{-1}", "SetCharBoldValue CharBoldValue=real32{0}"}},
      {"poster counts as no n-up", 1, 8,
       {"SetBrushSource RGBColor=ubyte_array[3]{1,2,3}", "SetCharAngle CharAngle=sint16{-1}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Record().bNup = c.bNup;
    Record().nNup = c.nNup;
    Brush(1, 2, 3);
    Cache().bBrushBlank = 1;
    Xl_ResetGraphicsStateCache(Dev());
    EXPECT_EQ(Cache().Brush.pData, nullptr);
    EXPECT_EQ(Cache().bBrushBlank, 1);
    EXPECT_EQ(Cache().nPageClipState, XL_PAGE_CLIP_NONE);
    Take();
    Brush(1, 2, 3);
    Xl_SetCharScale(Dev(), 0.0f, 0.0f);
    Xl_SetCharAngle(Dev(), -1);
    Xl_SetCharBoldValue(Dev(), 0.0f);
    EXPECT_EQ(TakeListing(), c.expected);
  }
}

// A copy that cannot be allocated leaves the entry unknown, so the same
// setting is written again.
TEST_F(GstateCacheTest, FailedCopyWritesAgain) {
  Standin_FailAllocations(1);
  Brush(7, 7, 7);
  Standin_FailAllocations(0);
  EXPECT_EQ(Cache().Brush.nKind, XL_ENTRY_INVALID);
  Brush(7, 7, 7);
  Brush(7, 7, 7);
  EXPECT_EQ(TakeListing(), (Lines{"SetBrushSource RGBColor=ubyte_array[3]{7,7,7}",
                                  "SetBrushSource RGBColor=ubyte_array[3]{7,7,7}"}));
}

// Whether the current brush and pen can mark the page, and the content bits
// that follow from it.
TEST_F(GstateCacheTest, MayMarkPage) {
  static const BYTE kWhite[3] = {255, 255, 255}, kBlack[3] = {0, 0, 0};
  static const BYTE kHatch[8] = {};
  static const BYTE kWhitePalette[6] = {255, 255, 255, 255, 255, 255};
  static const BYTE kInkPalette[6] = {0, 0, 0, 255, 255, 255};
  enum Source { kInvalid, kNull, kWhiteColor, kBlackColor, kPatternInk, kPatternWhite, kListedPattern };
  struct Case {
    Source brush, pen;
    BOOL watermark;
    int expected;
  } cases[] = {
      {kInvalid, kInvalid, FALSE, 0},       {kInvalid, kNull, FALSE, 0},
      {kInvalid, kBlackColor, FALSE, 1},    {kNull, kInvalid, FALSE, 0},
      {kNull, kWhiteColor, FALSE, 0},       {kWhiteColor, kNull, FALSE, 0},
      {kBlackColor, kNull, FALSE, 1},       {kNull, kBlackColor, FALSE, 1},
      {kBlackColor, kBlackColor, TRUE, 0},  {kPatternInk, kNull, FALSE, 1},
      {kPatternWhite, kNull, FALSE, 0},     {kListedPattern, kNull, FALSE, 0},
      {kListedPattern, kBlackColor, FALSE, 1},
  };
  int i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(i++);
    Xl_FreeGraphicsStateCache(Dev());
    Xl_InitGraphicsStateCache(Dev());
    Dev()->bWatermarkMode = c.watermark;
    switch (c.brush) {
      case kInvalid: break;
      case kNull: Xl_SetBrushSource(Dev(), nullptr, 0, 0, 0, 1, TRUE); break;
      case kWhiteColor: Xl_SetBrushSource(Dev(), kWhite, 0, 0, 0, 1, FALSE); break;
      case kBlackColor: Xl_SetBrushSource(Dev(), kBlack, 0, 0, 0, 1, FALSE); break;
      case kPatternInk:
      case kPatternWhite:
        Xl_SetColorSpace(Dev(), XL_COLOR_SPACE_RGB, c.brush == kPatternInk ? kInkPalette : kWhitePalette, 6);
        Xl_SetBrushSource(Dev(), kHatch, 8, 8, 8, 1, FALSE);
        break;
      case kListedPattern:
        Cache().bPatternToDefine = 0;
        Xl_SelectPattern(Dev(), 1);
        ASSERT_EQ(Xl_UpdateBlankPatternList(Dev(), 1, TRUE), 1);
        break;
    }
    switch (c.pen) {
      case kNull: Xl_SetPenSource(Dev(), nullptr, TRUE); break;
      case kWhiteColor: Xl_SetPenSource(Dev(), kWhite, FALSE); break;
      case kBlackColor: Xl_SetPenSource(Dev(), kBlack, FALSE); break;
      default: break;
    }
    EXPECT_EQ(Xl_MayMarkPage(Dev()), c.expected);
    // Content bits are kept only while blank-page suppression is on.
    for (BYTE bStop : {0, 1}) {
      Record().bStopBlankPaper = bStop;
      Dev()->dwPageContent = 0;
      Xl_MarkPageContent(Dev(), XL_CONTENT_PAINT_PATH);
      EXPECT_EQ(Dev()->dwPageContent, bStop && c.expected ? DWORD(XL_CONTENT_PAINT_PATH) : 0u);
    }
  }
}

TEST_F(GstateCacheTest, NearWhiteRasterRows) {
  struct Case {
    const char *name;
    std::vector<uint8_t> row;
    int bpp;
    DWORD bits;
    int expected;
  } cases[] = {
      {"8 bpp 255 and 254", {255, 254, 255}, 8, 24, 0},
      {"8 bpp with 253", {255, 253}, 8, 16, 1},
      {"1 bpp bytes", {255, 254}, 1, 16, 0},
      {"4 bpp byte not white", {255, 0x0F}, 4, 16, 1},
      {"16 bpp 0x7FFF", {0xFF, 0x7F, 0xFF, 0x7F}, 16, 32, 0},
      {"16 bpp 0xFFFF", {0xFF, 0x7F, 0xFF, 0xFF}, 16, 32, 1},
      {"24 bpp near-white triples", {255, 254, 255, 254, 255, 254}, 24, 48, 0},
      {"24 bpp (254, 255, 255) is not near white", {254, 255, 255}, 24, 24, 1},
      {"32 bpp ignores the fourth byte", {255, 255, 254, 0, 254, 254, 254, 7}, 32, 64, 0},
      {"other depth", {0}, 2, 8, 0},
      {"bits beyond the bytes are not read", {255}, 8, 800, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Xl_IsNearWhiteRaster(c.row.data(), static_cast<DWORD>(c.row.size()), c.bpp, c.bits), c.expected);
  }
}

TEST_F(GstateCacheTest, NonWhitePaletteIndexes) {
  // Entry 0 (255, 255, 254) is near white, entry 1 (254, 255, 255) is not.
  static const BYTE kMixed[] = {255, 255, 254, 254, 255, 255};
  static const BYTE kAllWhite[] = {255, 255, 255, 254, 254, 254};
  static const BYTE kNoWhite[] = {0, 0, 0, 10, 10, 10};
  static const BYTE kGray[] = {254, 0, 255, 255};
  struct Case {
    const char *name;
    const BYTE *palette;
    DWORD cbPalette;
    int kind, pixelClass;
    std::vector<uint8_t> pixels;
    DWORD bits;
    int expected;
  } cases[] = {
      {"1 bpp, index 0 only", kMixed, 6, XL_COLOR_SPACE_RGB, 1, {0x00, 0x00}, 16, 0},
      {"1 bpp, index 1 in the row", kMixed, 6, XL_COLOR_SPACE_RGB, 1, {0x00, 0x01}, 16, 1},
      {"1 bpp, index 1 past the row's pixels", kMixed, 6, XL_COLOR_SPACE_RGB, 1, {0x00, 0x01}, 15, 0},
      {"all entries near white", kAllWhite, 6, XL_COLOR_SPACE_RGB, 1, {0xFF}, 8, 0},
      {"no entry near white", kNoWhite, 6, XL_COLOR_SPACE_RGB, 1, {0x00}, 8, 1},
      {"4 bpp, low nibble", kGray, 4, XL_COLOR_SPACE_GRAY, 2, {0x00, 0x31}, 16, 1},
      {"4 bpp, white indexes", kGray, 4, XL_COLOR_SPACE_GRAY, 2, {0x00, 0x23}, 16, 0},
      {"8 bpp", kGray, 4, XL_COLOR_SPACE_GRAY, 3, {0, 2, 3, 1}, 32, 1},
      {"8 bpp, bits beyond the bytes", kGray, 4, XL_COLOR_SPACE_GRAY, 3, {0, 2}, 64, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Xl_UsesNonWhiteIndex(Dev(), c.pixels.data(), static_cast<DWORD>(c.pixels.size()), c.kind, c.palette,
                                   c.cbPalette, c.pixelClass, c.bits),
              c.expected);
  }
  Dev()->dwPageContent = XL_CONTENT_IMAGE;  // already marked by an image
  EXPECT_EQ(Xl_UsesNonWhiteIndex(Dev(), nullptr, 0, XL_COLOR_SPACE_RGB, kAllWhite, 6, 1, 8), 1);

  EXPECT_EQ(Xl_PaletteHasNonWhite(XL_COLOR_SPACE_RGB, kMixed, 6), 1);
  EXPECT_EQ(Xl_PaletteHasNonWhite(XL_COLOR_SPACE_RGB, kAllWhite, 3), 0);
  EXPECT_EQ(Xl_PaletteHasNonWhite(XL_COLOR_SPACE_GRAY, kGray, 1), 1);
  EXPECT_EQ(Xl_PaletteHasNonWhite(XL_COLOR_SPACE_GRAY, nullptr, 0), 0);
}

TEST_F(GstateCacheTest, BlankPatternList) {
  const auto list = [this] {
    return std::vector<int16_t>(Cache().pBlankPatterns, Cache().pBlankPatterns + Cache().nBlankPatterns);
  };
  EXPECT_EQ(Xl_UpdateBlankPatternList(Dev(), 0, TRUE), 0);
  for (int16_t id : {3, 5, 3, 9}) EXPECT_EQ(Xl_UpdateBlankPatternList(Dev(), id, TRUE), 1);
  EXPECT_EQ(list(), (std::vector<int16_t>{3, 5, 9}));
  EXPECT_EQ(Xl_UpdateBlankPatternList(Dev(), 4, FALSE), 1);
  EXPECT_EQ(Xl_UpdateBlankPatternList(Dev(), 5, FALSE), 1);
  EXPECT_EQ(list(), (std::vector<int16_t>{3, 9}));
  Standin_FailAllocations(1);
  EXPECT_EQ(Xl_UpdateBlankPatternList(Dev(), 11, TRUE), 0);
  Standin_FailAllocations(0);
  EXPECT_EQ(list(), (std::vector<int16_t>{3, 9}));
  Xl_ResetGraphicsStateCache(Dev());
  EXPECT_EQ(Cache().nBlankPatterns, 0);
}

}  // namespace
