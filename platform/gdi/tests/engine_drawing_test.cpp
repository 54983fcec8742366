// Pixels the engine computes: stretching, gradients, masked and raster
// operation blits, and copies between formats, checked against small
// expected bitmaps.
#include <vector>

#include "engine_bitmap.h"
#include "standin/engine.h"
#include "testing/standin_fixture.h"

namespace {

class EngineDrawingTest : public StandinTest {};

using Pixels = std::vector<ULONG>;

// A 4 x 4 source whose pixel values tell where they came from: 10 x row + column.
const Pixels kSource4 = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};

TEST_F(EngineDrawingTest, StretchBltColorOnColorTakesThePixelUnderEachCentre) {
  struct Case {
    const char *name;
    LONG srcW, srcH;
    Pixels src;
    RECTL dest;  // inside a 4 x 4 destination
    RECTL source;
    Pixels expected;  // the whole destination, 0xEE where nothing is drawn
  };
  // Each destination pixel takes the source pixel under its centre: shrinking 4 to 2 maps centres
  // 0.5 and 1.5 to 1 and 3, giving 11, 13, 31, 33; shrinking 4 to 3 maps 0.5, 1.5, 2.5 to 0.67, 2,
  // 3.33, giving 0, 2, 3. A rectangle with left above right, or top above bottom, mirrors the
  // copy.
  const Case cases[] = {
      {"shrink 4x4 to 2x2", 4, 4, kSource4, {0, 0, 2, 2}, {0, 0, 4, 4},
       {11, 13, 0xEE, 0xEE, 31, 33, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"shrink 4 to 3 across", 4, 4, kSource4, {0, 0, 3, 1}, {0, 0, 4, 1},
       {0, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"enlarge 2x2 to 4x4", 2, 2, {1, 2, 3, 4}, {0, 0, 4, 4}, {0, 0, 2, 2},
       {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
      {"part of the source, moved", 4, 4, kSource4, {1, 1, 3, 3}, {2, 2, 4, 4},
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 22, 23, 0xEE, 0xEE, 32, 33, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"mirrored across", 4, 4, kSource4, {4, 0, 0, 1}, {0, 0, 4, 1},
       {3, 2, 1, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"mirrored down, enlarged", 2, 2, {1, 2, 3, 4}, {0, 4, 2, 0}, {0, 0, 2, 2},
       {3, 4, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE, 1, 2, 0xEE, 0xEE, 1, 2, 0xEE, 0xEE}},
      {"clipped by the destination's edge", 2, 2, {1, 2, 3, 4}, {2, 2, 6, 6}, {0, 0, 2, 2},
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 1, 0xEE, 0xEE, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The source and destination always have opposite row orders, and both orders are run, so the
    // expected pixels, read from the top, cannot depend on how either bitmap is stored.
    for (bool topDown : {true, false}) {
      EngineBitmap src(c.srcW, c.srcH, BMF_8BPP, topDown);
      EngineBitmap dst(4, 4, BMF_8BPP, !topDown);
      src.fill(c.src);
      // 0xEE marks the pixels the blit must leave alone.
      dst.fill(Pixels(16, 0xEE));
      RECTL dest = c.dest, source = c.source;
      ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source,
                                nullptr, COLORONCOLOR));
      EXPECT_EQ(c.expected, dst.pixels());
    }
  }
}

TEST_F(EngineDrawingTest, StretchBltShrinkModesCombineTheCoveredPixels) {
  // Two source pixels become one.
  struct Case {
    ULONG mode;
    ULONG expected;
  } const cases[] = {
      {COLORONCOLOR, 0x204060},  // the pixel under the centre: the second
      {BLACKONWHITE, 0x004040},  // AND
      {WHITEONBLACK, 0x30FF60},  // OR
      {HALFTONE, 0x18A050},      // the mean of each byte, rounded
  };
  // AND of 0x10 and 0x20, 0xFF and 0x40, 0x40 and 0x60 gives 0x00, 0x40, 0x40; OR gives 0x30,
  // 0xFF, 0x60; the mean of 0xFF and 0x40 is 159.5, rounded to 0xA0.
  EngineBitmap src(2, 1, BMF_24BPP);
  src.fill({0x10FF40, 0x204060});
  for (const Case &c : cases) {
    // A new destination for each mode keeps every result independent of the previous case.
    EngineBitmap dst(1, 1, BMF_24BPP);
    RECTL dest = {0, 0, 1, 1}, source = {0, 0, 2, 1};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source,
                              nullptr, c.mode));
    EXPECT_EQ(c.expected, dst.get(0, 0)) << "mode " << c.mode;
  }
  EngineBitmap dst(1, 1, BMF_24BPP);
  RECTL dest = {0, 0, 1, 1}, source = {0, 0, 2, 1};
  SetLastError(0);
  // Mode 0 is none of the stretch modes, so the call fails and sets ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source,
                             nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(EngineDrawingTest, StretchBltReadsNothingOutsideTheSource) {
  EngineBitmap src(2, 2, BMF_8BPP);
  src.fill({1, 2, 3, 4});
  EngineBitmap dst(4, 1, BMF_8BPP);
  dst.fill(Pixels(4, 9));
  // The source rectangle starts one pixel left of the bitmap and ends one past its right edge; at
  // one to one, destination pixels 0 and 3 map outside the source and keep their 9.
  RECTL dest = {0, 0, 4, 1}, source = {-1, 0, 3, 1};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ((Pixels{9, 1, 2, 9}), dst.pixels());
}

TEST_F(EngineDrawingTest, GradientRectanglesRunFromEdgeToEdge) {
  // Red 0 to 0xFF00 across four pixels: 0, 0x3FC0, 0x7F80, 0xBF40; high bytes 00 3F 7F BF.
  TRIVERTEX v[2] = {{0, 0, 0x0000, 0x0000, 0xFF00, 0}, {4, 2, 0xFF00, 0x0000, 0x0000, 0}};
  GRADIENT_RECT mesh = {0, 1};
  struct Case {
    ULONG mode;
    Pixels expected;  // 4 x 2, values 0x00BBGGRR
  } const cases[] = {
      {GRADIENT_FILL_RECT_H,
       {0xFF0000, 0xBF003F, 0x7F007F, 0x3F00BF, 0xFF0000, 0xBF003F, 0x7F007F, 0x3F00BF}},
      {GRADIENT_FILL_RECT_V, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x7F007F, 0x7F007F, 0x7F007F, 0x7F007F}},
  };
  for (const Case &c : cases) {
    EngineBitmap dst(4, 2, BMF_32BPP);
    RECTL extents = {0, 0, 4, 2};
    ASSERT_TRUE(EngGradientFill(dst.so(), nullptr, nullptr, v, 2, &mesh, 1, &extents, nullptr, c.mode));
    EXPECT_EQ(c.expected, dst.pixels()) << "mode " << c.mode;
  }
  // Vertices given right to left shade the same way; the extents limit the fill.
  TRIVERTEX swapped[2] = {v[1], v[0]};
  // Resetting y leaves the corners at (4,0) and (0,2), so only the order of x is reversed.
  swapped[0].y = 0;
  swapped[1].y = 2;
  EngineBitmap dst(4, 2, BMF_32BPP);
  // Only (1,0) and (2,0) lie inside these extents; every other pixel stays 0.
  RECTL extents = {1, 0, 3, 1};
  ASSERT_TRUE(EngGradientFill(dst.so(), nullptr, nullptr, swapped, 2, &mesh, 1, &extents, nullptr,
                              GRADIENT_FILL_RECT_H));
  EXPECT_EQ((Pixels{0, 0xBF003F, 0x7F007F, 0, 0, 0, 0, 0}), dst.pixels());

  // Colours go through the translation: here to a BGR bitmap.
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // The translation maps RGB-ordered colours to BGR, so red and blue trade bytes in the stored
  // pixels compared with the first fill.
  XLATEOBJ *pxlo = Standin_EngCreateXlateObj(rgb, bgr);
  EngineBitmap bgrDst(4, 2, BMF_24BPP);
  // With no extents the whole bitmap is filled.
  ASSERT_TRUE(EngGradientFill(bgrDst.so(), nullptr, pxlo, v, 2, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(0x0000FFu, bgrDst.get(0, 0));
  EXPECT_EQ(0x3F00BFu, bgrDst.get(1, 1));
  Standin_EngDeleteXlateObj(pxlo);
  EngDeletePalette(rgb);
  EngDeletePalette(bgr);

  // Index 2 names a third vertex that the two-vertex array does not have.
  GRADIENT_RECT bad = {0, 2};
  SetLastError(0);
  EXPECT_FALSE(EngGradientFill(dst.so(), nullptr, nullptr, v, 2, &bad, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(EngineDrawingTest, GradientTriangleShadesPixelCentresInside) {
  // A right triangle with corners red, green and blue; 8-bit channels so
  // that the weights show directly.
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {4, 0, 0, 0xFF00, 0, 0}, {0, 4, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE mesh = {0, 1, 2};
  EngineBitmap dst(4, 4, BMF_32BPP);
  dst.fill(Pixels(16, 0xEEEEEE));
  ASSERT_TRUE(EngGradientFill(dst.so(), nullptr, nullptr, v, 3, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
  // Centre (x + 0.5, y + 0.5): weights of red, green, blue are
  // (4 - x - y - 1) / 4, (x + 0.5) / 4 and (y + 0.5) / 4.
  const Pixels expected = {
      0x1F1FBF, 0x1F5F7F, 0x1F9F3F, 0x1FDF00,  // (3.5, 0.5) lies on the long edge
      0x5F1F7F, 0x5F5F3F, 0x5F9F00, 0xEEEEEE,
      0x9F1F3F, 0x9F5F00, 0xEEEEEE, 0xEEEEEE,
      0xDF1F00, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE,
  };
  // Pixel (0,0): red (4 - 0 - 0 - 1) / 4 = 3/4 gives 0xBF, green and blue 0.5 / 4 = 1/8 give 0x1F,
  // hence 0x1F1FBF; pixels whose centres fall outside keep 0xEEEEEE.
  EXPECT_EQ(expected, dst.pixels());
}

// Two triangles that share an edge cover every pixel of their square once.
TEST_F(EngineDrawingTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
  // The corners lie on 0 and 7 of a 7 x 7 bitmap, so the square's pixel centres are exactly the
  // bitmap's 49 pixels.
  const TRIVERTEX corners[4] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {7, 0, 0xFF00, 0xFF00, 0xFF00, 0},
                                {7, 7, 0xFF00, 0xFF00, 0xFF00, 0}, {0, 7, 0xFF00, 0xFF00, 0xFF00, 0}};
  struct Split {
    GRADIENT_TRIANGLE a, b;
  } const splits[] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}, {{2, 1, 0}, {3, 2, 0}}};
  for (const Split &s : splits) {
    // Each triangle goes on its own bitmap, so a pixel drawn by both sums to 2 and a pixel drawn
    // by neither to 0.
    EngineBitmap first(7, 7, BMF_8BPP), second(7, 7, BMF_8BPP);
    TRIVERTEX v[4] = {corners[0], corners[1], corners[2], corners[3]};
    ASSERT_TRUE(EngGradientFill(first.so(), nullptr, nullptr, v, 4, const_cast<GRADIENT_TRIANGLE *>(&s.a), 1,
                                nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
    ASSERT_TRUE(EngGradientFill(second.so(), nullptr, nullptr, v, 4, const_cast<GRADIENT_TRIANGLE *>(&s.b), 1,
                                nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 7; ++x)
        EXPECT_EQ(1, (first.get(x, y) != 0) + (second.get(x, y) != 0)) << "pixel " << x << "," << y;
  }
}

TEST_F(EngineDrawingTest, MaskedStretchBltRopCopiesWhereTheMaskIsSet) {
  EngineBitmap src(2, 2, BMF_24BPP);
  src.fill({0x111111, 0x222222, 0x333333, 0x444444});
  EngineBitmap mask(2, 2, BMF_1BPP);
  // The 2 x 2 mask stretches with the source, each of its pixels covering a 2 x 2 block of the 4 x
  // 4 destination.
  mask.fill({1, 0, 0, 1});
  EngineBitmap dst(4, 4, BMF_24BPP, false);
  dst.fill(Pixels(16, 0xABCDEF));
  BRUSHOBJ *pbo = Standin_EngCreateSolidBrush(nullptr, 0x100000, 0x100000);
  RECTL dest = {0, 0, 4, 4}, source = {0, 0, 2, 2};
  POINTL maskOrigin = {0, 0};
  // Source where the mask is 1, pattern OR destination where it is 0.
  ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &dest, &source,
                               &maskOrigin, COLORONCOLOR, pbo, 0xFACC));
  // The ROP4's low byte 0xCC copies the source where the mask is 1; its high byte 0xFA, pattern
  // 0xF0 OR destination 0xAA, applies where the mask is 0.
  const ULONG o = 0xABCDEF | 0x100000;
  EXPECT_EQ((Pixels{0x111111, 0x111111, o, o, 0x111111, 0x111111, o, o,  //
                    o, o, 0x444444, 0x444444, o, o, 0x444444, 0x444444}),
            dst.pixels());
  // EngStretchBlt with a mask leaves the destination where the mask is 0.
  dst.fill(Pixels(16, 0));
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &dest, &source,
                            &maskOrigin, COLORONCOLOR));
  EXPECT_EQ((Pixels{0x111111, 0x111111, 0, 0, 0x111111, 0x111111, 0, 0, 0, 0, 0x444444, 0x444444, 0, 0, 0x444444,
                    0x444444}),
            dst.pixels());
  // A mask that is not 1 bit per pixel is refused.
  SetLastError(0);
  // Here the 24-bit source is passed again as the mask.
  EXPECT_FALSE(EngStretchBltROP(dst.so(), src.so(), src.so(), nullptr, nullptr, nullptr, nullptr, &dest, &source,
                                &maskOrigin, COLORONCOLOR, pbo, 0xAACC));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  Standin_EngDeleteBrush(pbo);
}

TEST_F(EngineDrawingTest, CopyBitsTranslatesBetweenFormats) {
  ULONG colors[4] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000};  // black, white, red, blue
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 4, colors, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE rgb565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  // The 4-bit source is bottom-up while the destinations are top-down, so the copy also has to
  // match rows across the two orders.
  EngineBitmap src(3, 2, BMF_4BPP, false);
  src.fill({0, 1, 2, 3, 2, 1});

  XLATEOBJ *toBgr = Standin_EngCreateXlateObj(indexed, bgr);
  EngineBitmap dst24(4, 3, BMF_24BPP);
  RECTL dest = {1, 1, 4, 3};
  POINTL origin = {0, 0};
  // Destination (1,1) to (3,2) receives source pixels from (0,0) on, index 0 landing at (1,1); the
  // rest of dst24 stays 0.
  ASSERT_TRUE(EngCopyBits(dst24.so(), src.so(), nullptr, toBgr, &dest, &origin));
  EXPECT_EQ((Pixels{0, 0, 0, 0, 0, 0x000000, 0xFFFFFF, 0xFF0000, 0, 0x0000FF, 0xFF0000, 0xFFFFFF}), dst24.pixels());

  // From there to 5-6-5 pixels, through a clip region of two pixels.
  XLATEOBJ *to565 = Standin_EngCreateXlateObj(bgr, rgb565);
  EngineBitmap dst16(3, 2, BMF_16BPP);
  const RECTL clip[] = {{0, 0, 1, 1}, {2, 1, 3, 2}};
  // Only (0,0) and (2,1) of the destination lie in the clip.
  CLIPOBJ *pco = Standin_EngCreateClipObj(clip, 2);
  RECTL all = {0, 0, 3, 2};
  POINTL from = {1, 1};
  ASSERT_TRUE(EngCopyBits(dst16.so(), dst24.so(), pco, to565, &all, &from));
  // (0,0) gets dst24's (1,1), black, and (2,1) gets (3,2), white; the other pixels of the new
  // bitmap stay 0.
  EXPECT_EQ((Pixels{0x0000, 0, 0, 0, 0, 0xFFFF}), dst16.pixels());
  // Filling with 7 first shows that the unclipped copy writes every pixel.
  dst16.fill({7, 7, 7, 7, 7, 7});
  ASSERT_TRUE(EngCopyBits(dst16.so(), dst24.so(), nullptr, to565, &all, &from));
  EXPECT_EQ((Pixels{0x0000, 0xFFFF, 0xF800, 0x001F, 0xF800, 0xFFFF}), dst16.pixels());

  Standin_EngDeleteClipObj(pco);
  Standin_EngDeleteXlateObj(toBgr);
  Standin_EngDeleteXlateObj(to565);
  for (HPALETTE h : {indexed, bgr, rgb565}) EngDeletePalette(h);
}

TEST_F(EngineDrawingTest, BitBltRasterOperations) {
  // Pattern 0xF0, source 0xCC, destination 0xAA: every ROP3 leaves its own
  // code in the destination, bit for bit.
  EngineBitmap src(1, 1, BMF_8BPP);
  src.set(0, 0, 0xCC);
  BRUSHOBJ *pbo = Standin_EngCreateSolidBrush(nullptr, 0xF0, 0);
  // rop3 << 8 | rop3 puts the same ROP3 in both halves of the ROP4. With P = 0xF0, S = 0xCC and D
  // = 0xAA, the eight bit positions hold the eight combinations of the three inputs, so the result
  // is the ROP's own truth table, its code.
  for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
    EngineBitmap dst(1, 1, BMF_8BPP);
    dst.set(0, 0, 0xAA);
    RECTL rect = {0, 0, 1, 1};
    POINTL origin = {0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &rect, &origin, nullptr, pbo, nullptr,
                          rop3 << 8 | rop3));
    EXPECT_EQ(rop3, dst.get(0, 0)) << std::hex << "rop " << rop3;
  }
  // A ROP that needs a brush fails without one; one that needs a source, without a source point.
  EngineBitmap dst(1, 1, BMF_8BPP);
  RECTL rect = {0, 0, 1, 1};
  // 0xF0F0 reads the pattern, but no brush is given.
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                         0xF0F0));
  // 0xCCCC reads the source, but the source origin is null.
  EXPECT_FALSE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                         0xCCCC));
  Standin_EngDeleteBrush(pbo);
}

TEST_F(EngineDrawingTest, OverlappingCopyOnOneBitmapMovesTheArea) {
  EngineBitmap bitmap(5, 1, BMF_8BPP);
  bitmap.fill({1, 2, 3, 4, 5});
  RECTL dest = {1, 0, 5, 1};
  POINTL origin = {0, 0};
  // Moving right by one on the same bitmap gives 1, 1, 2, 3, 4 only if each source pixel is read
  // before it is overwritten; copying from the left one pixel at a time would spread 1 across the
  // row.
  ASSERT_TRUE(EngBitBlt(bitmap.so(), bitmap.so(), nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr,
                        nullptr, 0xCCCC));
  EXPECT_EQ((Pixels{1, 1, 2, 3, 4}), bitmap.pixels());
  RECTL left = {0, 0, 4, 1};
  POINTL next = {1, 0};
  // The move left, from origin 1 into 0 to 4, leaves the last pixel at 4.
  ASSERT_TRUE(EngCopyBits(bitmap.so(), bitmap.so(), nullptr, nullptr, &left, &next));
  EXPECT_EQ((Pixels{1, 2, 3, 4, 4}), bitmap.pixels());
}

TEST_F(EngineDrawingTest, HatchBrushPaintsItsLines) {
  EngineBitmap dst(8, 8, BMF_8BPP);
  BRUSHOBJ *pbo = Standin_EngCreateHatchBrush(nullptr, HS_FDIAGONAL, 9, 1);
  ASSERT_NE(nullptr, pbo);
  RECTL rect = {0, 0, 8, 8};
  // 0xF0F0 is pattern copy, so the brush alone decides each pixel.
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, pbo, nullptr, 0xF0F0));
  // Across the 8 x 8 area only the diagonal x == y takes 9; every other pixel takes 1.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(x == y ? 9u : 1u, dst.get(x, y)) << x << "," << y;
  Standin_EngDeleteBrush(pbo);
}

}  // namespace
