// Picture descriptions to 4-bit BMP and icon files.
#include "bmpgen.h"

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
constexpr int kBlack = 0, kWhite = 15, kTransparent = -1;
constexpr int kMaxSide = 1024;

int PaletteIndex(char letter) {
  if (letter == '.') return kTransparent;
  for (int i = 0; i < 16; ++i)
    if (kPalette[i].letter == letter) return i;
  return -2;
}

struct Picture {
  bool icon = false;
  int id = 0, width = 0, height = 0;
  std::vector<std::vector<int>> rows;  // palette indexes, kTransparent
  std::string where;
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

// 4-bit rows, bottom row first, each padded to 4 bytes; `pixel` gives the
// palette index of (x, y).
template <typename F> void Rows4(Bytes* b, int width, int height, F pixel) {
  const size_t stride = (size_t(width) * 4 + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) row[size_t(x) / 2] |= uint8_t(pixel(x, y) << (x % 2 ? 0 : 4));
    b->v.insert(b->v.end(), row.begin(), row.end());
  }
}

uint32_t Stride4(int width) { return uint32_t((width * 4 + 31) / 32 * 4); }

// A BMP file: the 14-byte file header, then the DIB.
std::vector<uint8_t> BmpFile(const Picture& p, bool mask) {
  const uint32_t image_size = Stride4(p.width) * uint32_t(p.height);
  const uint32_t bits_at = 14 + 40 + 16 * 4;
  Bytes b;
  b.u8('B');
  b.u8('M');
  b.u32(bits_at + image_size);
  b.u32(0);
  b.u32(bits_at);
  InfoHeader(&b, p.width, p.height, 4, image_size, 16);
  Palette16(&b);
  Rows4(&b, p.width, p.height, [&](int x, int y) {
    const int c = p.rows[size_t(y)][size_t(x)];
    if (mask) return c == kTransparent ? kWhite : kBlack;
    return c == kTransparent ? kBlack : c;
  });
  return b.v;
}

// An icon file of one image: directory, then the 4-bit colour image and the
// 1-bit transparency mask under one header of twice the height.
std::vector<uint8_t> IcoFile(const Picture& p) {
  const uint32_t mask_stride = uint32_t((p.width + 31) / 32 * 4);
  const uint32_t image_size = (Stride4(p.width) + mask_stride) * uint32_t(p.height);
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
  Rows4(&b, p.width, p.height, [&](int x, int y) {
    const int c = p.rows[size_t(y)][size_t(x)];
    return c == kTransparent ? kBlack : c;
  });
  for (int y = p.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_stride, 0);
    for (int x = 0; x < p.width; ++x)
      if (p.rows[size_t(y)][size_t(x)] == kTransparent) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    b.v.insert(b.v.end(), row.begin(), row.end());
  }
  return b.v;
}

class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}
  bool Read(const Source& source);
  std::vector<Picture>& pictures() { return pictures_; }

 private:
  bool Fail(const std::string& message) {
    *error_ = name_ + ":" + std::to_string(line_) + ": " + message;
    return false;
  }
  bool Number(const std::string& s, int lo, int hi, const char* what, int* value);
  bool Header(const std::vector<std::string>& words);
  bool Row(const std::string& text);
  bool End();

  std::string* error_;
  std::string name_;
  int line_ = 0;
  std::vector<Picture> pictures_;
  bool open_ = false;
  std::map<int, std::string> bitmap_ids_, icon_ids_;  // where each id was made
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

bool Reader::Header(const std::vector<std::string>& words) {
  if (words[0] != "picture" && words[0] != "icon") return Fail("a description line is picture or icon, or a comment");
  if (words.size() != 4) return Fail("usage: " + words[0] + " ID WIDTH HEIGHT (then rows, then end)");
  Picture p;
  p.icon = words[0] == "icon";
  p.where = name_ + ":" + std::to_string(line_);
  // A picture makes ID and ID + 1.
  if (!Number(words[1], 1, p.icon ? 65535 : 65534, "id", &p.id) ||
      !Number(words[2], 1, p.icon ? 256 : kMaxSide, "width", &p.width) ||
      !Number(words[3], 1, p.icon ? 256 : kMaxSide, "height", &p.height))
    return false;
  auto& ids = p.icon ? icon_ids_ : bitmap_ids_;
  for (int id : p.icon ? std::vector<int>{p.id} : std::vector<int>{p.id, p.id + 1}) {
    auto [it, added] = ids.emplace(id, p.where);
    if (!added) return Fail((p.icon ? "icon " : "bitmap ") + std::to_string(id) + " is already made at " + it->second);
  }
  pictures_.push_back(std::move(p));
  open_ = true;
  return true;
}

bool Reader::Row(const std::string& text) {
  Picture& p = pictures_.back();
  if (int(p.rows.size()) == p.height) return Fail("more than " + std::to_string(p.height) + " rows");
  if (int(text.size()) != p.width)
    return Fail("row of " + std::to_string(text.size()) + " pixels in a picture " + std::to_string(p.width) +
                " wide");
  std::vector<int> row;
  for (char c : text) {
    const int index = PaletteIndex(c);
    if (index == -2) return Fail(std::string("'") + c + "' is not a palette letter");
    row.push_back(index);
  }
  p.rows.push_back(std::move(row));
  return true;
}

bool Reader::End() {
  const Picture& p = pictures_.back();
  if (int(p.rows.size()) != p.height)
    return Fail("the picture has " + std::to_string(p.rows.size()) + " rows, not " + std::to_string(p.height));
  open_ = false;
  return true;
}

bool Reader::Read(const Source& source) {
  name_ = source.name;
  line_ = 0;
  std::istringstream in(source.text);
  std::string line;
  while (std::getline(in, line)) {
    ++line_;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words_in(line);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (!open_) {
      if (!Header(words)) return false;
    } else if (words.size() == 1 && words[0] == "end") {
      if (!End()) return false;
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
  for (const Source& s : sources)
    if (!reader.Read(s)) return false;
  std::string rsrc = "# Written by bmpgen: the bitmaps and icons drawn from picture descriptions.\n";
  for (const Picture& p : reader.pictures()) {
    if (p.icon) {
      const std::string name = "icon_" + std::to_string(p.id) + ".ico";
      out->push_back({name, IcoFile(p)});
      rsrc += "icon " + std::to_string(p.id) + " \"" + name + "\"\n";
      continue;
    }
    for (bool mask : {false, true}) {
      const int id = p.id + (mask ? 1 : 0);
      const std::string name = "bitmap_" + std::to_string(id) + ".bmp";
      out->push_back({name, BmpFile(p, mask)});
      rsrc += "bitmap " + std::to_string(id) + " \"" + name + "\"\n";
    }
  }
  out->push_back({"pictures.rsrc", std::vector<uint8_t>(rsrc.begin(), rsrc.end())});
  error->clear();
  return true;
}

}  // namespace bmpgen
