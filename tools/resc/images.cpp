// Image files to the forms resources keep: BMP and PNG files to DIBs, icon
// files to their images.  Every read is bounded by the file's bytes.
#include <png.h>

#include <cstring>
#include <limits>

#include "resc.h"

namespace resc {
namespace {

uint16_t Get16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put16(std::vector<uint8_t>* v, uint16_t x) {
  v->push_back(uint8_t(x));
  v->push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3;

// Appends a BITMAPINFOHEADER (40 bytes).
void PutInfoHeader(std::vector<uint8_t>* v, int32_t width, int32_t height, uint16_t bits, uint32_t colors,
                   uint32_t image_size) {
  Put32(v, 40);
  Put32(v, uint32_t(width));
  Put32(v, uint32_t(height));
  Put16(v, 1);
  Put16(v, bits);
  Put32(v, kBiRgb);
  Put32(v, image_size);
  Put32(v, 2835);  // 72 dpi
  Put32(v, 2835);
  Put32(v, colors);
  Put32(v, 0);
}

}  // namespace

bool BmpToDib(std::span<const uint8_t> file, std::vector<uint8_t>* dib, std::string* problem) {
  dib->clear();
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') {
    *problem = "not a BMP file";
    return false;
  }
  const uint32_t bits_at = Get32(file, 10);
  const uint32_t header_size = Get32(file, 14);
  if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 && header_size != 124) {
    *problem = "unsupported BMP header size " + std::to_string(header_size);
    return false;
  }
  if (14 + size_t(header_size) > file.size()) {
    *problem = "BMP file is cut short";
    return false;
  }
  const int32_t width = int32_t(Get32(file, 18));
  const int32_t height = int32_t(Get32(file, 22));
  const uint16_t planes = Get16(file, 26);
  const uint16_t bits = Get16(file, 28);
  const uint32_t compression = Get32(file, 30);
  const uint32_t image_size = Get32(file, 34);
  const uint32_t colors_used = Get32(file, 46);
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min() || planes != 1) {
    *problem = "BMP header has a bad size or plane count";
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    *problem = "unsupported BMP bit count " + std::to_string(bits);
    return false;
  }
  // Colour table, or the three masks that follow a 40-byte header.
  size_t table = 0;
  if (bits <= 8) {
    if (colors_used > (1u << bits)) {
      *problem = "BMP colour table is larger than its bit count allows";
      return false;
    }
    table = 4 * size_t(colors_used ? colors_used : (1u << bits));
  } else if (compression == kBiBitFields && header_size == 40) {
    table = 12;
  } else {
    table = 4 * size_t(colors_used);
  }
  size_t pixels;
  if (compression == kBiRgb || compression == kBiBitFields) {
    if (compression == kBiBitFields && bits != 16 && bits != 32) {
      *problem = "BMP bit fields need 16 or 32 bits per pixel";
      return false;
    }
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    if (stride * rows > file.size()) {
      *problem = "BMP pixels run past the end of the file";
      return false;
    }
    pixels = size_t(stride * rows);
  } else if ((compression == kBiRle8 && bits == 8) || (compression == kBiRle4 && bits == 4)) {
    pixels = image_size;
  } else {
    *problem = "unsupported BMP compression " + std::to_string(compression);
    return false;
  }
  const size_t table_at = 14 + size_t(header_size);
  if (table_at + table > file.size() || bits_at < table_at + table || bits_at > file.size() ||
      pixels > file.size() - bits_at) {
    *problem = "BMP colour table or pixels run past the end of the file";
    return false;
  }
  dib->insert(dib->end(), file.begin() + 14, file.begin() + long(table_at + table));
  dib->insert(dib->end(), file.begin() + bits_at, file.begin() + long(bits_at + pixels));
  return true;
}

bool PngToDib(std::span<const uint8_t> file, std::vector<uint8_t>* dib, std::string* problem) {
  dib->clear();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    *problem = std::string("not a readable PNG file (") + image.message + ")";
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > 0x8000 || image.height > 0x8000) {
    png_image_free(&image);
    *problem = "PNG image size is outside 1-32768";
    return false;
  }
  const int32_t w = int32_t(image.width), h = int32_t(image.height);
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 && !alpha;
  uint16_t bits;
  if (palette) {
    image.format = PNG_FORMAT_BGR_COLORMAP;
    bits = 8;
  } else {
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    bits = alpha ? 32 : 24;
  }
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * size_t(h));
  std::vector<uint8_t> colormap(palette ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  // Strides count 8-bit components, here bytes; a negative one asks for the
  // rows bottom-up, as a DIB keeps them.
  const png_int_32 row_stride = -png_int_32(stride);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), row_stride, palette ? colormap.data() : nullptr)) {
    *problem = std::string("PNG image cannot be decoded (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  const uint32_t colors = palette ? image.colormap_entries : 0;
  PutInfoHeader(dib, w, h, bits, colors, uint32_t(pixels.size()));
  for (uint32_t i = 0; i < colors; ++i) {
    dib->insert(dib->end(), colormap.begin() + 3 * i, colormap.begin() + 3 * i + 3);
    dib->push_back(0);
  }
  dib->insert(dib->end(), pixels.begin(), pixels.end());
  return true;
}

bool SplitIcon(std::span<const uint8_t> file, std::vector<IconImage>* images, std::string* problem) {
  images->clear();
  if (file.size() < 6 || Get16(file, 0) != 0 || Get16(file, 2) != 1) {
    *problem = "not an icon file";
    return false;
  }
  const uint16_t count = Get16(file, 4);
  if (count == 0 || 6 + 16 * size_t(count) > file.size()) {
    *problem = count == 0 ? "icon file holds no image" : "icon directory runs past the end of the file";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = 6 + 16 * size_t(i);
    IconImage img;
    img.width = file[at];
    img.height = file[at + 1];
    img.color_count = file[at + 2];
    img.planes = Get16(file, at + 4);
    img.bit_count = Get16(file, at + 6);
    const uint32_t size = Get32(file, at + 8);
    const uint32_t offset = Get32(file, at + 12);
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      *problem = "icon image " + std::to_string(i + 1) + " runs past the end of the file";
      return false;
    }
    img.data.assign(file.begin() + offset, file.begin() + offset + size);
    // Directories that leave planes and bit count empty: take them from the
    // image's own header when it is a DIB.
    if ((img.planes == 0 || img.bit_count == 0) && size >= 40 && Get32(img.data, 0) == 40) {
      img.planes = Get16(img.data, 12);
      img.bit_count = Get16(img.data, 14);
    }
    images->push_back(std::move(img));
  }
  return true;
}

}  // namespace resc
