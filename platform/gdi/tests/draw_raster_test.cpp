// Drawing on memory contexts: the pixels that pens, brushes, binary raster
// operations, fill modes, clipping, mapping modes, blits, DIBs, gradients
// and paths leave in a 32-bit bitmap.
#include <functional>
#include <string>
#include <vector>

#include "gdi_canvas.h"
#include "standin/gdi_log.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace {

using gdi_test::Canvas;
using gdi_test::kBlack;
using gdi_test::kWhite;


class DrawRasterTest : public StandinTest {};

TEST_F(DrawRasterTest, BinaryRasterOperationsCombinePenAndDestination) {
  // Destination 0x00F0CC55 per channel, brush 0x00AA33CC: each operation's
  // result byte by byte.
  const COLORREF dst = RGB(0x55, 0xCC, 0xF0), pen = RGB(0xCC, 0x33, 0xAA);
  struct Case {
    int rop2;
    COLORREF expected;
  };
  // op applies f to each channel on its own and reassembles the colour; the BYTE casts keep ~ from
  // setting bits above the channel. For R2_XORPEN the red channel is 0xCC ^ 0x55 = 0x99.
  auto op = [&](auto f) {
    auto ch = [&](int shift) { return BYTE(f(BYTE(pen >> shift), BYTE(dst >> shift))); };
    return RGB(ch(0), ch(8), ch(16));
  };
  const Case cases[] = {
      {R2_BLACK, kBlack},
      {R2_NOTMERGEPEN, op([](BYTE p, BYTE d) { return ~(p | d); })},
      {R2_MASKNOTPEN, op([](BYTE p, BYTE d) { return ~p & d; })},
      {R2_NOTCOPYPEN, op([](BYTE p, BYTE) { return ~p; })},
      {R2_MASKPENNOT, op([](BYTE p, BYTE d) { return p & ~d; })},
      {R2_NOT, op([](BYTE, BYTE d) { return ~d; })},
      {R2_XORPEN, op([](BYTE p, BYTE d) { return p ^ d; })},
      {R2_NOTMASKPEN, op([](BYTE p, BYTE d) { return ~(p & d); })},
      {R2_MASKPEN, op([](BYTE p, BYTE d) { return p & d; })},
      {R2_NOTXORPEN, op([](BYTE p, BYTE d) { return ~(p ^ d); })},
      {R2_NOP, dst},
      {R2_MERGENOTPEN, op([](BYTE p, BYTE d) { return ~p | d; })},
      {R2_COPYPEN, pen},
      {R2_MERGEPENNOT, op([](BYTE p, BYTE d) { return p | ~d; })},
      {R2_MERGEPEN, op([](BYTE p, BYTE d) { return p | d; })},
      {R2_WHITE, kWhite},
  };
  Canvas canvas(8, 8);
  HBRUSH brush = CreateSolidBrush(pen);
  SelectObject(canvas.dc(), brush);
  // With the null pen Rectangle paints only its inside with the brush, so the ROP2 acts on the
  // fill alone.
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  for (const Case &c : cases) {
    // Each case starts from the same destination colour, so no result builds on the previous
    // operation.
    canvas.Clear(dst);
    SetROP2(canvas.dc(), c.rop2);
    ASSERT_TRUE(Rectangle(canvas.dc(), 2, 2, 7, 7));
    EXPECT_EQ(c.expected, canvas.At(3, 3)) << "ROP2 " << c.rop2;
    EXPECT_EQ(dst, canvas.At(1, 1)) << "ROP2 " << c.rop2;
  }
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(DrawRasterTest, FillModesDecideTheInsideOfACrossingPolygon) {
  // A five-pointed star drawn in one stroke: its centre is inside for the
  // winding rule only.
  const POINT star[] = {{10, 1}, {16, 19}, {1, 7}, {19, 7}, {4, 19}};
  // A fresh canvas for each mode starts in the default ALTERNATE mode, which is why
  // SetPolyFillMode returns ALTERNATE both times.
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas canvas(21, 21);
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    EXPECT_EQ(ALTERNATE, SetPolyFillMode(canvas.dc(), mode));
    ASSERT_TRUE(Polygon(canvas.dc(), star, 5));
    // (10,11) lies in the central pentagon, which the outline encircles twice: odd-even counting
    // leaves it out, the winding rule keeps it.
    EXPECT_EQ(mode == WINDING ? kBlack : kWhite, canvas.At(10, 11)) << mode;
    EXPECT_EQ(kBlack, canvas.At(10, 4)) << mode;  // a point of the star
    EXPECT_EQ(kWhite, canvas.At(1, 1)) << mode;
  }
}

TEST_F(DrawRasterTest, EllipseFillsThePixelsOfItsBoxRightAndBottomExcluded) {
  Canvas canvas(12, 12);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  ASSERT_TRUE(Ellipse(canvas.dc(), 1, 1, 11, 11));
  // Symmetric about the box's centre (5.5, 5.5), inside columns and rows 1
  // to 9, about as large as a circle of radius 4.5.
  const std::vector<std::string> picture = canvas.Picture(kBlack);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool set = picture[size_t(y)][size_t(x)] == '#';
      // Outside columns and rows 1 to 9 no pixel may be set; inside them each pixel must match its
      // mirror image through the box's centre.
      if (x < 1 || y < 1 || x > 9 || y > 9) {
        EXPECT_FALSE(set) << x << "," << y;
      } else {
        EXPECT_EQ(set, picture[size_t(11 - y - 1 + 1)][size_t(11 - x - 1 + 1)] == '#') << x << "," << y;
      }
    }
  EXPECT_EQ("..........", picture[1].substr(1, 10));
  EXPECT_EQ("..########..", picture[5]);
  // A circle of radius 4.5 covers about 63.6 pixels; the count may differ from that by up to 6.
  EXPECT_NEAR(3.14159 * 4.5 * 4.5, canvas.Count(kBlack), 6);
}

TEST_F(DrawRasterTest, RectangleOutlinesWithThePenAndFillsInside) {
  Canvas canvas(8, 7);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(canvas.dc(), pen);
  SelectObject(canvas.dc(), brush);
  // Right and bottom are exclusive: the one-pixel outline covers columns 1 to 6 and rows 1 to 5,
  // leaving an inside of 4 by 3 = 12 blue pixels.
  ASSERT_TRUE(Rectangle(canvas.dc(), 1, 1, 7, 6));
  const std::vector<std::string> red = {
      "........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........",
  };
  EXPECT_EQ(red, canvas.Picture(RGB(255, 0, 0)));
  EXPECT_EQ(12, canvas.Count(RGB(0, 0, 255)));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST_F(DrawRasterTest, LinesLeaveOutTheirLastPixelAndDashesRepeat) {
  Canvas canvas(40, 3);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  // From x 0 to 5 only pixels 0 to 4 are drawn, yet the current position moves on to the end
  // point, 5.
  ASSERT_TRUE(LineTo(canvas.dc(), 5, 0));
  EXPECT_EQ("#####...................................", canvas.Picture(kBlack)[0]);
  POINT current;
  ASSERT_TRUE(GetCurrentPositionEx(canvas.dc(), &current));
  EXPECT_EQ(5, current.x);

  // A cosmetic dashed pen: dashes of three style units, gaps of one, six
  // pixels a unit.
  HPEN dash = CreatePen(PS_DASH, 0, kBlack);
  SelectObject(canvas.dc(), dash);
  MoveToEx(canvas.dc(), 0, 2, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc(), 40, 2));
  // 18 pixels on, 6 off, then a second dash cut to 16 because the line stops before x 40.
  EXPECT_EQ("##################......################", canvas.Picture(kBlack)[2]);
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(dash);
}

TEST_F(DrawRasterTest, WidePensAreWidenedWithTheirCaps) {
  Canvas canvas(20, 9);
  LOGBRUSH lb = {BS_SOLID, kBlack, 0};
  HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, &lb, 0, nullptr);
  ASSERT_NE(nullptr, flat);
  SelectObject(canvas.dc(), flat);
  MoveToEx(canvas.dc(), 4, 4, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc(), 15, 4));
  std::vector<std::string> picture = canvas.Picture(kBlack);
  EXPECT_EQ("....................", picture[1]);
  // Width 5 around y 4 covers rows 2 to 6; the flat ends stop at x 4 and before x 15, 11 columns.
  for (int y = 2; y <= 6; ++y) EXPECT_EQ("....###########.....", picture[size_t(y)]) << y;
  EXPECT_EQ("....................", picture[7]);

  // A square cap reaches half the width beyond each end.
  canvas.Clear(kWhite);
  HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 4, &lb, 0, nullptr);
  SelectObject(canvas.dc(), square);
  MoveToEx(canvas.dc(), 4, 4, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc(), 15, 4));
  // Half of width 4 is 2, so the line spans x 2 to 16: 15 pixels where the flat pen gave 11.
  EXPECT_EQ("..###############...", canvas.Picture(kBlack)[4]);
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(flat);
  DeleteObject(square);
}

TEST_F(DrawRasterTest, ClipRegionsLimitEveryDrawing) {
  Canvas canvas(10, 10);
  EXPECT_EQ(SIMPLEREGION, IntersectClipRect(canvas.dc(), 2, 2, 8, 8));
  EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(canvas.dc(), 4, 4, 6, 6));
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 10, 10, BLACKNESS));
  // The 6 x 6 intersection holds 36 pixels; cutting out the 2 x 2 hole leaves 32.
  EXPECT_EQ(32, canvas.Count(kBlack));
  EXPECT_EQ(kWhite, canvas.At(5, 5));
  EXPECT_EQ(kWhite, canvas.At(1, 5));
  RECT box;
  // With the hole the clip is complex, yet GetClipBox still reports its bounding rectangle, 2 to
  // 8.
  EXPECT_EQ(COMPLEXREGION, GetClipBox(canvas.dc(), &box));
  EXPECT_EQ(2, box.left);
  EXPECT_EQ(8, box.bottom);

  // An elliptic clip region, then none.
  canvas.Clear(kWhite);
  HRGN ellipse = CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_EQ(COMPLEXREGION, SelectClipRgn(canvas.dc(), ellipse));
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 10, 10, BLACKNESS));
  // The corner of the ellipse's box falls outside the region, while the middle of its left edge is
  // inside.
  EXPECT_EQ(kWhite, canvas.At(0, 0));
  EXPECT_EQ(kBlack, canvas.At(5, 5));
  EXPECT_EQ(kBlack, canvas.At(0, 5));
  // Selecting no region removes clipping entirely, so the next blit reaches all 100 pixels.
  EXPECT_EQ(SIMPLEREGION, SelectClipRgn(canvas.dc(), nullptr));
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 10, 10, BLACKNESS));
  EXPECT_EQ(100, canvas.Count(kBlack));
  DeleteObject(ellipse);
}

TEST_F(DrawRasterTest, RegionsCombine) {
  // r starts as an empty region because CombineRgn writes its result into an existing destination
  // region.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int kind;
    POINT in, out;
  };
  // a covers 0 to 10 and b 5 to 15, overlapping in 5 to 10: for XOR (7,7) lies in both and so
  // drops out, for DIFF (2,7) lies in a only.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.kind, CombineRgn(r, a, b, c.mode)) << c.mode;
    EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
  }
  // Taking a region from itself leaves nothing, and both CombineRgn and GetRgnBox report the empty
  // result as NULLREGION.
  EXPECT_EQ(NULLREGION, CombineRgn(r, a, a, RGN_DIFF));
  RECT box;
  EXPECT_EQ(NULLREGION, GetRgnBox(r, &box));
  for (HRGN h : {a, b, r}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(DrawRasterTest, MappingModesScaleAndSaveDcRestores) {
  Canvas canvas(30, 30);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  // The first SaveDC on a context returns level 1.
  EXPECT_EQ(1, SaveDC(canvas.dc()));
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc(), 10, 10, nullptr);
  SetViewportExtEx(canvas.dc(), 20, 30, nullptr);
  SetViewportOrgEx(canvas.dc(), 2, 0, nullptr);
  // PatBlt takes its own raster operation, so this ROP2 leaves the blit unchanged; it is checked
  // again after RestoreDC.
  SetROP2(canvas.dc(), R2_NOT);
  POINT p = {5, 5};
  // Logical to device: x = 5 * 20 / 10 + 2 = 12, y = 5 * 30 / 10 + 0 = 15.
  ASSERT_TRUE(LPtoDP(canvas.dc(), &p, 1));
  EXPECT_EQ(12, p.x);
  EXPECT_EQ(15, p.y);
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 5, 5, PATCOPY));
  EXPECT_EQ(150, canvas.Count(kBlack));  // 10 x 15 device pixels
  // The blit starts at the viewport origin, device x 2, and ends before x 12.
  EXPECT_EQ(kBlack, canvas.At(2, 0));
  EXPECT_EQ(kWhite, canvas.At(1, 0));
  EXPECT_EQ(kWhite, canvas.At(12, 0));

  ASSERT_TRUE(RestoreDC(canvas.dc(), -1));
  EXPECT_EQ(MM_TEXT, GetMapMode(canvas.dc()));
  EXPECT_EQ(R2_COPYPEN, GetROP2(canvas.dc()));
  // The one saved state was popped, so no level 1 is left to restore.
  EXPECT_FALSE(RestoreDC(canvas.dc(), 1));
}

TEST_F(DrawRasterTest, HatchBrushesTakeTheBackgroundModeAndColour) {
  Canvas canvas(8, 8);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
  SelectObject(canvas.dc(), hatch);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  canvas.Clear(RGB(0, 255, 0));
  SetBkColor(canvas.dc(), RGB(255, 0, 0));
  // The fill covers the 8 x 8 canvas: one hatch row and one hatch column of 8 pixels share a
  // pixel, giving 15 black, and the 49 gaps take the background colour in the default OPAQUE mode.
  ASSERT_TRUE(Rectangle(canvas.dc(), 0, 0, 9, 9));
  EXPECT_EQ(15, canvas.Count(kBlack));
  EXPECT_EQ(49, canvas.Count(RGB(255, 0, 0)));

  canvas.Clear(RGB(0, 255, 0));
  SetBkMode(canvas.dc(), TRANSPARENT);
  ASSERT_TRUE(Rectangle(canvas.dc(), 0, 0, 9, 9));
  EXPECT_EQ(15, canvas.Count(kBlack));
  // In TRANSPARENT mode the gaps keep the green the canvas was cleared to.
  EXPECT_EQ(49, canvas.Count(RGB(0, 255, 0)));

  // Every call that paints with the brush leaves the gaps in TRANSPARENT
  // mode and fills them with the background colour in OPAQUE mode.
  const RECT all = {0, 0, 8, 8};
  // std::function lets the three fill calls share one loop over both background modes.
  const std::function<BOOL()> fills[] = {
      [&] { return BOOL(FillRect(canvas.dc(), &all, hatch)); },
      [&] { return PatBlt(canvas.dc(), 0, 0, 8, 8, PATCOPY); },
      [&] {
        HRGN rgn = CreateRectRgn(0, 0, 8, 8);
        BOOL ok = FillRgn(canvas.dc(), rgn, hatch);
        DeleteObject(rgn);
        return ok;
      },
  };
  for (int mode : {TRANSPARENT, OPAQUE}) {
    SetBkMode(canvas.dc(), mode);
    for (size_t i = 0; i < std::size(fills); ++i) {
      SCOPED_TRACE(std::to_string(mode) + " fill " + std::to_string(i));
      canvas.Clear(RGB(0, 255, 0));
      ASSERT_TRUE(fills[i]());
      EXPECT_EQ(15, canvas.Count(kBlack));
      EXPECT_EQ(49, canvas.Count(mode == TRANSPARENT ? RGB(0, 255, 0) : RGB(255, 0, 0)));
    }
  }
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST_F(DrawRasterTest, BlitsCopyStretchAndCombine) {
  Canvas source(4, 2), target(8, 4);
  source.Clear(RGB(10, 20, 30));
  SetPixel(source.dc(), 0, 0, RGB(255, 0, 0));
  // Source (0,0) lands at (1,1); the 4 x 2 copy ends before column 5, which stays white.
  ASSERT_TRUE(BitBlt(target.dc(), 1, 1, 4, 2, source.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(255, 0, 0), target.At(1, 1));
  EXPECT_EQ(RGB(10, 20, 30), target.At(4, 2));
  EXPECT_EQ(kWhite, target.At(5, 2));

  target.Clear(kWhite);
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 8, 4, source.dc(), 0, 0, 4, 2, SRCCOPY));
  // Doubling both ways turns the single red pixel into a 2 x 2 block.
  EXPECT_EQ(4, target.Count(RGB(255, 0, 0)));
  EXPECT_EQ(RGB(255, 0, 0), target.At(1, 1));

  // Source XOR destination, twice, gives the destination back.
  target.Clear(RGB(1, 2, 3));
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, SRCINVERT));
  // Channel by channel: 10 ^ 1 = 11, 20 ^ 2 = 22, 30 ^ 3 = 29.
  EXPECT_EQ(RGB(11, 22, 29), target.At(1, 0));
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, SRCINVERT));
  // The second XOR restores the blitted 4 x 2 area, so all 8 x 4 = 32 pixels hold the cleared
  // colour again.
  EXPECT_EQ(32, target.Count(RGB(1, 2, 3)));

  // A mirrored stretch.
  target.Clear(kWhite);
  // A negative width from x 3 runs leftwards, so source column 0 lands at column 3.
  ASSERT_TRUE(StretchBlt(target.dc(), 3, 0, -4, 2, source.dc(), 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(RGB(255, 0, 0), target.At(3, 0));
  // A source rectangle outside the source bitmap is refused.
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 5, 2, source.dc(), 0, 0, SRCCOPY));
}

TEST_F(DrawRasterTest, StretchDibitsReadsBottomUpRowsAndColourTables) {
  Canvas canvas(4, 4);
  // A 2 x 2 bottom-up 8-bit DIB: its first row in memory is the bottom row.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } bmi = {};
  // Positive height 2 marks the DIB bottom-up; biClrUsed 2 limits the colour table to two entries.
  bmi.header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  bmi.colors[0] = {0, 0, 255, 0};  // red
  bmi.colors[1] = {255, 0, 0, 0};  // blue
  // Each row of two 8-bit indices is padded to 4 bytes: bits[0..3] holds index 0 twice, bits[4..7]
  // index 1 twice.
  const BYTE bits[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  // StretchDIBits returns the number of scan lines it copied, here 2.
  EXPECT_EQ(2, StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO *>(&bmi),
                             DIB_RGB_COLORS, SRCCOPY));
  // The top half of the canvas comes from the DIB's top row, blue; the bottom half from its bottom
  // row, red.
  EXPECT_EQ(RGB(0, 0, 255), canvas.At(0, 0));
  EXPECT_EQ(RGB(0, 0, 255), canvas.At(3, 1));
  EXPECT_EQ(RGB(255, 0, 0), canvas.At(0, 3));
  // A source rectangle beyond the DIB is refused.
  EXPECT_EQ(0, StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 3, 2, bits, reinterpret_cast<BITMAPINFO *>(&bmi),
                             DIB_RGB_COLORS, SRCCOPY));
}

TEST_F(DrawRasterTest, GradientsAndPatternBrushes) {
  Canvas canvas(16, 4);
  // TRIVERTEX holds x, y, then red, green, blue and alpha as 16-bit values: blue at the left
  // corner, red at (16,4).
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0}, {16, 4, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT r = {0, 1};
  ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_GT(GetBValue(canvas.At(0, 0)), 200);
  EXPECT_GT(GetRValue(canvas.At(15, 3)), 200);
  // Vertex index 2 names a third vertex that the two-vertex array does not have, so the call
  // fails.
  GRADIENT_RECT bad = {0, 2};
  EXPECT_FALSE(GradientFill(canvas.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));

  // A 2 x 2 pattern brush of a packed DIB tiles from the brush origin.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
    DWORD rows[2];
  } dib = {};
  // Negative height makes the DIB top-down, with one bit per pixel; colour 0 stays zero, black.
  dib.header = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  dib.colors[1] = {255, 255, 255, 0};
  // Rows are DWORD-aligned and each pixel takes one bit from the high end of the row's first byte:
  // 0x40 sets bit 6, which is pixel 1.
  dib.rows[0] = 0x40;  // black, white
  dib.rows[1] = 0x80;  // white, black
  HBRUSH pattern = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  ASSERT_NE(nullptr, pattern);
  canvas.Clear(RGB(9, 9, 9));
  RECT all = {0, 0, 16, 4};
  ASSERT_TRUE(FillRect(canvas.dc(), &all, pattern));
  // The checkerboard blackens exactly half of the 64 pixels, whatever colour was cleared before.
  EXPECT_EQ(32, canvas.Count(kBlack));
  EXPECT_EQ(kBlack, canvas.At(0, 0));
  EXPECT_EQ(kWhite, canvas.At(1, 0));
  EXPECT_EQ(kBlack, canvas.At(1, 1));
  DeleteObject(pattern);
}

TEST_F(DrawRasterTest, PathsCollectFiguresUntilDrawn) {
  Canvas canvas(10, 10);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(BeginPath(canvas.dc()));
  MoveToEx(canvas.dc(), 1, 1, nullptr);
  LineTo(canvas.dc(), 9, 1);
  LineTo(canvas.dc(), 9, 9);
  EXPECT_EQ(0, canvas.Count(kBlack));  // nothing drawn inside the bracket
  EXPECT_FALSE(FillPath(canvas.dc()));  // the path is still open
  ASSERT_TRUE(EndPath(canvas.dc()));
  // FillPath closes the open figure and fills the triangle (1,1), (9,1), (9,9): (7,3) lies above
  // its diagonal, (3,7) below.
  ASSERT_TRUE(FillPath(canvas.dc()));
  EXPECT_EQ(kBlack, canvas.At(7, 3));
  EXPECT_EQ(kWhite, canvas.At(3, 7));
  EXPECT_FALSE(StrokePath(canvas.dc()));  // the path was used up
}

TEST_F(DrawRasterTest, ObjectsDescribeThemselves) {
  HPEN pen = CreatePen(PS_DASH, 0, RGB(1, 2, 3));
  LOGPEN lp = {};
  // GetObjectW returns the number of bytes it wrote into the buffer.
  EXPECT_EQ(int(sizeof(LOGPEN)), GetObjectW(pen, sizeof(lp), &lp));
  EXPECT_EQ(UINT(PS_DASH), lp.lopnStyle);
  EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
  EXPECT_EQ(DWORD(OBJ_PEN), GetObjectType(pen));
  LOGBRUSH lb = {BS_HATCHED, RGB(4, 5, 6), HS_CROSS};
  EXPECT_EQ(nullptr, ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr));  // cosmetic pens are one pixel
  HBRUSH brush = CreateBrushIndirect(&lb);
  LOGBRUSH back = {};
  EXPECT_EQ(int(sizeof(LOGBRUSH)), GetObjectW(brush, sizeof(back), &back));
  EXPECT_EQ(UINT(BS_HATCHED), back.lbStyle);
  EXPECT_EQ(ULONG_PTR(HS_CROSS), back.lbHatch);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 1, nullptr);
  BITMAP bm = {};
  EXPECT_EQ(int(sizeof(BITMAP)), GetObjectW(bitmap, sizeof(bm), &bm));
  EXPECT_EQ(3, bm.bmWidth);
  // Rows of a monochrome bitmap are padded to 16 bits, so 3 pixels take 2 bytes.
  EXPECT_EQ(2, bm.bmWidthBytes);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_EQ(DWORD(OBJ_PEN), GetObjectType(GetStockObject(BLACK_PEN)));
  for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(bitmap)}) EXPECT_TRUE(DeleteObject(h));
  // Once deleted, the handle is no longer valid, so a second delete fails.
  EXPECT_FALSE(DeleteObject(pen));
}

TEST_F(DrawRasterTest, PalettesKeepTheirEntriesAndAreSelectedApart) {
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[2];
  } lp = {{0x300, 3, {{1, 2, 3, 0}}}, {{4, 5, 6, PC_NOCOLLAPSE}, {7, 8, 9, PC_RESERVED}}};
  HPALETTE palette = CreatePalette(&lp.head);
  ASSERT_NE(nullptr, palette);
  EXPECT_EQ(DWORD(OBJ_PAL), GetObjectType(palette));
  WORD count = 0;
  // For a palette GetObjectW writes only the entry count, one WORD.
  EXPECT_EQ(int(sizeof(WORD)), GetObjectW(palette, sizeof(count), &count));
  EXPECT_EQ(3, count);
  // With no buffer GetPaletteEntries returns the palette's size.
  EXPECT_EQ(3u, GetPaletteEntries(palette, 0, 0, nullptr));
  PALETTEENTRY got[4] = {};
  ASSERT_EQ(2u, GetPaletteEntries(palette, 1, 4, got)) << "cut at the end";
  EXPECT_EQ(4, got[0].peRed);
  EXPECT_EQ(6, got[0].peBlue);
  EXPECT_EQ(PC_NOCOLLAPSE, got[0].peFlags);
  EXPECT_EQ(8, got[1].peGreen);
  EXPECT_EQ(PC_RESERVED, got[1].peFlags);
  // Starting at index 3 of a 3-entry palette yields no entries.
  EXPECT_EQ(0u, GetPaletteEntries(palette, 3, 1, got));
  const LOGPALETTE empty = {0x300, 0, {}};
  // A null pointer and a count of zero are both refused, with ERROR_INVALID_PARAMETER.
  for (const LOGPALETTE *bad : {static_cast<const LOGPALETTE *>(nullptr), &empty}) {
    SetLastError(0);
    EXPECT_EQ(nullptr, CreatePalette(bad));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  }

  // Every context starts with the default palette of the 20 static colours.
  HGDIOBJ stock = GetStockObject(DEFAULT_PALETTE);
  ASSERT_EQ(20u, GetPaletteEntries(HPALETTE(stock), 0, 0, nullptr));
  PALETTEENTRY ends[20] = {};
  ASSERT_EQ(20u, GetPaletteEntries(HPALETTE(stock), 0, 20, ends));
  EXPECT_EQ(0, ends[0].peRed + ends[0].peGreen + ends[0].peBlue);
  EXPECT_EQ(3 * 255, ends[19].peRed + ends[19].peGreen + ends[19].peBlue);
  Canvas canvas(4, 4);
  EXPECT_EQ(stock, GetCurrentObject(canvas.dc(), OBJ_PAL));
  EXPECT_EQ(nullptr, SelectObject(canvas.dc(), palette)) << "palettes go through SelectPalette";
  // SelectPalette returns the palette selected before it, here the stock one.
  EXPECT_EQ(stock, SelectPalette(canvas.dc(), palette, FALSE));
  EXPECT_EQ(0u, RealizePalette(canvas.dc())) << "no settable palette";
  EXPECT_EQ(palette, GetCurrentObject(canvas.dc(), OBJ_PAL));
  EXPECT_EQ(UINT(GDI_ERROR), RealizePalette(nullptr));
  EXPECT_EQ(nullptr, SelectPalette(nullptr, palette, FALSE));
  // A pen handle passed as a palette is refused and returns null.
  EXPECT_EQ(nullptr, SelectPalette(canvas.dc(), HPALETTE(GetStockObject(BLACK_PEN)), FALSE));
  // The stock palette goes back in, and the call returns the palette it replaces.
  EXPECT_EQ(palette, SelectPalette(canvas.dc(), HPALETTE(stock), FALSE));

  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_FALSE(DeleteObject(palette));
  // A deleted palette reports no entries.
  EXPECT_EQ(0u, GetPaletteEntries(palette, 0, 0, nullptr));
  EXPECT_TRUE(DeleteObject(stock)) << "the stock palette stays";
  EXPECT_EQ(DWORD(OBJ_PAL), GetObjectType(stock));
}

TEST_F(DrawRasterTest, ScreenContextsShareOneRasterAndContextsLogTheirCalls) {
  HDC a = GetDC(nullptr), b = GetDC(nullptr);
  ASSERT_EQ(kWhite, GetPixel(a, 100, 100));
  // Both handles draw on the one screen raster, so b reads what a drew.
  ASSERT_TRUE(PatBlt(a, 100, 100, 2, 2, BLACKNESS));
  EXPECT_EQ(kBlack, GetPixel(b, 101, 101));
  ASSERT_TRUE(PatBlt(b, 100, 100, 2, 2, WHITENESS));
  char log[64];
  // 8 is the length of PatBlt and its newline plus the terminator; b's own PatBlt does not appear
  // in a's log.
  EXPECT_EQ(8u, Standin_GdiDrawLog(a, log, sizeof(log)));
  EXPECT_STREQ("PatBlt\n", log);
  ReleaseDC(nullptr, a);
  ReleaseDC(nullptr, b);

  Canvas canvas(4, 4);
  Rectangle(canvas.dc(), 0, 0, 2, 2);
  Pie(canvas.dc(), 0, 0, 4, 4, 4, 2, 2, 0);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 3, 3);
  EXPECT_GT(Standin_GdiDrawLog(canvas.dc(), log, sizeof(log)), 0u);
  // MoveToEx leaves no line in the log; only the three drawing calls do.
  EXPECT_STREQ("Rectangle\nPie\nLineTo\n", log);
  EXPECT_TRUE(Standin_GdiClearDrawLog(canvas.dc()));
  // After clearing, only the terminator is counted.
  EXPECT_EQ(1u, Standin_GdiDrawLog(canvas.dc(), log, sizeof(log)));
}

TEST_F(DrawRasterTest, FarCoordinatesCostNoMoreThanTheBitmap) {
  Canvas canvas(10, 10);
  // From -2000000000 to 2000000000 the span is 4000000000, beyond the range of a 32-bit int, while
  // the bitmap is 10 pixels wide.
  MoveToEx(canvas.dc(), -2000000000, 5, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc(), 2000000000, 5));
  EXPECT_EQ("##########", canvas.Picture(kBlack)[5]);
  const POINT far[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
  ASSERT_TRUE(Polygon(canvas.dc(), far, 3));
  // Region code must also accept a box this far out, and the origin still lies inside it.
  HRGN huge = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  ASSERT_NE(nullptr, huge);
  EXPECT_TRUE(PtInRegion(huge, 0, 0));
  DeleteObject(huge);
}

}  // namespace
