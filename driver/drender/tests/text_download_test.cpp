// The font, character and text operators, the downloaded-font list and font
// headers, and TrueType character download, checked against FreeType reading
// the same font files.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/char_download.h"
#include "text/download_fonts.h"
#include "hooks.h"
#include "xl_capture_fixture.h"
#include "text/xl_text.h"

namespace {

const char *const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char *const kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

std::vector<uint8_t> ReadFile(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t BE32(const uint8_t *p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t BE16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBE32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A font file opened by FreeType, for reading back what we send.
class FreeTypeFont {
 public:
  // FreeType reads the bytes while the face lives: the font keeps its own copy.
  explicit FreeTypeFont(const std::vector<uint8_t> &file) : file_(file) {
    FT_Init_FreeType(&library_);
    FT_New_Memory_Face(library_, file_.data(), static_cast<FT_Long>(file_.size()), 0, &face_);
  }
  ~FreeTypeFont() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face face() const { return face_; }
  std::vector<uint8_t> Table(const char *name) const {
    const FT_ULong tag = FT_MAKE_TAG(name[0], name[1], name[2], name[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) != 0) return {};
    std::vector<uint8_t> bytes(length);
    if (length) FT_Load_Sfnt_Table(face_, tag, 0, bytes.data(), &length);
    return bytes;
  }

 private:
  std::vector<uint8_t> file_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

class TextOutputTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    Font_InitDownloadedFontList(Dev());
  }
  void TearDown() override {
    Font_FreeDownloadedFontList(Dev());
    XlCaptureTest::TearDown();
  }
  std::vector<XlDecOp> Ops() {
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_TRUE(XlDecode(Take(), &ops, &error)) << error;
    return ops;
  }
};

// ---- operators ------------------------------------------------------------------

TEST_F(TextOutputTest, TrueTypeAndBitmapCharacterForms) {
  std::vector<uint8_t> glyph(100, 0x5A);
  XlTrueTypeGlyph tt = {0x1200, 0x3400, 0, 0, 0x0102};
  Xl_WriteChar(Dev(), "F", glyph.data(), 100, 0x41, &tt, nullptr, FALSE);
  std::vector<uint8_t> bytes = Take();
  const std::vector<uint8_t> begin = {0xC8, 0xC1, 0x01, 0x00, 'F', 0xF8, 0xA8, 0x52};
  const std::vector<uint8_t> read = {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC2, 0x6E, 0x00, 0x00, 0x00, 0xF8, 0xA3, 0x53,
                                     0xFA, 0x6E, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x6C, 0x00, 0x12, 0x00, 0x34,
                                     0x01, 0x02};
  std::vector<uint8_t> expected = begin;
  expected.insert(expected.end(), read.begin(), read.end());
  expected.insert(expected.end(), glyph.begin(), glyph.end());
  EXPECT_EQ(bytes, expected);

  // BeginChar only once per download; the default character goes under 0xFFFF with glyph id 0.
  tt.bDefaultChar = 1;
  Xl_WriteChar(Dev(), "F", glyph.data(), 4, 0x41, &tt, nullptr, FALSE);
  bytes = Take();
  EXPECT_EQ(bytes[0], 0xC1);
  EXPECT_EQ(BE16(&bytes[1]), 0xFFFF);
  EXPECT_EQ(bytes[18 + 8], 0x00);
  EXPECT_EQ(bytes[18 + 9], 0x00);

  // A 20-pixel bitmap row of 3 bytes is padded to the 32-pixel width.
  std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6};
  XlBitmapGlyph bm = {-1, 5, 32, 2, 20};
  Xl_WriteChar(Dev(), "F", rows.data(), 8, 0x42, nullptr, &bm, TRUE);
  bytes = Take();
  const std::vector<uint8_t> tail = {0xFB, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x00, 0x20, 0x00, 0x02,
                                     1, 2, 3, 0, 4, 5, 6, 0};
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()), tail);
  EXPECT_EQ(bytes[6], 0x12);  // CharDataSize 8 + 10
}

TEST_F(TextOutputTest, SpacingArraysAndBlankText) {
  struct Case {
    std::vector<int16_t> x, y;
    bool xWritten, yWritten;
  } cases[] = {{{0}, {0}, false, false},
               {{0, 0}, {0, 0}, false, false},
               {{12, 0}, {0, 0}, true, false},
               {{0, 0}, {0, -3}, false, true}};
  for (const Case &c : cases) {
    const uint16_t n = static_cast<uint16_t>(c.x.size());
    Xl_WriteText(Dev(), FALSE, FALSE, FALSE, "AB", c.x.data(), c.y.data(), n);
    std::vector<XlDecOp> ops = Ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Name(), "Text");
    EXPECT_EQ(ops[0].Find("XSpacingData") != nullptr, c.xWritten);
    EXPECT_EQ(ops[0].Find("YSpacingData") != nullptr, c.yWritten);
  }

  // Under blank-page suppression spaces and tabs in byte form leave the page blank;
  // in wide form a tab marks it.
  Record().bStopBlankPaper = 1;
  Xl_WriteText(Dev(), FALSE, FALSE, FALSE, " \t \r", nullptr, nullptr, 4);
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_TEXT, 0u);
  const uint16_t wide[] = {0x20, 0x09};
  Xl_WriteText(Dev(), TRUE, FALSE, FALSE, wide, nullptr, nullptr, 2);
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_TEXT, static_cast<DWORD>(XL_CONTENT_TEXT));
  Take();
}

TEST(TextOperators, IntHypotAndSwap) {
  EXPECT_EQ(Xl_IntHypot(3, 4), 5u);
  EXPECT_EQ(Xl_IntHypot(1, 1), 2u);
  EXPECT_EQ(Xl_IntHypot(0, -7), 7u);
  EXPECT_EQ(Xl_IntHypot(-65536, 65536), 92682u);
  EXPECT_EQ(Xl_SwapUInt32(0x11223344u), 0x44332211u);
}

// ---- downloaded-font list ------------------------------------------------------------

TEST_F(TextOutputTest, DownloadNamesAndTheCharacterMap) {
  char name[DLFONT_NAME_SIZE];
  Font_MakeDownloadName(Dev(), 42, "Arial", name);
  EXPECT_STREQ(name, "BP00000042Arial");
  Font_MakeDownloadName(Dev(), 7, std::string(80, 'x').c_str(), name);
  EXPECT_EQ(std::string(name), "BP00000007" + std::string(53, 'x'));

  EXPECT_EQ(Font_MarkCharDownloaded(Dev(), 0x41), 0);  // no current font
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "Arial", 0, 0, 0, FALSE), 0);
  EXPECT_EQ(Font_MarkCharDownloaded(Dev(), 0x41), 0);
  EXPECT_EQ(Font_MarkCharDownloaded(Dev(), 0x41), 1);
  const DownloadedFontList &l = Dev()->DownloadedFonts;
  EXPECT_EQ(l.pEntries[0].ppVariants[0]->Map[2], 1u << 30);
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "Arial", 0, 0, 0, FALSE), 1);
  // Another face style or glyph-index text is another printer font.
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "Arial", 0, 1, 0, FALSE), 0);
  EXPECT_EQ(l.nCount, 2);
  // Bitmap fonts keep one variant per font id under one name.
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "Arial", 9, 0, 0, TRUE), 0);
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "Arial", 9, 0, 0, TRUE), 1);
}

TEST_F(TextOutputTest, The201stFontEvictsTheFirst) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Font_FindDownloadedFont(Dev(), "F", i + 1, 0, 0, TRUE), 0);
  EXPECT_EQ(Dev()->DownloadedFonts.nCount, 200);
  Take();
  EXPECT_EQ(Font_FindDownloadedFont(Dev(), "F", 1000, 0, 0, TRUE), 0);
  std::vector<XlDecOp> ops = Ops();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].Name(), "RemoveFont");
  EXPECT_EQ(ops[0].Find("FontName")->value.Text(), "BP00000001F");
  EXPECT_STREQ(Dev()->DownloadedFonts.pEntries[0].szName, "BP00001000F");
  EXPECT_EQ(Dev()->DownloadedFonts.nCount, 200);

  // The purge removes every font and keeps the storage.
  Font_PurgeDownloadedFonts(Dev());
  EXPECT_EQ(Ops().size(), 200u);
  EXPECT_EQ(Dev()->DownloadedFonts.nCount, 0);
  EXPECT_NE(Dev()->DownloadedFonts.pEntries, nullptr);
}

// ---- font headers ----------------------------------------------------------------------

TEST_F(TextOutputTest, BitmapFontHeader) {
  Record().nResoH = Record().nResoV = 600;
  Font_WriteFontHeader(Dev(), "BP00000001X", nullptr, 0, 0, TRUE);
  std::vector<XlDecOp> ops = Ops();
  std::vector<std::string> names;
  for (const XlDecOp &op : ops) names.push_back(op.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader", "ReadFontHeader", "ReadFontHeader",
                                             "EndFontHeader"}));
  EXPECT_EQ(ops[0].Find("FontName")->value.Text(), "BP00000001X");
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{0, 0, 0, 0, 0xFE, 0, 4, 0}));
  EXPECT_EQ(ops[2].data, (std::vector<uint8_t>{'B', 'R', 0, 0, 0, 4, 0x02, 0x58, 0x02, 0x58}));
  EXPECT_EQ(ops[3].data, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(TextOutputTest, TrueTypeHeaderCarriesSixTablesOfTheFont) {
  const std::vector<uint8_t> file = ReadFile(kSans);
  ASSERT_FALSE(file.empty());
  FreeTypeFont ft(file);
  Font_WriteFontHeader(Dev(), "BP00000000Sans", file.data(), static_cast<uint32_t>(file.size()), 0, FALSE);
  std::vector<XlDecOp> ops = Ops();
  std::vector<std::vector<uint8_t>> pieces;
  for (const XlDecOp &op : ops)
    if (op.Name() == "ReadFontHeader") pieces.push_back(op.data);
  ASSERT_GE(pieces.size(), 6u);
  EXPECT_EQ(pieces[0][4], 0x01);  // TrueType scaling
  const std::vector<uint8_t> &gt = pieces[1];
  ASSERT_EQ(gt.size(), 6u);
  EXPECT_EQ(std::string(gt.begin(), gt.begin() + 2), "GT");
  ASSERT_EQ(pieces[2].size(), 12u);
  EXPECT_EQ(BE16(&pieces[2][4]), 6);
  EXPECT_EQ(BE16(&pieces[2][6]), 96);
  const std::vector<uint8_t> &dir = pieces[3];
  ASSERT_EQ(dir.size(), 96u);
  const char *tags[] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
  uint32_t next = 108;
  size_t piece = 4;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(tags[i]);
    const uint8_t *e = &dir[16 * i];
    EXPECT_EQ(std::string(e, e + 4), tags[i]);
    const uint32_t length = BE32(e + 12);
    const std::vector<uint8_t> table = ft.Table(tags[i]);
    EXPECT_EQ(length, table.size());
    if (!length) {
      EXPECT_EQ(BE32(e + 8), 0u);
      continue;
    }
    EXPECT_EQ(BE32(e + 8), next);
    next += (length + 3) & ~3u;
    ASSERT_LT(piece, pieces.size());
    EXPECT_EQ(pieces[piece].size(), (length + 3) & ~3u);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), pieces[piece].begin()));
    ++piece;
  }
  EXPECT_EQ(BE32(&gt[2]), next);
  ASSERT_EQ(pieces.size(), piece + 2);
  EXPECT_EQ(pieces[piece], (std::vector<uint8_t>{'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(ops.back().Name(), "EndFontHeader");
}

// A font image with the tables given, in tag order of the arguments.
std::vector<uint8_t> MakeFont(const std::vector<std::pair<const char *, std::vector<uint8_t>>> &tables) {
  std::vector<uint8_t> image(12 + 16 * tables.size());
  image[0] = 0, image[1] = 1;  // sfnt version 1.0
  image[5] = static_cast<uint8_t>(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    uint8_t *e = &image[12 + 16 * i];
    memcpy(e, tables[i].first, 4);
    PutBE32(e + 8, static_cast<uint32_t>(image.size()));
    PutBE32(e + 12, static_cast<uint32_t>(tables[i].second.size()));
    image.insert(image.end(), tables[i].second.begin(), tables[i].second.end());
    while (image.size() % 4) image.push_back(0);
  }
  return image;
}

TEST_F(TextOutputTest, FontWithoutCvtAndWithATableOutsideTheImage) {
  std::vector<uint8_t> font = MakeFont({{"fpgm", {1, 2, 3, 4, 5}}, {"head", std::vector<uint8_t>(54, 7)}});
  Font_WriteGtSegment(Dev(), font.data(), static_cast<uint32_t>(font.size()), 0);
  std::vector<XlDecOp> ops = Ops();
  ASSERT_EQ(ops.size(), 5u);
  const std::vector<uint8_t> &dir = ops[2].data;
  EXPECT_EQ(BE32(&dir[8]), 0u);     // "cvt " absent
  EXPECT_EQ(BE32(&dir[12]), 0u);
  EXPECT_EQ(BE32(&dir[24]), 108u);  // "fpgm" comes first
  EXPECT_EQ(BE32(&dir[56]), 116u);  // "head" after fpgm's 8 rounded bytes
  EXPECT_EQ(ops[3].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));

}

// A collection of the given font files, table offsets counting from its start.
std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>> &fonts, std::vector<uint32_t> *offsets) {
  std::vector<uint8_t> ttc(12 + 4 * fonts.size());
  memcpy(ttc.data(), "ttcf", 4);
  ttc[5] = 1;
  PutBE32(&ttc[8], static_cast<uint32_t>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    while (ttc.size() % 4) ttc.push_back(0);
    const uint32_t base = static_cast<uint32_t>(ttc.size());
    offsets->push_back(base);
    PutBE32(&ttc[12 + 4 * i], base);
    std::vector<uint8_t> f = fonts[i];
    for (uint32_t t = 0; t < BE16(&f[4]); ++t) PutBE32(&f[12 + 16 * t + 8], BE32(&f[12 + 16 * t + 8]) + base);
    ttc.insert(ttc.end(), f.begin(), f.end());
  }
  return ttc;
}

TEST_F(TextOutputTest, CollectionMemberByFamilyName) {
  std::vector<uint32_t> offsets;
  const std::vector<uint8_t> ttc = MakeCollection({ReadFile(kSans), ReadFile(kSerif)}, &offsets);
  const uint32_t cb = static_cast<uint32_t>(ttc.size());
  EXPECT_EQ(Font_FindCollectionMember(u"Liberation Serif", 0, ttc.data(), cb), offsets[1]);
  EXPECT_EQ(Font_FindCollectionMember(u"Liberation Sans", 0, ttc.data(), cb), offsets[0]);
  EXPECT_EQ(Font_FindCollectionMember(u"Nothing Like It", 0, ttc.data(), cb), offsets[0]);
  // A count of members beyond what the file holds stops at its end.
  std::vector<uint8_t> bad = ttc;
  PutBE32(&bad[8], 100000);
  EXPECT_EQ(Font_FindCollectionMember(u"Nothing", 0, bad.data(), cb), offsets[0]);

  // The member's tables are read from the collection through its base.
  FreeTypeFont serif(ReadFile(kSerif));
  const std::vector<uint8_t> head = serif.Table("head");
  std::vector<uint8_t> got(head.size());
  EXPECT_EQ(Font_ReadTrueTypeTable(ttc.data() + offsets[1], cb - offsets[1], Font_Tag("head"), 0, got.data(),
                                   static_cast<uint32_t>(got.size()), offsets[1]),
            head.size());
  EXPECT_EQ(got, head);
}

// A directory entry that claims bytes the image does not have is a table the
// image lacks: the header neither copies nor allocates what the entry claims.
TEST_F(TextOutputTest, TablesOutsideTheImageAreLeftOut) {
  const std::vector<uint8_t> good = MakeFont({{"fpgm", {1, 2, 3, 4, 5}}, {"head", std::vector<uint8_t>(54, 7)}});
  const uint32_t cbGood = static_cast<uint32_t>(good.size());
  const uint32_t fpgmAt = BE32(&good[12 + 8]), headAt = BE32(&good[28 + 8]);
  struct Case {
    const char *what;
    uint32_t offset, length;
    bool kept;
  };
  const Case cases[] = {
      {"256 MB claimed", fpgmAt, 256u << 20, false},
      {"one byte past the end", fpgmAt, cbGood - fpgmAt + 1, false},
      {"up to the end", fpgmAt, cbGood - fpgmAt, true},
      {"offset past the end", 0xFFFFFFF0u, 5, false},
      {"offset and length wrapping 32 bits", fpgmAt, 0xFFFFFFFFu - fpgmAt + 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> font = good;
    PutBE32(&font[12 + 8], c.offset);
    PutBE32(&font[12 + 12], c.length);
    Font_WriteFontHeader(Dev(), "BP00000000X", font.data(), cbGood, 0, FALSE);
    const std::vector<uint8_t> bytes = Take();
    EXPECT_LT(bytes.size(), 2u * cbGood + 200) << "the header is bounded by the image";
    std::vector<XlDecOp> ops;
    std::string error;
    ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
    std::vector<std::vector<uint8_t>> pieces;
    for (const XlDecOp &op : ops)
      if (op.Name() == "ReadFontHeader") pieces.push_back(op.data);
    ASSERT_GE(pieces.size(), 4u);
    const uint8_t *fpgm = &pieces[3][16];
    EXPECT_EQ(BE32(fpgm + 12), c.kept ? c.length : 0u);
    // head follows fpgm's rounded bytes, or comes first without them.
    const uint32_t headAtOut = c.kept ? 108 + ((c.length + 3) & ~3u) : 108;
    EXPECT_EQ(BE32(&pieces[3][48 + 8]), headAtOut);
    EXPECT_EQ(BE32(&pieces[1][2]), headAtOut + 56);
    // The head table is the image's own still.
    EXPECT_EQ(pieces[c.kept ? 5 : 4], std::vector<uint8_t>(good.begin() + headAt, good.begin() + headAt + 56));
  }
  // In a collection, offsets count from the collection's start and the
  // member's image from its own: a table before the member is not its.
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> ttc = MakeCollection({good}, &offsets);
  const uint32_t base = offsets[0], cbMember = static_cast<uint32_t>(ttc.size()) - base;
  auto fpgmLength = [&] {
    uint32_t cb = 99;
    Font_FindTableOffset(ttc.data() + base, cbMember, Font_Tag("fpgm"), base, &cb);
    return cb;
  };
  EXPECT_EQ(fpgmLength(), 5u);
  PutBE32(&ttc[base + 12 + 8], base - 4);
  EXPECT_EQ(fpgmLength(), 0u);
}

// ---- character download ------------------------------------------------------------------

class CharDownloadTest : public TextOutputTest {
 protected:
  void SetUp() override {
    TextOutputTest::SetUp();
    file_ = ReadFile(kSans);
    ASSERT_FALSE(file_.empty());
    ft_ = std::make_unique<FreeTypeFont>(file_);
  }
  void TearDown() override {
    DrvDestroyFont(&font_);
    TextOutputTest::TearDown();
  }
  void Download(uint16_t code, BOOL bGlyphIndex = FALSE) {
    Font_DownloadTrueTypeGlyph(Dev(), &font_, "BP00000000Sans", code, 0, FALSE, file_.data(),
                               static_cast<uint32_t>(file_.size()), 0, bGlyphIndex);
  }
  // The glyph's bytes as FreeType's copies of loca and glyf give them.
  std::vector<uint8_t> GlyphBytes(uint32_t index) {
    const std::vector<uint8_t> loca = ft_->Table("loca"), glyf = ft_->Table("glyf"), head = ft_->Table("head");
    const bool longForm = BE16(&head[50]) != 0;
    const uint32_t a = longForm ? BE32(&loca[4 * index]) : BE16(&loca[2 * index]) * 2u;
    const uint32_t b = longForm ? BE32(&loca[4 * index + 4]) : BE16(&loca[2 * index + 2]) * 2u;
    return std::vector<uint8_t>(glyf.begin() + a, glyf.begin() + b);
  }
  // The characters sent: {code, glyph id, glyph bytes}.
  struct Sent {
    int64_t code;
    uint16_t glyph;
    std::vector<uint8_t> bytes;
  };
  std::vector<Sent> TakeChars() {
    std::vector<Sent> sent;
    for (const XlDecOp &op : Ops()) {
      if (op.Name() != "ReadChar") continue;
      EXPECT_GE(op.data.size(), 10u);
      EXPECT_EQ(BE16(&op.data[2]), op.data.size() - 2);
      sent.push_back({op.Find("CharCode")->value.values.at(0), BE16(&op.data[8]),
                      std::vector<uint8_t>(op.data.begin() + 10, op.data.end())});
    }
    return sent;
  }

  std::vector<uint8_t> file_;
  std::unique_ptr<FreeTypeFont> ft_;
  FONTOBJ font_ = {};
};

TEST_F(CharDownloadTest, GlyphsAreThoseFreeTypeFinds) {
  for (uint16_t code : {u'A', u'g', u'\u00E9', u'\u20AC'}) {
    SCOPED_TRACE(code);
    Download(code);
    std::vector<Sent> sent = TakeChars();
    ASSERT_FALSE(sent.empty());
    const uint32_t index = FT_Get_Char_Index(ft_->face(), code);
    ASSERT_NE(index, 0u);
    EXPECT_EQ(sent[0].code, code);
    EXPECT_EQ(sent[0].glyph, index);
    EXPECT_EQ(sent[0].bytes, GlyphBytes(index));
    // Components follow a composite under code 0xFFFF.
    for (size_t i = 1; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].code, 0xFFFF);
      EXPECT_EQ(sent[i].bytes, GlyphBytes(sent[i].glyph));
    }
  }
  // Glyph-index text takes the code as the glyph index.
  Download(36, TRUE);
  std::vector<Sent> sent = TakeChars();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].glyph, 36);
  EXPECT_EQ(sent[0].bytes, GlyphBytes(36));
}

TEST_F(CharDownloadTest, SpaceIsAHeaderOnlyAndCompositesSendTheirComponents) {
  Download(u' ');
  std::vector<Sent> sent = TakeChars();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].bytes.empty());

  // A composite glyph of the font: its components each follow as a character.
  FT_UInt composite = 0;
  FT_ULong code = 0;
  for (code = 0xC0; code < 0x17F && !composite; ++code) {
    const FT_UInt index = FT_Get_Char_Index(ft_->face(), code);
    if (index && static_cast<int16_t>(BE16(GlyphBytes(index).data())) < 0) composite = index;
  }
  ASSERT_NE(composite, 0u);
  Download(static_cast<uint16_t>(code - 1));
  sent = TakeChars();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].glyph, composite);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].code, 0xFFFF);
}

// A character counts its glyph data in 16 bits: a longer glyph is not sent
// under a size that wrapped.
TEST_F(CharDownloadTest, GlyphTooLongForACharacterIsNotSent) {
  const std::vector<uint8_t> cmap = {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12,  // one subtable, format 4:
                                     0, 4, 0, 24, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF,
                                     0, 1, 0, 0};
  std::vector<uint8_t> head(54);
  head[51] = 1;  // long loca offsets
  const std::vector<uint8_t> maxp = {0, 0, 0x50, 0, 0, 3};
  const uint32_t cbLong = 0xFFFF - 8 + 1, cbShort = 12;
  std::vector<uint8_t> loca(16);
  PutBE32(&loca[8], cbLong);
  PutBE32(&loca[12], cbLong + cbShort);
  std::vector<uint8_t> glyf(cbLong + cbShort);
  glyf[1] = glyf[cbLong + 1] = 1;  // one contour each
  file_ = MakeFont({{"cmap", cmap}, {"head", head}, {"maxp", maxp}, {"loca", loca}, {"glyf", glyf}});
  Download(1, TRUE);
  EXPECT_TRUE(TakeChars().empty());
  Download(2, TRUE);
  std::vector<Sent> sent = TakeChars();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), cbShort);
}

TEST_F(CharDownloadTest, DamagedImagesSendNothingOutsideThem) {
  // The same font cut short: whatever the directory says, nothing past the end is read.
  for (size_t keep : {size_t(0), size_t(12), size_t(200), file_.size() / 2}) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> part(file_.begin(), file_.begin() + keep);
    FONTOBJ font = {};
    Font_DownloadTrueTypeGlyph(Dev(), &font, "X", u'A', 0, FALSE, part.empty() ? nullptr : part.data(),
                               static_cast<uint32_t>(part.size()), 0, FALSE);
    DrvDestroyFont(&font);
    Take();
  }
}

}  // namespace
