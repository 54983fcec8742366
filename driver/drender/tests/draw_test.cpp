// Brushes, pens, clips and the path hooks, driven with the stand-in engine's
// objects on a valid device record whose output is captured and decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <standin/engine.h>

#include "draw/brush_select.h"
#include "device_lists.h"
#include "draw/clip_select.h"
#include "hooks.h"
#include "draw/path_output.h"
#include "draw_fixture.h"
#include "xl_capture_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr MIX kCopyPen = 13 | (13 << 8);



// A test's listing holds the line.
bool Has(const Lines &lines, const std::string &line) {
  for (const auto &l : lines)
    if (l == line) return true;
  return false;
}

std::string Joined(const Lines &lines) {
  std::string all;
  for (const auto &l : lines) all += l + "\n";
  return all;
}

// The operators written since the last call, decoded, with their data.
std::vector<XlDecOp> Decode(const std::vector<uint8_t> &bytes) {
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  return ops;
}

// A 1-bit 8 x 8 top-down bitmap of the rows.
struct MonoBitmap {
  HSURF hsurf = nullptr;
  SURFOBJ *pso = nullptr;
  MonoBitmap(const BYTE (&rows)[8], ULONG iFormat = BMF_1BPP, LONG cx = 8, LONG cy = 8) {
    hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, BMF_TOPDOWN, nullptr));
    pso = EngLockSurface(hsurf);
    if (iFormat == BMF_1BPP)
      for (int y = 0; y < 8; ++y) static_cast<BYTE *>(pso->pvScan0)[y * pso->lDelta] = rows[y];
  }
  ~MonoBitmap() {
    EngUnlockSurface(pso);
    EngDeleteSurface(hsurf);
  }
};

// ---- brushes -----------------------------------------------------------------------

TEST_F(DrawTest, SolidBrushesAsGreyLevelsOrRgbWithPrintBlack) {
  struct Case {
    const char *name;
    uint8_t colorMode, bPrintBlack, watermark;
    BOOL request;
    ULONG color;
    Lines expected;
  } cases[] = {
      {"red in grey", 1, 0, 0, TRUE, 0x0000FF,
       {"SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{76}"}},
      {"red under print-black", 1, 1, 0, TRUE, 0x0000FF,
       {"SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{0}"}},
      {"white under print-black", 1, 1, 0, TRUE, 0xFFFFFF,
       {"SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{255}"}},
      {"print-black not asked for", 1, 1, 0, FALSE, 0x808080,
       {"SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{128}"}},
      {"print-black off while the watermark is drawn", 1, 1, 1, TRUE, 0x808080,
       {"SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{128}"}},
      {"red in colour", 0, 1, 0, TRUE, 0x0000FF,
       {"SetColorSpace ColorSpace=ubyte{2}", "SetBrushSource RGBColor=ubyte_array[3]{255,0,0}"}},
      {"not a colour", 1, 0, 0, TRUE, 0x01000000, {"SetBrushSource NullBrush=ubyte{0}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Record().nColorMode = c.colorMode;
    Record().bPrintBlack = c.bPrintBlack;
    Dev()->bWatermarkMode = c.watermark;
    Xl_ResetGraphicsStateCache(Dev());
    EXPECT_EQ(Draw_SetBrush(Dev(), Solid(c.color), nullptr, c.request), 1);
    EXPECT_EQ(TakeListing(), c.expected);
  }
  // No brush at all: the null brush, once, and 0.
  Xl_ResetGraphicsStateCache(Dev());
  EXPECT_EQ(Draw_SetBrush(Dev(), nullptr, nullptr, FALSE), 0);
  EXPECT_EQ(Draw_SetBrush(Dev(), nullptr, nullptr, FALSE), 0);
  EXPECT_EQ(TakeListing(), (Lines{"SetBrushSource NullBrush=ubyte{0}"}));
  EXPECT_EQ(Draw_IsSolidBrush(Dev(), nullptr), 0);
  EXPECT_EQ(Draw_IsSolidBrush(Dev(), Solid(0)), 1);
}

TEST_F(DrawTest, HatchBrushIsDownloadedOnceAndThenSelected) {
  BRUSHOBJ *cross = Hatch(HS_CROSS, 0x000000, 0xFFFFFF);
  EXPECT_EQ(Draw_IsSolidBrush(Dev(), cross), 1);  // realizes it
  const auto *rb = static_cast<const RealizedBrush *>(cross->pvRbrush);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->nKind, RBRUSH_HATCH);
  EXPECT_EQ(rb->nHatchCode, 5);
  EXPECT_EQ(rb->crColor1, 0x000000u);
  EXPECT_EQ(rb->crColor2, 0xFFFFFFu);

  EXPECT_EQ(Draw_SetBrush(Dev(), cross, nullptr, FALSE), 1);
  std::vector<XlDecOp> ops = Decode(Take());
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].Listing(), "SetColorSpace ColorSpace=ubyte{1} PaletteDepth=ubyte{2} PaletteData=ubyte_array[2]{0,255}");
  EXPECT_EQ(ops[1].Name(), "BeginRastPattern");
  ASSERT_EQ(ops[2].data.size(), 32u);
  const BYTE expectedRows[8] = {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(ops[2].data[4 * y], expectedRows[y]) << y;
    EXPECT_EQ(ops[2].data[4 * y + 1] | ops[2].data[4 * y + 2] | ops[2].data[4 * y + 3], 0) << y;
  }
  EXPECT_EQ(ops[3].Name(), "EndRastPattern");
  EXPECT_EQ(ops[4].Listing(), "SetBrushSource PatternSelectID=sint16{1}");

  // Selected again: only the pattern id.
  EXPECT_EQ(Draw_SetBrush(Dev(), Solid(0x00FF00), nullptr, FALSE), 1);
  Take();
  EXPECT_EQ(Draw_SetBrush(Dev(), cross, nullptr, FALSE), 1);
  EXPECT_EQ(TakeListing(), (Lines{"SetColorSpace ColorSpace=ubyte{1} PaletteDepth=ubyte{2} PaletteData=ubyte_array[2]{0,255}",
                                  "SetBrushSource PatternSelectID=sint16{1}"}));

  // Another brush of the same pattern and colours, realized right after:
  // nothing to download.
  const BYTE none[8] = {};
  MonoBitmap pattern(none);
  const ULONG colors[2] = {0xFFFFFF, 0x000000};
  XLATEOBJ *pxlo = Standin_EngCreateXlateTable(colors, 2);
  BRUSHOBJ *second = Hatch(HS_CROSS, 0x000000, 0xFFFFFF);
  BRUSHOBJ *third = Hatch(HS_CROSS, 0x000000, 0xFFFFFF);
  ASSERT_TRUE(DrvRealizeBrush(second, Surface(), pattern.pso, nullptr, pxlo, HS_CROSS));
  EXPECT_EQ(Dev()->Draw.bPatternChanged, 1);  // a new pattern id
  ASSERT_TRUE(DrvRealizeBrush(third, Surface(), pattern.pso, nullptr, pxlo, HS_CROSS));
  EXPECT_EQ(Dev()->Draw.bPatternChanged, 0);
  EXPECT_EQ(Draw_SetBrush(Dev(), Solid(0x00FF00), nullptr, FALSE), 1);
  Take();
  EXPECT_EQ(Draw_SetBrush(Dev(), third, nullptr, FALSE), 1);
  EXPECT_EQ(TakeListing(), (Lines{"SetColorSpace ColorSpace=ubyte{1} PaletteDepth=ubyte{2} PaletteData=ubyte_array[2]{0,255}",
                                  "SetBrushSource PatternSelectID=sint16{1}"}));

  // A new page has lost its patterns: the hatch is defined again.
  Xl_ResetGraphicsStateCache(Dev());
  EXPECT_EQ(Draw_SetBrush(Dev(), third, nullptr, FALSE), 1);
  Lines page2 = TakeListing();
  EXPECT_TRUE(Has(page2, "EndRastPattern")) << Joined(page2);
  // A different hatch under the same pattern id is defined, not just selected.
  EXPECT_EQ(Draw_SetBrush(Dev(), Hatch(HS_DIAGCROSS, 0x000000, 0xFFFFFF), nullptr, FALSE), 1);
  Lines other = TakeListing();
  EXPECT_TRUE(Has(other, "EndRastPattern")) << Joined(other);
  // A bitmap downloaded under the same id in between: the hatch again is
  // defined again.
  BRUSHOBJ *bitmap = Keep(Standin_EngCreatePatternBrush(Surface(), pattern.pso, pxlo));
  EXPECT_EQ(Draw_SetBrush(Dev(), bitmap, nullptr, FALSE), 1);
  Take();
  EXPECT_EQ(Draw_SetBrush(Dev(), third, nullptr, FALSE), 1);
  Lines after = TakeListing();
  EXPECT_TRUE(Has(after, "EndRastPattern")) << Joined(after);
  Standin_EngDeleteXlateObj(pxlo);
}

TEST_F(DrawTest, PatternBrushOf32BitPixelsIsStoredAs24BitRowsAndSentDeltaRowCoded) {
  Record().nColorMode = 0;
  HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 2}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ *pso = EngLockSurface(hsurf);
  ASSERT_NE(pso, nullptr);
  const ULONG pixels[2][2] = {{0x00112233, 0x00445566}, {0x00112233, 0x00AABBCC}};
  for (int y = 0; y < 2; ++y) memcpy(static_cast<BYTE *>(pso->pvScan0) + y * pso->lDelta, pixels[y], 8);
  BRUSHOBJ *brush = Keep(Standin_EngCreatePatternBrush(Surface(), pso, nullptr));
  EngUnlockSurface(pso);
  EngDeleteSurface(hsurf);

  const auto *rb = static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->nKind, RBRUSH_PATTERN);
  EXPECT_EQ(rb->nBitsPerPixel, 24);
  EXPECT_EQ(rb->dwFlags & RBRUSH_TOPDOWN, DWORD(RBRUSH_TOPDOWN));
  const BYTE *bits = reinterpret_cast<const BYTE *>(rb + 1);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 16),
            (std::vector<BYTE>{0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0, 0x33, 0x22, 0x11, 0xCC, 0xBB, 0xAA, 0, 0}));

  EXPECT_EQ(Draw_SetBrush(Dev(), brush, nullptr, FALSE), 1);
  std::vector<XlDecOp> ops = Decode(Take());
  ASSERT_EQ(ops.size(), 4u);  // a 24-bit pattern keeps the colour space
  EXPECT_EQ(ops[0].Listing(),
            "BeginRastPattern ColorMapping=ubyte{0} ColorDepth=ubyte{2} SourceWidth=uint16{2} SourceHeight=uint16{2} "
            "DestinationSize=uint16_xy{2,2} PatternDefineID=sint16{1} PatternPersistence=ubyte{1}");
  EXPECT_EQ(ops[1].Listing(),
            "ReadRastPattern StartLine=uint16{0} BlockHeight=uint16{2} CompressMode=ubyte{3} dataLengthByte[15]");
  // Row 1: six literal bytes; row 2: bytes 3..5 replaced after 3 unchanged.
  EXPECT_EQ(ops[1].data,
            (std::vector<uint8_t>{7, 0, 0xA0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 4, 0, 0x43, 0xCC, 0xBB, 0xAA}));
  EXPECT_EQ(ops[2].Name(), "EndRastPattern");
  EXPECT_EQ(ops[3].Listing(), "SetBrushSource PatternSelectID=sint16{1}");
}

TEST_F(DrawTest, DirectColourPatternIsSentAsGreyLevelsInGreyscaleMode) {
  HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{3, 1}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ *pso = EngLockSurface(hsurf);
  ASSERT_NE(pso, nullptr);
  const ULONG pixels[3] = {0x0000FF, 0xFFFFFF, 0x808080};  // 0x00BBGGRR without a translation
  memcpy(pso->pvScan0, pixels, sizeof(pixels));
  Record().nPrintBlack = 1;
  for (uint8_t bPrintBlack : {0, 1}) {
    SCOPED_TRACE(int(bPrintBlack));
    Record().bPrintBlack = bPrintBlack;
    Xl_ResetGraphicsStateCache(Dev());
    BRUSHOBJ *brush = Keep(Standin_EngCreatePatternBrush(Surface(), pso, nullptr));
    const auto *rb = static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(brush));
    ASSERT_NE(rb, nullptr);
    ASSERT_EQ(rb->nBitsPerPixel, 8);
    const BYTE *bits = reinterpret_cast<const BYTE *>(rb + 1);
    const std::vector<BYTE> expected = bPrintBlack ? std::vector<BYTE>{0, 255, 0} : std::vector<BYTE>{76, 255, 128};
    EXPECT_EQ(std::vector<BYTE>(bits, bits + 3), expected);
    EXPECT_EQ(Draw_SetBrush(Dev(), brush, nullptr, TRUE), 1);
    std::vector<XlDecOp> ops = Decode(Take());
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0].Listing(), "SetColorSpace ColorSpace=ubyte{1}");
    EXPECT_EQ(ops[1].Find("ColorMapping")->value.values[0], 0);
    EXPECT_EQ(ops[1].Find("ColorDepth")->value.values[0], 2);
  }
  EngUnlockSurface(pso);
  EngDeleteSurface(hsurf);
}

TEST_F(DrawTest, WhitePatternIsListedAsBlankWhileBlankPagesAreSuppressed) {
  Record().bStopBlankPaper = 1;
  const ULONG table[2] = {0xFFFFFF, 0x000000};
  XLATEOBJ *pxlo = Standin_EngCreateXlateTable(table, 2);
  const BYTE white[8] = {};
  const BYTE dot[8] = {0, 0, 0, 0x10, 0, 0, 0, 0};
  MonoBitmap whiteBits(white), dotBits(dot);
  BRUSHOBJ *blank = Keep(Standin_EngCreatePatternBrush(Surface(), whiteBits.pso, pxlo));
  BRUSHOBJ *marked = Keep(Standin_EngCreatePatternBrush(Surface(), dotBits.pso, pxlo));

  EXPECT_EQ(Draw_SetBrush(Dev(), blank, nullptr, FALSE), 1);
  Lines lines = TakeListing();
  EXPECT_EQ(lines.front(), "SetColorSpace ColorSpace=ubyte{1} PaletteDepth=ubyte{2} PaletteData=ubyte_array[2]{255,0}");
  ASSERT_EQ(Cache().nBlankPatterns, 1);
  EXPECT_EQ(Cache().pBlankPatterns[0], 1);
  EXPECT_EQ(Draw_SetBrush(Dev(), marked, nullptr, FALSE), 1);
  EXPECT_EQ(Cache().nBlankPatterns, 0);
  Take();
  Standin_EngDeleteXlateObj(pxlo);
}

// ---- pens --------------------------------------------------------------------------

TEST_F(DrawTest, PenWidthDashAndColour) {
  XFORML half = {0.5f, 0, 0, 0.5f, 0, 0};
  XFORMOBJ *pxoHalf = Standin_EngCreateXformObj(&half);
  FLOAT_LONG dash31[2], zeros[2], geo[2];
  dash31[0].l = 3, dash31[1].l = 1;
  zeros[0].l = 0, zeros[1].l = 0;
  geo[0].e = 20.7f, geo[1].e = 10.2f;
  struct Case {
    const char *name;
    FLONG fl;
    float eWidth;
    LONG lWidth;
    PFLOAT_LONG pstyle;
    XFORMOBJ *pxo;
    int32_t reso;
    std::string width, dash;
  } cases[] = {
      {"geometric width under a 0.5 scale", LA_GEOMETRIC, 10.0f, 0, nullptr, pxoHalf, 600, "uint16{5}", "SolidLine"},
      {"cosmetic dash 3, 1", 0, 0, 1, dash31, nullptr, 600, "uint16{1}", "LineDashStyle=uint16_array[2]{36,12}"},
      {"all-zero style", 0, 0, 2, zeros, nullptr, 600, "uint16{2}", "SolidLine"},
      {"geometric dash truncated", LA_GEOMETRIC, 6.9f, 0, geo, nullptr, 600, "uint16{6}",
       "LineDashStyle=uint16_array[2]{20,10}"},
      {"negative width at 300 dpi", 0, 0, -1, nullptr, nullptr, 300, "uint16{4}", "SolidLine"},
      {"negative width at 600 dpi", 0, 0, -1, nullptr, nullptr, 600, "uint16{8}", "SolidLine"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Dev()->nResoH = c.reso;
    Xl_ResetGraphicsStateCache(Dev());
    LINEATTRS la = {};
    la.fl = c.fl;
    if (c.fl & LA_GEOMETRIC) la.elWidth.e = c.eWidth;
    else la.elWidth.l = c.lWidth;
    la.cstyle = c.pstyle ? 2 : 0;
    la.pstyle = c.pstyle;
    EXPECT_EQ(Draw_SetPen(Dev(), &la, Solid(0x000000), c.pxo, FALSE), 1);
    Lines lines = TakeListing();
    EXPECT_TRUE(Has(lines, "SetPenWidth PenWidth=" + c.width)) << Joined(lines);
    const std::string dash = c.dash == "SolidLine" ? "SetLineDash SolidLine=ubyte{0}"
                                                   : "SetLineDash " + c.dash + " DashOffset=uint16{0}";
    EXPECT_TRUE(Has(lines, dash)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "SetLineCap LineCapStyle=ubyte{1}")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "SetLineJoin LineJoinStyle=ubyte{1}")) << Joined(lines);
  }
  Standin_EngDeleteXformObj(pxoHalf);
}

TEST_F(DrawTest, PenColourGreyWithPrintBlackAndTheNullPen) {
  Record().bPrintBlack = 1;
  LINEATTRS la = {};
  la.elWidth.l = 1;
  BRUSHOBJ *grey = Solid(0x808080);
  EXPECT_EQ(Draw_SetPen(Dev(), &la, grey, nullptr, FALSE), 1);
  EXPECT_TRUE(Has(TakeListing(), "SetPenSource GrayLevel=ubyte{128}"));
  EXPECT_EQ(Draw_SetPen(Dev(), &la, grey, nullptr, TRUE), 1);
  // Only the colour changed: caps, joins, width and dash are cached.
  EXPECT_EQ(TakeListing(), (Lines{"SetPenSource GrayLevel=ubyte{0}"}));
  // A hatch brush's pen takes its first colour.
  Record().bPrintBlack = 0;
  EXPECT_EQ(Draw_SetPen(Dev(), &la, Hatch(HS_CROSS, 0x0000FF, 0xFFFFFF), nullptr, FALSE), 1);
  EXPECT_EQ(TakeListing(), (Lines{"SetPenSource GrayLevel=ubyte{76}"}));
  EXPECT_EQ(Draw_SetPen(Dev(), nullptr, grey, nullptr, FALSE), 0);
  EXPECT_EQ(TakeListing(), (Lines{"SetPenSource NullPen=ubyte{0}"}));
}

// ---- clips -------------------------------------------------------------------------

TEST_F(DrawTest, RectangleClipIsWrittenOnceAndNotAtAllWhileBypassed) {
  CLIPOBJ *rect = Clip({{10, 20, 300, 400}});
  ASSERT_EQ(rect->iDComplexity, DC_RECT);
  EXPECT_EQ(Draw_SetClip(Dev(), rect), 1);
  EXPECT_EQ(Draw_SetClip(Dev(), rect), 1);
  EXPECT_EQ(TakeListing(), (Lines{"SetClipMode ClipMode=ubyte{1}",
                                  "SetClipRectangle BoundingBox=sint16_box{10,20,300,400} ClipRegion=ubyte{0}"}));
  // The page again: the rectangle's restriction is undone.
  EXPECT_EQ(Draw_SetClip(Dev(), nullptr), 1);
  EXPECT_EQ(TakeListing(), (Lines{"SetClipToPage", "SetClipMode ClipMode=ubyte{0}"}));
  EXPECT_EQ(Draw_SetClip(Dev(), nullptr), 1);
  EXPECT_TRUE(Take().empty());

  Dev()->bClipBypass = 1;
  EXPECT_EQ(Draw_SetClip(Dev(), Clip({{0, 0, 5, 5}})), 1);
  EXPECT_EQ(Draw_SetClip(Dev(), Clip({{0, 0, 5, 5}, {0, 10, 5, 20}})), 1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(DrawTest, ComplexClipPathIsWrittenOnlyWhenItChanges) {
  CLIPOBJ *region = Clip({{0, 0, 100, 100}, {50, 100, 200, 300}});
  ASSERT_EQ(region->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(Draw_SetClip(Dev(), region), 1);
  Lines first = TakeListing();
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "SetClipMode ClipMode=ubyte{1}");
  EXPECT_EQ(first[1], "NewPath");
  EXPECT_EQ(first.back(), "SetClipReplace ClipRegion=ubyte{0}");
  EXPECT_EQ(Dev()->Draw.nClipPathRecords, 2);

  // The same clip, and another object of the same region: nothing.
  EXPECT_EQ(Draw_SetClip(Dev(), region), 1);
  EXPECT_EQ(Draw_SetClip(Dev(), Clip({{0, 0, 100, 100}, {50, 100, 200, 300}})), 1);
  EXPECT_TRUE(Take().empty());
  // A different region is written.
  EXPECT_EQ(Draw_SetClip(Dev(), Clip({{0, 0, 100, 100}, {50, 100, 200, 301}})), 1);
  EXPECT_FALSE(Take().empty());
  // A rectangle between forgets the path: the same region is written again.
  EXPECT_EQ(Draw_SetClip(Dev(), Clip({{1, 1, 2, 2}})), 1);
  EXPECT_EQ(Dev()->Draw.nClipPathRecords, 0);
  Take();
  EXPECT_EQ(Draw_SetClip(Dev(), region), 1);
  Lines again = TakeListing();
  EXPECT_EQ(again.front(), "SetClipToPage");  // the rectangle's restriction is undone first
  EXPECT_EQ(again.back(), "SetClipReplace ClipRegion=ubyte{0}");
}

// ---- paths ------------------------------------------------------------------------

TEST_F(DrawTest, RelativePointTypeFollowsTheLargestStep) {
  // Steps of at most 127: PointType 1, two bytes a point.
  Draw_OutputPath(Dev(), Path({{Fix(100, 100), Fix(227, 100), Fix(227, -28), Fix(100, 99)}}), DRAW_PATH_DRAW);
  std::vector<XlDecOp> ops = Decode(Take());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Listing(), "SetCursor Point=sint16_xy{100,100}");
  EXPECT_EQ(ops[1].Listing(), "LineRelPath NumberOfPoints=uint16{3} PointType=ubyte{1} dataLengthByte[6]");
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{127, 0, 0, 0x80, 0x81, 127}));
  // One step of 128 makes the whole record PointType 3.
  Draw_OutputPath(Dev(), Path({{Fix(100, 100), Fix(101, 100), Fix(229, 100)}}), DRAW_PATH_DRAW);
  ops = Decode(Take());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].Listing(), "LineRelPath NumberOfPoints=uint16{2} PointType=ubyte{3} dataLengthByte[8]");
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{1, 0, 0, 0, 128, 0, 0, 0}));
  // Curves: each group of three from the end of the group before.
  Draw_OutputPath(Dev(), RawPath({{PD_BEGINSUBPATH | PD_BEZIERS,
                                   {Fix(10, 10), Fix(20, 10), Fix(30, 20), Fix(30, 30), Fix(30, 40), Fix(20, 50),
                                    Fix(10, 50)}}}),
                  DRAW_PATH_DRAW);
  ops = Decode(Take());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].Listing(), "BezierRelPath NumberOfPoints=uint16{6} PointType=ubyte{1} dataLengthByte[12]");
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{10, 0, 20, 10, 20, 20, 0, 10, 0xF6, 20, 0xEC, 20}));
}

TEST_F(DrawTest, SixtyFourPointsTakeTheLongLengthForm) {
  for (ULONG n : {63u, 64u}) {
    std::vector<POINTFIX> points;
    for (ULONG i = 0; i < n; ++i) points.push_back(Fix(LONG(i % 2) * 200, LONG(i) * 300));
    // A run inside a figure: all its points are written from the current point.
    PATHOBJ *ppo = RawPath({{PD_BEGINSUBPATH, {Fix(0, 0)}}, {0, points}, {PD_ENDSUBPATH, {Fix(0, 0)}}});
    Draw_OutputPath(Dev(), ppo, DRAW_PATH_DRAW);
    std::vector<XlDecOp> ops = Decode(Take());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1].Find("NumberOfPoints")->value.values[0], int64_t(n));
    EXPECT_EQ(ops[1].Find("PointType")->value.values[0], 3);
    EXPECT_EQ(ops[1].data.size(), n * 4);
    EXPECT_EQ(ops[1].longLengthForm, n == 64) << n;
  }
}

TEST_F(DrawTest, CoordinatesBeyondTheSixteenBitRangeStayOffThePage) {
  Xl_SetCursor(Dev(), -40000, 25);
  EXPECT_EQ(TakeListing(), (Lines{"SetCursor Point=sint16_xy{-32768,0}", "SetCursorRel Point=sint16_xy{-7232,25}"}));
  Xl_SetCursor(Dev(), 12, -40000);
  EXPECT_EQ(TakeListing(), (Lines{"SetCursor Point=sint16_xy{0,-32768}", "SetCursorRel Point=sint16_xy{12,-7232}"}));

  // A path point at x = 40000 is held at 32767, not written as -25536.
  Draw_OutputPath(Dev(), Path({{Fix(40000, 10), Fix(40010, 10)}}), DRAW_PATH_DRAW);
  EXPECT_EQ(TakeListing(), (Lines{"SetCursor Point=sint16_xy{32767,10}",
                                  "LineRelPath NumberOfPoints=uint16{1} PointType=ubyte{1} dataLengthByte[2]"}));
  // A line across the whole range: its offset would not fit in 16 bits, so
  // it is written with absolute points.
  Draw_OutputPath(Dev(), Path({{Fix(-50000, 10), Fix(50000, 20)}}), DRAW_PATH_DRAW);
  EXPECT_EQ(TakeListing(), (Lines{"SetCursor Point=sint16_xy{-32768,10}", "LinePath EndPoint=sint16_xy{32767,20}"}));
  // DrvLineTo holds its coordinates the same way.
  EXPECT_TRUE(DrvLineTo(Surface(), nullptr, Solid(0), -70000, 5, 70000, 6, nullptr, kCopyPen));
  Lines lines = TakeListing();
  EXPECT_TRUE(Has(lines, "SetCursor Point=sint16_xy{-32768,5}")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "LinePath EndPoint=sint16_xy{32767,6}")) << Joined(lines);
}

TEST_F(DrawTest, LineToWritesNewPathCursorEndPointAndPaintPath) {
  EXPECT_TRUE(DrvLineTo(Surface(), nullptr, Solid(0x000000), 10, 20, 30, 40, nullptr, kCopyPen));
  EXPECT_EQ(TakeListing(), (Lines{
                               "SetBrushSource NullBrush=ubyte{0}",
                               "SetPatternTxMode TxMode=ubyte{0}",
                               "SetSourceTxMode TxMode=ubyte{0}",
                               "SetROP ROP3=ubyte{240}",
                               "SetColorSpace ColorSpace=ubyte{1}",
                               "SetPenSource GrayLevel=ubyte{0}",
                               "SetPenWidth PenWidth=uint16{1}",
                               "SetLineCap LineCapStyle=ubyte{1}",
                               "SetLineJoin LineJoinStyle=ubyte{1}",
                               "SetLineDash SolidLine=ubyte{0}",
                               "NewPath",
                               "SetCursor Point=sint16_xy{10,20}",
                               "LinePath EndPoint=sint16_xy{30,40}",
                               "PaintPath",
                           }));
  EXPECT_EQ(Dev()->dwPageMarks, 1u);
  // The same line again: only the path.
  EXPECT_TRUE(DrvLineTo(Surface(), nullptr, Solid(0x000000), 10, 20, 30, 40, nullptr, kCopyPen));
  EXPECT_EQ(TakeListing(), (Lines{"NewPath", "SetCursor Point=sint16_xy{10,20}", "LinePath EndPoint=sint16_xy{30,40}",
                                  "PaintPath"}));
}

TEST_F(DrawTest, HooksSkipOrRefuseAsTheRecordSays) {
  PATHOBJ *ppo = Path({{Fix(0, 0), Fix(10, 10)}});
  LINEATTRS la = {};
  la.elWidth.l = 1;
  BRUSHOBJ *black = Solid(0);
  const auto all = [&]() {
    return std::vector<BOOL>{DrvLineTo(Surface(), nullptr, black, 0, 0, 5, 5, nullptr, kCopyPen),
                             DrvStrokePath(Surface(), ppo, nullptr, nullptr, black, nullptr, &la, kCopyPen),
                             DrvFillPath(Surface(), ppo, nullptr, black, nullptr, kCopyPen, FP_WINDINGMODE),
                             DrvPaint(Surface(), nullptr, black, nullptr, kCopyPen)};
  };
  // Output suppressed, or a band that is not the vector band: success, nothing written.
  Dev()->bOutputSuppressed = 1;
  EXPECT_EQ(all(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
  Dev()->bOutputSuppressed = 0;
  Dev()->Bands[0].dwFlags = 0;
  EXPECT_EQ(all(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Dev()->dwPageMarks, 1u);
  Dev()->Bands[0].dwFlags = PDEV_BAND_DRAWN;
  // Hooks not enabled in the record's mask fail; DrvPaint has no bit.
  Dev()->dwDrawSwitch = PDEV_DRAW_SWITCH & ~0x60000u;
  EXPECT_EQ(all(), (std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE}));
  Take();
  // A record that fails its check.
  Dev()->dwDrawSwitch = PDEV_DRAW_SWITCH;
  Dev()->wSignature2 = 0;
  EXPECT_EQ(all(), (std::vector<BOOL>{FALSE, FALSE, FALSE, FALSE}));
  SetLastError(0);
  EXPECT_FALSE(DrvRealizeBrush(Hatch(HS_CROSS, 0, 0xFFFFFF), Surface(), nullptr, nullptr, nullptr, HS_CROSS));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(Take().empty());
  Dev()->wSignature2 = PDEV_SIGNATURE;
}

TEST_F(DrawTest, FillModesAndPageContentOutsideAndInsideWatermarkMode) {
  Record().bStopBlankPaper = 1;
  PATHOBJ *ppo = RawPath({{PD_BEGINSUBPATH | PD_BEZIERS, {Fix(10, 10), Fix(20, 10), Fix(30, 20), Fix(30, 30)}},
                          {PD_ENDSUBPATH | PD_CLOSEFIGURE, {Fix(10, 30)}}});
  EXPECT_TRUE(DrvFillPath(Surface(), ppo, nullptr, Solid(0), nullptr, kCopyPen, FP_ALTERNATEMODE));
  Lines lines = TakeListing();
  EXPECT_TRUE(Has(lines, "SetFillMode FillMode=ubyte{1}")) << Joined(lines);
  EXPECT_EQ(Dev()->dwPageContent, DWORD(XL_CONTENT_BEZIER_REL_PATH | XL_CONTENT_LINE_REL_PATH |
                                        XL_CONTENT_CLOSE_SUB_PATH | XL_CONTENT_PAINT_PATH));
  EXPECT_TRUE(DrvFillPath(Surface(), ppo, nullptr, Solid(0), nullptr, kCopyPen, FP_WINDINGMODE));
  EXPECT_TRUE(Has(TakeListing(), "SetFillMode FillMode=ubyte{0}"));

  Dev()->dwPageContent = 0;
  Dev()->bWatermarkMode = 1;
  EXPECT_TRUE(DrvFillPath(Surface(), ppo, nullptr, Solid(0), nullptr, kCopyPen, FP_WINDINGMODE));
  lines = TakeListing();
  const Lines tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (Lines{"NewPath", "SetCursor Point=sint16_xy{10,10}",
                         "BezierPath NumberOfPoints=uint16{3} PointType=ubyte{3} dataLengthByte[12]",
                         "LinePath EndPoint=sint16_xy{10,30}", "CloseSubPath", "PaintPath"}));
  EXPECT_EQ(Dev()->dwPageContent, 0u);
}

TEST_F(DrawTest, PaintWritesRectanglesOfTheClip) {
  BRUSHOBJ *grey = Solid(0x808080);
  EXPECT_TRUE(DrvPaint(Surface(), Clip({{10, 20, 110, 220}}), grey, nullptr, kCopyPen));
  Lines lines = TakeListing();
  EXPECT_EQ(lines.back(), "Rectangle BoundingBox=sint16_box{10,20,110,220}");
  EXPECT_FALSE(Has(lines, "PaintPath"));
  EXPECT_FALSE(Has(lines, "NewPath"));
  // A complex clip: one rectangle a piece (its clip path set first).
  EXPECT_TRUE(DrvPaint(Surface(), Clip({{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 40, 30, 50}}), grey, nullptr, kCopyPen));
  lines = TakeListing();
  int nRectangles = 0;
  for (const auto &l : lines) nRectangles += l.rfind("Rectangle ", 0) == 0;
  EXPECT_EQ(nRectangles, 3) << Joined(lines);
  EXPECT_EQ(lines.back(), "Rectangle BoundingBox=sint16_box{0,40,30,50}");
}

TEST_F(DrawTest, DashedWideStrokeUnderAScale) {
  XFORML scale = {2.0f, 0, 0, 2.0f, 0, 0};
  XFORMOBJ *pxo = Standin_EngCreateXformObj(&scale);
  FLOAT_LONG style[2];
  style[0].e = 40.0f;
  style[1].e = 20.0f;
  LINEATTRS la = {};
  la.fl = LA_GEOMETRIC | LA_STYLED;
  la.elWidth.e = 12.0f;
  la.cstyle = 2;
  la.pstyle = style;
  Record().nColorMode = 0;
  EXPECT_TRUE(DrvStrokePath(Surface(), Path({{Fix(100, 100), Fix(900, 100)}}), Clip({{0, 0, 1000, 1000}}), pxo,
                            Solid(0x0000FF), nullptr, &la, 7 | (7 << 8)));
  EXPECT_EQ(TakeListing(), (Lines{
                               "SetClipMode ClipMode=ubyte{1}",
                               "SetClipRectangle BoundingBox=sint16_box{0,0,1000,1000} ClipRegion=ubyte{0}",
                               "SetBrushSource NullBrush=ubyte{0}",
                               "SetPatternTxMode TxMode=ubyte{0}",
                               "SetSourceTxMode TxMode=ubyte{0}",
                               "SetROP ROP3=ubyte{90}",
                               "SetColorSpace ColorSpace=ubyte{2}",
                               "SetPenSource RGBColor=ubyte_array[3]{255,0,0}",
                               "SetPenWidth PenWidth=uint16{24}",
                               "SetLineCap LineCapStyle=ubyte{1}",
                               "SetLineJoin LineJoinStyle=ubyte{1}",
                               "SetLineDash LineDashStyle=uint16_array[2]{40,20} DashOffset=uint16{0}",
                               "NewPath",
                               "SetCursor Point=sint16_xy{100,100}",
                               "LineRelPath NumberOfPoints=uint16{1} PointType=ubyte{3} dataLengthByte[4]",
                               "PaintPath",
                           }));
  Standin_EngDeleteXformObj(pxo);
}

TEST_F(DrawTest, StrokeAndFillSetsPenBrushAndTheFillRule) {
  LINEATTRS la = {};
  la.elWidth.l = 3;
  Record().bPrintBlack = 1;
  EXPECT_TRUE(DrvStrokeAndFillPath(Surface(), Path({{Fix(0, 0), Fix(50, 0), Fix(50, 50)}}, true), nullptr, nullptr,
                                   Solid(0x808080), &la, Hatch(HS_HORIZONTAL, 0x000000, 0xFFFFFF), nullptr, kCopyPen,
                                   FP_ALTERNATEMODE));
  Lines lines = TakeListing();
  // The pen is set first without print-black, and again with it.
  EXPECT_TRUE(Has(lines, "SetPenSource GrayLevel=ubyte{128}")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "SetPenSource GrayLevel=ubyte{0}")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "SetBrushSource PatternSelectID=sint16{1}")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "SetFillMode FillMode=ubyte{1}")) << Joined(lines);
  EXPECT_EQ(lines.back(), "PaintPath");
}

// A background mix or ROP that leaves the destination (SetBkMode
// TRANSPARENT) sends a hatch with a white background under pattern
// transparency, which the next ROP selection turns off; an outline is then
// stroked on its own, opaque. Other brushes and opaque mixes paint as before.
TEST_F(DrawTest, TransparentBackgroundLeavesTheHatchBackgroundOut) {
  constexpr MIX kTransparentCopy = 13 | (R2_NOP << 8);
  LINEATTRS la = {};
  la.elWidth.l = 3;
  const auto path = [this] { return Path({{Fix(0, 0), Fix(50, 0), Fix(50, 50)}}, true); };
  const auto hatch = [this] { return Hatch(HS_HORIZONTAL, 0x000000, 0x808080); };
  const std::string clear = "PaletteData=ubyte_array[2]{0,255}", opaque = "PaletteData=ubyte_array[2]{0,128}";
  struct Case {
    const char *name;
    std::function<BOOL()> draw;
    bool bClear;
    size_t nPaints;
  } cases[] = {
      {"fill", [&] { return DrvFillPath(Surface(), path(), nullptr, hatch(), nullptr, kTransparentCopy, 0); }, true, 1},
      {"fill, opaque", [&] { return DrvFillPath(Surface(), path(), nullptr, hatch(), nullptr, kCopyPen, 0); }, false, 1},
      {"stroke and fill",
       [&] {
         return DrvStrokeAndFillPath(Surface(), path(), nullptr, nullptr, Solid(0xFFFFFF), &la, hatch(), nullptr,
                                     kTransparentCopy, 0);
       },
       true, 2},
      {"stroke and fill, opaque",
       [&] {
         return DrvStrokeAndFillPath(Surface(), path(), nullptr, nullptr, Solid(0xFFFFFF), &la, hatch(), nullptr,
                                     kCopyPen, 0);
       },
       false, 1},
      {"paint", [&] { return DrvPaint(Surface(), Clip({{0, 0, 20, 20}}), hatch(), nullptr, kTransparentCopy); }, true, 0},
      {"pattern blit", [&] {
         RECTL rcl{0, 0, 20, 20};
         return DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, hatch(), nullptr, 0xAAF0);
       }, true, 0},
      {"pattern blit, opaque", [&] {
         RECTL rcl{0, 0, 20, 20};
         return DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, hatch(), nullptr, 0xF0F0);
       }, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Xl_ResetGraphicsStateCache(Dev());
    ASSERT_TRUE(c.draw());
    const Lines lines = TakeListing();
    const std::string all = Joined(lines);
    EXPECT_NE(all.find(c.bClear ? clear : opaque), std::string::npos) << all;
    EXPECT_EQ(all.find("SetPatternTxMode TxMode=ubyte{1}") != std::string::npos, c.bClear) << all;
    EXPECT_EQ(size_t(std::count(lines.begin(), lines.end(), "PaintPath")), c.nPaints) << all;
    if (c.nPaints == 2) {
      // The outline's paint follows the null brush and opaque transparency.
      const auto second = std::find(std::find(lines.begin(), lines.end(), "PaintPath") + 1, lines.end(), "PaintPath");
      const std::string stroke = Joined(Lines(std::find(lines.begin(), lines.end(), "PaintPath"), second));
      EXPECT_NE(stroke.find("SetBrushSource NullBrush=ubyte{0}\nSetPatternTxMode TxMode=ubyte{0}"), std::string::npos)
          << stroke;
    }
    // The next ROP selection makes patterns opaque again (the outline has
    // done so already).
    Xl_SetRop3(Dev(), 0xCC);
    EXPECT_EQ(Has(TakeListing(), "SetPatternTxMode TxMode=ubyte{0}"), c.bClear && c.nPaints != 2);
  }
}

TEST_F(DrawTest, ClippedEllipseFilledWithAHatch) {
  PATHOBJ *ellipse = EngCreatePath();
  ASSERT_NE(ellipse, nullptr);
  paths_.push_back(ellipse);
  POINTFIX curves[12] = {Fix(300, 228), Fix(255, 250), Fix(200, 250), Fix(145, 250), Fix(100, 228), Fix(100, 200),
                         Fix(100, 172), Fix(145, 150), Fix(200, 150), Fix(255, 150), Fix(300, 172), Fix(300, 200)};
  ASSERT_TRUE(PATHOBJ_bMoveTo(ellipse, Fix(300, 200)));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(ellipse, curves, 12));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(ellipse));
  CLIPOBJ *clip = Clip({{150, 100, 250, 200}, {100, 200, 300, 260}});
  EXPECT_TRUE(DrvFillPath(Surface(), ellipse, clip, Hatch(HS_BDIAGONAL, 0x000000, 0xFFFFFF), nullptr, kCopyPen,
                          FP_WINDINGMODE));
  EXPECT_EQ(TakeListing(),
            (Lines{
                "SetClipMode ClipMode=ubyte{1}",
                "NewPath",
                "SetCursor Point=sint16_xy{150,100}",
                "LineRelPath NumberOfPoints=uint16{3} PointType=ubyte{1} dataLengthByte[6]",
                "CloseSubPath",
                "SetCursor Point=sint16_xy{100,200}",
                "LineRelPath NumberOfPoints=uint16{3} PointType=ubyte{3} dataLengthByte[12]",
                "CloseSubPath",
                "SetClipReplace ClipRegion=ubyte{0}",
                "SetColorSpace ColorSpace=ubyte{1} PaletteDepth=ubyte{2} PaletteData=ubyte_array[2]{0,255}",
                "BeginRastPattern ColorMapping=ubyte{1} ColorDepth=ubyte{0} SourceWidth=uint16{8} SourceHeight=uint16{8} "
                "DestinationSize=uint16_xy{8,8} PatternDefineID=sint16{1} PatternPersistence=ubyte{1}",
                "ReadRastPattern StartLine=uint16{0} BlockHeight=uint16{8} CompressMode=ubyte{0} dataLengthByte[32]",
                "EndRastPattern",
                "SetBrushSource PatternSelectID=sint16{1}",
                "SetPatternTxMode TxMode=ubyte{0}",
                "SetSourceTxMode TxMode=ubyte{0}",
                "SetROP ROP3=ubyte{240}",
                "SetPenSource NullPen=ubyte{0}",
                "NewPath",
                "SetCursor Point=sint16_xy{300,200}",
                "BezierRelPath NumberOfPoints=uint16{12} PointType=ubyte{1} dataLengthByte[24]",
                "CloseSubPath",
                "PaintPath",
            }));
}

TEST_F(DrawTest, BinaryRasterOperationsAsTernaryCodes) {
  EXPECT_EQ(Xl_Rop2ToRop3(13), 0x00F00021u);
  const std::pair<ULONG, BYTE> cases[] = {{1, 0x00}, {2, 0x05}, {6, 0x55}, {7, 0x5A}, {11, 0xAA}, {16, 0xFF}};
  for (const auto &c : cases) EXPECT_EQ(Xl_MixToRop3(c.first | (c.first << 8)), c.second) << c.first;
  EXPECT_EQ(Xl_Rop2ToRop3(0), 0xFFFFFFFFu);
  EXPECT_EQ(Xl_Rop2ToRop3(17), 0xFFFFFFFFu);
  EXPECT_EQ(Xl_MixToRop3(0), 0xFF);
}

}  // namespace
