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

// The pixel (x, y) of a bottom-up BMP file, as its colour-table index.
int PixelIndex(const bmpgen::OutputFile& f, int x, int y) {
  const auto& b = f.bytes;
  const int width = int(U32(b, 18)), height = int(U32(b, 22)), bits = int(U16(b, 28));
  const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  const uint8_t* row = &b[U32(b, 10) + size_t(height - 1 - y) * stride];
  return bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
}
uint32_t PixelRgb(const bmpgen::OutputFile& f, int x, int y) {
  return U32(f.bytes, 54 + 4 * size_t(PixelIndex(f, x, y))) & 0xFFFFFF;
}

// A family drawn by a loop through a template: each member's pixels, an image
// without a mask white where nothing is drawn, a mask numbered before its
// image, and one mask shared by two images of the same shape.
TEST(Bmpgen, DrawnFamilies) {
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  const char* family =
      "define tab ID X\n"
      "  draw {ID} 4 3 mask {ID - 1}\n"
      "    rect {X} 1 2 2 r   # red at column X\n"
      "  end\n"
      "enddefine\n"
      "for i 0 2\n"
      "  let id {20 + 2 * i}\n"
      "  call tab {id + 1} {i}\n"
      "next\n"
      "draw 30 3 1 nomask\n"
      "  line 1 0 1 0 {pick(1 + 1, r, g, n)}  # a pick among colour letters\n"
      "end\n"
      "draw 40 2 2 mask 39\n  rect 0 0 1 1 g\nend\n"
      "draw 41 2 2 mask 39\n  rect 0 0 1 1 y\nend\n";
  ASSERT_TRUE(bmpgen::Generate({{"f.pics", family}}, &files, &error)) << error;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* image = Find(files, "bitmap_" + std::to_string(21 + 2 * i) + ".bmp");
    const auto* mask = Find(files, "bitmap_" + std::to_string(20 + 2 * i) + ".bmp");
    ASSERT_TRUE(image && mask);
    for (int x = 0; x < 4; ++x) {
      const bool red = x == i || x == i + 1;
      EXPECT_EQ(PixelRgb(*image, x, 0), 0u);
      EXPECT_EQ(PixelRgb(*mask, x, 0), 0xFFFFFFu);
      EXPECT_EQ(PixelRgb(*image, x, 2), red ? 0xFF0000u : 0u) << x;
      EXPECT_EQ(PixelRgb(*mask, x, 2), red ? 0u : 0xFFFFFFu) << x;
    }
  }
  const auto* plain = Find(files, "bitmap_30.bmp");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Find(files, "bitmap_31.bmp"), nullptr);
  EXPECT_EQ(PixelRgb(*plain, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelRgb(*plain, 1, 0), 0x000080u);
  // The shared mask is written once, and named once in the resource source.
  const std::string rsrc(Find(files, "pictures.rsrc")->bytes.begin(), Find(files, "pictures.rsrc")->bytes.end());
  EXPECT_EQ(rsrc.find("bitmap 39 "), rsrc.rfind("bitmap 39 "));
  ASSERT_NE(Find(files, "bitmap_39.bmp"), nullptr);
  EXPECT_EQ(PixelRgb(*Find(files, "bitmap_41.bmp"), 0, 0), 0xFFFF00u);
}

// An 8-bit picture: its own colours after black in the table, the mask an
// 8-bit DIB of black and white; the tone line turns the colours grey.
TEST(Bmpgen, EightBitPictures) {
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  ASSERT_TRUE(bmpgen::Generate({{"q.pics",
                                 "draw 5 3 2 bits 8\n  rect 0 0 3 1 @123456\n  rect 1 1 1 1 r\nend\n"
                                 "draw 7 1 1 bits 8\n  fill @FF0000\n  tone 0 100 0\nend\n"}},
                               &files, &error))
      << error;
  const auto& image = *Find(files, "bitmap_5.bmp");
  const auto& mask = *Find(files, "bitmap_6.bmp");
  EXPECT_EQ(U16(image.bytes, 28), 8u);
  EXPECT_EQ(U32(image.bytes, 46), 3u);  // black, then the two colours in drawing order
  EXPECT_EQ(U32(image.bytes, 54), 0u);
  EXPECT_EQ(PixelRgb(image, 2, 0), 0x123456u);
  EXPECT_EQ(PixelIndex(image, 1, 1), 2);
  EXPECT_EQ(PixelRgb(image, 0, 1), 0u);  // transparent: black in the image
  EXPECT_EQ(U16(mask.bytes, 28), 8u);
  EXPECT_EQ(U32(mask.bytes, 46), 2u);
  EXPECT_EQ(PixelRgb(mask, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(PixelRgb(mask, 1, 1), 0u);
  EXPECT_EQ(PixelRgb(*Find(files, "bitmap_7.bmp"), 0, 0), 0x4C4C4Cu);  // red's grey, 30 %
}

// A 24-bit picture keeps every colour in its pixels, with no colour table;
// rows are padded to four bytes; its mask is 24 bits of black and white.
TEST(Bmpgen, TwentyFourBitPictures) {
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  ASSERT_TRUE(bmpgen::Generate({{"t.pics", "draw 502 3 2 bits 24\n  rect 0 0 3 1 @123456\n  rect 2 1 1 1 @ABCDEF\nend\n"}},
                               &files, &error))
      << error;
  const auto& image = *Find(files, "bitmap_502.bmp");
  const auto& mask = *Find(files, "bitmap_503.bmp");
  for (const auto* f : {&image, &mask}) {
    EXPECT_EQ(U16(f->bytes, 28), 24u);
    EXPECT_EQ(U32(f->bytes, 46), 0u);       // no colour table
    EXPECT_EQ(U32(f->bytes, 10), 14u + 40);  // the bits follow the header
    ASSERT_EQ(f->bytes.size(), 14u + 40 + 2 * 12);  // 9 bytes a row, padded to 12
  }
  // Bottom row first, blue-green-red: ". . @ABCDEF" then three of @123456.
  const size_t at = 14 + 40;
  EXPECT_EQ(std::vector<uint8_t>(image.bytes.begin() + at, image.bytes.begin() + at + 12),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0, 0, 0}));
  EXPECT_EQ(image.bytes[at + 12], 0x56);
  EXPECT_EQ(image.bytes[at + 14], 0x12);
  EXPECT_EQ(mask.bytes[at], 0xFF);
  EXPECT_EQ(mask.bytes[at + 6], 0);
}

TEST(Bmpgen, RefusedDescriptions) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"picture 1 2\n", "d.pics:1: usage: picture ID WIDTH HEIGHT (then rows, then end)"},
      {"bitmap 1 2 2\n", "d.pics:1: a description line is picture, icon or draw, or a comment"},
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
      {"draw 5 2 2\n  circle 0 0 1 1 k\nend\n", "d.pics:2: 'circle' is not a drawing operation"},
      {"draw 5 2 2\n  rect 0 0 1 k\nend\n", "d.pics:2: usage: rect X Y W H COLOUR"},
      {"draw 5 2 2\n  fill @123456\nend\n", "d.pics:1: colour @123456 is not in the 16-colour palette of a 4-bit picture"},
      {"draw 5 16 16 bits 8\n  for i 0 255\n  rect {i % 16} {i / 16} 1 1 @{100000 + i}\n  next\nend\n",
       "d.pics:1: more than 256 colours in an 8-bit picture"},
      {"draw 5 2 2 shiny\nend\n", "d.pics:1: 'shiny' is not an option of draw (nomask, mask ID, bits 4, 8 or 24)"},
      {"draw 5 1 1 mask 9\n  fill k\nend\ndraw 6 1 1 mask 9\nend\n",
       "d.pics:4: the shape differs from that of mask 9 made at d.pics:1"},
      {"draw 5 1 1 mask 9\nend\ndraw 9 1 1\nend\n", "d.pics:3: bitmap 9 is already made at d.pics:1"},
      {"for i 0 2\n  draw {i} 1 1\nend\n", "d.pics:1: 'for' is not closed by 'next'"},
      {"next\n", "d.pics:1: 'next' without its opening line"},
      {"draw {pick(3, 1, 2)} 1 1\nend\n", "d.pics:1: pick index 3 is not among its 2 values in 'pick(3, 1, 2)'"},
      {"draw 5 1 1\n  fill {pick(2, r, g)}\nend\n", "d.pics:2: pick index 2 is not among its 2 values in 'pick(2, r, g)'"},
      {"draw {4 / (2 - 2)} 1 1\nend\n", "d.pics:1: division by zero in '4 / (2 - 2)'"},
      {"draw {size} 1 1\nend\n", "d.pics:1: 'size' is not a name in use in 'size'"},
      {"define t A\nenddefine\ncall t\n", "d.pics:3: 't' takes 1 arguments, not 0"},
      {"define t\n  call t\nenddefine\ncall t\n", "d.pics:2: templates call each other more than 32 deep"},
      {"for i 0 999\n  for j 0 999\n    let x 1\n  next\nnext\n",
       "d.pics:2: the description runs beyond 1000000 steps"},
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
