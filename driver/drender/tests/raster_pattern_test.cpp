// The raster-pattern operators: byte-exact BeginRastPattern and
// ReadRastPattern sequences, the complete hatch pattern definition, the
// selection of the current pattern and the watermark's fill pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "output/gstate_cache.h"
#include "pdev.h"
#include "draw/raster_pattern.h"
#include "draw/rle_pattern.h"
#include "xl_output_collector.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class RasterPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCollectedOutput();
    pdev_ = std::make_unique<PDEV>();
    memset(pdev_.get(), 0, sizeof(PDEV));
    Xl_InitGraphicsStateCache(pdev_.get());
  }
  void TearDown() override {
    Xl_FreeGraphicsStateCache(pdev_.get());
    ClearCollectedOutput();
  }
  PDEV *Pdev() { return pdev_.get(); }
  Bytes Take() {
    Bytes out = CollectedOutput(Pdev());
    CollectedOutput(Pdev()).clear();
    return out;
  }

 private:
  std::unique_ptr<PDEV> pdev_;
};

// BeginRastPattern for pattern 0x0102, 8 x 6 pixels covering 32 x 24.
Bytes BeginPattern(uint8_t mapping, uint8_t depth, uint8_t cxDest, uint8_t cyDest, uint8_t cy = 8) {
  return {0xC0, mapping, 0xF8, 0x64, 0xC0, depth, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
          0xC1, cy,      0x00, 0xF8, 0x6B, 0xD1, cxDest, 0x00, cyDest, 0x00, 0xF8, 0x67, 0xC3,
          0x02, 0x01,    0xF8, 0x69, 0xC0, 0x01, 0xF8, 0x68, 0xB3};
}

TEST_F(RasterPatternTest, BeginRastPatternTakesItsDepthFromThePixelClass) {
  const int depths[][2] = {{1, 0}, {2, 1}, {3, 2}, {5, 2}};
  for (const auto &d : depths) {
    ASSERT_TRUE(Xl_WriteBeginRastPattern(Pdev(), 0x0102, 8, 6, 32, 24, d[0], 1));
    Bytes expected = BeginPattern(1, uint8_t(d[1]), 32, 24, 6);
    EXPECT_EQ(expected.size(), 35u);
    EXPECT_EQ(Take(), expected) << "class " << d[0];
    EXPECT_EQ(Xl_GetGraphicsStateCache(Pdev())->Brush.nKind, XL_ENTRY_PATTERN_DEFINED);
  }
  EXPECT_FALSE(Xl_WriteBeginRastPattern(Pdev(), 1, 8, 8, 8, 8, 4, 1));
  EXPECT_TRUE(Take().empty());
}

TEST_F(RasterPatternTest, ReadRastPatternWritesItsBlockWithTheLengthForm) {
  const Bytes shortData(44, 0x5A), longData(300, 0xA5);
  struct Case {
    const char *name;
    const Bytes &data;
    uint8_t compression, written;
    Bytes length;
  } cases[] = {
      {"no compression, byte length", shortData, 0, 0, {0xFB, 44}},
      {"delta-row request", shortData, 0xFE, 3, {0xFB, 44}},
      {"run-length, long length", longData, 1, 1, {0xFA, 0x2C, 0x01, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    Xl_WriteReadRastPattern(Pdev(), c.data.data(), 2, 16, WORD(c.data.size()), c.compression);
    Bytes header = {0xC1, 0x02, 0x00, 0xF8, 0x6D, 0xC1, 0x10, 0x00, 0xF8, 0x63, 0xC0, c.written, 0xF8, 0x65, 0xB4};
    EXPECT_EQ(Take(), Concat({header, c.length, c.data})) << c.name;
  }
}

TEST_F(RasterPatternTest, HatchPatternIsDefinedWholeAtItsDestinationSize) {
  const BYTE cross[8] = {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  Bytes rows;
  for (BYTE b : cross) rows.insert(rows.end(), {b, 0, 0, 0});
  const Bytes read = {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x08, 0x00, 0xF8, 0x63,
                      0xC0, 0x00, 0xF8, 0x65, 0xB4, 0xFB, 0x20};
  for (uint8_t nColorPattern : {0, 1}) {
    Pdev()->Settings.DriverDM.OemDev.nColorPattern = nColorPattern;
    Xl_DefineRasterPattern(Pdev(), 0x0102, cross, 8, 8, 8);
    const uint8_t dest = nColorPattern ? 32 : 8;
    EXPECT_EQ(Take(), Concat({BeginPattern(1, 0, dest, dest), read, rows, {0xB5}})) << int(nColorPattern);
  }
  Xl_DefineRasterPattern(Pdev(), 1, cross, 7, 8, 8);  // fewer bytes than rows
  Xl_DefineRasterPattern(Pdev(), 1, cross, 8, 8, 0);  // no rows
  EXPECT_TRUE(Take().empty());
}

TEST_F(RasterPatternTest, CurrentPatternIsDefinedScaledAndSelected) {
  Xl_GetGraphicsStateCache(Pdev())->nPatternId = 0x0102;
  Pdev()->Settings.DriverDM.OemDev.nColorPattern = 1;
  ASSERT_TRUE(Xl_BeginRastPatternScaled(Pdev(), 8, 6, 3, 0));
  EXPECT_EQ(Take(), BeginPattern(0, 2, 32, 24, 6));
  Pdev()->Settings.DriverDM.OemDev.nColorPattern = 0;
  ASSERT_TRUE(Xl_BeginRastPatternScaled(Pdev(), 8, 6, 3, 0));
  EXPECT_EQ(Take(), BeginPattern(0, 2, 8, 6, 6));
  Xl_EndPatternAndSelect(Pdev());
  EXPECT_EQ(Take(), Bytes({0xB5, 0xC3, 0x02, 0x01, 0xF8, 0x08, 0x63}));
}

TEST_F(RasterPatternTest, WatermarkFillIsAPatternInTheWatermarkColour) {
  const Bytes greyRed = {0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 76, 255, 0xF8, 0x06, 0x6A};
  const Bytes rgb = {0xC0, 0x02, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x06, 0x00,
                     0x30, 0x20, 0x10, 255, 255, 255, 0xF8, 0x06, 0x6A};
  const Bytes begin = {0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x10, 0x00, 0xF8, 0x6C, 0xC1, 0x10, 0x00,
                       0xF8, 0x6B, 0xD1, 0x10, 0x00, 0x10, 0x00, 0xF8, 0x67, 0xC3, 0x01, 0x00, 0xF8, 0x69, 0xC0, 0x01,
                       0xF8, 0x68, 0xB3};
  const Bytes tail = {0xB5, 0xC3, 0x01, 0x00, 0xF8, 0x08, 0x63, 0xC0, 0x01, 0xF8, 0x2D, 0x78, 0xC0, 0x01, 0xF8, 0x2D, 0x7C};
  auto read = [](uint8_t compression, uint8_t cb) {
    return Bytes({0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x10, 0x00, 0xF8, 0x63, 0xC0, compression, 0xF8, 0x65, 0xB4, 0xFB, cb});
  };
  BYTE checker[44];
  BYTE nCompression = 0;
  ASSERT_EQ(Xl_BuildWatermarkPatternRows(FALSE, checker, 44, &nCompression), 44);
  struct Case {
    const char *name;
    uint8_t nColorMode;
    ULONG crColor;
    BOOL bSolid;
    Bytes expected;
  } cases[] = {
      {"greyscale, solid", 1, 0x0000FF, TRUE, Concat({greyRed, begin, read(0, 64), Bytes(64, 0), tail})},
      {"colour, checkerboard", 0, 0x102030, FALSE, Concat({rgb, begin, read(3, 44), Bytes(checker, checker + 44), tail})},
  };
  for (const Case &c : cases) {
    Xl_ResetGraphicsStateCache(Pdev());
    Pdev()->Settings.DriverDM.OemDev.nColorMode = c.nColorMode;
    Pdev()->Settings.DriverDM.OemDev.WmkInfo.crColor = c.crColor;
    EXPECT_EQ(Xl_WriteWatermarkPattern(Pdev(), c.bSolid), 1);
    EXPECT_EQ(Take(), c.expected) << c.name;
  }
}

}  // namespace
