// The quick PNG reader against libpng's simplified reader: the same pixels
// for every filter and row width it takes, and false (libpng's turn) for
// every file it does not take or finds damaged.
#include "png_rows.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "png_into_memory.h"

namespace {

struct Picture {
  uint32_t width, height;
  int colourType = PNG_COLOR_TYPE_RGB;
  int filters = PNG_ALL_FILTERS;
  int interlace = PNG_INTERLACE_NONE;
  int bitDepth = 8;
  double gamma = 0;        // a gAMA chunk when not 0
  bool transparency = false;
  bool text = false;       // a tEXt chunk before the image data
  size_t idatSize = 8192;  // the most bytes of one IDAT chunk
};

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    default: return 1;
  }
}

// Smooth light, edges and noise, so that every filter finds work.
std::vector<uint8_t> WritePng(const Picture &p) {
  const int channels = Channels(p.colourType), bytes = p.bitDepth / 8;
  std::vector<uint8_t> pixels(size_t(p.width) * p.height * channels * bytes);
  uint32_t seed = 99;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const size_t x = i / (channels * bytes) % p.width, y = i / (channels * bytes) / p.width;
    pixels[i] = uint8_t((x * 7 + y * 3 + (i % channels) * 60) + ((x / 5 + y / 3) % 2 ? 90 : 0) + (seed >> 29));
  }
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);  // a libpng error ends the test program
  PngWriteInto(png, &file);
  png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType, p.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, p.filters);
  png_set_compression_buffer_size(png, p.idatSize);
  if (p.gamma) png_set_gAMA(png, info, p.gamma);
  if (p.transparency) {
    png_color_16 colour = {};
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (p.text) {
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char *>("Comment");
    text.text = const_cast<char *>("a picture for the reader's tests");
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  if (p.bitDepth == 16) png_set_swap(png);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, &pixels[size_t(y) * p.width * channels * bytes]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// The rows as tavlin holds them: bottom-up, each padded to 4 bytes.
struct Rows {
  uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> bits;
  size_t Stride() const { return (size_t(width) * (alpha ? 4 : 3) + 3) / 4 * 4; }
  uint8_t *Top() { return bits.data() + (height - 1) * Stride(); }
};

FILE *Open(const std::vector<uint8_t> &file) {
  return fmemopen(const_cast<uint8_t *>(file.data()), file.size(), "rb");
}

// libpng's simplified reader; an empty result when it fails.
Rows ReadWithLibpng(const std::vector<uint8_t> &file) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  Rows rows;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return rows;
  rows.width = image.width;
  rows.height = image.height;
  rows.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  rows.bits.assign(rows.Stride() * rows.height, 0x55);
  image.format = rows.alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  if (!png_image_finish_read(&image, nullptr, rows.bits.data(), -png_int_32(rows.Stride()), nullptr)) {
    png_image_free(&image);
    return Rows{};
  }
  return rows;
}

// The quick reader into rows of the size libpng's header gives (the same
// padding bytes as ReadWithLibpng leaves).
bool ReadFast(const std::vector<uint8_t> &file, const Rows &like, Rows *rows) {
  *rows = like;
  rows->bits.assign(like.bits.size(), 0x55);
  FILE *f = Open(file);
  if (!f) return false;
  const ptrdiff_t stride = ptrdiff_t(rows->Stride());
  const bool ok = PngReadRowsFast(f, rows->width, rows->height, rows->alpha, rows->Top(), -stride);
  fclose(f);
  return ok;
}

TEST(PngRowsFast, GivesLibpngsPixelsForEveryFilterAndWidth) {
  const struct {
    uint32_t width, height;
    int colourType, filters;
    double gamma;
    bool text;
    size_t idatSize;
  } cases[] = {
      {1, 1, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 0, false, 8192},
      {1, 5, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH, 0, false, 8192},
      {17, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE, 0, false, 8192},
      {17, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB, 0, false, 8192},
      {17, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_UP, 0, false, 8192},
      {17, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_AVG, 0, false, 8192},
      {17, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH, 0, false, 8192},
      {18, 7, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_SUB, 0, false, 8192},
      {18, 7, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_AVG, 0, false, 8192},
      {18, 7, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH, 0, false, 8192},
      {18, 7, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_NONE, 0, false, 8192},
      {18, 7, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_UP, 0, false, 8192},
      // Rows of exactly sixteen bytes, and of fewer.
      {4, 6, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_UP, 0, false, 8192},
      {5, 6, PNG_COLOR_TYPE_RGB, PNG_FILTER_UP, 0, false, 8192},
      // Many small IDAT chunks, rows split across them; chunks that leave
      // the pixels alone (text, the gamma of sRGB).
      {301, 40, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 0, true, 100},
      {301, 40, PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, 1 / 2.2, true, 7},
      {1024, 64, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 0.45455, false, 1 << 20},
      // A large image (its rows faulted in ahead and written past the
      // caches), every other row starting off a 16-byte boundary.
      {2045, 1400, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 0, false, 1 << 20},
  };
  for (const auto &c : cases) {
    Picture p{c.width, c.height, c.colourType, c.filters};
    p.gamma = c.gamma;
    p.text = c.text;
    p.idatSize = c.idatSize;
    const std::vector<uint8_t> file = WritePng(p);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " + std::to_string(c.colourType) +
                 " filters " + std::to_string(c.filters));
    const Rows expected = ReadWithLibpng(file);
    ASSERT_FALSE(expected.bits.empty());
    Rows got;
    ASSERT_TRUE(ReadFast(file, expected, &got));
    EXPECT_TRUE(got.bits == expected.bits);
  }
}

void PutBigEndian(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (24 - 8 * i)));
}

void PutChunk(std::vector<uint8_t> &file, const char *type, const std::vector<uint8_t> &data) {
  PutBigEndian(file, uint32_t(data.size()));
  const size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  PutBigEndian(file, uint32_t(crc32(0, &file[start], uInt(file.size() - start))));
}

// An 8-bit truecolour PNG whose rows use the filters given, one a row, made
// here from pixels (width x filters.size(), 3 or 4 bytes each, red first):
// libpng's writer would choose filters of its own.
std::vector<uint8_t> WriteFiltered(uint32_t width, bool alpha, const std::vector<int> &filters,
                                   const std::vector<uint8_t> &pixels) {
  const size_t bpp = alpha ? 4 : 3, rowBytes = width * bpp;
  std::vector<uint8_t> rows;
  const std::vector<uint8_t> zero(rowBytes);
  for (size_t y = 0; y < filters.size(); ++y) {
    const uint8_t *row = &pixels[y * rowBytes], *above = y ? row - rowBytes : zero.data();
    rows.push_back(uint8_t(filters[y]));
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
      const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
      const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      rows.push_back(uint8_t(row[i] - predicted[filters[y]]));
    }
  }
  std::vector<uint8_t> data(compressBound(uLong(rows.size())));
  uLongf size = uLongf(data.size());
  if (compress2(data.data(), &size, rows.data(), uLong(rows.size()), 6) != Z_OK) return {};
  data.resize(size);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, uint32_t(filters.size()));
  header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", data);
  PutChunk(file, "IEND", {});
  return file;
}

TEST(PngRowsFast, GivesLibpngsPixelsForEveryFilterAfterEveryOther) {
  // Each of the 25 pairs of a row's filter and the next row's, and the five
  // 4 times over: 25 rows after 25 rows shift each pair one row on, so every
  // pair also falls at each place in a group of four rows undone together.
  const int pairs[25] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 1, 1, 2, 1, 3, 1, 4, 2, 2, 3, 2, 4, 3, 3, 4, 4};
  std::vector<int> filters;
  for (int i = 0; i < 4 * 25 + 1; ++i) filters.push_back(pairs[i % 25]);
  const struct {
    uint32_t width;
    bool alpha;
    size_t rows;
  } cases[] = {
      {37, false, filters.size()}, {19, true, filters.size()}, {1, false, filters.size()}, {1, true, 7},
      {2, false, 2},  // fewer rows than a group, and a group's last rows missing
      {6, true, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " pixels wide, " + (c.alpha ? "alpha, " : "") + std::to_string(c.rows) +
                 " rows");
    const std::vector<int> used(filters.begin(), filters.begin() + long(c.rows));
    // Noise over steps, so that pixels differ from their neighbours by more
    // and less than the filters' byte arithmetic wraps.
    std::vector<uint8_t> pixels(c.width * (c.alpha ? 4 : 3) * used.size());
    uint32_t seed = 7;
    for (size_t i = 0; i < pixels.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      pixels[i] = uint8_t((i / 7 % 2 ? 240 : 10) + (seed >> 26));
    }
    const std::vector<uint8_t> file = WriteFiltered(c.width, c.alpha, used, pixels);
    const Rows expected = ReadWithLibpng(file);
    ASSERT_FALSE(expected.bits.empty());
    Rows got;
    ASSERT_TRUE(ReadFast(file, expected, &got));
    EXPECT_TRUE(got.bits == expected.bits);
  }
}

TEST(PngRowsFast, LeavesOtherKindsOfFileToLibpng) {
  const struct {
    const char *name;
    int colourType, bitDepth, interlace;
    double gamma;
    bool transparency;
  } cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 0, false},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, 0, false},
      {"16 bits", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, 0, false},
      {"interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, 0, false},
      {"linear gamma", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 1.0, false},
      {"transparent colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Picture p{23, 11, c.colourType};
    p.bitDepth = c.bitDepth;
    p.interlace = c.interlace;
    p.gamma = c.gamma;
    p.transparency = c.transparency;
    const std::vector<uint8_t> file = WritePng(p);
    const Rows header = ReadWithLibpng(file);
    ASSERT_FALSE(header.bits.empty());
    Rows got;
    EXPECT_FALSE(ReadFast(file, header, &got));
  }
}

TEST(PngOverWhite, LaysEveryColourAndAlphaOverWhite) {
  // Every colour value under every alpha, in runs that end at each place of
  // a group of four pixels.
  std::vector<uint8_t> pixels;
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned c = 0; c < 256; ++c)
      pixels.insert(pixels.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5A), uint8_t(a)});
  for (size_t n : {pixels.size(), size_t(4), size_t(8), size_t(12), size_t(20), size_t(1024 + 12)}) {
    SCOPED_TRACE(std::to_string(n) + " bytes");
    std::vector<uint8_t> got(pixels.begin(), pixels.begin() + long(n)), expected = got;
    for (size_t i = 0; i < n; i += 4) {
      const unsigned a = expected[i + 3];
      for (int c = 0; c < 3; ++c) expected[i + c] = uint8_t((expected[i + c] * a + 255 * (255 - a) + 127) / 255);
      expected[i + 3] = 0;
    }
    PngOverWhite(got.data(), n);
    EXPECT_TRUE(got == expected);
  }
}

uint32_t BigEndian(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Offset of the first chunk of the type.
size_t FindChunk(const std::vector<uint8_t> &file, const char *type) {
  for (size_t at = 8; at + 12 <= file.size(); at += 12 + BigEndian(&file[at]))
    if (memcmp(&file[at + 4], type, 4) == 0) return at;
  return 0;
}

void StoreCrc(std::vector<uint8_t> &file, size_t chunk) {
  const uint32_t length = BigEndian(&file[chunk]);
  const uint32_t crc = uint32_t(crc32(0, &file[chunk + 4], length + 4));
  for (int i = 0; i < 4; ++i) file[chunk + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
}

TEST(PngRowsFast, RefusesDamagedFiles) {
  Picture p{64, 32};
  p.idatSize = 1000;
  const std::vector<uint8_t> good = WritePng(p);
  const Rows header = ReadWithLibpng(good);
  ASSERT_FALSE(header.bits.empty());
  const size_t idat = FindChunk(good, "IDAT");
  ASSERT_NE(idat, 0u);

  std::vector<std::vector<uint8_t>> damaged;
  damaged.push_back(good);
  damaged.back()[idat + 8 + 200] ^= 0x10;  // the chunk's CRC no longer matches
  damaged.push_back(damaged.back());
  StoreCrc(damaged.back(), idat);  // matching CRC, damaged deflate data or checksum
  damaged.push_back(good);
  {
    // The stream's checksum, in the last IDAT chunk.
    size_t last = idat;
    for (size_t at = idat; memcmp(&good[at + 4], "IDAT", 4) == 0; at += 12 + BigEndian(&good[at])) last = at;
    damaged.back()[last + 8 + BigEndian(&good[last]) - 1] ^= 0x01;
    StoreCrc(damaged.back(), last);
  }
  damaged.push_back(good);
  damaged.back()[idat + 8] = 0x78 ^ 0x0F;  // not a zlib header
  StoreCrc(damaged.back(), idat);
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + long(idat + 500)));  // cut short
  damaged.push_back(good);
  damaged.back()[12] = 'X';  // the first chunk is no IHDR
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE("damage " + std::to_string(i));
    Rows got;
    EXPECT_FALSE(ReadFast(damaged[i], header, &got));
  }

  // A header other than the caller's.
  Rows other = header;
  other.width = header.width - 1;
  Rows got;
  EXPECT_FALSE(ReadFast(good, other, &got));
}

// The bands of a file read by PngBandReader, put together bottom-up at the
// stride of like (the same padding bytes as ReadWithLibpng leaves); the
// rows of each band in *bandRows. False when the reader did not finish.
bool ReadInBands(const std::vector<uint8_t> &file, const Rows &like, uint32_t rowsPerBand, size_t stride, Rows *rows,
                 std::vector<uint32_t> *bandRows) {
  *rows = like;
  rows->bits.assign(like.bits.size(), 0x55);
  FILE *f = Open(file);
  if (!f) return false;
  bool finished;
  {
    PngBandReader reader(f, like.width, like.height, like.alpha, rowsPerBand, stride);
    const size_t rowBytes = size_t(like.width) * (like.alpha ? 4 : 3);
    uint32_t y = 0;
    uint8_t *bits = nullptr;
    for (uint32_t n; (n = reader.Next(&bits)) > 0; y += n) {
      bandRows->push_back(n);
      // The band's top row is its last; the picture's row y sits at
      // rows->Top() - y * Stride().
      for (uint32_t k = 0; k < n && y + k < like.height; ++k)
        memcpy(rows->Top() - ptrdiff_t(y + k) * ptrdiff_t(like.Stride()), bits + size_t(n - 1 - k) * stride, rowBytes);
    }
    EXPECT_EQ(reader.RowsRead(), y);
    finished = reader.Finish();
  }
  fclose(f);
  return finished;
}

TEST(PngBandReader, GivesLibpngsRowsBandByBand) {
  const struct {
    uint32_t width, height;
    int colourType;
    uint32_t bandRows;
    size_t extraStride;  // bytes past each row's pixels
  } cases[] = {
      {37, 50, PNG_COLOR_TYPE_RGB, 16, 1},
      {37, 50, PNG_COLOR_TYPE_RGB, 1, 3},
      {37, 50, PNG_COLOR_TYPE_RGB, 3, 0},   // bands that end within a group of rows undone together
      {19, 41, PNG_COLOR_TYPE_RGB_ALPHA, 5, 0},
      {19, 41, PNG_COLOR_TYPE_RGB_ALPHA, 41, 0},   // one band
      {19, 41, PNG_COLOR_TYPE_RGB_ALPHA, 1000, 8},  // one band shorter than asked
      {2045, 300, PNG_COLOR_TYPE_RGB, 64, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " + std::to_string(c.colourType) +
                 ", bands of " + std::to_string(c.bandRows));
    Picture p{c.width, c.height, c.colourType};
    p.idatSize = 997;
    const std::vector<uint8_t> file = WritePng(p);
    const Rows expected = ReadWithLibpng(file);
    ASSERT_FALSE(expected.bits.empty());
    const size_t stride = size_t(c.width) * (expected.alpha ? 4 : 3) + c.extraStride;
    Rows got;
    std::vector<uint32_t> bands;
    ASSERT_TRUE(ReadInBands(file, expected, c.bandRows, stride, &got, &bands));
    EXPECT_TRUE(got.bits == expected.bits);
    // Bands of the rows asked for, the last of those left.
    ASSERT_FALSE(bands.empty());
    for (size_t i = 0; i + 1 < bands.size(); ++i) EXPECT_EQ(bands[i], c.bandRows);
    EXPECT_EQ(bands.back(), c.height - uint32_t(bands.size() - 1) * c.bandRows);
  }
}

TEST(PngBandReader, EndsEarlyOnFilesItDoesNotTakeOrFindsDamaged) {
  Picture p{64, 96};
  p.idatSize = 1000;
  const std::vector<uint8_t> good = WritePng(p);
  const Rows header = ReadWithLibpng(good);
  ASSERT_FALSE(header.bits.empty());
  // Damage in the last IDAT chunk: the bands before it come, then no more.
  std::vector<uint8_t> damaged = good;
  size_t last = FindChunk(good, "IDAT");
  for (size_t at = last; memcmp(&good[at + 4], "IDAT", 4) == 0; at += 12 + BigEndian(&good[at])) last = at;
  damaged[last + 9] ^= 0x10;
  Picture sixteen = p;
  sixteen.bitDepth = 16;
  const struct {
    const char *what;
    std::vector<uint8_t> file;
    size_t mostBands;
  } cases[] = {{"damaged", damaged, 12}, {"16 bits", WritePng(sixteen), 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Rows got;
    std::vector<uint32_t> bands;
    EXPECT_FALSE(ReadInBands(c.file, header, 8, header.Stride(), &got, &bands));
    EXPECT_LE(bands.size(), c.mostBands);
  }
}

TEST(PngBandReader, StopsWhenTheCallerWantsNoMoreBands) {
  Picture p{301, 400};
  const std::vector<uint8_t> file = WritePng(p);
  for (int taken : {0, 1, 2, 3}) {
    SCOPED_TRACE(std::to_string(taken) + " bands taken");
    FILE *f = Open(file);
    ASSERT_NE(f, nullptr);
    {
      PngBandReader reader(f, 301, 400, false, 16, 301 * 3);
      uint8_t *bits = nullptr;
      for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.Next(&bits), 16u);
      // Finish after some bands, or the reader's end without it.
      if (taken % 2) {
        EXPECT_FALSE(reader.Finish());
      }
    }
    fclose(f);
  }
}

}  // namespace
