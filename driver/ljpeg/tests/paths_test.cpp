// The line pipeline on every instruction set this processor runs writes the
// reference's bytes, picture by picture: flat colour, photo-like, noise, the
// largest coefficients, odd sizes, every input layout and every sampling.
#include <gtest/gtest.h>

#include <string>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

// Restores the automatic choice when a test ends.
struct PathGuard {
  ~PathGuard() { Jpeg_ForcePath(JPEG_PATH_AUTO); }
};

// The encode pass alone on a path (no size pass: nothing kept is copied).
std::vector<uint8_t> EncodeOn(JpegPath path, const std::vector<uint8_t> &input, uint32_t width, uint32_t height,
                              int bitCount, int quality, int sampling, uint8_t order) {
  if (!Jpeg_ForcePath(path)) return {};
  JpegEncodeParams params = MakeParams(input, width, height, bitCount, quality, sampling, order);
  std::vector<uint8_t> out(input.size() * 3 + 4096);
  params.pOutput = out.data();
  params.cbOutput = static_cast<uint32_t>(out.size());
  if (Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE) != JPEG_OK) return {};
  out.resize(params.cbOutput);
  return out;
}

RgbImage Flat(uint32_t width, uint32_t height) {
  RgbImage img = MakePicture(width, height);
  static const uint8_t colours[4][3] = {{0, 80, 160}, {230, 120, 0}, {255, 255, 255}, {0, 0, 255}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t *c = colours[(x / 23 + y / 19) % 4];
      uint8_t *p = &img.rgb[3 * (static_cast<size_t>(y) * width + x)];
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  return img;
}

// A smooth picture with grain, as photographs have.
RgbImage Photo(uint32_t width, uint32_t height) {
  RgbImage img = MakePicture(width, height);
  RgbImage grain = MakeNoise(width, height, 7, false);
  for (size_t i = 0; i < img.rgb.size(); ++i) {
    int v = img.rgb[i] + grain.rgb[i] % 25 - 12;
    img.rgb[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return img;
}

TEST(JpegPaths, EveryPathWritesTheReferenceBytes) {
  struct Picture {
    const char *name;
    RgbImage img;
  };
  const Picture pictures[] = {
      {"flat 64x48", Flat(64, 48)},
      {"photo 200x72", Photo(200, 72)},
      {"photo 37x29", Photo(37, 29)},
      {"noise 33x17", MakeNoise(33, 17, 3, false)},
      {"noise 1x1", MakeNoise(1, 1, 4, false)},
      {"basis patterns", MakeBasisPatterns()},
      {"one line 257 wide", Photo(257, 1)},
      // Coded bytes that fill the line pipeline's buffer several times over.
      {"noise 240x120", MakeNoise(240, 120, 5, false)},
  };
  struct Layout {
    int bitCount;
    uint8_t order;
  } const layouts[] = {{8, 0}, {16, 0}, {16, 1}, {24, 0}, {24, 1}, {32, 0}, {32, 1}};
  PathGuard guard;
  int compared = 0;
  for (const Picture &pic : pictures) {
    for (const Layout &layout : layouts) {
      std::vector<uint8_t> input = PackBottomUp(pic.img, layout.bitCount, layout.order);
      for (int sampling : {JPEG_SAMPLING_420, JPEG_SAMPLING_422, JPEG_SAMPLING_444}) {
        for (int quality : {10, 75, 100}) {
          SCOPED_TRACE(testing::Message() << pic.name << ", " << layout.bitCount << " bpp order " << int(layout.order)
                                          << ", sampling " << sampling << ", quality " << quality);
          std::vector<uint8_t> reference = EncodeOn(JPEG_PATH_REFERENCE, input, pic.img.width, pic.img.height,
                                                    layout.bitCount, quality, sampling, layout.order);
          ASSERT_FALSE(reference.empty());
          // The automatic choice may take kernels no forced path takes (a
          // row coder of a wider instruction set); the row coder does not
          // depend on the input layout, so one layout is enough for it.
          for (JpegPath path : {JPEG_PATH_PORTABLE, JPEG_PATH_SSE2, JPEG_PATH_AVX2, JPEG_PATH_AUTO}) {
            if (!Jpeg_PathAvailable(path)) continue;
            if (path == JPEG_PATH_AUTO && (layout.bitCount != 24 || layout.order != 0)) continue;
            SCOPED_TRACE(testing::Message() << "path " << int(path));
            ASSERT_EQ(EncodeOn(path, input, pic.img.width, pic.img.height, layout.bitCount, quality, sampling,
                               layout.order),
                      reference);
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// A path the processor cannot run is refused and changes nothing.
TEST(JpegPaths, OnlyPathsTheProcessorRunsCanBeForced) {
  PathGuard guard;
#if defined(TAVLIN_JPEG_X86)
  EXPECT_TRUE(Jpeg_PathAvailable(JPEG_PATH_SSE2));
#endif
  ASSERT_TRUE(Jpeg_ForcePath(JPEG_PATH_PORTABLE));
  for (JpegPath path : {JPEG_PATH_SSE2, JPEG_PATH_AVX2}) {
    if (Jpeg_PathAvailable(path)) continue;
    EXPECT_FALSE(Jpeg_ForcePath(path));
    EXPECT_EQ(Jpeg_CurrentPath(), JPEG_PATH_PORTABLE);
  }
  EXPECT_FALSE(Jpeg_ForcePath(static_cast<JpegPath>(9)));
  EXPECT_EQ(Jpeg_CurrentPath(), JPEG_PATH_PORTABLE);
}

// The vector quantiser's 16-bit division equals plain division for every
// divisor and every numerator the transform can give (below 2^14).
TEST(JpegPaths, SixteenBitDivisionIsExact) {
  for (int quality = 1; quality <= 100; ++quality) {
    for (int nTable : {0, 1}) {
      JpegQuantTable table;
      Jpeg_BuildQuantTable(nTable, quality, &table);
      for (int i = 0; i < 64; ++i) {
        uint32_t d = table.awDivisor[i];
        for (uint32_t n = 0; n < (1u << 14); ++n) {
          uint32_t q = (((n * table.awRecip[i]) >> 16) * table.awScale[i]) >> 16;
          if (q != n / d) ASSERT_EQ(q, n / d) << "divisor " << d << ", numerator " << n;
        }
      }
    }
  }
}

}  // namespace
