// Against libjpeg's own baseline encoder at the same quality: the standard
// Huffman tables and the scaled quantisation tables are the same, and for
// grey images, where no colour conversion intervenes, the integer DCT,
// quantisation, edge padding and Huffman coding give the same scan bytes.
#include <gtest/gtest.h>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

// Both ends of the quality range and points between them; each test runs every case at all nine.
constexpr int kQualities[] = {1, 2, 10, 25, 50, 75, 90, 95, 100};

// One 16 x 16 picture is coded grey and in colour at each quality. The maps key each table by its
// precision/id or class/id byte, so ids and contents must both match. Grey must carry one
// quantisation table and two Huffman tables, against two and four for colour.
TEST(JpegAgainstLibjpeg, TablesEqualLibjpegsAtEveryQuality) {
  RgbImage img = MakePicture(16, 16);
  for (bool grey : {true, false}) {
    for (int quality : kQualities) {
      SCOPED_TRACE(testing::Message() << (grey ? "grey" : "colour") << ", quality " << quality);
      // Grey is packed as 8 bits and colour as 24 with blue first (order 1). libjpeg gets the
      // unpacked image, grey taken from red, so both code the same samples.
      EncodeResult ours = EncodeTwoPass(PackBottomUp(img, grey ? 8 : 24, 1), 16, 16, grey ? 8 : 24, quality, 0, 1);
      ParsedStream mine = ParseStream(ours.stream);
      ParsedStream theirs = ParseStream(EncodeWithLibjpeg(img, grey, quality));
      ASSERT_TRUE(mine.ok);
      ASSERT_TRUE(theirs.ok);
      auto quant = QuantTables(mine);
      EXPECT_EQ(quant.size(), grey ? 1u : 2u);
      EXPECT_EQ(quant, QuantTables(theirs));
      auto huffman = HuffmanTables(mine);
      EXPECT_EQ(huffman.size(), grey ? 2u : 4u);
      EXPECT_EQ(huffman, HuffmanTables(theirs));
    }
  }
}

TEST(JpegAgainstLibjpeg, GreyScanBytesEqualLibjpegs) {
  enum Content { kPicture, kNoise, kBasis };
  struct Case {
    uint32_t width, height;
    Content content;
  } cases[] = {
      {1, 1, kPicture},    {17, 1, kPicture}, {1280, 1, kPicture}, {1, 10, kPicture},  {17, 10, kPicture},
      {1280, 10, kPicture}, {1, 1, kNoise},   {17, 10, kNoise},    {64, 48, kNoise},   {300, 17, kNoise},
      {512, 8, kBasis},
  };
  for (const Case &c : cases) {
    for (int quality : kQualities) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", content " << c.content
                                      << ", quality " << quality);
      // Noise is seeded by width plus quality so that cases differ. The basis image is always 512
      // x 8 (64 blocks of 8 x 8), which that case's size matches.
      RgbImage img = c.content == kNoise   ? MakeNoise(c.width, c.height, c.width + quality, true)
                     : c.content == kBasis ? MakeBasisPatterns()
                                           : MakePicture(c.width, c.height);
      EncodeResult ours = EncodeTwoPass(PackBottomUp(img, 8, 0), c.width, c.height, 8, quality, 0, 0);
      ParsedStream mine = ParseStream(ours.stream);
      ParsedStream theirs = ParseStream(EncodeWithLibjpeg(img, true, quality));
      ASSERT_TRUE(mine.ok);
      ASSERT_TRUE(theirs.ok);
      // Only the entropy-coded bytes between the SOS segment and EOI are compared here.
      EXPECT_EQ(mine.scan, theirs.scan);
    }
  }
}

}  // namespace
