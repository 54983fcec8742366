// Pixel conversions of the image and pattern output: the classification of
// colour translations, direct rows turned into red, green, blue bytes, and
// regions turned into grey and print-black bitmaps with the grey rule
// (30 R + 59 G + 11 B) / 100.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <standin/engine.h>

#include "draw/pixel_convert.h"
#include "testing/standin_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum XlateKind { kNone, kIdentity, kBgrToRgb, k555ToRgb, kTable };

// Colour translations built by the engine, freed with the fixture.
class PixelConvertTest : public StandinTest {
 protected:
  void TearDown() override {
    for (XLATEOBJ *pxlo : xlates_) Standin_EngDeleteXlateObj(pxlo);
    for (HPALETTE hpal : palettes_) EngDeletePalette(hpal);
    StandinTest::TearDown();
  }

  HPALETTE Palette(ULONG iMode, FLONG r = 0, FLONG g = 0, FLONG b = 0) {
    HPALETTE hpal = EngCreatePalette(iMode, 0, nullptr, r, g, b);
    EXPECT_NE(hpal, nullptr);
    palettes_.push_back(hpal);
    return hpal;
  }

  XLATEOBJ *Xlate(XlateKind kind, std::vector<ULONG> table = {}) {
    XLATEOBJ *pxlo = nullptr;
    switch (kind) {
      case kNone: return nullptr;
      case kIdentity: pxlo = Standin_EngCreateXlateObj(Palette(PAL_RGB), Palette(PAL_RGB)); break;
      case kBgrToRgb: pxlo = Standin_EngCreateXlateObj(Palette(PAL_BGR), Palette(PAL_RGB)); break;
      case k555ToRgb:
        pxlo = Standin_EngCreateXlateObj(Palette(PAL_BITFIELDS, 0x7C00, 0x03E0, 0x001F), Palette(PAL_RGB));
        break;
      case kTable: pxlo = Standin_EngCreateXlateTable(table.data(), ULONG(table.size())); break;
    }
    EXPECT_NE(pxlo, nullptr);
    xlates_.push_back(pxlo);
    return pxlo;
  }

 private:
  std::vector<XLATEOBJ *> xlates_;
  std::vector<HPALETTE> palettes_;
};

TEST_F(PixelConvertTest, ClassifiesColourTranslations) {
  struct Case {
    XlateKind kind;
    ULONG cBits;
    BOOL bDeviceOrder;
    int code;
  } cases[] = {
      {kIdentity, 24, FALSE, 0},  {kIdentity, 32, FALSE, 8},  {kBgrToRgb, 24, FALSE, 6},
      {kBgrToRgb, 32, FALSE, 6},  {k555ToRgb, 16, FALSE, 2},  {kIdentity, 16, FALSE, 2},
      {kTable, 24, FALSE, 2},     {kIdentity, 32, TRUE, 10},  {kBgrToRgb, 32, TRUE, 10},
      {kIdentity, 24, TRUE, 0},   {kIdentity, 8, FALSE, 0},   {kTable, 1, FALSE, 0},
      {kNone, 24, FALSE, 0},      {kNone, 8, FALSE, 0},
      // Without a translation 4-byte pixels still lose their fourth byte.
      {kNone, 32, FALSE, 8},      {kNone, 32, TRUE, 10},      {kNone, 16, FALSE, 2},
  };
  for (const Case &c : cases) {
    XLATEOBJ *pxlo = Xlate(c.kind, {0x0000FF, 0xFFFFFF});
    EXPECT_EQ(Draw_ClassifyColorXlate(pxlo, c.cBits, c.bDeviceOrder), c.code)
        << "kind " << c.kind << ", " << c.cBits << " bits, device order " << c.bDeviceOrder;
  }
}

TEST_F(PixelConvertTest, ConvertsDirectRowsToRgb) {
  struct Case {
    const char *name;
    int code;
    ULONG cBits;
    XlateKind kind;
    Bytes src, rgb;
  } cases[] = {
      {"24-bit red-blue exchange", 6, 24, kBgrToRgb, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {"32-bit red-blue exchange", 6, 32, kBgrToRgb, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 7, 6, 5}},
      {"32-bit in order", 8, 32, kIdentity, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
      {"32-bit device order", 10, 32, kBgrToRgb, {1, 2, 3, 4}, {1, 2, 3}},
      {"16-bit through the translation", 2, 16, k555ToRgb, {0x1F, 0x00, 0x00, 0x7C}, {0, 0, 255, 255, 0, 0}},
      {"24-bit through the translation", 2, 24, kBgrToRgb, {1, 2, 3}, {3, 2, 1}},
      {"32-bit without translation", 2, 32, kNone, {1, 2, 3, 4}, {1, 2, 3}},
      // Codes that do not fit the pixel size go through the translation and
      // read no byte beyond the pixel.
      {"4-byte code on 3-byte pixels", 8, 24, kNone, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"byte-order code on 16-bit pixels", 6, 16, k555ToRgb, {0xFF, 0x7F}, {255, 255, 255}},
      {"indexed pixels are not direct", 2, 8, kNone, {1, 2}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    const ULONG cx = ULONG(c.rgb.size() / 3);
    Bytes rgb(c.rgb.size() + 1, 0xEE);
    Draw_ConvertRowToRgb(c.src.data(), rgb.data(), Xlate(c.kind), c.code, c.cBits, cx);
    EXPECT_EQ(rgb.back(), 0xEE) << c.name;
    rgb.pop_back();
    EXPECT_EQ(rgb, c.rgb) << c.name;
  }
  Bytes untouched(3, 0xEE);
  const Bytes src = {1, 2, 3};
  Draw_ConvertRowToRgb(src.data(), untouched.data(), nullptr, 0, 24, 1);
  EXPECT_EQ(untouched, Bytes(3, 0xEE)) << "code 0 sends the source row itself";
}

// A bitmap of the engine filled from rows given top first.
struct TestBitmap {
  HBITMAP hbm = nullptr;
  SURFOBJ *pso = nullptr;
  TestBitmap(LONG cx, LONG cy, ULONG iFormat, bool bTopDown, const std::vector<Bytes> &rows = {}) {
    hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, bTopDown ? BMF_TOPDOWN : 0, nullptr);
    if (hbm) pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    if (!pso) return;
    for (size_t r = 0; r < rows.size(); ++r)
      memcpy(static_cast<BYTE *>(pso->pvScan0) + LONG(r) * pso->lDelta, rows[r].data(), rows[r].size());
  }
  ~TestBitmap() {
    if (pso) EngUnlockSurface(pso);
    if (hbm) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  std::vector<Bytes> Rows(size_t cb) const {
    std::vector<Bytes> rows;
    for (LONG r = 0; r < pso->sizlBitmap.cy; ++r) {
      const BYTE *p = static_cast<const BYTE *>(pso->pvScan0) + r * pso->lDelta;
      rows.emplace_back(p, p + cb);
    }
    return rows;
  }
};

constexpr uint8_t E = 0xEE;  // destination byte the conversion must not touch

TEST_F(PixelConvertTest, ConvertsRegionsToGreyAndPrintBlack) {
  const Bytes white3 = {255, 255, 255, 255, 255, 255, 255, 255, 255};
  struct Case {
    const char *name;
    ULONG iFormat;
    LONG cx, cy;
    bool bTopDown;
    std::vector<Bytes> rows;
    XlateKind kind;
    std::vector<ULONG> table;
    POINTL ptl;
    SIZEL sizl;
    int result;
    std::vector<Bytes> grey;  // top first
  } cases[] = {
      {"24-bit: red, white, green", BMF_24BPP, 3, 1, true, {{255, 0, 0, 255, 255, 255, 0, 255, 0}},
       kIdentity, {}, {0, 0}, {3, 1}, 1, {{76, 255, 150}}},
      {"bottom-up source keeps its coordinates", BMF_24BPP, 2, 2, false,
       {{255, 255, 255, 0, 0, 0}, {0, 0, 0, 255, 255, 255}}, kIdentity, {}, {0, 0}, {2, 2}, 1,
       {{255, 0}, {0, 255}}},
      {"32-bit", BMF_32BPP, 2, 1, true, {{255, 0, 0, 0, 255, 255, 255, 0}}, kIdentity, {}, {0, 0}, {2, 1}, 1,
       {{76, 255}}},
      {"16-bit 5-5-5", BMF_16BPP, 2, 1, true, {{0x00, 0x7C, 0xFF, 0x7F}}, k555ToRgb, {}, {0, 0}, {2, 1}, 1,
       {{76, 255}}},
      {"24-bit without translation", BMF_24BPP, 1, 1, true, {{0, 0, 255}}, kNone, {}, {0, 0}, {1, 1}, 1, {{28}}},
      {"1-bit, most significant bit first", BMF_1BPP, 4, 1, true, {{0xB0}}, kTable, {0x0000FF, 0xFFFFFF},
       {0, 0}, {4, 1}, 1, {{255, 76, 255, 255}}},
      {"4-bit, high nibble first, entries past the table 0", BMF_4BPP, 3, 1, true, {{0x01, 0x50}}, kTable,
       {0xFFFFFF, 0x00FF00}, {0, 0}, {3, 1}, 1, {{255, 150, 0}}},
      {"8-bit at an offset", BMF_8BPP, 3, 2, true, {{0, 1, 2}, {2, 1, 0}}, kTable, {0, 0xFFFFFF, 0x0000FF},
       {1, 1}, {2, 1}, 1, {{E, E, E}, {E, 255, 0}}},
      {"indexed without a table", BMF_8BPP, 2, 1, true, {{0, 1}}, kIdentity, {}, {0, 0}, {2, 1}, 0, {{E, E}}},
      {"indexed without a translation", BMF_1BPP, 2, 1, true, {{0}}, kNone, {}, {0, 0}, {2, 1}, 0, {{E, E}}},
      {"negative origin shortens the region", BMF_24BPP, 3, 3, true, {white3, white3, white3}, kIdentity, {},
       {-1, -1}, {3, 3}, 1, {{255, 255, E}, {255, 255, E}, {E, E, E}}},
      {"region past the surface is clipped", BMF_24BPP, 3, 2, true, {white3, white3}, kIdentity, {}, {2, 1},
       {5, 5}, 1, {{E, E, E}, {E, E, 255}}},
      {"empty region", BMF_24BPP, 2, 1, true, {}, kIdentity, {}, {0, 0}, {0, 1}, 0, {{E, E}}},
      {"origin past the surface", BMF_24BPP, 2, 1, true, {}, kIdentity, {}, {2, 0}, {1, 1}, 0, {{E, E}}},
      {"region wholly above the surface", BMF_24BPP, 2, 1, true, {}, kIdentity, {}, {0, -3}, {2, 2}, 0, {{E, E}}},
  };
  for (const Case &c : cases) {
    for (bool bBlackWhite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bBlackWhite ? ", print-black" : ", grey"));
      TestBitmap src(c.cx, c.cy, c.iFormat, c.bTopDown, c.rows);
      TestBitmap grey(c.cx, c.cy, BMF_8BPP, true, std::vector<Bytes>(size_t(c.cy), Bytes(size_t(c.cx), E)));
      ASSERT_NE(src.pso, nullptr);
      ASSERT_NE(grey.pso, nullptr);
      XLATEOBJ *pxlo = Xlate(c.kind, c.table);
      int result = bBlackWhite ? Draw_ConvertToBlackWhite(nullptr, src.pso, &c.sizl, &c.ptl, pxlo, grey.pso)
                               : Draw_ConvertToGray(nullptr, src.pso, &c.sizl, &c.ptl, pxlo, grey.pso);
      EXPECT_EQ(result, c.result);
      std::vector<Bytes> expected = c.grey;
      if (bBlackWhite)
        for (Bytes &row : expected)
          for (uint8_t &v : row)
            if (v != E) v = v == 255 ? 255 : 0;
      EXPECT_EQ(grey.Rows(size_t(c.cx)), expected);
    }
  }
}

TEST_F(PixelConvertTest, RefusesBitmapsItCannotReadOrWrite) {
  const SIZEL sizl = {2, 2};
  const POINTL ptl = {0, 0};
  XLATEOBJ *pxlo = Xlate(kIdentity);
  TestBitmap src(2, 2, BMF_24BPP, true);
  TestBitmap grey(2, 2, BMF_8BPP, true);
  TestBitmap small(2, 1, BMF_8BPP, true);
  TestBitmap wide(2, 2, BMF_32BPP, true);
  ASSERT_TRUE(src.pso && grey.pso && small.pso && wide.pso);
  EXPECT_EQ(Draw_ConvertToGray(nullptr, src.pso, &sizl, &ptl, pxlo, grey.pso), 1);
  EXPECT_EQ(Draw_ConvertToGray(nullptr, src.pso, &sizl, &ptl, pxlo, small.pso), 0) << "destination too small";
  EXPECT_EQ(Draw_ConvertToGray(nullptr, src.pso, &sizl, &ptl, pxlo, wide.pso), 0) << "destination not 8-bit";
  EXPECT_EQ(Draw_ConvertToGray(nullptr, src.pso, &sizl, &ptl, pxlo, nullptr), 0);
  EXPECT_EQ(Draw_ConvertToGray(nullptr, nullptr, &sizl, &ptl, pxlo, grey.pso), 0);

  SURFOBJ rle = *src.pso;
  rle.iBitmapFormat = BMF_8RLE;
  EXPECT_EQ(Draw_ConvertToBlackWhite(nullptr, &rle, &sizl, &ptl, pxlo, grey.pso), 0) << "format";
  SURFOBJ shortRows = *src.pso;
  shortRows.lDelta = 5;  // two 3-byte pixels need 6
  EXPECT_EQ(Draw_ConvertToGray(nullptr, &shortRows, &sizl, &ptl, pxlo, grey.pso), 0) << "rows too short";
  SURFOBJ noBits = *src.pso;
  noBits.pvScan0 = nullptr;
  EXPECT_EQ(Draw_ConvertToGray(nullptr, &noBits, &sizl, &ptl, pxlo, grey.pso), 0) << "no bits";
}

}  // namespace
