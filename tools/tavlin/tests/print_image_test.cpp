// Images of job files: a photo goes to GDI as a bottom-up DIB, as Windows
// applications hand pictures over, so the JPEG compression the settings ask
// for reaches the stream; libjpeg decodes the ReadImage data back to the
// source's pixels.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jpeg_test_util.h"
#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

std::string Example(const char *name) { return std::string(TAVLIN_SOURCE_DIR) + "/examples/" + name; }

RgbImage ReadPng(const std::string &path) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  RgbImage out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return RgbImage{};
  out.width = image.width;
  out.height = image.height;
  return out;
}

// The image operators of the stream whose source is width x height: its
// BeginImage and the ReadImage blocks after it.
std::vector<const XlDecOp *> ImageBlocks(const std::vector<XlDecOp> &ops, int64_t width, int64_t height) {
  std::vector<const XlDecOp *> blocks;
  bool in = false;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "BeginImage") {
      in = op.Find("SourceWidth")->value.values.at(0) == width && op.Find("SourceHeight")->value.values.at(0) == height;
    } else if (op.Name() == "EndImage") {
      in = false;
    } else if (in && op.Name() == "ReadImage") {
      blocks.push_back(&op);
    }
  }
  return blocks;
}

class TavlinPrintImageTest : public StandinTest {};

TEST_F(TavlinPrintImageTest, PhotoJobPrintsItsPhotoThroughJpeg) {
  const RgbImage source = ReadPng(Example("landscape.png"));
  ASSERT_EQ(source.width, 1440u);
  ASSERT_EQ(source.height, 960u);

  std::vector<const XlDecOp *> blocks;
  std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), Example("photo_jpeg.json"));
  blocks = ImageBlocks(ops, source.width, source.height);
  // One JPEG block carries the whole photo.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->Find("CompressMode")->value.values.at(0), 2);
  EXPECT_EQ(blocks[0]->Find("StartLine")->value.values.at(0), 0);
  EXPECT_EQ(blocks[0]->Find("BlockHeight")->value.values.at(0), 960);

  const Decoded decoded = DecodeWithLibjpeg(blocks[0]->data);
  ASSERT_TRUE(decoded.ok) << decoded.message;
  EXPECT_EQ(decoded.warnings, 0) << decoded.message;
  EXPECT_EQ(decoded.width, source.width);
  EXPECT_EQ(decoded.height, source.height);
  EXPECT_EQ(decoded.components, 3);
  // Upright and in its colours, within what quality 85 loses: on average
  // under 1.5 levels a channel; the most at the hills' edges against the sky,
  // where the halved chroma resolution mixes green into blue.
  ASSERT_EQ(decoded.pixels.size(), source.rgb.size());
  EXPECT_GT(Psnr(decoded, source), 40.0);
  size_t worst = 0, total = 0;
  for (size_t i = 0; i < source.rgb.size(); ++i) {
    const size_t d = size_t(std::abs(int(decoded.pixels[i]) - int(source.rgb[i])));
    worst = std::max(worst, d);
    total += d;
  }
  EXPECT_LE(double(total) / double(source.rgb.size()), 1.5);
  EXPECT_LE(worst, 64u);
}

TEST_F(TavlinPrintImageTest, PhotoWithoutJpegInTheSettingsGoesAsDeltaRows) {
  std::string job = ReadAll(Example("photo_jpeg.json"));
  const std::string jpeg = "\"nCompressMode\": 4";
  ASSERT_NE(job.find(jpeg), std::string::npos);
  job.replace(job.find(jpeg), jpeg.size(), "\"nCompressMode\": 0");
  std::ofstream(HomeDir() + "/landscape.png", std::ios::binary) << ReadAll(Example("landscape.png"));
  const std::string path = HomeDir() + "/job.json";
  std::ofstream(path) << job;
  std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), path);
  std::vector<const XlDecOp *> blocks = ImageBlocks(ops, 1440, 960);
  ASSERT_FALSE(blocks.empty());
  for (const XlDecOp *block : blocks) EXPECT_EQ(block->Find("CompressMode")->value.values.at(0), 3);
}

}  // namespace
