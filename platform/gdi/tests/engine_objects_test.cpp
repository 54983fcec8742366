// Clip objects, paths, colour translations, brushes and transforms.
#include <cstring>
#include <vector>

#include "engine_bitmap.h"
#include "standin/engine.h"
#include "testing/standin_fixture.h"

// Comparisons for the records of winddi.h (found by argument lookup).
static bool operator==(const RECTL &a, const RECTL &b) {
  // Compares all four edges, so EXPECT_EQ can compare single rectangles and whole vectors of them
  // against an expected clip region.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Prints as {left,top,right,bottom}, so a failed comparison shows which rectangle differs.
static std::ostream &operator<<(std::ostream &os, const RECTL &r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
// Needed by PathRun's equality and by the point-by-point comparison of joined batches, both of
// which compare POINTFIX values.
static bool operator==(const POINTFIX &a, const POINTFIX &b) { return a.x == b.x && a.y == b.y; }

namespace {

class EngineObjectTest : public StandinTest {};

// Every rectangle of an enumeration, batch by batch with room for
// `perBatch` rectangles; also the sizes of the batches.
std::vector<RECTL> Enumerate(CLIPOBJ *pco, ULONG direction, ULONG perBatch, std::vector<ULONG> *batches = nullptr) {
  // The enumeration buffer holds a ULONG count followed by room for perBatch rectangles; for
  // perBatch 2 that is 4 + 2 * 16 = 36 bytes.
  std::vector<BYTE> buffer(sizeof(ULONG) + perBatch * sizeof(RECTL));
  std::vector<RECTL> out;
  // Restarts the enumeration on each call with a limit of 0, so one clip object can be walked
  // several times in different directions.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, direction, 0);
  // The guard stops the loop after 100 batches, so an enumeration that never reports its end
  // cannot hang the test.
  for (int guard = 0; guard < 100; ++guard) {
    BOOL more = CLIPOBJ_bEnum(pco, ULONG(buffer.size()), reinterpret_cast<ULONG *>(buffer.data()));
    ULONG c;
    // The count and rectangles are copied out with memcpy because the byte buffer gives no
    // alignment for a RECTL at offset 4.
    memcpy(&c, buffer.data(), sizeof c);
    if (batches) batches->push_back(c);
    for (ULONG i = 0; i < c; ++i) {
      RECTL r;
      memcpy(&r, buffer.data() + sizeof(ULONG) + i * sizeof(RECTL), sizeof r);
      out.push_back(r);
    }
    // The batch that returns FALSE can still carry rectangles, so they are collected before the
    // loop stops.
    if (!more) break;
  }
  return out;
}

// Overlapping rectangles split into bands by y: {0,0,4,4} and {2,2,6,6} give 0-2 high x 0-4, 2-4
// high x 0-6, and 4-6 high x 2-6. Rectangles given out of order come back left to right within a
// band.
TEST_F(EngineObjectTest, ClipRegionIsTheUnionInBands) {
  struct Case {
    const char *name;
    std::vector<RECTL> input;
    BYTE complexity;
    RECTL bounds;
    std::vector<RECTL> region;
  };
  const Case cases[] = {
      {"one rectangle", {{1, 2, 5, 6}}, DC_RECT, {1, 2, 5, 6}, {{1, 2, 5, 6}}},
      {"side by side merge", {{0, 0, 4, 4}, {4, 0, 8, 4}}, DC_RECT, {0, 0, 8, 4}, {{0, 0, 8, 4}}},
      {"stacked merge", {{0, 0, 4, 2}, {0, 2, 4, 4}}, DC_RECT, {0, 0, 4, 4}, {{0, 0, 4, 4}}},
      {"overlap",
       {{0, 0, 4, 4}, {2, 2, 6, 6}},
       DC_COMPLEX,
       {0, 0, 6, 6},
       {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {"two apart", {{10, 0, 12, 2}, {0, 0, 2, 2}}, DC_COMPLEX, {0, 0, 12, 2}, {{0, 0, 2, 2}, {10, 0, 12, 2}}},
      {"empty rectangles add nothing", {{3, 3, 3, 9}, {0, 0, 0, 0}}, DC_RECT, {0, 0, 0, 0}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CLIPOBJ *pco = Standin_EngCreateClipObj(c.input.data(), ULONG(c.input.size()));
    ASSERT_NE(nullptr, pco);
    // iUniq must be non-zero for every clip object created here.
    EXPECT_NE(0u, pco->iUniq);
    EXPECT_EQ(c.complexity, pco->iDComplexity);
    EXPECT_EQ(c.bounds, pco->rclBounds);
    // Ten rectangles per batch is more than any case has, so each region comes back in a single
    // batch.
    EXPECT_EQ(c.region, Enumerate(pco, CD_RIGHTDOWN, 10));
    Standin_EngDeleteClipObj(pco);
  }
}

TEST_F(EngineObjectTest, ClipEnumerationComesInBatchesInTheAskedOrder) {
  // Two bands: three rectangles on top, two below.
  const RECTL input[] = {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {0, 2, 1, 3}, {4, 2, 5, 3}};
  CLIPOBJ *pco = Standin_EngCreateClipObj(input, 5);
  ASSERT_NE(nullptr, pco);
  // Five rectangles in two bands make the clip complex rather than a single rectangle.
  EXPECT_EQ(FC_COMPLEX, pco->iFComplexity);
  // The count comes back when the limit is 0 or at least the number of rectangles. With a limit of
  // 4 and 5 rectangles it is 0xFFFFFFFF.
  EXPECT_EQ(5u, CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0));
  EXPECT_EQ(5u, CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 5));
  EXPECT_EQ(0xFFFFFFFFu, CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 4));

  std::vector<ULONG> batches;
  // CD_ANY returns the bands in input order here. Two per batch splits the 5 rectangles as 2, 2,
  // 1.
  EXPECT_EQ(std::vector<RECTL>(input, input + 5), Enumerate(pco, CD_ANY, 2, &batches));
  EXPECT_EQ((std::vector<ULONG>{2, 2, 1}), batches);

  // LEFTDOWN reverses each band but keeps the top band first. RIGHTUP takes the bottom band first.
  // LEFTUP reverses both.
  struct {
    ULONG direction;
    std::vector<int> order;  // indexes into input
  } const orders[] = {
      {CD_RIGHTDOWN, {0, 1, 2, 3, 4}},
      {CD_LEFTDOWN, {2, 1, 0, 4, 3}},
      {CD_RIGHTUP, {3, 4, 0, 1, 2}},
      {CD_LEFTUP, {4, 3, 2, 1, 0}},
  };
  for (const auto &o : orders) {
    std::vector<RECTL> expected;
    for (int i : o.order) expected.push_back(input[i]);
    // Three per batch splits 5 rectangles as 3 + 2, so the order must also hold across the batch
    // boundary.
    EXPECT_EQ(expected, Enumerate(pco, o.direction, 3)) << "direction " << o.direction;
  }
  Standin_EngDeleteClipObj(pco);
}

TEST_F(EngineObjectTest, ClipBufferWithoutRoomForARectangleStopsTheEnumeration) {
  const RECTL input[] = {{0, 0, 1, 1}, {2, 0, 3, 1}};
  CLIPOBJ *pco = Standin_EngCreateClipObj(input, 2);
  ASSERT_NE(nullptr, pco);
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // After the 4-byte count only 12 bytes remain, which is less than one 16-byte RECTL. The preset
  // 99 proves that bEnum writes a count of 0.
  ULONG buffer[4] = {99, 0, 0, 0};  // 16 bytes: the count and 12 bytes
  // Clearing the error first means the check below sees only an error set by bEnum.
  SetLastError(0);
  EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof buffer, buffer));
  EXPECT_EQ(0u, buffer[0]);
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // An object the engine did not make enumerates nothing.
  CLIPOBJ foreign = *pco;
  EXPECT_EQ(0xFFFFFFFFu, CLIPOBJ_cEnumStart(&foreign, TRUE, CT_RECTANGLES, CD_ANY, 0));
  // Reset so the second check again proves that bEnum wrote the 0 itself.
  buffer[0] = 99;
  EXPECT_FALSE(CLIPOBJ_bEnum(&foreign, sizeof buffer, buffer));
  EXPECT_EQ(0u, buffer[0]);
  Standin_EngDeleteClipObj(pco);
}

// Drivers move rclBounds to draw into a bitmap of their own: the region
// follows a move, and a changed size limits it.
TEST_F(EngineObjectTest, MovedClipBoundsMoveTheRegion) {
  const RECTL input[] = {{10, 10, 14, 12}, {20, 12, 24, 14}};
  CLIPOBJ *pco = Standin_EngCreateClipObj(input, 2);
  ASSERT_NE(nullptr, pco);
  // The bounds keep their 14x4 size but start at the origin, so each rectangle shifts by
  // (-10,-10): {20,12,24,14} becomes {10,2,14,4}.
  pco->rclBounds = {0, 0, 14, 4};  // moved by (-10, -10)
  EXPECT_EQ((std::vector<RECTL>{{0, 0, 4, 2}, {10, 2, 14, 4}}), Enumerate(pco, CD_ANY, 8));
  // The origin is back at (10,10) but the width is 12 instead of 14, so the second rectangle's
  // right edge is cut from 24 to 22.
  pco->rclBounds = {10, 10, 22, 14};  // narrowed
  EXPECT_EQ((std::vector<RECTL>{{10, 10, 14, 12}, {20, 12, 22, 14}}), Enumerate(pco, CD_ANY, 8));
  Standin_EngDeleteClipObj(pco);
}

// Holds one enumeration batch as its flags plus a copy of its points, so whole enumerations can be
// compared with ==.
struct PathRun {
  FLONG flags;
  std::vector<POINTFIX> points;
};
bool operator==(const PathRun &a, const PathRun &b) { return a.flags == b.flags && a.points == b.points; }
std::ostream &operator<<(std::ostream &os, const PathRun &r) {
  os << "flags " << r.flags << ":";
  for (const POINTFIX &p : r.points) os << " (" << p.x << "," << p.y << ")";
  return os;
}

std::vector<PathRun> Runs(PATHOBJ *ppo) {
  std::vector<PathRun> runs;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  for (int guard = 0; guard < 100; ++guard) {
    BOOL more = PATHOBJ_bEnum(ppo, &pd);
    // Batches with no points are dropped, so a move-to that nothing follows leaves no run.
    if (pd.count) runs.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
    if (!more) break;
  }
  return runs;
}

// Converts whole pixels to 28.4 fixed point; P(10, 0) is {160, 0}.
POINTFIX P(LONG x, LONG y) { return {x * 16, y * 16}; }

TEST_F(EngineObjectTest, PathRunsFollowTheBuilder) {
  PATHOBJ *ppo = EngCreatePath();
  ASSERT_NE(nullptr, ppo);
  POINTFIX lines[] = {P(10, 0), P(10, 10)};
  POINTFIX curve[] = {P(8, 14), P(2, 14), P(0, 10)};
  POINTFIX back[] = {P(0, 0)};
  // {24, 40} is 1.5 by 2.5 pixels, a point that is not a whole pixel.
  POINTFIX open[] = {{24, 40}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, P(0, 0)));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(ppo, curve, 3));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, back, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo));
  ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, P(50, 50)));  // a move-to that nothing follows
  ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, P(20, 20)));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, open, 1));  // left open
  SetLastError(0);
  // Two control points are not a whole Bezier of three. The call fails and adds nothing, as the
  // expected runs show.
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(ppo, curve, 2));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

  // The move-to point opens the first run together with the lines after it, and the close flags go
  // on that figure's last run. The second figure begins and ends in one run without PD_CLOSEFIGURE
  // because it was left open.
  const std::vector<PathRun> expected = {
      {PD_BEGINSUBPATH, {P(0, 0), P(10, 0), P(10, 10)}},
      {PD_BEZIERS, {P(8, 14), P(2, 14), P(0, 10)}},
      {PD_ENDSUBPATH | PD_CLOSEFIGURE, {P(0, 0)}},
      {PD_BEGINSUBPATH | PD_ENDSUBPATH, {P(20, 20), {24, 40}}},
  };
  EXPECT_EQ(expected, Runs(ppo));
  EXPECT_EQ(expected, Runs(ppo));  // enumeration starts over
  EXPECT_EQ(6u, ppo->cCurves);     // 2 lines, 1 curve, 1 line, the closing line, 1 line
  EXPECT_EQ(FLONG(PO_BEZIERS), ppo->fl & (PO_BEZIERS | PO_ALL_INTEGERS));  // (24, 40) is not a whole pixel
  // The bounds cover points from 0 to 20 pixels. The lone move-to at (50, 50) would push them to
  // 800 if it counted.
  RECTFX bounds;
  PATHOBJ_vGetBounds(ppo, &bounds);
  EXPECT_EQ(0, bounds.xLeft);
  EXPECT_EQ(0, bounds.yTop);
  EXPECT_EQ(20 * 16, bounds.xRight);
  EXPECT_EQ(20 * 16, bounds.yBottom);
  EngDeletePath(ppo);
}

// Runs longer than 64 points come in batches; curves in whole groups of three.
TEST_F(EngineObjectTest, LongRunsComeInBatches) {
  struct Case {
    bool curves;
    ULONG points;                 // after the start point
    std::vector<ULONG> batches;    // point counts of the batches
  };
  // Each count includes the start point. 100 lines give 101 points, split 64 + 37. 63 lines fit in
  // one batch of 64. 99 curve points give the start plus 63, then 36. 189 give the start plus 63,
  // then 63 and 63, so curve batches after the first hold whole groups of three.
  const Case cases[] = {{false, 100, {64, 37}}, {false, 63, {64}}, {true, 99, {64, 36}}, {true, 189, {64, 63, 63}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.curves ? "curves " : "lines ") << c.points);
    PATHOBJ *ppo = EngCreatePath();
    std::vector<POINTFIX> pts;
    // x climbs one pixel per point and y cycles through 0 to 6, so a lost or repeated point
    // changes the joined sequence.
    for (ULONG i = 0; i < c.points; ++i) pts.push_back(P(LONG(i + 1), LONG(i % 7)));
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, P(0, 0)));
    ASSERT_TRUE(c.curves ? PATHOBJ_bPolyBezierTo(ppo, pts.data(), c.points)
                         : PATHOBJ_bPolyLineTo(ppo, pts.data(), c.points));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo));
    std::vector<PathRun> runs = Runs(ppo);
    ASSERT_EQ(c.batches.size(), runs.size());
    std::vector<POINTFIX> joined;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(c.batches[i], runs[i].points.size());
      FLONG expected = c.curves ? PD_BEZIERS : 0;
      if (i == 0) expected |= PD_BEGINSUBPATH;
      if (i + 1 == runs.size()) expected |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
      EXPECT_EQ(expected, runs[i].flags) << "batch " << i;
      joined.insert(joined.end(), runs[i].points.begin(), runs[i].points.end());
    }
    // The first batch starts with the move-to point, so it is put in front before comparing.
    pts.insert(pts.begin(), P(0, 0));
    EXPECT_EQ(pts, joined);
    EngDeletePath(ppo);
  }
}

TEST_F(EngineObjectTest, RawRunsAndClipPathsEnumerateAsMade) {
  PATHOBJ *ppo = EngCreatePath();
  POINTFIX a[] = {P(1, 1), P(2, 2)};
  // Records go in with exactly the given flags, PD_RESETSTYLE included. The second record has no
  // PD_BEGINSUBPATH, yet it stays a separate run.
  ASSERT_TRUE(Standin_EngPathAddRecord(ppo, PD_BEGINSUBPATH | PD_RESETSTYLE, a, 2));
  ASSERT_TRUE(Standin_EngPathAddRecord(ppo, PD_RESETSTYLE, a, 1));
  EXPECT_EQ((std::vector<PathRun>{{PD_BEGINSUBPATH | PD_RESETSTYLE, {P(1, 1), P(2, 2)}}, {PD_RESETSTYLE, {P(1, 1)}}}),
            Runs(ppo));
  EngDeletePath(ppo);

  const RECTL input[] = {{0, 0, 2, 1}, {4, 0, 5, 1}};
  CLIPOBJ *pco = Standin_EngCreateClipObj(input, 2);
  // Each clip rectangle becomes its own closed figure of four corners: top-left, top-right,
  // bottom-right, bottom-left, in fixed point.
  PATHOBJ *clip = CLIPOBJ_ppoGetPath(pco);
  ASSERT_NE(nullptr, clip);
  const FLONG closed = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  EXPECT_EQ((std::vector<PathRun>{{closed, {P(0, 0), P(2, 0), P(2, 1), P(0, 1)}},
                              {closed, {P(4, 0), P(5, 0), P(5, 1), P(4, 1)}}}),
            Runs(clip));
  // The path from CLIPOBJ_ppoGetPath is deleted by the caller, here before its clip object.
  EngDeletePath(clip);
  Standin_EngDeleteClipObj(pco);

  PATHDATA pd;
  PATHOBJ foreign = {};
  // A zeroed PATHOBJ the engine did not make yields no batch and a count of 0.
  EXPECT_FALSE(PATHOBJ_bEnum(&foreign, &pd));
  EXPECT_EQ(0u, pd.count);
}

TEST_F(EngineObjectTest, TranslationsBetweenPalettes) {
  ULONG colors[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};  // black, white, red, green (0x00BBGGRR)
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 4, colors, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // 5-5-5 masks: red in bits 10-14, green in 5-9, blue in 0-4.
  HPALETTE rgb555 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F);
  ASSERT_TRUE(indexed && rgb && bgr && rgb555);
  // The green mask 0x7E0 shares bit 10 with the red mask, so the palette is refused.
  EXPECT_EQ(nullptr, EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x7E0, 0x1F));  // overlapping masks
  // An indexed palette with no entries is refused.
  EXPECT_EQ(nullptr, EngCreatePalette(PAL_INDEXED, 0, colors, 0, 0, 0));

  struct Case {
    HPALETTE src, dst;
    FLONG flXlate;
    std::vector<std::pair<ULONG, ULONG>> samples;
  };
  // Index 4 is past the 4-entry table and maps to 0. BGR to RGB swaps the outer bytes and drops
  // the top byte. The 5-bit red 16 (0x4000) widens to 0x84 and narrows back. When matching to the
  // indexed palette, grey 0x80 is nearer white and 0x7F nearer black.
  const Case cases[] = {
      {indexed, bgr, XO_TABLE, {{0, 0}, {1, 0xFFFFFF}, {2, 0xFF0000}, {3, 0x00FF00}, {4, 0}}},
      {bgr, rgb, 0, {{0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00}, {0xFF0000, 0x0000FF}, {0xFF000000, 0}}},
      {rgb, rgb, XO_TRIVIAL, {{0x123456, 0x123456}}},
      {rgb555, rgb, 0, {{0x7FFF, 0xFFFFFF}, {0x001F, 0xFF0000}, {0x4000, 0x000084}}},
      {rgb, rgb555, 0, {{0xFFFFFF, 0x7FFF}, {0x0000FF, 0x7C00}, {0x000084, 0x4000}}},
      {rgb, indexed, 0, {{0x0000F0, 2}, {0x808080, 1}, {0x7F7F7F, 0}, {0x00FF00, 3}}},
  };
  for (const Case &c : cases) {
    XLATEOBJ *pxlo = Standin_EngCreateXlateObj(c.src, c.dst);
    ASSERT_NE(nullptr, pxlo);
    EXPECT_EQ(c.flXlate, pxlo->flXlate);
    for (const auto &[in, out] : c.samples) EXPECT_EQ(out, XLATEOBJ_iXlate(pxlo, in)) << std::hex << in;
    Standin_EngDeleteXlateObj(pxlo);
  }

  XLATEOBJ *pxlo = Standin_EngCreateXlateObj(indexed, rgb555);
  ASSERT_NE(nullptr, pxlo);
  // An indexed source gives one table entry per source colour; red (index 2) becomes the 5-5-5 red
  // mask 0x7C00.
  EXPECT_EQ(4u, pxlo->cEntries);
  EXPECT_EQ(pxlo->pulXlate, XLATEOBJ_piVector(pxlo));
  EXPECT_EQ(0x7C00u, pxlo->pulXlate[2]);
  // A count of 0 with no buffer asks for the number of entries. A buffer of 3 gets the first
  // three.
  EXPECT_EQ(4u, XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 0, nullptr));
  ULONG got[3] = {};
  EXPECT_EQ(3u, XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 3, got));
  EXPECT_EQ(0x0000FFu, got[2]);
  // The destination's bitfields come back as three masks, red first.
  EXPECT_EQ(3u, XLATEOBJ_cGetPalette(pxlo, XO_DESTBITFIELDS, 3, got));
  EXPECT_EQ(0x7C00u, got[0]);
  // The destination has no colour table, so nothing is copied.
  EXPECT_EQ(0u, XLATEOBJ_cGetPalette(pxlo, XO_DESTPALETTE, 3, got));
  Standin_EngDeleteXlateObj(pxlo);

  // A table a driver made itself is read within its bounds.
  ULONG table[2] = {5, 6};
  XLATEOBJ own = {};
  own.flXlate = XO_TABLE;
  own.cEntries = 2;
  own.pulXlate = table;
  // A table the driver made itself is indexed up to cEntries; index 2 is past it and gives 0.
  EXPECT_EQ(6u, XLATEOBJ_iXlate(&own, 1));
  EXPECT_EQ(0u, XLATEOBJ_iXlate(&own, 2));
  // With no translation object the colour passes through unchanged.
  EXPECT_EQ(9u, XLATEOBJ_iXlate(nullptr, 9));

  for (HPALETTE h : {indexed, rgb, bgr, rgb555}) EXPECT_TRUE(EngDeletePalette(h));
  // A handle that was already deleted is refused.
  EXPECT_FALSE(EngDeletePalette(rgb));
}

// The realization hook of the test device: counts its calls and fills a
// realization with what it was given.
struct Realization {
  ULONG hatch;
  ULONG patternFormat;
  ULONG xlate0, xlate1;
};
// SetUp resets both values, so each test counts only its own calls and starts with realization
// succeeding.
int g_realizeCalls = 0;
BOOL g_realizeResult = TRUE;

// Allocates the realization through the brush and records the hatch, the pattern's format (0
// without a pattern) and the translations of indexes 0 and 1 (0xDEAD without a translation). It
// then returns g_realizeResult, so a test can fail a realization after its memory was allocated.
BOOL TestRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *, SURFOBJ *psoPattern, SURFOBJ *, XLATEOBJ *pxlo, ULONG iHatch) {
  ++g_realizeCalls;
  auto *r = static_cast<Realization *>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(Realization)));
  if (!r) return FALSE;
  r->hatch = iHatch;
  r->patternFormat = psoPattern ? psoPattern->iBitmapFormat : 0;
  r->xlate0 = pxlo ? XLATEOBJ_iXlate(pxlo, 0) : 0xDEAD;
  r->xlate1 = pxlo ? XLATEOBJ_iXlate(pxlo, 1) : 0xDEAD;
  return g_realizeResult;
}

class BrushTest : public EngineObjectTest {
 protected:
  void SetUp() override {
    EngineObjectTest::SetUp();
    g_realizeCalls = 0;
    g_realizeResult = TRUE;
    // Only DrvRealizeBrush has a function. The target is associated with the device, so brushes
    // made on target_ can reach the hook.
    DRVFN rows[] = {{INDEX_DrvBitBlt, nullptr}, {INDEX_DrvRealizeBrush, reinterpret_cast<PVOID>(&TestRealizeBrush)}};
    hdev_ = Standin_EngCreateDevice(rows, 2);
    ASSERT_TRUE(EngAssociateSurface(target_.hsurf(), hdev_, HOOK_BITBLT));
  }
  void TearDown() override {
    Standin_EngDeleteDevice(hdev_);
    EngineObjectTest::TearDown();
  }
  EngineBitmap target_{16, 16, BMF_24BPP};
  HDEV hdev_ = nullptr;
};

TEST_F(BrushTest, RealizationIsMadeOnceAndKept) {
  BRUSHOBJ *pbo = Standin_EngCreateHatchBrush(target_.so(), HS_CROSS, 0x0000FF, 0xFFFFFF);
  ASSERT_NE(nullptr, pbo);
  // A hatched brush has no single colour, so both the field and the query give 0xFFFFFFFF.
  EXPECT_EQ(0xFFFFFFFFu, pbo->iSolidColor);
  EXPECT_EQ(0xFFFFFFFFu, BRUSHOBJ_ulGetBrushColor(pbo));
  auto *r = static_cast<Realization *>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(nullptr, r);
  // A second request returns the same realization without calling the hook again.
  EXPECT_EQ(r, BRUSHOBJ_pvGetRbrush(pbo));
  EXPECT_EQ(1, g_realizeCalls);
  EXPECT_EQ(r, pbo->pvRbrush);
  EXPECT_EQ(ULONG(HS_CROSS), r->hatch);
  EXPECT_EQ(ULONG(BMF_1BPP), r->patternFormat);
  // The hatch comes as a 1-bpp pattern whose index 0 is the background colour and index 1 the
  // hatch colour.
  EXPECT_EQ(0xFFFFFFu, r->xlate0);  // background
  EXPECT_EQ(0x0000FFu, r->xlate1);  // hatch lines
  Standin_EngDeleteBrush(pbo);
}

TEST_F(BrushTest, FailedRealizationIsNotKept) {
  BRUSHOBJ *pbo = Standin_EngCreateSolidBrush(target_.so(), 0x00FF00, 0x00FF00);
  ASSERT_NE(nullptr, pbo);
  EXPECT_EQ(0x00FF00u, BRUSHOBJ_ulGetBrushColor(pbo));
  g_realizeResult = FALSE;
  // A failed realization returns null and is not cached, so the next request calls the hook again,
  // making 2 calls.
  EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
  g_realizeResult = TRUE;
  auto *r = static_cast<Realization *>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(2, g_realizeCalls);
  // A solid brush reaches the hook with iHatch 0xFFFFFFFF, no pattern and no translation.
  EXPECT_EQ(0xFFFFFFFFu, r->hatch);  // not hatched
  EXPECT_EQ(0u, r->patternFormat);
  EXPECT_EQ(0xDEADu, r->xlate0);
  Standin_EngDeleteBrush(pbo);

  // A brush on a surface without a device cannot be realized.
  EngineBitmap plain(4, 4, BMF_24BPP);
  // This bitmap was never associated with a device, so no hook can be found.
  pbo = Standin_EngCreateSolidBrush(plain.so(), 1, 1);
  EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
  Standin_EngDeleteBrush(pbo);
}

TEST_F(BrushTest, PatternBrushHandsItsCopyToTheDriver) {
  EngineBitmap pattern(2, 2, BMF_8BPP);
  pattern.fill({1, 2, 3, 4});
  ULONG table[5] = {0, 0x10, 0x20, 0x30, 0x40};
  XLATEOBJ *pxlo = Standin_EngCreateXlateTable(table, 5);
  BRUSHOBJ *pbo = Standin_EngCreatePatternBrush(target_.so(), pattern.so(), pxlo);
  Standin_EngDeleteXlateObj(pxlo);  // the brush keeps its own copy
  // Clearing the source after the brush is made shows that the painted values below come from the
  // brush's copy.
  pattern.fill({0, 0, 0, 0});
  ASSERT_NE(nullptr, pbo);
  auto *r = static_cast<Realization *>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(ULONG(BMF_8BPP), r->patternFormat);
  EXPECT_EQ(0x10u, r->xlate1);

  // The engine paints with the copy, aligned to the brush origin.
  RECTL rect = {0, 0, 3, 2};
  // With origin (1, 0), pixel (x, y) takes pattern pixel ((x-1) mod 2, y mod 2). So (0,0) takes
  // pattern (1,0), value 2, which becomes 0x20, and (0,1) takes pattern (1,1), value 4, which
  // becomes 0x40. The ROP 0xF0F0 copies the pattern.
  POINTL origin = {1, 0};
  ASSERT_TRUE(EngBitBlt(target_.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, pbo, &origin,
                        0xF0F0));
  EXPECT_EQ(0x20u, target_.get(0, 0));
  EXPECT_EQ(0x10u, target_.get(1, 0));
  EXPECT_EQ(0x20u, target_.get(2, 0));
  EXPECT_EQ(0x40u, target_.get(0, 1));
  EXPECT_EQ(0x30u, target_.get(1, 1));
  Standin_EngDeleteBrush(pbo);
}

// Identity, translation only, a diagonal scale, and a rotation that falls under GX_GENERAL.
TEST_F(EngineObjectTest, TransformsClassifyAndApply) {
  struct {
    XFORML m;
    ULONG kind;
  } const kinds[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{0.5f, 0, 0, 0.5f, 0, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const auto &k : kinds) {
    XFORMOBJ *pxo = Standin_EngCreateXformObj(&k.m);
    XFORML back = {};
    // Besides the kind, the matrix is written back; eM21 checks the off-diagonal entry, which is
    // -1 for the rotation.
    EXPECT_EQ(k.kind, XFORMOBJ_iGetXform(pxo, &back));
    EXPECT_EQ(k.m.eM21, back.eM21);
    FLOATOBJ_XFORM f = {};
    EXPECT_EQ(k.kind, XFORMOBJ_iGetFloatObjXform(pxo, &f));
    EXPECT_EQ(k.m.eDx, f.eDx);
    Standin_EngDeleteXformObj(pxo);
  }

  // A font transform: 1000 notional units to 100 pixels, y flipped.
  XFORML m = {0.1f, 0, 0, -0.1f, 10, 20};
  XFORMOBJ *pxo = Standin_EngCreateXformObj(&m);
  // (0,-1000) maps to x = 10 and y = -0.1 * -1000 + 20 = 120. (15,5) maps to 1.5 + 10 = 11.5 and
  // -0.5 + 20 = 19.5, and XF_LTOFX scales these by 16.
  POINTL in[2] = {{0, -1000}, {15, 5}};
  POINTL out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 2, in, out));
  EXPECT_EQ(10 * 16, out[0].x);
  EXPECT_EQ(120 * 16, out[0].y);
  EXPECT_EQ(LONG(11.5 * 16), out[1].x);
  EXPECT_EQ(LONG(19.5 * 16), out[1].y);
  // Input and output may be the same array.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 2, in, in));  // in place
  EXPECT_EQ(10, in[0].x);
  EXPECT_EQ(120, in[0].y);
  EXPECT_EQ(12, in[1].x);  // 11.5 rounds away from zero
  // The inverse takes (10, 120) back to (0, -1000).
  ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_INV_LTOL, 1, in, out));
  EXPECT_EQ(0, out[0].x);
  EXPECT_EQ(-1000, out[0].y);
  POINTFIX fx = {10 * 16, 120 * 16};
  // XF_INV_FXTOL reads fixed-point input, so 160 and 1920 stand for pixels 10 and 120.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_INV_FXTOL, 1, &fx, out));
  EXPECT_EQ(-1000, out[0].y);
  // 4 is not one of the modes, so the call fails.
  EXPECT_FALSE(XFORMOBJ_bApplyXform(pxo, 4, 1, in, out));
  Standin_EngDeleteXformObj(pxo);

  // The determinant is 1*4 - 2*2 = 0, so the inverse fails while the forward transform still
  // works.
  XFORML flat = {1, 2, 2, 4, 0, 0};
  pxo = Standin_EngCreateXformObj(&flat);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(pxo, XF_INV_LTOL, 1, in, out));
  EXPECT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, in, out));
  Standin_EngDeleteXformObj(pxo);
  XFORMOBJ foreign = {};
  // A zeroed XFORMOBJ the engine did not make reports DDI_ERROR.
  EXPECT_EQ(DDI_ERROR, XFORMOBJ_iGetXform(&foreign, nullptr));
}

}  // namespace
