// Images of job files: a photo goes to GDI as a bottom-up DIB, as Windows
// applications hand pictures over, so the JPEG compression the settings ask
// for reaches the stream; libjpeg decodes the ReadImage data back to the
// source's pixels.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "png_into_memory.h"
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

// A PNG file of the rows given (each without its filter byte), with a
// palette and transparency when given, and no gamma or colour chunk.
std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                             const std::vector<std::vector<uint8_t>> &rows, const std::vector<uint8_t> &plte = {},
                             const std::vector<uint8_t> &trns = {}) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char *type, const std::vector<uint8_t> &data) {
    const uint32_t n = uint32_t(data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(n >> (24 - 8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(crc >> (24 - 8 * i)));
  };
  std::vector<uint8_t> header;
  for (uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) header.push_back(uint8_t(v >> (24 - 8 * i)));
  header.insert(header.end(), {depth, colourType, 0, 0, 0});
  chunk("IHDR", header);
  if (!plte.empty()) chunk("PLTE", plte);
  if (!trns.empty()) chunk("tRNS", trns);
  std::vector<uint8_t> raw;
  for (const auto &row : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(size);
  EXPECT_EQ(Z_OK, compress(packed.data(), &size, raw.data(), uLong(raw.size())));
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return file;
}

// How the stream draws a 4 x 2 image: its colour mapping and depth, and the
// colour of its first pixel, from the image's palette or its RGB data.
struct PrintedImage {
  int64_t mapping = -1, depth = -1;
  std::vector<int64_t> palette;
  std::vector<int> firstPixel;
};
PrintedImage PrintImage(const std::string &home, const std::vector<uint8_t> &png) {
  std::ofstream(home + "/picture.png", std::ios::binary)
      .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
  const std::string path = home + "/picture.json";
  std::ofstream(path) << R"({"document": "Picture", "oemdev": {"nCompressMode": 0}, "pages": [{"calls": [)"
                      << R"({"call": "StretchDIBits", "image": "picture.png", "dest": [100, 100, 4, 2]}]}]})";
  const std::vector<XlDecOp> ops = PrintAndDecode(home, path);
  PrintedImage out;
  std::vector<int64_t> palette;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "SetColorSpace") palette = op.Find("PaletteData") ? op.Find("PaletteData")->value.values : std::vector<int64_t>{};
    if (op.Name() == "BeginImage" && op.Find("SourceWidth")->value.values.at(0) == 4) {
      out.mapping = op.Find("ColorMapping")->value.values.at(0);
      out.depth = op.Find("ColorDepth")->value.values.at(0);
      out.palette = palette;
    }
    if (op.Name() == "ReadImage" && out.depth == 2 && out.firstPixel.empty()) {
      EXPECT_EQ(3, op.Find("CompressMode")->value.values.at(0));
      std::vector<uint8_t> seed(out.mapping == 1 ? 4 : 12, 0);
      std::vector<std::vector<uint8_t>> rows;
      if (!DecodeDeltaRowBlock(op.data, seed, rows) || rows.empty()) continue;
      if (out.mapping == 1 && size_t(rows[0][0]) * 3 + 2 < palette.size())
        for (int c = 0; c < 3; ++c) out.firstPixel.push_back(int(palette[rows[0][0] * 3 + c]));
      else if (out.mapping == 0)
        out.firstPixel = {rows[0][0], rows[0][1], rows[0][2]};
    }
  }
  return out;
}

// 16-bit samples are sRGB as 8-bit ones are: a 16-bit file prints as its
// 8-bit twin, grey or colour.
TEST_F(TavlinPrintImageTest, SixteenBitPngsPrintAsTheirEightBitTwins) {
  const std::vector<uint8_t> grey8(4, 153), grey16 = {153, 153, 153, 153, 153, 153, 153, 153};
  const std::vector<uint8_t> rgb8(12, 153), rgb16(24, 153);
  const std::vector<int> expected = {153, 153, 153};
  EXPECT_EQ(expected, PrintImage(HomeDir(), MakePng(4, 2, 8, 0, {grey8, grey8})).firstPixel);
  EXPECT_EQ(expected, PrintImage(HomeDir(), MakePng(4, 2, 16, 0, {grey16, grey16})).firstPixel);
  EXPECT_EQ(expected, PrintImage(HomeDir(), MakePng(4, 2, 8, 2, {rgb8, rgb8})).firstPixel);
  EXPECT_EQ(expected, PrintImage(HomeDir(), MakePng(4, 2, 16, 2, {rgb16, rgb16})).firstPixel);
}

// Palette PNGs, and grey ones of 8 bits or fewer, reach the driver as 1-, 4-
// and 8-bit sections with their colours (transparent entries over white):
// the stream draws them with indexed colour of that depth and the palette.
TEST_F(TavlinPrintImageTest, PaletteAndGreyPngsPrintAsIndexedImages) {
  struct Case {
    const char *what;
    std::vector<uint8_t> png;
    int64_t depth;  // ColorDepth: 0 one bit, 1 four bits, 2 eight bits
    std::vector<int64_t> palette;
  } cases[] = {
      {"1-bit palette", MakePng(4, 2, 1, 3, {{0x50}, {0xA0}}, {20, 40, 140, 250, 210, 40}), 0,
       {20, 40, 140, 250, 210, 40}},
      {"4-bit palette", MakePng(4, 2, 4, 3, {{0x01, 0x23}, {0x32, 0x10}}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}), 1,
       {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
      {"8-bit palette of 17 colours, one half transparent",
       MakePng(4, 2, 8, 3, {{0, 1, 16, 2}, {3, 4, 5, 6}}, std::vector<uint8_t>(51, 0), {255, 128}), 2,
       {0, 0, 0, 127, 127, 127}},
      {"2-bit grey", MakePng(4, 2, 2, 0, {{0x1B}, {0xE4}}), 1, {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
      {"1-bit grey", MakePng(4, 2, 1, 0, {{0x50}, {0xA0}}), 0, {0, 0, 0, 255, 255, 255}},
      {"8-bit grey", MakePng(4, 2, 8, 0, {{0, 85, 170, 255}, {1, 2, 3, 4}}), 2, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const PrintedImage printed = PrintImage(HomeDir(), c.png);
    EXPECT_EQ(1, printed.mapping);  // indexed
    EXPECT_EQ(c.depth, printed.depth);
    ASSERT_GE(printed.palette.size(), c.palette.size());
    EXPECT_EQ(c.palette, std::vector<int64_t>(printed.palette.begin(), printed.palette.begin() + c.palette.size()));
  }
  // Grey with an alpha channel stays direct colour over white.
  const std::vector<uint8_t> greyAlpha = {153, 255, 153, 255, 153, 255, 153, 255};
  const PrintedImage direct = PrintImage(HomeDir(), MakePng(4, 2, 8, 4, {greyAlpha, greyAlpha}));
  EXPECT_EQ(0, direct.mapping);
  EXPECT_EQ((std::vector<int>{153, 153, 153}), direct.firstPixel);
}

// A PNG file written by libpng of random samples, any kind.
std::vector<uint8_t> WriteAnyPng(uint32_t width, uint32_t height, int depth, int colourType, int interlace,
                                 uint32_t seed) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);  // a libpng error ends the test program
  PngWriteInto(png, &file);
  png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = colourType == PNG_COLOR_TYPE_RGB         ? 3
                       : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  std::vector<uint8_t> pixels(size_t(width) * height * channels * depth / 8);
  for (uint8_t &b : pixels) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  const size_t rowBytes = pixels.size() / height;
  for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, &pixels[y * rowBytes]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// What tavlin should print of a file: libpng's pixels, red first, those with
// transparency laid over white.
std::vector<uint8_t> LibpngOverWhite(const std::vector<uint8_t> &file) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image)), rgb;
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    for (int c = 0; c < 3; ++c) rgb.push_back(uint8_t((rgba[i + c] * a + 255 * (255 - a) + 127) / 255));
  }
  return rgb;
}

// An image of the stream in delta row: where it starts (the cursor set
// before it), its height and its rows, red first, one after the other.
struct DeltaImage {
  std::vector<int64_t> start;
  int64_t height = 0;
  std::vector<uint8_t> rgb;
};

// The direct-colour images of the stream whose source is width pixels wide,
// each decoded from a zero seed; a failure where one is not delta row or
// does not decode.
std::vector<DeltaImage> DeltaRowImages(const std::vector<XlDecOp> &ops, int64_t width) {
  std::vector<DeltaImage> images;
  std::vector<int64_t> cursor;
  std::vector<uint8_t> seed;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "SetCursor") {
      cursor = op.Find("Point")->value.values;
    } else if (op.Name() == "BeginImage" && op.Find("SourceWidth")->value.values.at(0) == width) {
      images.push_back({cursor, op.Find("SourceHeight")->value.values.at(0), {}});
      seed.assign(size_t(width) * 3, 0);
    } else if (op.Name() == "EndImage") {
      seed.clear();
    } else if (op.Name() == "ReadImage" && !seed.empty()) {
      std::vector<std::vector<uint8_t>> rows;
      if (op.Find("CompressMode")->value.values.at(0) != 3 || !DecodeDeltaRowBlock(op.data, seed, rows)) {
        ADD_FAILURE() << "an image block that is not delta row, or does not decode";
        return images;
      }
      std::vector<uint8_t> &rgb = images.back().rgb;
      for (const auto &row : rows) rgb.insert(rgb.end(), row.begin(), row.begin() + width * 3);
    }
  }
  return images;
}

// Every kind of PNG that reaches the driver as direct colour, read the quick
// way or by libpng, prints with libpng's pixels, on each of two pages (the
// second page's images kept from the first).
TEST_F(TavlinPrintImageTest, EveryDirectColourPngPrintsAsLibpngReadsIt) {
  const struct {
    const char *what;
    int depth, colourType, interlace;
  } cases[] = {
      {"colour", 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE},
      {"colour, interlaced", 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7},
      {"colour and alpha", 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE},
      {"colour and alpha, interlaced", 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7},
      {"grey and alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE},
      {"16-bit colour", 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE},
      {"16-bit colour and alpha", 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE},
      {"16-bit grey", 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7},
      {"16-bit grey and alpha", 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE},
  };
  // Each image of its own width (odd ones among them), so that its blocks
  // are found by their size.
  const uint32_t height = 7;
  std::string calls;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint32_t width = uint32_t(21 + i);
    const std::vector<uint8_t> png =
        WriteAnyPng(width, height, cases[i].depth, cases[i].colourType, cases[i].interlace, uint32_t(i + 1));
    std::ofstream(HomeDir() + "/kind" + std::to_string(i) + ".png", std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    calls += std::string(i ? ", " : "") + R"({"call": "StretchDIBits", "image": "kind)" + std::to_string(i) +
             R"(.png", "dest": [100, )" + std::to_string(100 + 20 * i) + ", " + std::to_string(width) + ", " +
             std::to_string(height) + "]}";
  }
  const std::string path = HomeDir() + "/kinds.json";
  std::ofstream(path) << R"({"document": "Kinds", "oemdev": {"nCompressMode": 0}, "pages": [{"calls": [)" << calls
                      << R"(]}, {"calls": [)" << calls << "]}]}";
  const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), path);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const uint32_t width = uint32_t(21 + i);
    std::ifstream in(HomeDir() + "/kind" + std::to_string(i) + ".png", std::ios::binary);
    const std::vector<uint8_t> expected = LibpngOverWhite({std::istreambuf_iterator<char>(in), {}});
    ASSERT_EQ(expected.size(), size_t(width) * height * 3);
    // The image on each page.
    const std::vector<DeltaImage> printed = DeltaRowImages(ops, width);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(printed[0].rgb == expected);
    EXPECT_TRUE(printed[1].rgb == expected);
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

// A large picture (more than a page keeps for the next) drawn at its own
// size goes to the driver in bands of rows as it is read: images one below
// the other, together the picture as libpng reads it. One damaged past its
// first band fails the job as libpng fails it.
TEST_F(TavlinPrintImageTest, LargePictureAtItsOwnSizePrintsInBands) {
  // 34 MB of rows (padded to 9,004 bytes): smooth light with some noise, so
  // that every filter finds work and the file stays small.
  const uint32_t width = 3001, height = 3800;
  std::vector<uint8_t> file;
  {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);  // a libpng error ends the test program
    PngWriteInto(png, &file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    uint32_t seed = 5;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[x * 3] = uint8_t(x / 12 + (seed >> 30));
        row[x * 3 + 1] = uint8_t(y / 15 + x / 40);
        row[x * 3 + 2] = uint8_t((x + y) / 23 % 2 ? 200 : 40);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
  }
  const std::vector<uint8_t> expected = LibpngRgb(file);
  ASSERT_EQ(expected.size(), size_t(width) * height * 3);
  const std::string path = HomeDir() + "/large.json";
  std::ofstream(path) << R"({"document": "Large", "oemdev": {"nCompressMode": 0}, "pages": [{"calls": [)"
                      << R"({"call": "StretchDIBits", "image": "large.png", "dest": [100, 200, )" << width << ", "
                      << height << "]}]}]}";
  auto write = [&](const std::vector<uint8_t> &png) {
    std::ofstream(HomeDir() + "/large.png", std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
  };
  write(file);
  const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), path);
  const std::vector<DeltaImage> bands = DeltaRowImages(ops, width);
  ASSERT_GT(bands.size(), 2u);
  std::vector<uint8_t> printed;
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE("band " + std::to_string(i));
    ASSERT_EQ(bands[i].start.size(), 2u);
    EXPECT_EQ(bands[i].start[0], bands[0].start[0]);
    if (i > 0) {
      EXPECT_EQ(bands[i].start[1], bands[i - 1].start[1] + bands[i - 1].height);
    }
    // Bands of whole 16-row blocks, as JPEG codes them, but the last.
    if (i + 1 < bands.size()) {
      EXPECT_EQ(bands[i].height % 16, 0);
    }
    printed.insert(printed.end(), bands[i].rgb.begin(), bands[i].rgb.end());
  }
  EXPECT_TRUE(printed == expected);

  // The data of the IDAT chunk a fifth of the way through the file (past
  // the first band's rows, an eighth of them) no longer matches its CRC.
  size_t at = 8;
  while (at + 12 <= file.size() && at < file.size() / 5)
    at += 12 + (size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3]);
  ASSERT_LT(at + 12, file.size());
  ASSERT_EQ(memcmp(&file[at + 4], "IDAT", 4), 0);
  file[at + 20] ^= 0x40;
  write(file);
  const TavlinResult r = RunTavlin(HomeDir(), "print '" + path + "' -o '" + HomeDir() + "/out.prn'");
  EXPECT_NE(r.exitCode, 0);
  ASSERT_FALSE(r.err.empty());
  EXPECT_NE(r.err[0].find("cannot read image"), std::string::npos) << r.err[0];
}

}  // namespace
