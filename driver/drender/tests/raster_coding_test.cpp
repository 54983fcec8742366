// Run-length and delta-row coding of raster rows, the bytes of the hatch and
// watermark patterns, and the bit alignment of indexed rows. Coded rows are
// checked against fixed vectors and, for random rows, against the decoders of
// the public formats in testing/raster_decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "draw/delta_row.h"
#include "draw/pixel_convert.h"
#include "draw/rle_pattern.h"
#include "testing/raster_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Sequence(int n, int first) {
  Bytes b(size_t(n), 0);
  for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(first + i);
  return b;
}

Bytes PackBits(const Bytes &in, int cbOut) {
  Bytes out(size_t(cbOut) + 1, 0xEE);
  int n = Xl_PackBits(out.data(), in.data(), int(in.size()), cbOut);
  EXPECT_EQ(out[size_t(cbOut)], 0xEE) << "written past the output size";
  out.resize(size_t(n));
  return out;
}

Bytes PackBits(const Bytes &in) { return PackBits(in, Xl_PackBitsMaxCoded(int(in.size()))); }

TEST(PackBits, CodesGroupsAsTheFormatWants) {
  const Bytes diff130 = Sequence(130, 0);
  struct Case {
    const char *name;
    Bytes in, out;
  } cases[] = {
      {"literal takes the first byte of a pair", {'A', 'B', 'C', 'C', 'C'}, {0x02, 'A', 'B', 'C', 0xFF, 'C'}},
      {"one byte", {'X'}, {0x00, 'X'}},
      {"200 equal: runs of 128 and 72", Bytes(200, 'X'), {0x81, 'X', 0xB9, 'X'}},
      {"130 different: literals of 128 and 2", diff130,
       Concat({{0x7F}, Bytes(diff130.begin(), diff130.begin() + 128), {0x01, 128, 129}})},
      {"a pair", {'Y', 'Y'}, {0xFF, 'Y'}},
      {"pair split, last byte alone", {'A', 'B', 'B'}, {0x01, 'A', 'B', 0x00, 'B'}},
      {"129 equal: the last one alone", Bytes(129, 7), {0x81, 7, 0x00, 7}},
  };
  for (const Case &c : cases) EXPECT_EQ(PackBits(c.in), c.out) << c.name;
}

TEST(PackBits, RefusesWhatDoesNotFitOrIsNotThere) {
  const Bytes abb = {'A', 'B', 'B'};  // 5 coded bytes
  struct Case {
    int cbOut;
    int expected;
  } cases[] = {{5, 5}, {4, 0}, {3, 0}, {0, 0}};
  for (const Case &c : cases) EXPECT_EQ(int(PackBits(abb, c.cbOut).size()), c.expected) << c.cbOut;

  BYTE out[4];
  EXPECT_EQ(Xl_PackBits(out, abb.data(), 0, 4), 0);
  EXPECT_EQ(Xl_PackBits(out, nullptr, 3, 4), 0);
  EXPECT_EQ(Xl_PackBits(nullptr, abb.data(), 3, 4), 0);
}

// Every row of three symbols up to 10 bytes, and random rows: each decodes to
// itself and stays within Xl_PackBitsMaxCoded, which some rows reach.
TEST(PackBits, RoundTripsWithinItsBound) {
  bool reachedBound = false;
  for (int n = 1; n <= 10; ++n) {
    int total = 1;
    for (int k = 0; k < n; ++k) total *= 3;
    for (int code = 0; code < total; ++code) {
      Bytes in(static_cast<size_t>(n));
      for (int k = 0, v = code; k < n; ++k, v /= 3) in[size_t(k)] = uint8_t(v % 3);
      Bytes coded = PackBits(in), decoded;
      ASSERT_TRUE(DecodePackBits(coded, decoded));
      ASSERT_EQ(decoded, in);
      ASSERT_LE(int(coded.size()), Xl_PackBitsMaxCoded(n));
      reachedBound |= int(coded.size()) == Xl_PackBitsMaxCoded(n);
    }
  }
  EXPECT_TRUE(reachedBound);

  std::mt19937 rng(20261214);
  for (int n : {2, 127, 128, 129, 255, 256, 257, 1000, 4096}) {
    for (int symbols : {2, 4, 256}) {
      Bytes in(static_cast<size_t>(n));
      for (uint8_t &b : in) b = uint8_t(rng() % unsigned(symbols));
      Bytes coded = PackBits(in), decoded;
      ASSERT_TRUE(DecodePackBits(coded, decoded)) << n << " " << symbols;
      EXPECT_EQ(decoded, in) << n << " " << symbols;
      for (size_t i = 0; i < coded.size(); i += coded[i] < 128 ? coded[i] + 2u : 2u)
        ASSERT_NE(coded[i], 0x80) << "0x80 as a control";
    }
  }
}

Bytes DeltaEncode(const Bytes &row, const Bytes &seed) {
  Bytes out(size_t(Xl_DeltaRowMaxCoded(int(row.size()))) + 1, 0xEE);
  int n = Xl_DeltaRowEncode(row.data(), seed.data(), out.data(), int(row.size()));
  EXPECT_LE(n, Xl_DeltaRowMaxCoded(int(row.size())));
  out.resize(size_t(n));
  return out;
}

Bytes DeltaLiteral(const Bytes &row) {
  Bytes out(size_t(Xl_DeltaRowMaxCoded(int(row.size()))) + 1, 0xEE);
  int n = Xl_DeltaRowLiteral(row.data(), out.data(), int(row.size()));
  out.resize(size_t(n));
  return out;
}

// A 400-byte row of zeros with the given bytes changed.
Bytes Changed(std::initializer_list<std::pair<int, uint8_t>> changes) {
  Bytes row(400, 0);
  for (auto [pos, value] : changes) row[size_t(pos)] = value;
  return row;
}

TEST(DeltaRow, CodesOffsetsAndRunsAsTheFormatWants) {
  const Bytes seed(400, 0);
  Bytes nine = seed;
  for (int i = 0; i < 9; ++i) nine[size_t(i)] = uint8_t(0x11 * (i + 1));
  struct Case {
    const char *name;
    Bytes row, out;
  } cases[] = {
      {"equal to its seed", seed, {}},
      {"offset 40: one extension byte", Changed({{40, 0xAB}}), {0x1F, 9, 0xAB}},
      {"offset 300: 255 and the rest", Changed({{300, 0xAB}}), {0x1F, 255, 14, 0xAB}},
      {"offset 31: extension byte 0", Changed({{31, 0xAB}}), {0x1F, 0, 0xAB}},
      {"offset 286: 255 then 0", Changed({{286, 0xAB}}), {0x1F, 255, 0, 0xAB}},
      {"offset 30 fits the command", Changed({{30, 0xAB}}), {0x1E, 0xAB}},
      {"nine bytes from 0", nine, Concat({{0xE0}, Bytes(nine.begin(), nine.begin() + 8), {0x00, 0x99}})},
      {"offsets count from the end of the previous replacement",
       Changed({{3, 1}, {4, 2}, {10, 3}}),
       {0x23, 1, 2, 0x05, 3}},
      {"last byte", Changed({{399, 5}}), {0x1F, 255, 113, 5}},
  };
  for (const Case &c : cases) EXPECT_EQ(DeltaEncode(c.row, seed), c.out) << c.name;

  Bytes ten = Sequence(10, 1);
  EXPECT_EQ(DeltaLiteral(ten), Concat({{0xE0}, Bytes(ten.begin(), ten.begin() + 8), {0x20, 9, 10}}));
  EXPECT_EQ(DeltaLiteral(Bytes(16, 3)), Concat({{0xE0}, Bytes(8, 3), {0xE0}, Bytes(8, 3)}));
  BYTE out[4];
  EXPECT_EQ(Xl_DeltaRowLiteral(ten.data(), out, 0), 0);
  EXPECT_EQ(Xl_DeltaRowEncode(ten.data(), nullptr, out, 10), 0);
}

// The coder's rule byte by byte: equal bytes add to the offset, changed
// bytes go in commands of at most 8.
Bytes ReferenceDelta(const Bytes &row, const Bytes &seed) {
  Bytes out;
  size_t offset = 0;
  for (size_t i = 0; i < row.size();) {
    if (row[i] == seed[i]) {
      ++offset;
      ++i;
      continue;
    }
    size_t n = 0;
    while (i + n < row.size() && n < 8 && row[i + n] != seed[i + n]) ++n;
    out.push_back(uint8_t((n - 1) << 5 | std::min<size_t>(offset, 31)));
    if (offset >= 31) {
      size_t rest = offset - 31;
      for (; rest >= 255; rest -= 255) out.push_back(255);
      out.push_back(uint8_t(rest));
    }
    out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
    i += n;
    offset = 0;
  }
  return out;
}

// Random rows against random seeds, sparse and dense changes: the decoder
// rebuilds every row from its seed, within Xl_DeltaRowMaxCoded; the commands
// are those of the rule taken byte by byte.
TEST(DeltaRow, RoundTripsThroughTheDecoder) {
  std::mt19937 rng(1214);
  for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 300, 1000}) {
    for (unsigned changeOneIn : {1u, 2u, 3u, 9u, 40u, 300u}) {
      Bytes seed(static_cast<size_t>(n)), row(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        seed[size_t(i)] = uint8_t(rng());
        row[size_t(i)] = rng() % changeOneIn == 0 ? uint8_t(seed[size_t(i)] + 1 + rng() % 255) : seed[size_t(i)];
      }
      Bytes rebuilt = seed;
      EXPECT_EQ(DeltaEncode(row, seed), ReferenceDelta(row, seed)) << n << " " << changeOneIn;
      ASSERT_TRUE(DecodeDeltaRowCommands(DeltaEncode(row, seed), rebuilt)) << n << " " << changeOneIn;
      EXPECT_EQ(rebuilt, row) << n << " " << changeOneIn;

      Bytes literal = DeltaLiteral(row);
      EXPECT_EQ(int(literal.size()), Xl_DeltaRowMaxCoded(n));
      Bytes fromAnySeed(static_cast<size_t>(n), 0x5A);
      ASSERT_TRUE(DecodeDeltaRowCommands(literal, fromAnySeed));
      EXPECT_EQ(fromAnySeed, row);
    }
  }
}

TEST(ShiftBitRow, TakesTheBitsFromTheShiftOn) {
  struct Case {
    Bytes src;
    ULONG cBits, nShift;
    Bytes out;
  } cases[] = {
      {{0xFF, 0x0F}, 12, 3, {0xF8, 0x78}},        // the upper 12 bits hold the shifted bits
      {{0x81, 0x80}, 9, 7, {0xC0, 0x00}},         // bits 7..15
      {{0xAB, 0xCD, 0xEF}, 16, 4, {0xBC, 0xDE}},  // reads into the third byte
      {{0xAB, 0xCD}, 13, 3, {0x5E, 0x68}},        // last wanted bit in the second byte
      {{0x12, 0x34, 0x56}, 16, 8, {0x34, 0x56}},  // a whole byte skipped
      {{0xAB}, 8, 0, {0xAB}},
  };
  for (const Case &c : cases) {
    // The source vector ends at its last wanted byte: ASan reports any read beyond.
    Bytes out(c.out.size(), 0);
    Draw_ShiftBitRow(c.src.data(), out.data(), c.cBits, c.nShift);
    EXPECT_EQ(out, c.out) << c.cBits << " bits at " << c.nShift;
  }
}

TEST(RasterPattern, HatchRowsArePaddedToFourBytes) {
  const BYTE cross[8] = {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  BYTE out[40];
  memset(out, 0xEE, sizeof(out));
  ASSERT_EQ(Xl_BuildHatchPatternRows(cross, 8, out, 32), 32);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(out[4 * row], cross[row]);
    EXPECT_EQ(out[4 * row + 1] | out[4 * row + 2] | out[4 * row + 3], 0) << row;
  }
  EXPECT_EQ(out[32], 0xEE);
  EXPECT_EQ(Xl_BuildHatchPatternRows(cross, 8, out, 31), 0);
  EXPECT_EQ(Xl_BuildHatchPatternRows(cross, 0, out, 40), 0);
  EXPECT_EQ(Xl_BuildHatchPatternRows(cross, 64, out, 1000), 0);  // 256 bytes would need the long length

  LONG cx = 0, cy = 0;
  Xl_PatternDestinationSize(8, 8, FALSE, &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 8);
  Xl_PatternDestinationSize(8, 6, TRUE, &cx, &cy);
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(cy, 24);
}

TEST(RasterPattern, PixelClassesAndCompressModes) {
  const int depths[][2] = {{1, 0}, {2, 1}, {3, 2}, {5, 2}, {4, -1}, {0, -1}};
  for (const auto &d : depths) EXPECT_EQ(Xl_PatternColorDepth(d[0]), d[1]) << d[0];
  EXPECT_EQ(Xl_PatternCompressMode(0xFE), 3);
  EXPECT_EQ(Xl_PatternCompressMode(0), 0);
  EXPECT_EQ(Xl_PatternCompressMode(1), 1);
}

TEST(RasterPattern, WatermarkFillIsSolidOrACheckerboard) {
  BYTE out[64];
  BYTE nCompression = 0xEE;
  ASSERT_EQ(Xl_BuildWatermarkPatternRows(TRUE, out, 64, &nCompression), 64);
  EXPECT_EQ(nCompression, 0);
  EXPECT_EQ(Bytes(out, out + 64), Bytes(64, 0));
  EXPECT_EQ(Xl_BuildWatermarkPatternRows(TRUE, out, 63, &nCompression), 0);

  ASSERT_EQ(Xl_BuildWatermarkPatternRows(FALSE, out, 44, &nCompression), 44);
  EXPECT_EQ(nCompression, 3);
  EXPECT_EQ(Bytes(out, out + 11), Bytes({0x03, 0x00, 0x20, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0}));
  Bytes seed(2, 0);
  std::vector<Bytes> rows;
  ASSERT_TRUE(DecodeDeltaRowBlock(std::span<const uint8_t>(out, 44), seed, rows));
  ASSERT_EQ(rows.size(), 16u);
  for (size_t r = 0; r < 16; ++r) {
    uint8_t b = (r / 4) % 2 ? 0x0F : 0xF0;
    EXPECT_EQ(rows[r], Bytes({b, b})) << "row " << r;
  }
  EXPECT_EQ(Xl_BuildWatermarkPatternRows(FALSE, out, 43, &nCompression), 0);
}

TEST(RasterPattern, WatermarkPaletteFollowsTheColourMode) {
  struct Case {
    ULONG crColor;
    BOOL bGray;
    BYTE nColorSpace;
    Bytes palette;
  } cases[] = {
      {0x0000FF, TRUE, 1, {76, 255}},  // red: (30 x 255) / 100
      {0xFFFFFF, TRUE, 1, {255, 255}},
      {0x102030, FALSE, 2, {0x30, 0x20, 0x10, 255, 255, 255}},  // red first
  };
  for (const Case &c : cases) {
    BYTE out[6], nColorSpace = 0;
    int n = Xl_BuildWatermarkPalette(c.crColor, c.bGray, out, 6, &nColorSpace);
    EXPECT_EQ(Bytes(out, out + n), c.palette) << std::hex << c.crColor;
    EXPECT_EQ(nColorSpace, c.nColorSpace);
  }
  BYTE small[5];
  EXPECT_EQ(Xl_BuildWatermarkPalette(0, FALSE, small, 5, nullptr), 0);
}

}  // namespace
