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
#include <zlib.h>

#include "jpeg_test_util.h"
#include "print_decode.h"
#include "testing/raster_decode.h"
#include "tavlin_run.h"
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

// A small picture, red first, top row first.
std::vector<uint8_t> SmallRgb() {
  std::vector<uint8_t> rgb(40 * 30 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37 % 251);
  return rgb;
}

// The small picture as a PNG file with the gamma given (0: sRGB).
std::vector<uint8_t> SmallPng(double gamma) {
  std::vector<uint8_t> rgb = SmallRgb();
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = 40;
  image.height = 30;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr));
  std::vector<uint8_t> file(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr));
  file.resize(size);
  if (gamma > 0) {
    // A gAMA chunk after IHDR (8 + 25 bytes into the file), in place of the
    // writer's sRGB chunk, which would overrule it.
    if (memcmp(&file[33 + 4], "sRGB", 4) == 0) file.erase(file.begin() + 33, file.begin() + 33 + 13);
    const uint32_t g = uint32_t(gamma * 100000 + 0.5);
    std::vector<uint8_t> chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', uint8_t(g >> 24), uint8_t(g >> 16), uint8_t(g >> 8),
                                  uint8_t(g)};
    const uint32_t crc = uint32_t(crc32(0, chunk.data() + 4, 8));
    for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
  }
  return file;
}

// The picture libpng gives for a file, red first, top row first.
std::vector<uint8_t> LibpngRgb(const std::vector<uint8_t> &file) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  return rgb;
}

// Files the quick reader leaves to libpng (a gamma that changes the pixels)
// print with libpng's pixels; the quick reader's pixels equal libpng's too.
TEST_F(TavlinPrintImageTest, PngPixelsReachTheStreamAsLibpngReadsThem) {
  for (double gamma : {0.0, 1.0}) {
    SCOPED_TRACE("gamma " + std::to_string(gamma));
    const std::vector<uint8_t> png = SmallPng(gamma);
    std::ofstream(HomeDir() + "/small.png", std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    const std::string path = HomeDir() + "/small.json";
    std::ofstream(path) << R"({"document": "Small", "oemdev": {"nCompressMode": 0}, "pages": [{"calls": [)"
                        << R"({"call": "StretchDIBits", "image": "small.png", "dest": [100, 100, 40, 30]}]}]})";
    std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), path);
    std::vector<uint8_t> seed(40 * 3, 0), printed;
    for (const XlDecOp *block : ImageBlocks(ops, 40, 30)) {
      ASSERT_EQ(block->Find("CompressMode")->value.values.at(0), 3);
      std::vector<std::vector<uint8_t>> rows;
      ASSERT_TRUE(DecodeDeltaRowBlock(block->data, seed, rows));
      for (const auto &row : rows) printed.insert(printed.end(), row.begin(), row.end());
    }
    const std::vector<uint8_t> expected = LibpngRgb(png);
    ASSERT_EQ(expected.size(), 40u * 30 * 3);
    // A linear file's pixels change on their way to sRGB.
    EXPECT_EQ(expected == SmallRgb(), gamma == 0);
    EXPECT_TRUE(printed == expected);
  }
}

TEST_F(TavlinPrintImageTest, DamagedPngFailsTheJob) {
  std::vector<uint8_t> png = SmallPng(0);
  png[png.size() - 20] ^= 0x40;  // in the image data: its chunk's CRC fails
  std::ofstream(HomeDir() + "/small.png", std::ios::binary)
      .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
  const std::string path = HomeDir() + "/small.json";
  std::ofstream(path) << R"({"document": "Small", "pages": [{"calls": [)"
                      << R"({"call": "StretchDIBits", "image": "small.png", "dest": [100, 100, 40, 30]}]}]})";
  const TavlinResult r = RunTavlin(HomeDir(), "print '" + path + "' -o '" + HomeDir() + "/out.prn'");
  EXPECT_NE(r.exitCode, 0);
  ASSERT_FALSE(r.err.empty());
  EXPECT_NE(r.err[0].find("cannot read image"), std::string::npos) << r.err[0];
}

}  // namespace
