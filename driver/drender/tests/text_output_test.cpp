// DrvTextOut and DrvGetGlyphMode on a valid device record: downloaded
// TrueType and bitmap fonts, the character attributes of the transform, the
// font selection and the spacing, and the angle arithmetic.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/download_fonts.h"
#include "draw_fixture.h"
#include "text/text_output.h"
#include "xl_font_resources.h"

namespace {

const char *const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<uint8_t> ReadFile(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Metrics of a TrueType font with its family name behind them.
struct Metrics {
  explicit Metrics(const std::u16string &family, int upem = 2048, BYTE charset = 0) {
    bytes.assign(sizeof(IFIMETRICS) + 2 * (family.size() + 1), 0);
    IFIMETRICS *p = get();
    p->cjThis = static_cast<ULONG>(bytes.size());
    p->dpwszFamilyName = sizeof(IFIMETRICS);
    p->fwdUnitsPerEm = static_cast<FWORD>(upem);
    p->jWinCharSet = charset;
    p->wcDefaultChar = u' ';
    memcpy(bytes.data() + sizeof(IFIMETRICS), family.c_str(), 2 * family.size());
  }
  IFIMETRICS *get() { return reinterpret_cast<IFIMETRICS *>(bytes.data()); }
  std::vector<BYTE> bytes;
};

class TextOutTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Font_InitDownloadedFontList(Dev());
    file_ = ReadFile(kSans);
    ASSERT_FALSE(file_.empty());
    FT_Init_FreeType(&ft_);
    FT_New_Memory_Face(ft_, file_.data(), static_cast<FT_Long>(file_.size()), 0, &face_);
  }
  void TearDown() override {
    for (STROBJ *s : strings_) Standin_EngDeleteStrObj(s);
    for (FONTOBJ *f : fonts_) {
      DrvDestroyFont(f);
      Standin_EngDeleteFontObj(f);
    }
    Font_FreeDownloadedFontList(Dev());
    FT_Done_Face(face_);
    FT_Done_FreeType(ft_);
    DrawTest::TearDown();
  }

  // Liberation Sans at an em of emPixels, turned by degrees.
  FONTOBJ *Font(double emPixels, double degrees = 0, FLONG flags = 0, ULONG iUniq = 7) {
    const double s = emPixels / 2048.0, a = degrees * 3.14159265358979323846 / 180.0;
    // Notional (y down) to device: a turn counter-clockwise on the page.
    XFORML m = {FLOATL(s * cos(a)), FLOATL(-s * sin(a)), FLOATL(s * sin(a)), FLOATL(s * cos(a)), 0, 0};
    FONTOBJ fields = {};
    fields.flFontType = FO_TYPE_TRUETYPE | flags;
    fields.iUniq = iUniq;
    FONTOBJ *f = Standin_EngCreateFontObj(&fields, metrics_.get(), &m);
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(Standin_EngSetFontObjFile(f, file_.data(), static_cast<ULONG>(file_.size()), 0));
    fonts_.push_back(f);
    return f;
  }
  STROBJ *String(const std::u16string &text, LONG x = 100, LONG y = 200, LONG advance = 60) {
    STROBJ *s = Standin_EngCreateStrObj(text.c_str(), static_cast<ULONG>(text.size()), 0, 1252);
    std::vector<HGLYPH> hg;
    std::vector<POINTL> pt;
    for (size_t i = 0; i < text.size(); ++i) {
      hg.push_back(FT_Get_Char_Index(face_, text[i]));
      pt.push_back({x + LONG(i) * advance, y});
    }
    EXPECT_TRUE(Standin_EngSetStrObjGlyphs(s, hg.data(), pt.data()));
    strings_.push_back(s);
    return s;
  }
  BOOL Draw(STROBJ *s, FONTOBJ *f) {
    return DrvTextOut(Surface(), s, f, Clip({{0, 0, 4800, 6800}}), nullptr, nullptr, Solid(0), nullptr, nullptr,
                      0x0D0D);
  }
  static std::vector<std::string> Names(const std::vector<XlDecOp> &ops) {
    std::vector<std::string> n;
    for (const XlDecOp &op : ops) n.push_back(op.Name());
    return n;
  }
  static int Count(const std::vector<XlDecOp> &ops, const char *name) {
    int c = 0;
    for (const XlDecOp &op : ops) c += op.Name() == name;
    return c;
  }
  static const XlDecOp *Last(const std::vector<XlDecOp> &ops, const char *name) {
    const XlDecOp *p = nullptr;
    for (const XlDecOp &op : ops)
      if (op.Name() == name) p = &op;
    return p;
  }
  std::vector<XlDecOp> Ops() {
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_TRUE(XlDecode(Take(), &ops, &error)) << error;
    return ops;
  }

  Metrics metrics_{u"Liberation Sans"};
  std::vector<uint8_t> file_;
  FT_Library ft_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<FONTOBJ *> fonts_;
  std::vector<STROBJ *> strings_;
};

TEST_F(TextOutTest, UprightStringDownloadsItsOutlinesOnce) {
  FONTOBJ *f = Font(100);
  ASSERT_TRUE(Draw(String(u"Hi"), f));
  std::vector<XlDecOp> ops = Ops();
  // The header, the default character, then the string's characters.
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1);
  EXPECT_EQ(Count(ops, "EndFontHeader"), 1);
  EXPECT_EQ(Count(ops, "ReadChar"), 3);
  EXPECT_EQ(Count(ops, "EndChar"), 2);
  const XlDecOp *setFont = Last(ops, "SetFont");
  ASSERT_NE(setFont, nullptr);
  EXPECT_EQ(setFont->Find("FontName")->value.Text(), "BP00001259Liberation Sans");
  EXPECT_EQ(setFont->Find("CharSize")->value.values.at(0), 100);
  EXPECT_EQ(setFont->Find("SymbolSet")->value.values.at(0), 0);
  const XlDecOp *text = Last(ops, "Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Find("TextData")->value.values, (std::vector<int64_t>{'H', 'i'}));
  EXPECT_EQ(text->Find("XSpacingData")->value.values, (std::vector<int64_t>{60, 0}));
  EXPECT_EQ(text->Find("YSpacingData"), nullptr);
  const std::vector<std::string> names = Names(ops);
  // NewPath after the clip and the brush, before the font header.
  const auto newPath = std::find(names.begin(), names.end(), "NewPath");
  EXPECT_LT(newPath, std::find(names.begin(), names.end(), "BeginFontHeader"));
  // The cursor comes right before the text.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "SetCursor");

  // The same font again on the page: no header, no characters already sent, no SetFont.
  ASSERT_TRUE(Draw(String(u"iH!"), f));
  ops = Ops();
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 0);
  EXPECT_EQ(Count(ops, "ReadChar"), 1);  // only "!"
  EXPECT_EQ(Count(ops, "SetFont"), 0);
  EXPECT_EQ(Count(ops, "Text"), 1);
}

TEST_F(TextOutTest, BitmapModeSendsGlyphImagesWithNeutralAttributes) {
  Record().nFontDownLoad = 2;
  Record().nResoH = Record().nResoV = 600;
  ASSERT_TRUE(Draw(String(u"H"), Font(100, 30)));
  std::vector<XlDecOp> ops = Ops();
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1);
  const XlDecOp *read = Last(ops, "ReadChar");
  ASSERT_NE(read, nullptr);
  ASSERT_GE(read->data.size(), 10u);
  EXPECT_EQ(read->data[0], 0);  // format 0: a bitmap
  const int width = (read->data[6] << 8) | read->data[7];
  EXPECT_EQ(width % 32, 0);
  const XlDecOp *angle = Last(ops, "SetCharAngle");
  if (angle) {
    EXPECT_EQ(angle->Find("CharAngle")->value.values.at(0), 0);
  }
}

TEST_F(TextOutTest, SimulatedBoldAtAnAngle) {
  ASSERT_TRUE(Draw(String(u"A"), Font(100, 30)));  // the printer's angle is now 30
  Take();
  ASSERT_TRUE(Draw(String(u"A"), Font(100, 30, FO_SIM_BOLD, 8)));
  std::vector<XlDecOp> ops = Ops();
  std::vector<std::string> attrs;
  for (const XlDecOp &op : ops)
    if (op.Name() == "SetCharAngle")
      attrs.push_back("angle " + std::to_string(op.Find("CharAngle")->value.values.at(0)));
    else if (op.Name() == "SetCharBoldValue")
      attrs.push_back("bold");
  // The angle is put back to 0 before emboldening and set afterwards.
  ASSERT_GE(attrs.size(), 3u);
  EXPECT_EQ(attrs[attrs.size() - 3], "angle 0");
  EXPECT_EQ(attrs[attrs.size() - 2], "bold");
  EXPECT_EQ(attrs.back(), "angle 30");
}

TEST_F(TextOutTest, SuppressedOutputAndInvalidRecords) {
  Dev()->bOutputSuppressed = 1;
  Dev()->dwPageMarks = 0;
  EXPECT_TRUE(Draw(String(u"x"), Font(100)));
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Dev()->dwPageMarks, 1u);
}

TEST_F(TextOutTest, OneCharacterHasNoAdvance) {
  STROBJ *s = String(u"W");
  int16_t *sp = Text_BuildSpacing(Dev(), Font(100), s, 0, FALSE);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp[0], 0);
  EXPECT_EQ(sp[1], 0);
  GlobalFree(sp);
}

// Angles of the transform: multiples of 90 degrees from the elements, the
// others from the integer arc tangent, which stays within a degree of atan2.
TEST(TextAngle, CharAngleFollowsTheArcTangent) {
  for (int deg = 1; deg < 360; deg += 4) {
    if (deg % 90 == 0) continue;  // multiples of 90 come from the elements
    const double a = deg * 3.14159265358979323846 / 180.0, s = 100.0 / 2048.0;
    XFORML m = {FLOATL(s * cos(a)), FLOATL(-s * sin(a)), FLOATL(s * sin(a)), FLOATL(s * cos(a)), 0, 0};
    XFORMOBJ *pxo = Standin_EngCreateXformObj(&m);
    ASSERT_NE(pxo, nullptr);
    POINTL in = {0, -2048}, out = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out));
    const int got = Font_CharAngle(pxo, 2048);
    EXPECT_EQ(Font_EmHeight(pxo, 2048), 100) << deg;
    Standin_EngDeleteXformObj(pxo);
    if (out.y == 0) {
      EXPECT_EQ(got, 270);
      continue;
    }
    // The angle of the em vector, counter-clockwise, against the integer result.
    double want = std::atan2(-double(out.x), -double(out.y)) * 180.0 / 3.14159265358979323846;
    if (want < 0) want += 360;
    double diff = std::fabs(want - got);
    if (diff > 180) diff = 360 - diff;
    EXPECT_LE(diff, 1.0) << deg << " gave " << got;
  }
}

TEST(TextAngle, TablesHoldExactHalves) {
  EXPECT_EQ(Text_Cos1000(1200), -500);
  EXPECT_EQ(Text_Sin1000(300), 500);
  EXPECT_EQ(Text_Cos1000(0), 1000);
  EXPECT_EQ(Text_Cos1000(1799), -1000);
  EXPECT_EQ(Text_Sin1000(900), 999);
  EXPECT_EQ(Text_Sin1000(2701), -1000);
  EXPECT_EQ(Text_Cos1000(3600), 999);
}

TEST(TextGlyphMode, ByFontKind) {
  struct Case {
    FLONG fl;
    BYTE weight;
    BYTE charset;
    ULONG_PTR ttUniq;
    ULONG mode;
  } cases[] = {
      {FO_TYPE_TRUETYPE, 5, 0, 1, FO_HGLYPHS},
      {FO_TYPE_TRUETYPE | FO_SIM_BOLD, 3, 0, 1, FO_PATHOBJ},
      {FO_TYPE_RASTER, 0, 0, 0, FO_PATHOBJ},
      {FO_TYPE_DEVICE, 0, 0, 0, FO_HGLYPHS},
      {FO_DBCS_FONT | FO_TYPE_TRUETYPE, 5, 0, 1, FO_GLYPHBITS},
      {FO_DBCS_FONT | FO_TYPE_TRUETYPE, 5, 128, 1, FO_HGLYPHS},
      {0, 0, 0, 0, FO_PATHOBJ},
      {0, 0, 0, 5, FO_HGLYPHS},
  };
  for (const Case &c : cases) {
    Metrics m(u"F", 2048, c.charset);
    m.get()->panose.bWeight = c.weight;
    FONTOBJ fields = {};
    fields.flFontType = c.fl;
    fields.iTTUniq = c.ttUniq;
    FONTOBJ *f = Standin_EngCreateFontObj(&fields, m.get(), nullptr);
    EXPECT_EQ(DrvGetGlyphMode(nullptr, f), c.mode) << std::hex << c.fl;
    Standin_EngDeleteFontObj(f);
  }
}

}  // namespace
