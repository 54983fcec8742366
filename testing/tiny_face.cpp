#include "testing/tiny_face.h"

#include <map>

namespace {

struct Be {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back(uint8_t(v)); }
  void u16(unsigned v) { u8(v >> 8 & 0xFF), u8(v & 0xFF); }
  void u32(uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

uint32_t Checksum(const std::vector<uint8_t> &t) {
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

std::vector<uint8_t> TinyFace(const std::string &family, const std::u16string &chars, uint32_t codePages) {
  constexpr unsigned kGlyphs = 2, kEm = 1000, kAscent = 880, kDescent = 120;
  std::map<std::string, std::vector<uint8_t>> tables;

  Be head;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
  head.u16(0x000B), head.u16(kEm), head.zeros(16);
  head.u16(100), head.u16(0), head.u16(900), head.u16(800);  // bounding box
  head.u16(0), head.u16(8), head.u16(2), head.u16(0), head.u16(0);
  tables["head"] = head.b;

  Be hhea;
  hhea.u32(0x00010000), hhea.u16(kAscent), hhea.u16(uint16_t(-int(kDescent))), hhea.u16(0);
  hhea.u16(kEm), hhea.u16(0), hhea.u16(100), hhea.u16(900), hhea.u16(1), hhea.u16(0), hhea.u16(0);
  hhea.zeros(8), hhea.u16(0), hhea.u16(kGlyphs);
  tables["hhea"] = hhea.b;

  Be maxp;
  maxp.u32(0x00010000), maxp.u16(kGlyphs), maxp.u16(4), maxp.u16(1), maxp.u16(0), maxp.u16(0), maxp.u16(2);
  maxp.zeros(16);
  tables["maxp"] = maxp.b;

  Be os2;
  os2.u16(1), os2.u16(kEm), os2.u16(400), os2.u16(5), os2.u16(0);
  os2.zeros(20);                       // sub- and superscript, strike-out
  os2.u16(0), os2.zeros(10), os2.zeros(16);  // family class, PANOSE, Unicode ranges
  os2.u32(0x54494E59);                 // vendor
  os2.u16(0x40), os2.u16(chars.empty() ? 0 : chars.front()), os2.u16(chars.empty() ? 0 : chars.back());
  os2.u16(kAscent), os2.u16(uint16_t(-int(kDescent))), os2.u16(0), os2.u16(kAscent), os2.u16(kDescent);
  os2.u32(codePages), os2.u32(0);
  tables["OS/2"] = os2.b;

  Be hmtx;
  for (unsigned g = 0; g < kGlyphs; ++g) hmtx.u16(kEm), hmtx.u16(100);
  tables["hmtx"] = hmtx.b;

  // Glyph 1: the square (100,0)-(900,800), four on-curve points.
  Be glyf;
  glyf.u16(1), glyf.u16(100), glyf.u16(0), glyf.u16(900), glyf.u16(800), glyf.u16(3), glyf.u16(0);
  for (int i = 0; i < 4; ++i) glyf.u8(0x01);
  for (int dx : {100, 800, 0, -800}) glyf.u16(uint16_t(dx));
  for (int dy : {0, 0, 800, 0}) glyf.u16(uint16_t(dy));
  if (glyf.b.size() % 2) glyf.u8(0);
  tables["glyf"] = glyf.b;
  Be loca;
  loca.u16(0), loca.u16(0), loca.u16(unsigned(glyf.b.size() / 2));
  tables["loca"] = loca.b;

  // Format 4: one segment per character, then the closing one.
  Be cmap;
  const unsigned segments = unsigned(chars.size()) + 1;
  cmap.u16(0), cmap.u16(1), cmap.u16(3), cmap.u16(1), cmap.u32(12);
  cmap.u16(4), cmap.u16(16 + 8 * segments), cmap.u16(0), cmap.u16(2 * segments);
  unsigned power = 1, log2 = 0;
  while (power * 2 <= segments) power *= 2, ++log2;
  cmap.u16(2 * power), cmap.u16(log2), cmap.u16(2 * segments - 2 * power);
  for (char16_t c : chars) cmap.u16(c);
  cmap.u16(0xFFFF), cmap.u16(0);
  for (char16_t c : chars) cmap.u16(c);
  cmap.u16(0xFFFF);
  for (char16_t c : chars) cmap.u16((1 - unsigned(c)) & 0xFFFF);
  cmap.u16(1);
  for (unsigned i = 0; i < segments; ++i) cmap.u16(0);
  tables["cmap"] = cmap.b;

  // Windows-platform English names: family, style, full name, PostScript name.
  std::string postscript;
  for (char c : family)
    if (c != ' ') postscript += c;
  const std::pair<unsigned, std::string> names[] = {{1, family}, {2, "Regular"}, {4, family}, {6, postscript}};
  Be name, strings;
  name.u16(0), name.u16(4), name.u16(6 + 12 * 4);
  for (const auto &[id, text] : names) {
    name.u16(3), name.u16(1), name.u16(0x409), name.u16(id), name.u16(unsigned(2 * text.size()));
    name.u16(unsigned(strings.b.size()));
    for (char c : text) strings.u16(uint8_t(c));
  }
  name.b.insert(name.b.end(), strings.b.begin(), strings.b.end());
  tables["name"] = name.b;

  Be post;
  post.u32(0x00030000), post.u32(0), post.u16(uint16_t(-100)), post.u16(50), post.zeros(20);
  tables["post"] = post.b;

  // The table directory (tags in ascending order), then the tables, each
  // padded to four bytes.
  Be font;
  const unsigned count = unsigned(tables.size());
  unsigned power2 = 1, log = 0;
  while (power2 * 2 <= count) power2 *= 2, ++log;
  font.u32(0x00010000), font.u16(count), font.u16(16 * power2), font.u16(log), font.u16(16 * count - 16 * power2);
  uint32_t offset = 12 + 16 * count;
  for (const auto &[tag, data] : tables) {
    for (char c : tag) font.u8(uint8_t(c));
    font.u32(Checksum(data)), font.u32(offset), font.u32(uint32_t(data.size()));
    offset += uint32_t((data.size() + 3) & ~size_t(3));
  }
  for (const auto &[tag, data] : tables) {
    font.b.insert(font.b.end(), data.begin(), data.end());
    while (font.b.size() % 4) font.u8(0);
  }
  return font.b;
}
