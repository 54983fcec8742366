// The font resources of TAVLIN_F read back as the rendering library and the
// family list read them, with the measured values checked against FreeType
// and the glyph set against code page 932.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cstring>
#include <string>

#include <win/windows.h>

#include "fontgen.h"
#include "testing/standin_fixture.h"
#include "xl_font_resources.h"

namespace {

struct Res {
  const BYTE *p = nullptr;
  DWORD size = 0;
  uint32_t u32(DWORD at) const { return at + 4 <= size ? p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24 : ~0u; }
  uint16_t u16(DWORD at) const { return at + 2 <= size ? uint16_t(p[at] | p[at + 1] << 8) : 0xFFFF; }
  std::u16string wstr(DWORD at, DWORD end) const {
    std::u16string s;
    for (; at + 2 <= end && u16(at); at += 2) s.push_back(char16_t(u16(at)));
    return s;
  }
};

class FontResourcesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    module_ = LoadLibraryExW((TestBinDirWin() + u"TAVLIN_F.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  Res Get(LPCWSTR type, int id) {
    Res r;
    HRSRC h = FindResourceExW(module_, type, MAKEINTRESOURCEW(id), XL_FONT_RES_LANG);
    if (!h) return r;
    r.p = static_cast<const BYTE *>(LockResource(LoadResource(module_, h)));
    r.size = SizeofResource(module_, h);
    return r;
  }
  HMODULE module_ = nullptr;
};

const char16_t *const kStyles[4] = {u"", u" Bold", u" Italic", u" Bold Italic"};

std::u16string Widen(const char *s, bool symbol) {
  std::u16string w;
  for (; *s; ++s) w.push_back(char16_t(symbol ? 0xF000 + BYTE(*s) : BYTE(*s)));
  return w;
}

// Every device-font resource: its header, names, character set, pitch and
// family, style bits, width table with its guard entry, selection record
// (PCL XL name and simulation letters at bytes 23 and 24, inside the
// resource) and extended text metrics.
TEST_F(FontResourcesTest, DeviceFontMetricsOfEveryFont) {
  for (int id = 1; id <= XL_FONT_RESOURCES; ++id) {
    SCOPED_TRACE(id);
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[(id - 1) / 4];
    const int style = (id - 1) % 4;
    const bool symbol = fam.jCharSet == 2;
    const Res r = Get(MAKEINTRESOURCEW(XL_RT_DEVFONT), id);
    ASSERT_TRUE(r.p);
    ASSERT_GE(r.size, 60u);
    EXPECT_EQ(r.u32(0), 60u);
    EXPECT_EQ(r.u32(8), 60u);
    for (int w : {1, 4, 6, 11, 13, 14}) EXPECT_EQ(r.u32(4 * w), 0u) << "word " << w;
    const DWORD cj = r.u32(60);
    ASSERT_LE(60 + cj, r.size);
    IFIMETRICS ifi;
    ASSERT_GE(cj, sizeof ifi);
    memcpy(&ifi, r.p + 60, sizeof ifi);
    const DWORD end = 60 + cj;
    EXPECT_EQ(r.wstr(60 + ifi.dpwszFamilyName, end), Widen(fam.pszName, symbol));
    EXPECT_EQ(r.wstr(60 + ifi.dpwszStyleName, end), u"");
    const std::u16string face = Widen(fam.pszName, false) + kStyles[style];
    std::u16string faceStored = face;
    if (symbol)
      for (auto &c : faceStored) c = char16_t(0xF000 + c);
    EXPECT_EQ(r.wstr(60 + ifi.dpwszFaceName, end), faceStored);
    std::u16string unique = (fam.jCharSet == 128 ? u"VRN " : u"WEXA ") + face;
    if (symbol)
      for (auto &c : unique) c = char16_t(0xF000 + c);
    EXPECT_EQ(r.wstr(60 + ifi.dpwszUniqueName, end), unique);
    EXPECT_EQ(ifi.jWinCharSet, fam.jCharSet);
    EXPECT_EQ(ifi.jWinPitchAndFamily, fam.jPitchAndFamily);
    const USHORT sel[4] = {FM_SEL_REGULAR, FM_SEL_BOLD, FM_SEL_ITALIC, FM_SEL_BOLD | FM_SEL_ITALIC};
    EXPECT_EQ(ifi.fsSelection, sel[style]);
    if (style & 1) {
      EXPECT_GE(ifi.usWinWeight, 600);
    }
    EXPECT_GT(ifi.fwdUnitsPerEm, 0);
    EXPECT_LE(ifi.chFirstChar, ifi.chLastChar);

    const bool fixed = (fam.jPitchAndFamily & 0x0F) == 1;
    const DWORD dpWidths = r.u32(20);
    if (fixed) {
      EXPECT_EQ(dpWidths, 0u);
    } else {
      const DWORD n = ifi.chLastChar - ifi.chFirstChar + 1;
      ASSERT_NE(dpWidths, 0u);
      ASSERT_LE(dpWidths + 2 * (n + 1), r.size);  // the reader takes one entry more
      EXPECT_EQ(r.u16(dpWidths + 2 * n), 0);
      EXPECT_EQ(r.u16(dpWidths + 2 * ('A' - ifi.chFirstChar)) > 0, true);
    }

    const DWORD sel0 = r.u32(12);
    const std::string pcl = fam.apszPclName[style];
    ASSERT_NE(sel0, 0u);
    ASSERT_LE(sel0 + 25, r.size);  // bytes 23 and 24 lie inside
    EXPECT_EQ(r.u16(sel0 + 4), pcl.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.p + sel0 + 6), pcl.size()), pcl);
    EXPECT_EQ(r.p[sel0 + 23] == 'B', pcl.size() >= 18 && pcl[17] == 'B');
    EXPECT_EQ(r.p[sel0 + 24] == 'I', pcl.size() == 19 && pcl[18] == 'I');

    const DWORD etm = r.u32(48);
    ASSERT_LE(etm + 52, r.size);
    EXPECT_EQ(r.u16(etm), 52);
  }
}

// The 128 selection names carry the simulation letters where the printer
// has no face of its own: a bold name ends in " B", an italic in "  I",
// both in " BI"; a real face's name is 16 bytes. Only bold styles carry the
// bold letter and only italic styles the italic one.
TEST_F(FontResourcesTest, SimulationSuffixes) {
  for (const auto &fam : g_XLFontFamilies)
    for (int style = 0; style < 4; ++style) {
      const std::string s = fam.apszPclName[style];
      ASSERT_TRUE(s.size() == 16 || s.size() == 18 || s.size() == 19) << s;
      if (s.size() > 16) {
        EXPECT_EQ(s[16], ' ') << s;
      }
      if (s.size() >= 18 && s[17] == 'B') {
        EXPECT_TRUE(style & 1) << s;
      }
      if (s.size() == 19) {
        EXPECT_TRUE(s[18] == 'I' && (style & 2)) << s;
      }
    }
}

// The printer font metrics: character set at byte 19, face name at the
// offset in bytes 39-42, the family nibble of the pitch and family byte.
TEST_F(FontResourcesTest, PrinterFontMetricsOfEveryFont) {
  for (int id = 1; id <= XL_FONT_RESOURCES; ++id) {
    SCOPED_TRACE(id);
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[(id - 1) / 4];
    const Res r = Get(MAKEINTRESOURCEW(XL_RT_PFM), id);
    ASSERT_TRUE(r.p);
    ASSERT_GE(r.size, sizeof(XL_PFMHEADER));
    EXPECT_EQ(r.p[19], fam.jCharSet);
    EXPECT_EQ(r.p[24] & 0xF0, fam.jPitchAndFamily & 0xF0);
    EXPECT_EQ(r.p[24] & 1, (fam.jPitchAndFamily & 0x0F) == 1 ? 0 : 1);  // the file form's variable-pitch bit
    const DWORD face = r.u32(39);
    ASSERT_LT(face + strlen(fam.pszName), r.size);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.p + face), fam.pszName);
    EXPECT_EQ(r.u16(r.u32(offsetof(XL_PFMHEADER, dfExtMetricsOffset))), 52);
  }
}

std::string FindFace(const char *file) {
  std::string dirs = TAVLIN_FONT_DIRS;
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t semi = dirs.find(';', at);
    if (semi == std::string::npos) semi = dirs.size();
    const std::string p = dirs.substr(at, semi - at) + "/" + file;
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return p;
    at = semi + 1;
  }
  return "";
}

// The measured values agree with FreeType's reading of each face: units per
// em, the design resolution in the header, and the advances of 'A', 'W' and
// the space in the width tables of the Latin proportional fonts.
TEST_F(FontResourcesTest, MeasuredValuesMatchFreeType) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (int id = 1; id <= XL_FONT_RESOURCES; ++id) {
    SCOPED_TRACE(id);
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[(id - 1) / 4];
    const std::string path = FindFace(g_FontGenFaces[(id - 1) / 4].apszFile[(id - 1) % 4]);
    ASSERT_FALSE(path.empty());
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    const Res r = Get(MAKEINTRESOURCEW(XL_RT_DEVFONT), id);
    ASSERT_TRUE(r.p);
    IFIMETRICS ifi;
    memcpy(&ifi, r.p + 60, sizeof ifi);
    EXPECT_EQ(ifi.fwdUnitsPerEm, face->units_per_EM);
    EXPECT_EQ(r.u16(32), face->units_per_EM);
    EXPECT_EQ(ifi.rclFontBox.top, face->bbox.yMax);
    EXPECT_EQ(ifi.rclFontBox.bottom, face->bbox.yMin);
    const DWORD dpWidths = r.u32(20);
    if (fam.jCharSet != 2 && dpWidths) {
      for (char c : {'A', 'W', ' '}) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(r.u16(dpWidths + 2 * (BYTE(c) - ifi.chFirstChar)), face->glyph->metrics.horiAdvance) << c;
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

// The glyph set: 63,928 bytes, 7,484 glyphs in 4,247 runs from U+0020 to
// U+FFE5; each run's address follows the glyphs before it; every handle is
// the character's code page 932 code and converts back to it.
TEST_F(FontResourcesTest, GlyphSetCoversTheShiftJisRepertoire) {
  const Res r = Get(u"GLYPHSET", 1);
  ASSERT_TRUE(r.p);
  ASSERT_EQ(r.size, 63928u);
  EXPECT_EQ(r.u32(0), 33992u);
  EXPECT_EQ(r.u32(4), 0u);
  EXPECT_EQ(r.u32(8), 7484u);
  ASSERT_EQ(r.u32(12), 4247u);
  DWORD glyphs = 0;
  WCHAR last = 0;
  int checked = 0;
  for (DWORD i = 0; i < 4247; ++i) {
    const DWORD at = 16 + 8 * i;
    const WCHAR low = r.u16(at), n = r.u16(at + 2);
    ASSERT_GT(n, 0);
    if (i == 0) {
      EXPECT_EQ(low, 0x20);
    } else {
      ASSERT_GT(low, last + 1) << "runs are separate and ascending";
    }
    EXPECT_EQ(r.u32(at + 4), 33992u + 4 * glyphs);
    for (WCHAR k = 0; k < n; ++k) {
      const WCHAR wc = WCHAR(low + k);
      const uint32_t h = r.u32(33992 + 4 * (glyphs + k));
      char mb[2] = {char(h > 0xFF ? h >> 8 : h), char(h & 0xFF)};
      WCHAR back = 0;
      ASSERT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, mb, h > 0xFF ? 2 : 1, &back, 1), 1) << h;
      ASSERT_EQ(back, wc) << std::hex << h;
      ++checked;
    }
    glyphs += n;
    last = WCHAR(low + n - 1);
  }
  EXPECT_EQ(glyphs, 7484u);
  EXPECT_EQ(checked, 7484);
  EXPECT_EQ(last, 0xFFE5);
}

// Single characters of the repertoire and outside it, through the tables
// the generator builds from the stand-in's code page 932.
TEST(FontGenCodePagesTest, RepertoireMembers) {
  static FontGenCodePages cp;
  ASSERT_TRUE(FontGen_LoadCodePages(cp));
  const struct {
    WCHAR wc;
    uint16_t code;
  } cases[] = {{u' ', 0x20},    {u'A', 0x41},     {u'~', 0x7E},     {0xFF61, 0xA1},   {0xFF9F, 0xDF},
               {0x3042, 0x82A0}, {0x4E9C, 0x889F}, {0xFFE5, 0x818F}, {0x2460, 0x8740}, {0x00A5, 0},
               {0x2212, 0},      {0x301C, 0},      {0x00A2, 0},      {0xE000, 0},      {0xF8F0, 0},
               {0x007F, 0},      {0x0080, 0},      {0x001F, 0}};
  for (const auto &c : cases) EXPECT_EQ(cp.cp932Code[c.wc], c.code) << std::hex << int(c.wc);
  int members = 0, single = 0;
  for (int w = 0; w < 65536; ++w) members += cp.cp932Code[w] != 0, single += cp.cp932Code[w] && cp.cp932Code[w] < 0x100;
  EXPECT_EQ(members, 7484);
  EXPECT_EQ(single, 158);
}

}  // namespace
