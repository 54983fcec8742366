// Picture descriptions drawn into BMP and icon files, and the descriptions
// the generator refuses.
#include "bmpgen.h"

#include <gtest/gtest.h>

#include "resc.h"

namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

const bmpgen::OutputFile* Find(const std::vector<bmpgen::OutputFile>& files, const std::string& name) {
  for (const auto& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

// A 3 x 2 picture: its image keeps the colours and turns transparent pixels
// black; its mask, numbered after it, is white where transparent.
TEST(Bmpgen, PictureGivesImageAndMask) {
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  ASSERT_TRUE(bmpgen::Generate({{"a.pics", "# comment\npicture 7 3 2\n  r.w  # top\n  .by\nend\n"}}, &files, &error))
      << error;
  const auto* rsrc = Find(files, "pictures.rsrc");
  ASSERT_NE(rsrc, nullptr);
  const std::string text(rsrc->bytes.begin(), rsrc->bytes.end());
  EXPECT_NE(text.find("bitmap 7 \"bitmap_7.bmp\"\nbitmap 8 \"bitmap_8.bmp\"\n"), std::string::npos);
  const auto* image = Find(files, "bitmap_7.bmp");
  const auto* mask = Find(files, "bitmap_8.bmp");
  ASSERT_TRUE(image && mask);
  for (const auto* f : {image, mask}) {
    const auto& b = f->bytes;
    ASSERT_EQ(b.size(), 14u + 40 + 64 + 2 * 4);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 14u + 40 + 64);
    EXPECT_EQ(U32(b, 14 + 4), 3u);   // width
    EXPECT_EQ(U32(b, 14 + 8), 2u);   // height, bottom-up
    EXPECT_EQ(U16(b, 14 + 14), 4u);  // bits
    EXPECT_EQ(U32(b, 14 + 32), 16u);
    EXPECT_EQ(U32(b, 54 + 4 * 9), 0xFF0000u);  // red, blue-green-red order: 00 00 FF 00
  }
  // Bottom row first: ". b y" then "r . w" (red 9, blue 12, yellow 11, white 15).
  const size_t at = 14 + 40 + 64;
  EXPECT_EQ(std::vector<uint8_t>(image->bytes.begin() + at, image->bytes.end()),
            (std::vector<uint8_t>{0x0C, 0xB0, 0, 0, 0x90, 0xF0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(mask->bytes.begin() + at, mask->bytes.end()),
            (std::vector<uint8_t>{0xF0, 0x00, 0, 0, 0x0F, 0x00, 0, 0}));
}

// An icon file of one 4-bit image and its 1-bit mask, as the resource
// compiler reads icon files.
TEST(Bmpgen, IconFileHoldsImageAndMask) {
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  ASSERT_TRUE(bmpgen::Generate({{"i.pics", "icon 473 2 2\n  k.\n  .w\nend\n"}}, &files, &error)) << error;
  const auto* ico = Find(files, "icon_473.ico");
  ASSERT_NE(ico, nullptr);
  std::vector<resc::IconImage> images;
  std::string problem;
  ASSERT_TRUE(resc::SplitIcon(ico->bytes, &images, &problem)) << problem;
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 2);
  EXPECT_EQ(images[0].bit_count, 4);
  const auto& d = images[0].data;
  ASSERT_EQ(d.size(), 40u + 64 + 2 * 4 + 2 * 4);
  EXPECT_EQ(U32(d, 8), 4u);  // twice the height
  const size_t at = 40 + 64;
  // Colours bottom-up: ". w", "k ."; mask bits set where transparent.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + at, d.end()),
            (std::vector<uint8_t>{0x0F, 0, 0, 0, 0x00, 0, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0}));
  const std::string text(Find(files, "pictures.rsrc")->bytes.begin(), Find(files, "pictures.rsrc")->bytes.end());
  EXPECT_NE(text.find("icon 473 \"icon_473.ico\"\n"), std::string::npos);
}

TEST(Bmpgen, RefusedDescriptions) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"picture 1 2\n", "d.pics:1: usage: picture ID WIDTH HEIGHT (then rows, then end)"},
      {"bitmap 1 2 2\n", "d.pics:1: a description line is picture or icon, or a comment"},
      {"picture 65535 1 1\n.\nend\n", "d.pics:1: id '65535' is not a number from 1 to 65534"},
      {"picture 5 0 1\nend\n", "d.pics:1: width '0' is not a number from 1 to 1024"},
      {"icon 5 300 1\n", "d.pics:1: width '300' is not a number from 1 to 256"},
      {"picture 5 2 1\n  k\nend\n", "d.pics:2: row of 1 pixels in a picture 2 wide"},
      {"picture 5 2 1\n  kx\nend\n", "d.pics:2: 'x' is not a palette letter"},
      {"picture 5 1 1\n  k\n  k\nend\n", "d.pics:3: more than 1 rows"},
      {"picture 5 1 2\n  k\nend\n", "d.pics:3: the picture has 1 rows, not 2"},
      {"picture 5 1 1\n  k k\nend\n", "d.pics:2: a row is one word of palette letters"},
      {"\npicture 5 1 1\n  k\n", "d.pics:2: the picture is not closed by 'end'"},
      {"picture 5 1 1\nk\nend\npicture 6 1 1\nk\nend\n", "d.pics:4: bitmap 6 is already made at d.pics:1"},
      {"icon 5 1 1\nk\nend\nicon 5 1 1\nk\nend\n", "d.pics:4: icon 5 is already made at d.pics:1"},
  };
  for (const auto& c : cases) {
    std::vector<bmpgen::OutputFile> files{{"x", {1}}};
    std::string error;
    EXPECT_FALSE(bmpgen::Generate({{"d.pics", c.text}}, &files, &error)) << c.text;
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(files.empty());
  }
}

}  // namespace
