// Fonts and text on memory contexts: font objects, the metrics and glyph
// queries (checked against FreeType reading the same font file through
// GetFontData), and the pixels TextOutW, ExtTextOutW and DrawTextW leave in
// a 32-bit bitmap.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_canvas.h"
#include "standin/gdi_log.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace {

using gdi_test::Canvas;
using gdi_test::kBlack;
using gdi_test::kWhite;
constexpr COLORREF kRed = RGB(255, 0, 0);


HFONT MakeFont(const char16_t *face, LONG height, LONG weight = FW_NORMAL, bool italic = false, LONG angle = 0,
               BYTE charset = DEFAULT_CHARSET) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfEscapement = lf.lfOrientation = angle;
  lf.lfCharSet = charset;
  for (size_t i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

using TextTest = StandinTest;

TEST_F(TextTest, FontObjectsAreSelectedQueriedAndDeleted) {
  HFONT font = MakeFont(u"Arial", -20, FW_BOLD, true, 450);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(DWORD(OBJ_FONT), GetObjectType(font));
  LOGFONTW lf = {};
  ASSERT_EQ(int(sizeof lf), GetObjectW(font, sizeof lf, &lf));
  EXPECT_EQ(-20, lf.lfHeight);
  EXPECT_EQ(450, lf.lfEscapement);
  EXPECT_EQ(FW_BOLD, lf.lfWeight);
  EXPECT_EQ(std::u16string(u"Arial"), std::u16string(reinterpret_cast<char16_t *>(lf.lfFaceName)));

  Canvas canvas(8, 8);
  HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(nullptr, stock);
  EXPECT_EQ(stock, GetCurrentObject(canvas.dc(), OBJ_FONT));
  EXPECT_EQ(stock, SelectObject(canvas.dc(), font));
  EXPECT_EQ(HGDIOBJ(font), GetCurrentObject(canvas.dc(), OBJ_FONT));
  WCHAR face[LF_FACESIZE] = {};
  EXPECT_EQ(6, GetTextFaceW(canvas.dc(), LF_FACESIZE, face));
  EXPECT_EQ(HGDIOBJ(font), SelectObject(canvas.dc(), stock));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(0u, GetObjectType(font));
  EXPECT_EQ(nullptr, SelectObject(canvas.dc(), font));
  // Stock fonts survive DeleteObject.
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(DWORD(OBJ_FONT), GetObjectType(stock));
  EXPECT_EQ(nullptr, CreateFontIndirectW(nullptr));
}

// FreeType's view of the font selected in the context, from GetFontData.
class FontFile {
 public:
  explicit FontFile(HDC hdc) {
    DWORD size = GetFontData(hdc, 0, 0, nullptr, 0);
    EXPECT_NE(DWORD(GDI_ERROR), size);
    if (size == DWORD(GDI_ERROR)) return;
    data_.resize(size);
    EXPECT_EQ(size, GetFontData(hdc, 0, 0, data_.data(), size));
    FT_Init_FreeType(&lib_);
    EXPECT_EQ(0, FT_New_Memory_Face(lib_, data_.data(), FT_Long(size), 0, &face_));
  }
  ~FontFile() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  FT_Face face() const { return face_; }

 private:
  std::vector<BYTE> data_;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(TextTest, MetricsAndWidthsAgreeWithTheFontFile) {
  Canvas canvas(8, 8);
  HFONT font = MakeFont(u"Arial", -20);
  SelectObject(canvas.dc(), font);
  TEXTMETRICW tm = {};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmHeight, 20);
  EXPECT_EQ(FW_NORMAL, tm.tmWeight);

  FontFile file(canvas.dc());
  ASSERT_NE(nullptr, file.face());
  FT_Face ft = file.face();
  // Advances are the font's advance widths at the em height, rounded.
  const WCHAR text[] = u"Hello, World";
  SIZE extent = {};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), text, 12, &extent));
  EXPECT_EQ(tm.tmHeight, extent.cy);
  LONG sum = 0, abcSum = 0;
  for (int i = 0; i < 12; ++i) {
    FT_Load_Char(ft, text[i], FT_LOAD_NO_SCALE);
    sum += LONG(std::lround(ft->glyph->advance.x * 20.0 / ft->units_per_EM));
    ABC abc = {};
    ASSERT_TRUE(GetCharABCWidthsW(canvas.dc(), text[i], text[i], &abc));
    abcSum += abc.abcA + LONG(abc.abcB) + abc.abcC;
  }
  EXPECT_EQ(sum, extent.cx);
  EXPECT_EQ(sum, abcSum);

  // A table read: the 'head' table's magic number, and reads past the end.
  BYTE head[16] = {};
  DWORD headTag = 'h' | 'e' << 8 | 'a' << 16 | DWORD('d') << 24;
  ASSERT_EQ(16u, GetFontData(canvas.dc(), headTag, 0, head, 16));
  EXPECT_EQ(0x5F0F3CF5u, DWORD(head[12]) << 24 | head[13] << 16 | head[14] << 8 | head[15]);
  DWORD headSize = GetFontData(canvas.dc(), headTag, 0, nullptr, 0);
  EXPECT_EQ(54u, headSize);
  EXPECT_EQ(DWORD(GDI_ERROR), GetFontData(canvas.dc(), headTag, headSize + 1, head, 16));
  EXPECT_EQ(DWORD(GDI_ERROR), GetFontData(canvas.dc(), 'z' | 'z' << 8 | 'z' << 16 | DWORD('z') << 24, 0, head, 16));

  // Positive heights are cell heights; the same request gives the same metrics.
  HFONT cell = MakeFont(u"Arial", 30);
  SelectObject(canvas.dc(), cell);
  TEXTMETRICW tm2 = {}, tm3 = {};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm2));
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm3));
  EXPECT_NEAR(30, tm2.tmHeight, 1);
  EXPECT_EQ(0, memcmp(&tm2, &tm3, sizeof tm2));
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(cell);
}

TEST_F(TextTest, GlyphOutlinesAndMetrics) {
  Canvas canvas(8, 8);
  HFONT font = MakeFont(u"Arial", -40);
  SelectObject(canvas.dc(), font);
  MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm = {};
  ASSERT_EQ(0u, GetGlyphOutlineW(canvas.dc(), 'O', GGO_METRICS, &gm, 0, nullptr, &identity));
  ABC abc = {};
  ASSERT_TRUE(GetCharABCWidthsW(canvas.dc(), 'O', 'O', &abc));
  EXPECT_EQ(abc.abcA + LONG(abc.abcB) + abc.abcC, gm.gmCellIncX);
  EXPECT_EQ(0, gm.gmCellIncY);
  EXPECT_GT(gm.gmBlackBoxY, 20u);

  DWORD size = GetGlyphOutlineW(canvas.dc(), 'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(DWORD(GDI_ERROR), size);
  std::vector<BYTE> data(size);
  ASSERT_EQ(size, GetGlyphOutlineW(canvas.dc(), 'O', GGO_NATIVE, &gm, size, data.data(), &identity));
  // Two contours, each a header and curves that fill it exactly; every point
  // lies in the glyph's box (16.16, y up).
  int contours = 0;
  size_t at = 0;
  double minY = 1e9, maxY = -1e9;
  while (at < size) {
    TTPOLYGONHEADER h;
    ASSERT_LE(at + sizeof h, size);
    memcpy(&h, data.data() + at, sizeof h);
    ASSERT_EQ(DWORD(TT_POLYGON_TYPE), h.dwType);
    ASSERT_LE(at + h.cb, size);
    size_t p = at + sizeof h;
    while (p < at + h.cb) {
      WORD type, count;
      memcpy(&type, data.data() + p, 2);
      memcpy(&count, data.data() + p + 2, 2);
      ASSERT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
      ASSERT_GT(count, 0);
      for (WORD i = 0; i < count; ++i) {
        LONG y;
        memcpy(&y, data.data() + p + 4 + i * 8 + 4, 4);
        minY = std::min(minY, y / 65536.0);
        maxY = std::max(maxY, y / 65536.0);
      }
      p += 4 + size_t(count) * 8;
    }
    ASSERT_EQ(at + h.cb, p);
    at = p;
    ++contours;
  }
  EXPECT_EQ(2, contours);
  EXPECT_NEAR(gm.gmptGlyphOrigin.y, maxY, 1.5);
  EXPECT_NEAR(gm.gmptGlyphOrigin.y - LONG(gm.gmBlackBoxY), minY, 1.5);

  DWORD bitmapSize = GetGlyphOutlineW(canvas.dc(), 'O', GGO_BITMAP, &gm, 0, nullptr, &identity);
  EXPECT_EQ((gm.gmBlackBoxX + 31) / 32 * 4 * gm.gmBlackBoxY, bitmapSize);
  EXPECT_EQ(DWORD(GDI_ERROR), GetGlyphOutlineW(canvas.dc(), 'O', GGO_NATIVE, &gm, 4, data.data(), &identity));
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// Every point of the font's outline is a point of its contour's GGO_NATIVE
// records, also the first of a contour made of control points alone (the
// subscript zero has one), and straight segments in a row share one line
// record, as the system gives them.
TEST_F(TextTest, NativeOutlinesKeepEveryPointOfTheFont) {
  Canvas canvas(8, 8);
  HFONT font = MakeFont(u"Arial", -40);
  SelectObject(canvas.dc(), font);
  FontFile file(canvas.dc());
  FT_Face ft = file.face();
  ASSERT_NE(nullptr, ft);
  ASSERT_EQ(0, FT_Set_Pixel_Sizes(ft, 0, 40));
  MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (WCHAR ch : {u'H', u'O', u'\u2080'}) {
    SCOPED_TRACE(int(ch));
    GLYPHMETRICS gm = {};
    DWORD size = GetGlyphOutlineW(canvas.dc(), ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
    ASSERT_NE(DWORD(GDI_ERROR), size);
    std::vector<BYTE> data(size);
    ASSERT_EQ(size, GetGlyphOutlineW(canvas.dc(), ch, GGO_NATIVE, &gm, size, data.data(), &identity));
    std::vector<std::vector<std::pair<LONG, LONG>>> contours;
    for (size_t at = 0; at < size;) {
      TTPOLYGONHEADER h;
      ASSERT_LE(at + sizeof h, size);
      memcpy(&h, data.data() + at, sizeof h);
      ASSERT_LE(at + h.cb, size);
      contours.emplace_back();
      WORD previous = 0;
      for (size_t p = at + sizeof h; p < at + h.cb;) {
        WORD type, count;
        memcpy(&type, data.data() + p, 2);
        memcpy(&count, data.data() + p + 2, 2);
        EXPECT_FALSE(type == TT_PRIM_LINE && previous == TT_PRIM_LINE);
        previous = type;
        for (WORD i = 0; i < count; ++i) {
          LONG xy[2];
          memcpy(xy, data.data() + p + 4 + i * 8, 8);
          contours.back().emplace_back(xy[0], xy[1]);
        }
        p += 4 + size_t(count) * 8;
      }
      at += h.cb;
    }
    ASSERT_EQ(0, FT_Load_Char(ft, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
    const FT_Outline &o = ft->glyph->outline;
    ASSERT_EQ(size_t(o.n_contours), contours.size());
    for (int c = 0, i = 0; c < o.n_contours; ++c) {
      for (; i <= o.contours[c]; ++i) {
        const std::pair<LONG, LONG> pt(LONG(o.points[i].x * 1024), LONG(o.points[i].y * 1024));
        EXPECT_NE(std::find(contours[c].begin(), contours[c].end(), pt), contours[c].end()) << c << ":" << i;
      }
    }
  }
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, TextOutDrawsInTheCellWithColoursAndBackground) {
  Canvas canvas(200, 80);
  HFONT font = MakeFont(u"Arial", -20);
  SelectObject(canvas.dc(), font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(canvas.dc(), &tm);
  SIZE extent = {};
  GetTextExtentPoint32W(canvas.dc(), u"Hello", 5, &extent);
  SetBkMode(canvas.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(canvas.dc(), 10, 10, u"Hello", 5));
  RECT ink = canvas.Bounds(kBlack);
  EXPECT_GT(canvas.Count(kBlack), 50);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + extent.cx);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 10 + tm.tmAscent);  // no descenders in "Hello"
  EXPECT_EQ(kWhite, canvas.At(5, 5));
  std::vector<DWORD> first = canvas.Pixels();

  // The same call gives the same pixels.
  Canvas again(200, 80);
  SelectObject(again.dc(), font);
  SetBkMode(again.dc(), TRANSPARENT);
  TextOutW(again.dc(), 10, 10, u"Hello", 5);
  EXPECT_EQ(first, again.Pixels());

  // Opaque background in the cell, text colour.
  Canvas opaque(200, 80);
  SelectObject(opaque.dc(), font);
  SetBkColor(opaque.dc(), kRed);
  SetTextColor(opaque.dc(), RGB(0, 0, 255));
  TextOutW(opaque.dc(), 10, 10, u"Hello", 5);
  RECT bg = opaque.Bounds(kRed);
  EXPECT_EQ(10, bg.left);
  EXPECT_EQ(10, bg.top);
  EXPECT_EQ(10 + extent.cx, bg.right);
  EXPECT_EQ(10 + tm.tmHeight, bg.bottom);
  EXPECT_GT(opaque.Count(RGB(0, 0, 255)), 50);
  EXPECT_EQ(0, opaque.Count(kBlack));
  const WCHAR hello[] = u"Hello";
  EXPECT_STRNE("", [&] {
    static char log[256];
    Standin_GdiDrawLog(opaque.dc(), log, sizeof log);
    return std::strstr(log, "TextOutW") ? "found" : "";
  }());
  (void)hello;
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(again.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(opaque.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, AlignmentCurrentPositionClippingAndSpacing) {
  HFONT font = MakeFont(u"Arial", -20);
  SIZE extent = {};
  {
    Canvas canvas(200, 80);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    GetTextExtentPoint32W(canvas.dc(), u"Hi", 2, &extent);
    SetTextAlign(canvas.dc(), TA_RIGHT | TA_BASELINE);
    EXPECT_EQ(UINT(TA_RIGHT | TA_BASELINE), GetTextAlign(canvas.dc()));
    TextOutW(canvas.dc(), 150, 40, u"Hi", 2);
    RECT ink = canvas.Bounds(kBlack);
    EXPECT_LE(ink.right, 150);
    EXPECT_GE(ink.left, 150 - extent.cx);
    EXPECT_EQ(40, ink.bottom);  // sits on the baseline
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
  {
    Canvas canvas(200, 80);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextAlign(canvas.dc(), TA_UPDATECP);
    MoveToEx(canvas.dc(), 10, 10, nullptr);
    TextOutW(canvas.dc(), 0, 0, u"Hi", 2);
    POINT cp = {};
    GetCurrentPositionEx(canvas.dc(), &cp);
    EXPECT_EQ(10 + extent.cx, cp.x);
    EXPECT_EQ(10, cp.y);
    EXPECT_GE(canvas.Bounds(kBlack).left, 10);
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
  {
    // ETO_CLIPPED keeps the ink in the rectangle; ETO_OPAQUE fills it even
    // in transparent mode.
    Canvas canvas(200, 80);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetBkColor(canvas.dc(), kRed);
    RECT clip = {10, 10, 18, 40};
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, ETO_CLIPPED | ETO_OPAQUE, &clip, u"Hello", 5, nullptr));
    RECT ink = canvas.Bounds(kBlack);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 18);
    EXPECT_GT(canvas.Count(kBlack), 0);
    EXPECT_EQ(8 * 30, canvas.Count(kBlack) + canvas.Count(kRed));
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
  {
    // A spacing array places each glyph.
    Canvas canvas(200, 80);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    INT dx[2] = {60, 60};
    ExtTextOutW(canvas.dc(), 10, 10, 0, nullptr, u"ll", 2, dx);
    std::vector<int> columns;
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 80; ++y)
        if (canvas.At(x, y) == kBlack) {
          if (columns.empty() || x > columns.back() + 1) columns.push_back(x);
          else columns.back() = x;
          break;
        }
    ASSERT_EQ(2u, columns.size());
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
  DeleteObject(font);
}

TEST_F(TextTest, RotatedBoldAndUnderlinedText) {
  Canvas canvas(120, 200);
  HFONT up = MakeFont(u"Arial", -20, FW_NORMAL, false, 900);
  SelectObject(canvas.dc(), up);
  SetBkMode(canvas.dc(), TRANSPARENT);
  TextOutW(canvas.dc(), 30, 180, u"HHHHH", 5);
  RECT ink = canvas.Bounds(kBlack);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));  // runs upwards
  EXPECT_LE(ink.bottom, 181);
  EXPECT_GE(ink.left, 30);  // the top of the letters faces left: the cell lies to the right
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(up);

  // A bold request of a family with a bold face uses the face; underline
  // adds a line under the whole string.
  Canvas plain(200, 60), under(200, 60);
  HFONT bold = MakeFont(u"Arial", -20, FW_BOLD);
  LOGFONTW lf = {};
  GetObjectW(bold, sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  HFONT underlined = CreateFontIndirectW(&lf);
  SelectObject(plain.dc(), bold);
  SelectObject(under.dc(), underlined);
  TEXTMETRICW tm = {};
  GetTextMetricsW(plain.dc(), &tm);
  EXPECT_EQ(FW_BOLD, tm.tmWeight);
  EXPECT_EQ(0, tm.tmOverhang);
  for (HDC dc : {plain.dc(), under.dc()}) {
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 10, 10, u"aaa", 3);
  }
  EXPECT_GT(under.Count(kBlack), plain.Count(kBlack));
  EXPECT_GT(under.Bounds(kBlack).bottom, plain.Bounds(kBlack).bottom);
  SelectObject(plain.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(under.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(bold);
  DeleteObject(underlined);
}

// A vertical face ("@" and a family, or a Japanese name that maps to one)
// turns its East Asian glyphs a quarter counter-clockwise in their cells and
// leaves Latin glyphs as they are; the name keeps its "@". A line drawn
// downwards then shows the ideograph "one" standing: a wide stroke.
TEST_F(TextTest, VerticalFacesStandTheirEastAsianGlyphsUpright) {
  struct Case {
    const char16_t *face;
    const char16_t *reported;
    bool vertical;
  } cases[] = {
      {u"IPAGothic", u"IPAGothic", false},
      {u"@IPAGothic", u"@IPAGothic", true},
      {u"@\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"@IPAGothic", true},  // @MS Gothic, in Japanese
  };
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS latin[2] = {};
  for (const Case &c : cases) {
    SCOPED_TRACE(&c - cases);
    Canvas canvas(200, 200);
    HFONT font = MakeFont(c.face, -100, FW_NORMAL, false, 2700, SHIFTJIS_CHARSET);
    SelectObject(canvas.dc(), font);
    WCHAR face[LF_FACESIZE] = {};
    GetTextFaceW(canvas.dc(), LF_FACESIZE, face);
    EXPECT_EQ(std::u16string(c.reported), std::u16string(face));

    GLYPHMETRICS one = {}, a = {};
    ASSERT_NE(GDI_ERROR, GetGlyphOutlineW(canvas.dc(), 0x4E00, GGO_METRICS, &one, 0, nullptr, &identity));
    ASSERT_NE(GDI_ERROR, GetGlyphOutlineW(canvas.dc(), u'A', GGO_METRICS, &a, 0, nullptr, &identity));
    if (c.vertical) {
      EXPECT_GT(one.gmBlackBoxY, 3 * one.gmBlackBoxX);
    } else {
      EXPECT_GT(one.gmBlackBoxX, 3 * one.gmBlackBoxY);
    }
    latin[c.vertical] = a;
    EXPECT_EQ(latin[c.vertical].gmBlackBoxX, latin[0].gmBlackBoxX);
    EXPECT_EQ(latin[c.vertical].gmBlackBoxY, latin[0].gmBlackBoxY);

    SetBkMode(canvas.dc(), TRANSPARENT);
    TextOutW(canvas.dc(), 100, 20, u"\u4E00", 1);
    const RECT ink = canvas.Bounds(kBlack);
    if (c.vertical) {
      EXPECT_GT(ink.right - ink.left, 3 * (ink.bottom - ink.top));
    } else {
      EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
    }
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

TEST_F(TextTest, HugeTextIsDrawnWhereItMeetsTheBitmap) {
  // The string's cell is far larger than the bitmap: the visible part is
  // still drawn.
  Canvas canvas(200, 80);
  HFONT font = MakeFont(u"Arial", -2000);
  SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(canvas.dc(), -100, -1000, u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 40));
  EXPECT_GT(canvas.Count(kBlack), 1000);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, DrawTextLaysOutLines) {
  Canvas canvas(200, 100);
  HFONT font = MakeFont(u"Arial", -16);
  SelectObject(canvas.dc(), font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(canvas.dc(), &tm);
  SIZE extent = {};
  GetTextExtentPoint32W(canvas.dc(), u"File", 4, &extent);
  SetBkMode(canvas.dc(), TRANSPARENT);

  RECT calc = {0, 0, 0, 0};
  EXPECT_EQ(tm.tmHeight, DrawTextW(canvas.dc(), u"&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE));
  EXPECT_EQ(extent.cx, calc.right);
  EXPECT_EQ(tm.tmHeight, calc.bottom);
  EXPECT_EQ(0, canvas.Count(kBlack));

  // Centred both ways in a single line.
  RECT box = {0, 0, 200, 100};
  DrawTextW(canvas.dc(), u"File", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RECT ink = canvas.Bounds(kBlack);
  EXPECT_NEAR(100, (ink.left + ink.right) / 2.0, 3);
  EXPECT_NEAR(50, (ink.top + ink.bottom) / 2.0, 4);

  // The prefix underlines the next character (a row of pixels under the
  // baseline that "File" alone does not have).
  Canvas prefixed(200, 40), bare(200, 40);
  for (Canvas *c : {&prefixed, &bare}) {
    SelectObject(c->dc(), font);
    SetBkMode(c->dc(), TRANSPARENT);
  }
  RECT line = {0, 0, 200, 40};
  DrawTextW(prefixed.dc(), u"&File", -1, &line, DT_SINGLELINE);
  DrawTextW(bare.dc(), u"File", -1, &line, DT_SINGLELINE);
  EXPECT_EQ(tm.tmAscent + 2, prefixed.Bounds(kBlack).bottom);
  EXPECT_GT(prefixed.Count(kBlack), bare.Count(kBlack));

  // Word breaks: three lines in a narrow box.
  RECT narrow = {0, 0, extent.cx + 4, 0};
  EXPECT_EQ(3 * tm.tmHeight, DrawTextW(canvas.dc(), u"File File File", -1, &narrow, DT_CALCRECT | DT_WORDBREAK));

  // An end ellipsis: a line too wide loses characters until it fits with
  // "..."; a line that fits is left whole; the ink stays inside the box.
  SIZE cut = {};
  GetTextExtentPoint32W(canvas.dc(), u"File...", 7, &cut);
  RECT tight = {0, 0, cut.cx + 1, 0};
  DrawTextW(canvas.dc(), u"File File File", -1, &tight, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(cut.cx, tight.right);
  RECT wide = {0, 0, 200, 0};
  DrawTextW(canvas.dc(), u"File", -1, &wide, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(extent.cx, wide.right);
  Canvas cutCanvas(200, 40);
  SelectObject(cutCanvas.dc(), font);
  SetBkMode(cutCanvas.dc(), TRANSPARENT);
  RECT cell = {0, 0, cut.cx + 1, 40};
  DrawTextW(cutCanvas.dc(), u"File File File", -1, &cell, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(cutCanvas.Bounds(kBlack).right, cut.cx + 1);
  EXPECT_GT(cutCanvas.Count(kBlack), 0);
  SelectObject(cutCanvas.dc(), GetStockObject(SYSTEM_FONT));
  for (Canvas *c : {&prefixed, &bare, &canvas}) SelectObject(c->dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(TextTest, OutlineMetricsCarryTheScaledFontBox) {
  Canvas canvas(8, 8);
  struct Case {
    const char16_t *face;
    LONG weight;
  } cases[] = {{u"Arial", FW_NORMAL}, {u"Arial", FW_BOLD}, {u"IPAGothic", FW_NORMAL}, {u"IPAGothic", FW_BOLD}};
  RECT boxes[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    HFONT font = MakeFont(cases[i].face, -100, cases[i].weight);
    SelectObject(canvas.dc(), font);
    const UINT need = GetOutlineTextMetricsW(canvas.dc(), 0, nullptr);
    ASSERT_GT(need, UINT(sizeof(OUTLINETEXTMETRICW)));
    std::vector<BYTE> whole(need);
    auto *otm = reinterpret_cast<OUTLINETEXTMETRICW *>(whole.data());
    ASSERT_EQ(need, GetOutlineTextMetricsW(canvas.dc(), need, otm));
    EXPECT_EQ(need, otm->otmSize);
    // The family name follows the record.
    const size_t at = reinterpret_cast<size_t>(otm->otmpFamilyName);
    ASSERT_LT(at, need);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(whole.data() + at)), cases[i].face);
    // The box is the font file's bounding box at the em height.
    FontFile file(canvas.dc());
    ASSERT_NE(nullptr, file.face());
    const double k = 100.0 / file.face()->units_per_EM;
    const FT_BBox &b = file.face()->bbox;
    EXPECT_EQ(otm->otmrcFontBox.left, std::lround(b.xMin * k));
    EXPECT_EQ(otm->otmrcFontBox.top, std::lround(b.yMax * k));
    EXPECT_EQ(otm->otmrcFontBox.right, std::lround(b.xMax * k));
    EXPECT_EQ(otm->otmrcFontBox.bottom, std::lround(b.yMin * k));
    boxes[i] = otm->otmrcFontBox;
    // A record that is given only its own size gets just that.
    OUTLINETEXTMETRICW head = {};
    EXPECT_EQ(UINT(sizeof head), GetOutlineTextMetricsW(canvas.dc(), sizeof head, &head));
    EXPECT_EQ(0, memcmp(&head, otm, sizeof head));
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  // A real bold face has a box of its own; a face without one is made bold
  // from the regular outlines and keeps their box.
  EXPECT_NE(0, memcmp(&boxes[0], &boxes[1], sizeof(RECT)));
  EXPECT_EQ(0, memcmp(&boxes[2], &boxes[3], sizeof(RECT)));
  EXPECT_EQ(0u, GetOutlineTextMetricsW(nullptr, 0, nullptr));
}

TEST_F(TextTest, DetailedLogAndRefusedText) {
  Canvas canvas(40, 20);
  HDC dc = canvas.dc();
  auto log = [&] {
    std::string text(Standin_GdiDrawLog(dc, nullptr, 0), '\0');
    Standin_GdiDrawLog(dc, text.data(), text.size());
    text.pop_back();
    Standin_GdiClearDrawLog(dc);
    return text;
  };
  const POINT line[2] = {{1, 2}, {30, 4}};
  // Names only, as ever, until the detailed mode is asked for.
  SetTextColor(dc, kRed);
  ExtTextOutW(dc, 3, 4, 0, nullptr, u"Ab", 2, nullptr);
  Polyline(dc, line, 2);
  EXPECT_EQ(log(), "ExtTextOutW\nPolyline\n");
  ASSERT_TRUE(Standin_GdiSetDetailedLog(dc, TRUE));
  HFONT font = MakeFont(u"Arial", -12, FW_BOLD, false, 900);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0x80, 0xFF));
  SelectObject(dc, font);
  SelectObject(dc, pen);
  SetTextColor(dc, kRed);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_CENTER);
  ExtTextOutW(dc, 3, 4, ETO_CLIPPED, nullptr, u"\u00c4\"b", 3, nullptr);
  Polyline(dc, line, 2);
  EXPECT_EQ(log(),
            "SelectObject font \"Arial\" height -12 weight 700 italic 0 escapement 900\n"
            "SelectObject pen style 0 width 3 color 0xFF8000\n"
            "SetTextColor 0x0000FF\n"
            "SetBkMode 1\n"
            "SetTextAlign 0x1E\n"
            "ExtTextOutW 3,4 options 0x4 \"\xC3\x84\\\"b\"\n"
            "Polyline 2: (1,2) (30,4)\n");
  // A lone surrogate shows as the replacement character: the log stays UTF-8.
  const WCHAR lone[] = {u'a', WCHAR(0xD800)};
  TextOutW(dc, 0, 0, lone, 2);
  EXPECT_EQ(log(), "TextOutW 0,0 \"a\xEF\xBF\xBD\"\n");
  // Refused text: the next call, then every call until the fault is ended.
  ASSERT_TRUE(Standin_GdiRefuseText(dc, 1));
  EXPECT_FALSE(TextOutW(dc, 5, 6, u"x", 1));
  EXPECT_EQ(DWORD(ERROR_GEN_FAILURE), GetLastError());
  EXPECT_TRUE(TextOutW(dc, 5, 6, u"x", 1));
  EXPECT_EQ(log(), "TextOutW 5,6 \"x\" -> FALSE\nTextOutW 5,6 \"x\"\n");
  Standin_GdiRefuseText(dc, -1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, u"x", 1, nullptr));
  Standin_GdiRefuseText(dc, 0);
  EXPECT_TRUE(ExtTextOutW(dc, 0, 0, 0, nullptr, u"x", 1, nullptr));
  // DrawTextW takes one refusal for the whole call: none of its lines is
  // drawn and it answers 0, not the height.
  Canvas lines(120, 60);
  HFONT upright = MakeFont(u"Arial", -16);
  SelectObject(lines.dc(), upright);
  SetBkMode(lines.dc(), TRANSPARENT);
  RECT box = {0, 0, 120, 60};
  ASSERT_TRUE(Standin_GdiRefuseText(lines.dc(), 1));
  EXPECT_EQ(0, DrawTextW(lines.dc(), u"One\nTwo", -1, &box, 0));
  EXPECT_EQ(DWORD(ERROR_GEN_FAILURE), GetLastError());
  EXPECT_EQ(0, lines.Count(kBlack));
  EXPECT_GT(DrawTextW(lines.dc(), u"One\nTwo", -1, &box, 0), 0);
  EXPECT_GT(lines.Count(kBlack), 0);
  SelectObject(lines.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(upright);
  EXPECT_FALSE(Standin_GdiSetDetailedLog(nullptr, TRUE));
  EXPECT_FALSE(Standin_GdiRefuseText(nullptr, 1));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(font);
  DeleteObject(pen);
}

}  // namespace
