// Stages of the pixel pipeline driven directly: the row fetch with its colour
// conversion, the edge padding of a unit, the quantisation tables, and the
// bits of single blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

// Each case feeds one pixel's bytes to the fetch chosen for its bit count and order, and checks
// the Y, Cb and Cr it yields. Pure red gives 77, 85, 255 whichever order brings it, and white
// gives 255, 128, 128.
TEST(JpegPipeline, RowFetchConvertsEachLayoutAndOrder) {
  struct Case {
    const char *name;
    int bitCount;
    uint8_t order;
    std::vector<uint8_t> pixel;
    BYTE y, cb, cr;
  } cases[] = {
      {"red, blue first", 24, 1, {0, 0, 255}, 77, 85, 255},
      {"red, red first", 24, 0, {255, 0, 0}, 77, 85, 255},
      {"blue, blue first", 24, 1, {255, 0, 0}, 29, 255, 107},
      {"blue, order 2 is red first", 24, 2, {0, 0, 255}, 29, 255, 107},
      {"white", 24, 1, {255, 255, 255}, 255, 128, 128},
      {"black", 24, 0, {0, 0, 0}, 0, 128, 128},
      {"green, fourth byte ignored", 32, 1, {0, 255, 0, 0x99}, 149, 43, 21},
      {"red, 32 bits red first", 32, 0, {255, 0, 0, 0}, 77, 85, 255},
      {"16-bit 0x7FFF is 248 grey", 16, 1, {0xFF, 0x7F}, 248, 128, 128},
      {"16-bit blue in bits 0-4", 16, 1, {0x1F, 0x00}, 28, 252, 108},
      {"16-bit red in bits 0-4", 16, 0, {0x1F, 0x80}, 75, 86, 252},
      {"grey byte", 8, 0, {0x5C}, 0x5C, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WORD wResult = 0;
    JpegStream in;
    // The stream reads the pixel bytes, with no output, and reports failures through wResult; its
    // limit is the pixel's size.
    Jpeg_OpenMemoryStream(&in, c.pixel.data(), nullptr, c.pixel.size(), &wResult);
    // Only pIn is set; value-initialisation leaves every other field zero.
    JpegEncoder enc{};
    enc.pIn = &in;
    BYTE y = 0, cb = 0, cr = 0;
    JpegRowFetch fetch = Jpeg_SelectRowFetch(c.bitCount, c.order);
    ASSERT_NE(fetch, nullptr);
    ASSERT_TRUE(fetch(&enc, 0, 1, &y, &cb, &cr));
    EXPECT_EQ(y, c.y);
    // The grey fetch gives Y alone, so Cb and Cr are checked only for colour layouts.
    if (c.bitCount != 8) {
      EXPECT_EQ(cb, c.cb);
      EXPECT_EQ(cr, c.cr);
    }
    // One byte short of the pixel fails with the bound flag.
    Jpeg_OpenMemoryStream(&in, c.pixel.data(), nullptr, c.pixel.size() - 1, &wResult);
    // With one byte too few, the fetch must refuse the pixel rather than read past the stream's
    // end.
    EXPECT_FALSE(fetch(&enc, 0, 1, &y, &cb, &cr));
    EXPECT_EQ(wResult, JPEG_FLAG_BOUND);
  }
  // 12 bits is no layout the fetch selection knows, so it gives null.
  EXPECT_EQ(Jpeg_SelectRowFetch(12, 0), nullptr);
}

// A 4:2:0 unit of an image 17 wide and 10 high: the second unit of a row
// repeats the last column, lines 10 to 15 repeat line 9.
TEST(JpegPipeline, UnitsPastTheImageEdgeRepeatItsLastColumnAndLine) {
  // With 16 x 16 units, the 17 x 10 image is two units across and one down, hence nMcusPerRow and
  // nMcuTotal of 2. Rows pad to a pitch of 20 bytes.
  const uint32_t width = 17, height = 10;
  std::vector<uint8_t> input = PackBottomUp(MakeNoise(width, height, 5, true), 8, 0);
  const size_t pitch = input.size() / height;
  // Maps a top-first (x, y) into the bottom-up input, where line y is stored at row height - 1 -
  // y.
  auto sample = [&](uint32_t x, uint32_t y) { return input[pitch * (height - 1 - y) + x]; };

  WORD wResult = 0;
  JpegStream in;
  Jpeg_OpenMemoryStream(&in, input.data(), nullptr, input.size(), &wResult);
  JpegEncoder enc{};
  enc.nWidth = width;
  enc.nHeight = height;
  enc.nPitch = pitch;
  enc.nBytesPerPixel = 1;
  enc.nMcuWidth = enc.nMcuHeight = 16;
  enc.nMcusPerRow = 2;
  enc.nMcuTotal = 2;
  enc.nComponents = 1;
  enc.pfnFetch = Jpeg_SelectRowFetch(8, 0);
  enc.pIn = &in;
  for (uint32_t mcu = 0; mcu < 2; ++mcu) {
    enc.nMcuNext = mcu;
    ASSERT_TRUE(Jpeg_FetchMcu(&enc));
    for (uint32_t i = 0; i < 16; ++i) {
      for (uint32_t j = 0; j < 16; ++j) {
        uint32_t x = mcu * 16 + j < width ? mcu * 16 + j : width - 1;
        uint32_t y = i < height ? i : height - 1;
        ASSERT_EQ(enc.abPlane[0][i][j], sample(x, y)) << "unit " << mcu << ", line " << i << ", column " << j;
      }
    }
  }
}

// The expected entries are the base tables at quality 50 (16, 11, 17, 18), about halved at 75 (11
// gives 6, 17 gives 9), and five times at 10 (16 gives 80). They are capped at 255 at the lowest
// qualities and never below 1 at 100.
TEST(JpegPipeline, QuantisationEntriesFollowTheQuality) {
  struct Case {
    int table, index, quality;
    BYTE entry;
  } cases[] = {
      {0, 0, 50, 16}, {0, 1, 50, 11}, {1, 0, 50, 17}, {1, 1, 50, 18}, {0, 0, 75, 8},  {0, 1, 75, 6},
      {1, 0, 75, 9},  {0, 2, 1, 255}, {0, 2, 2, 250}, {1, 63, 1, 255}, {0, 63, 100, 1}, {1, 0, 100, 1},
      {0, 0, 99, 1},  {0, 63, 99, 2}, {1, 5, 10, 255}, {0, 0, 10, 80},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Jpeg_QuantEntry(c.table, c.index, c.quality), c.entry)
        << "table " << c.table << ", entry " << c.index << ", quality " << c.quality;
  }
  JpegQuantTable table;
  Jpeg_BuildQuantTable(1, 50, &table);
  EXPECT_EQ(table.bId, 1);
  // The built divisor is the entry times 8: entry 17 at index 0 of table 1 gives 136.
  EXPECT_EQ(table.awDivisor[0], 8 * 17);
}

// The quantiser divides by multiplication: it must equal plain division for
// every coefficient the DCT can give and beyond.
TEST(JpegPipeline, QuantisationEqualsDivision) {
  for (int nTable : {0, 1}) {
    for (int nQuality : {1, 10, 50, 90, 100}) {
      JpegQuantTable table;
      Jpeg_BuildQuantTable(nTable, nQuality, &table);
      // Every index takes the same coefficient at once: one call checks all 64.
      int32_t coef[64];
      int16_t out[64];
      // Every value within 3000 of zero is tried, and every seventh one beyond that up to 70000
      // either way.
      for (int32_t c = -70000; c <= 70000; c += (c > -3000 && c < 3000) ? 1 : 7) {
        std::fill(coef, coef + 64, c);
        Jpeg_Quantize(coef, &table, out);
        for (int i = 0; i < 64; ++i) {
          int32_t d = table.awDivisor[i];
          // Rounds to nearest, with halves away from zero and negatives mirroring positives: with
          // d = 128, c = 64 gives 1 and c = -64 gives -1.
          int32_t expected = c >= 0 ? (c + d / 2) / d : -((d / 2 - c) / d);
          if (out[i] != expected)
            ASSERT_EQ(out[i], expected) << "table " << nTable << " q" << nQuality << " index " << i << " c " << c;
        }
      }
    }
  }
}

TEST(JpegPipeline, QuantisationRoundsHalvesAwayFromZero) {
  JpegQuantTable table;
  Jpeg_BuildQuantTable(0, 50, &table);  // divisor 128 at index 0, 88 at index 1
  int32_t coef[64] = {};
  // This is exactly minus half of 88, so index 1 must stay -1 while index 0 changes. At index 0,
  // 192 / 128 = 1.5 rounds to 2 and 191 rounds to 1.
  coef[1] = -44;
  int32_t values[][3] = {{64, 1}, {63, 0}, {-64, -1}, {-63, 0}, {191, 1}, {192, 2}, {-192, -2}};
  for (auto &v : values) {
    coef[0] = v[0];
    int16_t out[64];
    Jpeg_Quantize(coef, &table, out);
    EXPECT_EQ(out[0], v[1]) << v[0];
    EXPECT_EQ(out[1], -1);
  }
}

// The bits of one block after a flush, stuffed zeros removed.
std::string BlockBits(const int16_t *coef, int16_t pred) {
  // Tables come from the first two Huffman specs, used as DC and AC. pred is the previous DC that
  // the block's difference is taken from.
  JpegCodeTable dc, ac;
  Jpeg_BuildCodeTable(&g_aJpegHuffmanSpecs[0], &dc);
  Jpeg_BuildCodeTable(&g_aJpegHuffmanSpecs[1], &ac);
  JpegComponent comp{1, 1, 1, pred, &dc, &ac, nullptr};
  std::vector<uint8_t> out(512);
  WORD wResult = 0;
  JpegStream stream;
  Jpeg_OpenMemoryStream(&stream, nullptr, out.data(), out.size(), &wResult);
  // Any failure to code or flush becomes a string that no bit pattern can equal.
  if (!Jpeg_EncodeBlock(&stream, &comp, coef) || !stream.pOps->FlushBits(&stream)) return "failed";
  std::string bits;
  for (size_t i = 0; i < stream.nPos; ++i) {
    for (int b = 7; b >= 0; --b) bits += (out[i] >> b) & 1 ? '1' : '0';
    if (out[i] == 0xFF) ++i;  // the stuffed zero
  }
  return bits;
}

// A symbol's code as bits, most significant first, over its abLength.
std::string Code(int table, int symbol) {
  JpegCodeTable t;
  Jpeg_BuildCodeTable(&g_aJpegHuffmanSpecs[table], &t);
  std::string bits;
  for (int b = t.abLength[symbol] - 1; b >= 0; --b) bits += (t.awCode[symbol] >> b) & 1 ? '1' : '0';
  return bits;
}

// Fills the last byte with 1 bits, the padding that the expected bits assume after the flush.
std::string PadToByte(std::string bits) {
  while (bits.size() % 8) bits += '1';
  return bits;
}

TEST(JpegPipeline, BlocksCodeDcDifferencesZeroRunsAndEndOfBlock) {
  // Standard codes: DC sizes 0 and 1, end of block, sixteen zeros, run 3 size 1.
  ASSERT_EQ(Code(0, 0), "00");
  ASSERT_EQ(Code(0, 1), "010");
  ASSERT_EQ(Code(1, 0x00), "1010");
  ASSERT_EQ(Code(1, 0xF0), "11111111001");
  ASSERT_EQ(Code(1, 0x31), "111010");

  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> coefficients;  // zig-zag position, value
    int16_t pred;
    std::string bits;
  } cases[] = {
      {"DC difference -1", {{0, 4}}, 5, "010" "0" "1010"},
      {"DC difference 0", {{0, 5}}, 5, "00" "1010"},
      {"DC difference 3", {{0, 3}}, 0, Code(0, 2) + "11" + "1010"},
      {"DC difference -3", {{0, -3}}, 0, Code(0, 2) + "00" + "1010"},
      {"nineteen zeros then 1", {{20, 1}}, 0, "00" + Code(1, 0xF0) + Code(1, 0x31) + "1" + "1010"},
      {"sixteen zeros then -1", {{17, -1}}, 0, "00" + Code(1, 0xF0) + Code(1, 0x01) + "0" + "1010"},
      {"last position set: no end of block", {{63, 2}}, 0,
       "00" + Code(1, 0xF0) + Code(1, 0xF0) + Code(1, 0xF0) + Code(1, 0xE2) + "10"},
      {"every position set", {}, 0, "00"},
  };
  // The last case sets all 63 AC positions to -1. Each one is run 0 size 1 (symbol 0x01) with bit
  // 0, and no end of block follows a filled position 63.
  for (int k = 1; k < 64; ++k) {
    cases[7].coefficients.push_back({k, -1});
    cases[7].bits += Code(1, 0x01) + "0";
  }
  // At position 20, the zeros at positions 1 to 19 code as one run of sixteen (0xF0) and then run
  // 3 size 1 (0x31). At position 63, the 62 zeros make three runs of sixteen and then run 14 size
  // 2 (0xE2).
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int16_t coef[64] = {};
    // Positions are given in zig-zag order; g_abJpegZigzag maps each one to its index in the
    // natural-order block.
    for (auto [k, v] : c.coefficients) coef[g_abJpegZigzag[k]] = static_cast<int16_t>(v);
    EXPECT_EQ(BlockBits(coef, c.pred), PadToByte(c.bits));
  }
}

// A grey image is one component in 8 x 8 units whatever the sampling mode.
TEST(JpegPipeline, GreyIgnoresTheSamplingMode) {
  RgbImage img = MakeNoise(40, 24, 3, true);
  std::vector<uint8_t> input = PackBottomUp(img, 8, 0);
  // Sampling 2 is the baseline, and modes 0 and 1 must give the identical stream.
  EncodeResult base = EncodeTwoPass(input, 40, 24, 8, 75, 2, 0);
  ASSERT_EQ(base.encodeCode, 0);
  for (int sampling : {0, 1}) EXPECT_EQ(EncodeTwoPass(input, 40, 24, 8, 75, sampling, 0).stream, base.stream);
}

}  // namespace
