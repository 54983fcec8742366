// Every stream of a table of inputs decodes with libjpeg, without warnings,
// to the right size, orientation and colours; both passes agree on its size.
#include <gtest/gtest.h>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

struct Format {
  int bitCount;
  uint8_t colorOrder;
  int sampling;
  double psnrFloor;  // dB against the source at quality 90; upside down or red and blue swapped gives about 8 to 12
};

// Grey ignores the sampling mode; colour order 7 is "any other value".
constexpr Format kFormats[] = {
    {8, 0, 0, 50},  {8, 1, 2, 50},
    {16, 0, 0, 30}, {16, 1, 0, 30}, {16, 0, 1, 36}, {16, 1, 1, 36}, {16, 0, 2, 37}, {16, 1, 2, 37},
    {24, 0, 0, 30}, {24, 1, 0, 30}, {24, 0, 1, 36}, {24, 1, 1, 36}, {24, 0, 2, 37}, {24, 1, 2, 37},
    {32, 0, 0, 30}, {32, 1, 0, 30}, {32, 0, 1, 36}, {32, 1, 1, 36}, {32, 7, 2, 37}, {32, 1, 2, 37},
};
constexpr uint32_t kWidths[] = {1, 17, 1280};
constexpr uint32_t kHeights[] = {1, 10};

TEST(JpegRoundTrip, LibjpegDecodesEveryFormatAndSizeUpright) {
  for (const Format &f : kFormats) {
    for (uint32_t width : kWidths) {
      for (uint32_t height : kHeights) {
        SCOPED_TRACE(testing::Message() << f.bitCount << " bpp, order " << int(f.colorOrder) << ", sampling "
                                        << f.sampling << ", " << width << " x " << height);
        RgbImage img = MakePicture(width, height);
        std::vector<uint8_t> input = PackBottomUp(img, f.bitCount, f.colorOrder);
        EncodeResult r = EncodeTwoPass(input, width, height, f.bitCount, 90, f.sampling, f.colorOrder);
        ASSERT_EQ(r.sizeCode, 0);
        ASSERT_EQ(r.encodeCode, 0);
        EXPECT_EQ(r.stream.size(), r.sizePass);

        Decoded dec = DecodeWithLibjpeg(r.stream);
        ASSERT_TRUE(dec.ok) << dec.message;
        EXPECT_EQ(dec.warnings, 0) << dec.message;
        EXPECT_EQ(dec.width, width);
        EXPECT_EQ(dec.height, height);
        EXPECT_EQ(dec.components, f.bitCount == 8 ? 1 : 3);
        EXPECT_GE(Psnr(dec, Reference(img, f.bitCount)), f.psnrFloor);
      }
    }
  }
}

// Noise and the largest coefficients at the extremes of quality: codes of
// every length, runs of sixteen zeros, blocks with and without an
// end-of-block code, stuffed bytes.
TEST(JpegRoundTrip, NoiseAndExtremesAtEveryQualityDecodeWithoutWarnings) {
  constexpr int kQualities[] = {1, 2, 25, 50, 75, 100};
  for (int bitCount : {8, 24}) {
    for (int quality : kQualities) {
      for (bool basis : {false, true}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bpp, quality " << quality
                                        << (basis ? ", basis patterns" : ", noise"));
        RgbImage img = basis ? MakeBasisPatterns() : MakeNoise(40, 24, static_cast<uint32_t>(quality), bitCount == 8);
        EncodeResult r = EncodeTwoPass(PackBottomUp(img, bitCount, 1), img.width, img.height, bitCount, quality, 2, 1);
        ASSERT_EQ(r.encodeCode, 0);
        Decoded dec = DecodeWithLibjpeg(r.stream);
        ASSERT_TRUE(dec.ok) << dec.message;
        EXPECT_EQ(dec.warnings, 0) << dec.message;
        if (quality == 100 && bitCount == 8 && !basis) {
          EXPECT_GE(Psnr(dec, img), 45);
        }
      }
    }
  }
}

// Unit sizes: 4:2:0 codes 16 x 16 units, 4:2:2 16 x 8, 4:4:4 and grey 8 x 8.
TEST(JpegRoundTrip, FrameHeaderCarriesTheSamplingFactors) {
  struct Case {
    int bitCount, sampling;
    std::vector<uint8_t> sof;  // SOF0 payload after precision, height, width
    int dhtLength, dqtLength, sosLength;
  } cases[] = {
      {8, 0, {1, 1, 0x11, 0}, 210, 67, 8},
      {24, 0, {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}, 418, 132, 12},
      {24, 1, {3, 1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}, 418, 132, 12},
      {24, 2, {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}, 418, 132, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bpp, sampling " << c.sampling);
    RgbImage img = MakePicture(300, 2);
    EncodeResult r = EncodeTwoPass(PackBottomUp(img, c.bitCount, 1), 300, 2, c.bitCount, 75, c.sampling, 1);
    ParsedStream parsed = ParseStream(r.stream);
    ASSERT_TRUE(parsed.ok);
    std::vector<uint8_t> markers;
    for (const Segment &s : parsed.segments) markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xC4, 0xDB, 0xC0, 0xDA}));
    EXPECT_EQ(parsed.segments[0].payload,
              (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(parsed.segments[1].payload.size() + 2, size_t(c.dhtLength));
    EXPECT_EQ(parsed.segments[2].payload.size() + 2, size_t(c.dqtLength));
    std::vector<uint8_t> sof = {8, 0, 2, 0x01, 0x2C};
    sof.insert(sof.end(), c.sof.begin(), c.sof.end());
    EXPECT_EQ(parsed.segments[3].payload, sof);
    EXPECT_EQ(parsed.segments[4].payload.size() + 2, size_t(c.sosLength));
  }
}

}  // namespace
