// Picture descriptions to BMP and icon files.
#include "bmpgen.h"

#include <cstdio>
#include "draw.h"
#include "expand.h"

#include <cctype>
#include <map>
#include <sstream>

namespace bmpgen {
namespace {

// The standard 16-colour palette, in its usual order, with the letter that
// stands for each colour in a description.
struct PaletteEntry {
  char letter;
  uint32_t rgb;
};
constexpr PaletteEntry kPalette[16] = {
    {'k', 0x000000},  // black
    {'m', 0x800000},  // maroon
    {'g', 0x008000},  // green
    {'o', 0x808000},  // olive
    {'n', 0x000080},  // navy
    {'p', 0x800080},  // purple
    {'t', 0x008080},  // teal
    {'s', 0xC0C0C0},  // silver
    {'d', 0x808080},  // dark grey
    {'r', 0xFF0000},  // red
    {'l', 0x00FF00},  // lime
    {'y', 0xFFFF00},  // yellow
    {'b', 0x0000FF},  // blue
    {'f', 0xFF00FF},  // fuchsia
    {'c', 0x00FFFF},  // cyan
    {'w', 0xFFFFFF},  // white
};
constexpr int kBlack = 0, kWhite = 15;
constexpr int kMaxSide = 1024;

int PaletteIndex(int32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (int32_t(kPalette[i].rgb) == rgb) return i;
  return -1;
}

struct Picture {
  enum Kind { kPicture, kIcon, kDrawn } kind = kPicture;
  int id = 0, width = 0, height = 0, bits = 4;
  int mask_id = 0;           // 0: an image without a mask
  bool write_mask = true;    // false: a mask another picture made already
  std::vector<int32_t> px;   // 0xRRGGBB or kClear, rows top first
  int rows = 0;              // rows read of a lettered picture
  std::string where;
  int32_t At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Bytes {
  std::vector<uint8_t> v;
  void u8(uint32_t x) { v.push_back(uint8_t(x)); }
  void u16(uint32_t x) {
    u8(x);
    u8(x >> 8);
  }
  void u32(uint32_t x) {
    u16(x);
    u16(x >> 16);
  }
};

// A BITMAPINFOHEADER of a bottom-up DIB of `bits` per pixel with `colours`
// table entries.
void InfoHeader(Bytes* b, int width, int height, int bits, uint32_t image_size, int colours) {
  b->u32(40);
  b->u32(uint32_t(width));
  b->u32(uint32_t(height));
  b->u16(1);
  b->u16(uint32_t(bits));
  b->u32(0);  // BI_RGB
  b->u32(image_size);
  b->u32(0);
  b->u32(0);
  b->u32(uint32_t(colours));
  b->u32(0);
}

void Palette16(Bytes* b) {
  for (const PaletteEntry& e : kPalette) {
    b->u8(e.rgb & 0xFF);
    b->u8((e.rgb >> 8) & 0xFF);
    b->u8(e.rgb >> 16);
    b->u8(0);
  }
}

// Rows of `bits` per pixel, bottom row first, each padded to 4 bytes;
// `pixel` gives the colour-table index of (x, y), or its 0xRRGGBB colour in
// a 24-bit row.
template <typename F> void Rows(Bytes* b, int width, int height, int bits, F pixel) {
  const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        const uint32_t rgb = pixel(x, y);
        row[size_t(x) * 3 + 0] = uint8_t(rgb & 0xFF);
        row[size_t(x) * 3 + 1] = uint8_t((rgb >> 8) & 0xFF);
        row[size_t(x) * 3 + 2] = uint8_t(rgb >> 16);
      } else if (bits == 8)
        row[size_t(x)] = uint8_t(pixel(x, y));
      else
        row[size_t(x) / 2] |= uint8_t(pixel(x, y) << (x % 2 ? 0 : 4));
    }
    b->v.insert(b->v.end(), row.begin(), row.end());
  }
}

uint32_t Stride(int width, int bits) { return uint32_t((width * bits + 31) / 32 * 4); }

// A BMP file: the 14-byte file header, then the DIB with its colour table
// (none for 24 bits, whose `indexes` are the colours themselves).
template <typename Index>
std::vector<uint8_t> BmpFile(int width, int height, int bits, const std::vector<uint32_t>& table,
                             const std::vector<Index>& indexes) {
  const uint32_t image_size = Stride(width, bits) * uint32_t(height);
  const uint32_t bits_at = 14 + 40 + uint32_t(table.size()) * 4;
  Bytes b;
  b.u8('B');
  b.u8('M');
  b.u32(bits_at + image_size);
  b.u32(0);
  b.u32(bits_at);
  InfoHeader(&b, width, height, bits, image_size, int(table.size()));
  for (uint32_t rgb : table) {
    b.u8(rgb & 0xFF);
    b.u8((rgb >> 8) & 0xFF);
    b.u8(rgb >> 16);
    b.u8(0);
  }
  Rows(&b, width, height, bits, [&](int x, int y) { return uint32_t(indexes[size_t(y) * size_t(width) + size_t(x)]); });
  return b.v;
}

std::vector<uint32_t> Palette16Table() {
  std::vector<uint32_t> t;
  for (const PaletteEntry& e : kPalette) t.push_back(e.rgb);
  return t;
}

// The image (transparent pixels black) and the mask (white where transparent,
// black elsewhere) of a picture. 4-bit pictures take the standard palette;
// 8-bit ones a table of their own colours, black first, and their mask a
// table of black and white. 24-bit ones keep every colour as it is, their
// mask too. False with *error when the colours do not fit.
bool PictureFiles(const Picture& p, std::vector<uint8_t>* image, std::vector<uint8_t>* mask, std::string* error) {
  if (p.bits == 24) {
    std::vector<uint32_t> colours(p.px.size()), mask_colours(p.px.size());
    for (size_t i = 0; i < p.px.size(); ++i) {
      colours[i] = p.px[i] == kClear ? 0 : uint32_t(p.px[i]);
      mask_colours[i] = p.px[i] == kClear ? 0xFFFFFF : 0;
    }
    *image = BmpFile(p.width, p.height, 24, {}, colours);
    *mask = BmpFile(p.width, p.height, 24, {}, mask_colours);
    return true;
  }
  std::vector<uint8_t> indexes(p.px.size()), mask_indexes(p.px.size());
  std::vector<uint32_t> table;
  std::map<int32_t, int> seen;
  if (p.bits == 8) {
    table.push_back(0);
    seen[0] = 0;
  }
  for (size_t i = 0; i < p.px.size(); ++i) {
    const int32_t c = p.px[i] == kClear ? 0 : p.px[i];
    mask_indexes[i] = uint8_t(p.px[i] == kClear ? (p.bits == 8 ? 1 : kWhite) : kBlack);
    if (p.bits == 4) {
      const int index = PaletteIndex(c);
      if (index < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X", unsigned(c));
        *error = p.where + ": colour @" + hex + " is not in the 16-colour palette of a 4-bit picture";
        return false;
      }
      indexes[i] = uint8_t(index);
      continue;
    }
    auto [it, added] = seen.emplace(c, int(table.size()));
    if (added) {
      if (table.size() == 256) {
        *error = p.where + ": more than 256 colours in an 8-bit picture";
        return false;
      }
      table.push_back(uint32_t(c));
    }
    indexes[i] = uint8_t(it->second);
  }
  *image = BmpFile(p.width, p.height, p.bits, p.bits == 8 ? table : Palette16Table(), indexes);
  *mask = BmpFile(p.width, p.height, p.bits, p.bits == 8 ? std::vector<uint32_t>{0, 0xFFFFFF} : Palette16Table(),
                  mask_indexes);
  return true;
}

// An icon file of one image: directory, then the 4-bit colour image and the
// 1-bit transparency mask under one header of twice the height.
std::vector<uint8_t> IcoFile(const Picture& p) {
  const uint32_t mask_stride = uint32_t((p.width + 31) / 32 * 4);
  const uint32_t image_size = (Stride(p.width, 4) + mask_stride) * uint32_t(p.height);
  const uint32_t size = 40 + 16 * 4 + image_size;
  Bytes b;
  b.u16(0);
  b.u16(1);  // an icon
  b.u16(1);  // one image
  b.u8(uint32_t(p.width == 256 ? 0 : p.width));
  b.u8(uint32_t(p.height == 256 ? 0 : p.height));
  b.u8(16);  // colours
  b.u8(0);
  b.u16(1);  // planes
  b.u16(4);  // bits
  b.u32(size);
  b.u32(6 + 16);
  InfoHeader(&b, p.width, p.height * 2, 4, image_size, 16);
  Palette16(&b);
  Rows(&b, p.width, p.height, 4, [&](int x, int y) {
    const int32_t c = p.At(x, y);
    return c == kClear ? kBlack : PaletteIndex(c);
  });
  for (int y = p.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_stride, 0);
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) == kClear) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    b.v.insert(b.v.end(), row.begin(), row.end());
  }
  return b.v;
}

class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}
  bool Read(const std::vector<ExpandedLine>& lines);
  std::vector<Picture>& pictures() { return pictures_; }

 private:
  bool Fail(const std::string& message) {
    *error_ = where_ + ": " + message;
    return false;
  }
  bool Number(const std::string& s, int lo, int hi, const char* what, int* value);
  bool Header(const std::vector<std::string>& words);
  bool Row(const std::string& text);
  bool End();
  bool Claim(const Picture& p, int id, bool mask);

  std::string* error_;
  std::string where_;
  std::vector<Picture> pictures_;
  bool open_ = false;
  std::map<int, std::string> bitmap_ids_, icon_ids_;  // where each id was made
  std::map<int, size_t> masks_;                       // a mask id and the picture that made it
};

bool Reader::Number(const std::string& s, int lo, int hi, const char* what, int* value) {
  long v = 0;
  bool ok = !s.empty() && s.size() <= 6;
  for (char c : s) ok = ok && std::isdigit(static_cast<unsigned char>(c));
  if (ok) v = std::stol(s);
  if (!ok || v < lo || v > hi)
    return Fail(std::string(what) + " '" + s + "' is not a number from " + std::to_string(lo) + " to " +
                std::to_string(hi));
  *value = int(v);
  return true;
}

// Takes a bitmap or icon id for the picture being opened.
bool Reader::Claim(const Picture& p, int id, bool mask) {
  auto& ids = p.kind == Picture::kIcon ? icon_ids_ : bitmap_ids_;
  auto [it, added] = ids.emplace(id, p.where);
  if (added || (mask && masks_.count(id))) return true;
  return Fail((p.kind == Picture::kIcon ? "icon " : "bitmap ") + std::to_string(id) + " is already made at " +
              it->second);
}

bool Reader::Header(const std::vector<std::string>& words) {
  const std::string& kind = words[0];
  if (kind != "picture" && kind != "icon" && kind != "draw")
    return Fail("a description line is picture, icon or draw, or a comment");
  Picture p;
  p.kind = kind == "icon" ? Picture::kIcon : kind == "draw" ? Picture::kDrawn : Picture::kPicture;
  if (p.kind == Picture::kDrawn ? words.size() < 4 : words.size() != 4)
    return Fail("usage: " + kind + " ID WIDTH HEIGHT" +
                (p.kind == Picture::kDrawn ? " [nomask | mask ID] [bits 8 | bits 24] (then drawing lines, then end)"
                                           : " (then rows, then end)"));
  p.where = where_;
  const int side = p.kind == Picture::kIcon ? 256 : kMaxSide;
  // A picture makes ID and ID + 1 unless it names its mask or has none.
  if (!Number(words[1], 1, 65535, "id", &p.id) || !Number(words[2], 1, side, "width", &p.width) ||
      !Number(words[3], 1, side, "height", &p.height))
    return false;
  p.mask_id = p.kind == Picture::kIcon ? 0 : p.id + 1;
  for (size_t i = 4; i < words.size(); ++i) {
    if (words[i] == "nomask") {
      p.mask_id = 0;
    } else if (words[i] == "mask" && i + 1 < words.size()) {
      if (!Number(words[++i], 1, 65535, "mask id", &p.mask_id)) return false;
    } else if (words[i] == "bits" && i + 1 < words.size() &&
               (words[i + 1] == "4" || words[i + 1] == "8" || words[i + 1] == "24")) {
      p.bits = std::stoi(words[++i]);
    } else {
      return Fail("'" + words[i] + "' is not an option of draw (nomask, mask ID, bits 4, 8 or 24)");
    }
  }
  if (p.mask_id > 65535) return Fail("id '" + words[1] + "' is not a number from 1 to 65534");
  if (p.mask_id == p.id) return Fail("a picture's mask has an id of its own");
  if (!Claim(p, p.id, false) || (p.mask_id && !Claim(p, p.mask_id, true))) return false;
  p.px.assign(size_t(p.width) * size_t(p.height), kClear);
  pictures_.push_back(std::move(p));
  open_ = true;
  return true;
}

bool Reader::Row(const std::string& text) {
  Picture& p = pictures_.back();
  if (p.rows == p.height) return Fail("more than " + std::to_string(p.height) + " rows");
  if (int(text.size()) != p.width)
    return Fail("row of " + std::to_string(text.size()) + " pixels in a picture " + std::to_string(p.width) +
                " wide");
  for (size_t x = 0; x < text.size(); ++x) {
    int32_t c = 0;
    if (text[x] == '@' || !ParseColour(std::string(1, text[x]), &c))
      return Fail(std::string("'") + text[x] + "' is not a palette letter");
    p.px[size_t(p.rows) * size_t(p.width) + x] = c;
  }
  ++p.rows;
  return true;
}

bool Reader::End() {
  Picture& p = pictures_.back();
  if (p.kind != Picture::kDrawn && p.rows != p.height)
    return Fail("the picture has " + std::to_string(p.rows) + " rows, not " + std::to_string(p.height));
  open_ = false;
  if (p.kind == Picture::kIcon) return true;
  if (!p.mask_id) {
    // An image without a mask: what is left transparent is white.
    for (int32_t& c : p.px)
      if (c == kClear) c = 0xFFFFFF;
    return true;
  }
  auto [it, added] = masks_.emplace(p.mask_id, pictures_.size() - 1);
  if (added) return true;
  // A mask several images share: the same shape in each.
  const Picture& first = pictures_[it->second];
  bool same = first.width == p.width && first.height == p.height && first.bits == p.bits;
  for (size_t i = 0; same && i < p.px.size(); ++i) same = (first.px[i] == kClear) == (p.px[i] == kClear);
  if (!same) {
    where_ = p.where;
    return Fail("the shape differs from that of mask " + std::to_string(p.mask_id) + " made at " + first.where);
  }
  p.write_mask = false;
  return true;
}

bool Reader::Read(const std::vector<ExpandedLine>& lines) {
  for (const ExpandedLine& line : lines) {
    where_ = line.where;
    std::istringstream words_in(line.text);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (!open_) {
      if (!Header(words)) return false;
    } else if (words.size() == 1 && words[0] == "end") {
      if (!End()) return false;
    } else if (pictures_.back().kind == Picture::kDrawn) {
      Picture& p = pictures_.back();
      Canvas canvas(p.width, p.height);
      canvas.px.swap(p.px);
      std::string problem;
      const bool ok = DrawOperation(words, &canvas, &problem);
      canvas.px.swap(p.px);
      if (!ok) return Fail(problem);
    } else {
      if (words.size() != 1) return Fail("a row is one word of palette letters");
      if (!Row(words[0])) return false;
    }
  }
  if (open_) {
    *error_ = pictures_.back().where + ": the picture is not closed by 'end'";
    return false;
  }
  return true;
}

}  // namespace

bool Generate(const std::vector<Source>& sources, std::vector<OutputFile>* out, std::string* error) {
  out->clear();
  Reader reader(error);
  for (const Source& s : sources) {
    std::vector<ExpandedLine> lines;
    if (!Expand(s.name, s.text, &lines, error) || !reader.Read(lines)) return false;
  }
  std::string rsrc = "# Written by bmpgen: the bitmaps and icons drawn from picture descriptions.\n";
  auto add = [&](int id, const char* kind, const char* ext, std::vector<uint8_t> bytes) {
    const std::string name = std::string(kind) + "_" + std::to_string(id) + ext;
    out->push_back({name, std::move(bytes)});
    rsrc += std::string(kind) + " " + std::to_string(id) + " \"" + name + "\"\n";
  };
  for (const Picture& p : reader.pictures()) {
    if (p.kind == Picture::kIcon) {
      for (int32_t c : p.px)
        if (c != kClear && PaletteIndex(c) < 0) {
          *error = p.where + ": an icon takes the colours of the 16-colour palette";
          out->clear();
          return false;
        }
      add(p.id, "icon", ".ico", IcoFile(p));
      continue;
    }
    std::vector<uint8_t> image, mask;
    if (!PictureFiles(p, &image, &mask, error)) {
      out->clear();
      return false;
    }
    add(p.id, "bitmap", ".bmp", std::move(image));
    if (p.mask_id && p.write_mask) add(p.mask_id, "bitmap", ".bmp", std::move(mask));
  }
  out->push_back({"pictures.rsrc", std::vector<uint8_t>(rsrc.begin(), rsrc.end())});
  error->clear();
  return true;
}

}  // namespace bmpgen
