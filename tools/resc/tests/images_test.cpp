// BMP and PNG files to DIBs, icon files to images; damaged files refused.
#include <png.h>

#include <cstring>

#include <gtest/gtest.h>

#include "container_view.h"
#include "resc.h"

namespace {

using resc_test::U16;
using resc_test::U32;

void Put(std::vector<uint8_t>* v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v->push_back(uint8_t(x >> (8 * i)));
}

// A 3 x 2 BMP at 4 bits with a 2-colour table and `gap` bytes between the
// table and the pixels.
std::vector<uint8_t> Bmp4(uint32_t gap = 6) {
  std::vector<uint8_t> f = {'B', 'M'};
  const uint32_t bits_at = 14 + 40 + 8 + gap;
  Put(&f, bits_at + 8, 4);
  Put(&f, 0, 4);
  Put(&f, bits_at, 4);
  Put(&f, 40, 4);
  Put(&f, 3, 4);
  Put(&f, 2, 4);
  Put(&f, 1, 2);
  Put(&f, 4, 2);
  Put(&f, 0, 4);
  Put(&f, 8, 4);
  Put(&f, 0, 4);
  Put(&f, 0, 4);
  Put(&f, 2, 4);  // colours used
  Put(&f, 0, 4);
  f.insert(f.end(), {0, 0, 0, 0, 0xff, 0xff, 0xff, 0});
  f.insert(f.end(), gap, 0xEE);
  f.insert(f.end(), {0x01, 0x10, 0, 0, 0x11, 0x00, 0, 0});
  return f;
}

TEST(RescImages, BmpLosesItsFileHeaderAndGap) {
  const auto f = Bmp4();
  std::vector<uint8_t> dib;
  std::string problem;
  ASSERT_TRUE(resc::BmpToDib(f, &dib, &problem)) << problem;
  std::vector<uint8_t> want(f.begin() + 14, f.begin() + 14 + 48);
  want.insert(want.end(), f.end() - 8, f.end());
  EXPECT_EQ(dib, want);
}

struct BadBmp {
  const char* name;
  size_t at;      // byte to change (0: cut the file instead)
  uint32_t value; // new 32-bit value, or the size to cut to
  const char* problem;
};

class RescBadBmp : public ::testing::TestWithParam<BadBmp> {};

TEST_P(RescBadBmp, Refused) {
  auto f = Bmp4();
  const BadBmp& c = GetParam();
  if (c.at == 0) f.resize(c.value);
  else for (int i = 0; i < 4; ++i) f[c.at + i] = uint8_t(c.value >> (8 * i));
  std::vector<uint8_t> dib;
  std::string problem;
  EXPECT_FALSE(resc::BmpToDib(f, &dib, &problem));
  EXPECT_EQ(problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RescBadBmp,
    ::testing::Values(BadBmp{"TooShort", 0, 30, "not a BMP file"},
                      BadBmp{"PixelsCut", 0, 14 + 48 + 6 + 4, "BMP colour table or pixels run past the end of the file"},
                      BadBmp{"BitsOffsetPastEnd", 10, 0xFFFFFFF0u, "BMP colour table or pixels run past the end of the file"},
                      BadBmp{"BitsInsideTable", 10, 20, "BMP colour table or pixels run past the end of the file"},
                      BadBmp{"CoreHeader", 14, 12, "unsupported BMP header size 12"},
                      BadBmp{"ZeroWidth", 18, 0, "BMP header has a bad size or plane count"},
                      BadBmp{"HugeHeight", 22, 0x7FFFFFFF, "BMP pixels run past the end of the file"},
                      BadBmp{"BitCount", 26, 1 | 3 << 16, "unsupported BMP bit count 3"},
                      BadBmp{"TooManyColours", 46, 17, "BMP colour table is larger than its bit count allows"},
                      BadBmp{"Jpeg", 30, 4, "unsupported BMP compression 4"}),
    [](const ::testing::TestParamInfo<BadBmp>& info) { return std::string(info.param.name); });

std::vector<uint8_t> WritePng(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& colormap = {}) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  image.colormap_entries = uint32_t(colormap.size() / 3);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data()));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data()));
  out.resize(size);
  return out;
}

struct PngCase {
  const char* name;
  uint32_t format;
  std::vector<uint8_t> pixels;  // 2 x 2, top row first
  std::vector<uint8_t> colormap;
  uint16_t bits;
  uint32_t colors;
  std::vector<uint8_t> dib_tail;  // colour table and rows, bottom row first
};

class RescPng : public ::testing::TestWithParam<PngCase> {};

TEST_P(RescPng, BecomesABottomUpDib) {
  const PngCase& c = GetParam();
  const auto png = WritePng(c.format, 2, 2, c.pixels, c.colormap);
  std::vector<uint8_t> dib;
  std::string problem;
  ASSERT_TRUE(resc::PngToDib(png, &dib, &problem)) << problem;
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(U32(dib, 0), 40u);
  EXPECT_EQ(U32(dib, 4), 2u);
  EXPECT_EQ(U32(dib, 8), 2u);  // positive height: bottom-up
  EXPECT_EQ(U16(dib, 12), 1u);
  EXPECT_EQ(U16(dib, 14), c.bits);
  EXPECT_EQ(U32(dib, 16), 0u);
  EXPECT_EQ(U32(dib, 32), c.colors);
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()), c.dib_tail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RescPng,
    ::testing::Values(
        PngCase{"Rgb", PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, 24, 0,
                {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
        PngCase{"Rgba", PNG_FORMAT_RGBA, {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255}, {}, 32, 0,
                {9, 8, 7, 0, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 128}},
        PngCase{"Palette", PNG_FORMAT_RGB_COLORMAP, {0, 1, 1, 0}, {10, 20, 30, 40, 50, 60}, 8, 2,
                {30, 20, 10, 0, 60, 50, 40, 0, 1, 0, 0, 0, 0, 1, 0, 0}}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(RescImages, DamagedPngRefused) {
  auto png = WritePng(PNG_FORMAT_RGB, 2, 2, std::vector<uint8_t>(12, 7));
  std::vector<uint8_t> dib;
  std::string problem;
  png.resize(png.size() / 2);
  EXPECT_FALSE(resc::PngToDib(png, &dib, &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(resc::PngToDib(std::vector<uint8_t>{0x89, 'P', 'N', 'G'}, &dib, &problem));
}

TEST(RescImages, DamagedIconsRefused) {
  struct Case {
    std::vector<uint8_t> file;
    const char* problem;
  };
  std::vector<uint8_t> one = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 4, 0, 4, 0, 0, 0, 22, 0, 0, 0, 1, 2, 3};
  const Case cases[] = {
      {{0, 0, 2, 0, 1, 0}, "not an icon file"},  // a cursor file
      {{0, 0, 1, 0, 0, 0}, "icon file holds no image"},
      {{0, 0, 1, 0, 2, 0, 16}, "icon directory runs past the end of the file"},
      {one, "icon image 1 runs past the end of the file"},
  };
  for (const Case& c : cases) {
    std::vector<resc::IconImage> images;
    std::string problem;
    EXPECT_FALSE(resc::SplitIcon(c.file, &images, &problem));
    EXPECT_EQ(problem, c.problem);
  }
  one.push_back(4);
  std::vector<resc::IconImage> images;
  std::string problem;
  ASSERT_TRUE(resc::SplitIcon(one, &images, &problem)) << problem;
  EXPECT_EQ(images.at(0).data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
