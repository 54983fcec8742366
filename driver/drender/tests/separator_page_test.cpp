// The separator sheets' text: outlines built by hand turned into path bytes,
// the size and sheet arithmetic, and whole sheets drawn with real fonts.
#include "imposition/separator_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <standin/control.h>
#include <win/wingdi.h>

#include "job/command_templates.h"
#include "device_fixture.h"
#include "output/page_store.h"
#include "xl_capture_fixture.h"

namespace {

// ---- outlines built by hand ----------------------------------------------------

// A GGO_NATIVE outline: contours of records whose points are given in whole
// units, or as raw 16.16 values.
class Outline {
 public:
  Outline &Contour(int32_t x, int32_t y) { return ContourFixed(x * 65536, y * 65536); }
  Outline &ContourFixed(int32_t x, int32_t y) {
    Finish();
    header_ = bytes_.size();
    Put32(0);
    Put32(TT_POLYGON_TYPE);
    Put32(uint32_t(x));
    Put32(uint32_t(y));
    return *this;
  }
  Outline &Record(WORD wType, std::initializer_list<std::pair<int32_t, int32_t>> points, int nCountDelta = 0) {
    Put16(wType);
    Put16(WORD(int(points.size()) + nCountDelta));
    for (const auto &[x, y] : points) {
      Put32(uint32_t(x * 65536));
      Put32(uint32_t(y * 65536));
    }
    return *this;
  }
  Outline &Line(std::initializer_list<std::pair<int32_t, int32_t>> points) { return Record(TT_PRIM_LINE, points); }
  Outline &Spline(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    return Record(TT_PRIM_QSPLINE, points);
  }
  // The bytes, with every contour's size filled in; cbDelta is added to the
  // size of the last contour.
  std::vector<uint8_t> Bytes(int cbDelta = 0) {
    Finish(cbDelta);
    return bytes_;
  }

 private:
  void Finish(int cbDelta = 0) {
    if (header_ == SIZE_MAX) return;
    const uint32_t cb = uint32_t(bytes_.size() - header_ + cbDelta);
    memcpy(bytes_.data() + header_, &cb, 4);
    header_ = SIZE_MAX;
  }
  void Put16(uint16_t v) { bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  void Put32(uint32_t v) {
    bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  std::vector<uint8_t> bytes_;
  size_t header_ = SIZE_MAX;
};

// The offsets of a relative path's embedded points.
std::vector<std::pair<int, int>> Offsets(const XlDecOp &op) {
  std::vector<std::pair<int, int>> v;
  const XlDecAttr *pType = op.Find("PointType");
  if (!pType) return v;
  const bool bBytes = pType->value.values[0] == 1;
  const size_t step = bBytes ? 2 : 4;
  for (size_t i = 0; i + step <= op.data.size(); i += step) {
    if (bBytes) {
      v.emplace_back(int8_t(op.data[i]), int8_t(op.data[i + 1]));
    } else {
      v.emplace_back(int16_t(op.data[i] | op.data[i + 1] << 8), int16_t(op.data[i + 2] | op.data[i + 3] << 8));
    }
  }
  return v;
}

std::vector<XlDecOp> Decode(const std::vector<uint8_t> &bytes) {
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  return ops;
}

std::vector<std::string> Names(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> v;
  for (const XlDecOp &op : ops) v.push_back(op.Name());
  return v;
}

// A glyph drawn: the first point of its first contour.
struct DrawnGlyph {
  int x;
  int y;
};

// The glyphs of a stream: each ends with its PaintPath.
std::vector<DrawnGlyph> Glyphs(const std::vector<XlDecOp> &ops) {
  std::vector<DrawnGlyph> glyphs;
  bool bStarted = false;
  DrawnGlyph current = {};
  for (const XlDecOp &op : ops) {
    if (op.Name() == "SetCursor" && !bStarted) {
      const XlDecAttr *pPoint = op.Find("Point");
      if (pPoint) current = {int(pPoint->value.values[0]), int(pPoint->value.values[1])};
      bStarted = true;
    } else if (op.Name() == "PaintPath") {
      glyphs.push_back(current);
      bStarted = false;
    }
  }
  return glyphs;
}

using SeparatorPathTest = XlCaptureTest;

// ---- outlines to paths ---------------------------------------------------------------

// A spline record Q1..Qn from the current point P gives n - 1 cubic curves,
// each sent as offsets from its own start; divisions truncate toward zero, so
// negative coordinates round up. The page's y grows downwards.
TEST_F(SeparatorPathTest, SplinesBecomeCubicCurvesWithTruncatedThirds) {
  struct Case {
    const char *name;
    std::pair<int, int> start;
    std::initializer_list<std::pair<int32_t, int32_t>> q;
    std::vector<std::pair<int, int>> offsets;
    int64_t nPointType;
  };
  const Case cases[] = {
      // c1 = (trunc(-4/3) + trunc(-7/3), trunc(-16/3) + trunc(5/3)) = (-3, -4),
      // c2 = (trunc(-4/3) + trunc(4/3), trunc(-16/3) + trunc(-3/3)) = (0, -6).
      {"one curve, negative points", {-7, 5}, {{-2, -8}, {4, -3}}, {{4, 9}, {7, 11}, {11, 8}}, 1},
      // First curve to M = (trunc(-13/2), 3) = (-6, 3) with c1 = (0, 1) and
      // c2 = (trunc(-13/6) - 3, 1 + 4) = (-5, 5); the second from M to Q3.
      {"two curves through a truncated midpoint",
       {10, -10},
       {{-5, 7}, {-8, -1}, {3, 3}},
       {{-10, -11}, {-15, -15}, {-16, -13}, {-1, 2}, {2, 2}, {9, 0}},
       1},
      {"offsets beyond a byte", {0, 0}, {{300, 0}, {300, 300}}, {{200, 0}, {300, -100}, {300, -300}}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> outline =
        Outline().Contour(c.start.first, c.start.second).Spline(c.q).Bytes();
    ASSERT_EQ(1, Sep_WriteGlyphPath(Dev(), outline.data(), DWORD(outline.size()), 0, 0, 0));
    const std::vector<XlDecOp> ops = Decode(Take());
    ASSERT_EQ(Names(ops), (std::vector<std::string>{"SetCursor", "BezierRelPath", "CloseSubPath", "PaintPath"}));
    EXPECT_EQ(ops[0].Find("Point")->value.values, (std::vector<int64_t>{c.start.first, -c.start.second}));
    EXPECT_EQ(ops[1].Find("NumberOfPoints")->value.values[0], int64_t(c.offsets.size()));
    EXPECT_EQ(ops[1].Find("PointType")->value.values[0], c.nPointType);
    EXPECT_EQ(Offsets(ops[1]), c.offsets);
  }
}

// Two contours, exact bytes: the first of lines only (byte offsets, then one
// that needs 16 bits) is not closed; the second ends with a spline and is;
// one PaintPath for the glyph. Points land at (x + px, y + h - py), px and
// py the integer parts of the coordinates (-0.5 is -1).
TEST_F(SeparatorPathTest, GlyphOutlineBecomesPathBytes) {
  Outline outline;
  outline.Contour(1, 2).Line({{5, 2}, {5, 9}}).Line({{300, 9}});
  outline.ContourFixed(-0x8000, 0).Spline({{4, 0}, {4, 4}});
  const std::vector<uint8_t> bytes = outline.Bytes();
  ASSERT_EQ(1, Sep_WriteGlyphPath(Dev(), bytes.data(), DWORD(bytes.size()), 50, 100, 200));
  const std::vector<uint8_t> expected = {
      0xD3, 0x65, 0x00, 0xF8, 0x00, 0xF8, 0x4C, 0x6B,                          // SetCursor (101, 248)
      0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D,              // LineRelPath, 2 byte points
      0xFB, 0x04, 0x04, 0x00, 0x00, 0xF9,                                      //   (4, 0) (0, -7)
      0xC1, 0x01, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9D,              // LineRelPath, 1 16-bit point
      0xFB, 0x04, 0x27, 0x01, 0x00, 0x00,                                      //   (295, 0)
      0xD3, 0x63, 0x00, 0xFA, 0x00, 0xF8, 0x4C, 0x6B,                          // SetCursor (99, 250)
      0xC1, 0x03, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x95,              // BezierRelPath, 3 byte points
      0xFB, 0x06, 0x03, 0x00, 0x04, 0xFF, 0x05, 0xFC,                          //   (3, 0) (4, -1) (5, -4)
      0x84,                                                                    // CloseSubPath
      0x86,                                                                    // PaintPath
  };
  EXPECT_EQ(Take(), expected);
}

// Only the bytes given are read: a contour size or a record count that
// reaches past them ends the outline where it is. What was sent is painted.
TEST_F(SeparatorPathTest, DamagedOutlinesAreReadOnlyWithinTheirBytes) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> ops;
  };
  const std::vector<uint8_t> good = Outline().Contour(0, 0).Line({{1, 1}}).Bytes();
  std::vector<uint8_t> truncated = good;
  truncated.resize(good.size() - 1);  // the contour claims one byte more than there is
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + sizeof(TTPOLYGONHEADER) - 1);
  const Case cases[] = {
      {"contour larger than the data", truncated, {}},
      {"header cut short", shortHeader, {}},
      {"contour size below its header", Outline().Contour(0, 0).Bytes(-1), {}},
      {"record count past its contour",
       Outline().Contour(0, 0).Line({{1, 1}}).Record(TT_PRIM_LINE, {{2, 2}}, 5).Line({{3, 3}}).Bytes(),
       {"SetCursor", "LineRelPath", "PaintPath"}},
      {"record header cut short",
       [] {
         std::vector<uint8_t> v = Outline().Contour(0, 0).Line({{1, 1}}).Bytes(2);
         v.insert(v.end(), {TT_PRIM_LINE, 0});
         return v;
       }(),
       {"SetCursor", "LineRelPath", "PaintPath"}},
      {"records of another kind are left out",
       Outline().Contour(0, 0).Record(TT_PRIM_CSPLINE, {{1, 1}, {2, 2}, {3, 3}}).Line({{4, 4}}).Bytes(),
       {"SetCursor", "LineRelPath", "PaintPath"}},
      {"no contour", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size heap copy: a read past its end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> copy(c.bytes.empty() ? nullptr : new uint8_t[c.bytes.size()]);
    if (copy) memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(1, Sep_WriteGlyphPath(Dev(), copy.get(), DWORD(c.bytes.size()), 0, 0, 0));
    EXPECT_EQ(Names(Decode(Take())), c.ops);
  }
}

// ---- sizes and sheets ------------------------------------------------------------------

// The next size is MulDiv(points, available, needed), at least one smaller
// than the current; 0 means nothing fits.
TEST(SeparatorArithmetic, ShrinkingStepsDownToZero) {
  struct Case {
    int nPoints;
    int32_t nAvailable, nNeeded;
    int nExpected;
  };
  const Case cases[] = {
      {48, 500, 1000, 24},
      {48, 1000, 1010, 47},  // 47.5 rounds back to 48
      {10, 999, 1000, 9},
      {2, 2, 3, 1},
      {1, 2, 3, 0},  // 0.67 rounds to 1, the current size
      {1, 1, 3, 0},
      {10, 0, 100, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.nExpected, Sep_ShrinkPointSize(c.nPoints, c.nAvailable, c.nNeeded))
        << c.nPoints << " " << c.nAvailable << "/" << c.nNeeded;
  }
}

// Sheets printed: half the copy side counter; a half-used last sheet (odd
// side counter) adds one when collated copies are made, else the copies of
// the last page.
TEST(SeparatorArithmetic, SheetsCountedFromTheSideCounters) {
  struct Case {
    int32_t nSides, nCopySides;
    short dmCollate;
    uint8_t bCollate;
    short dmCopies;
    int16_t nLastCopies;
    int32_t nExpected;
  };
  const Case cases[] = {
      {10, 10, 0, 0, 1, 1, 5},  // five one-sided sheets, one copy
      {4, 12, 0, 0, 3, 3, 6},
      {3, 3, 0, 0, 1, 1, 2},
      {3, 9, 1, 0, 3, 3, 5},  // collated by the DEVMODE
      {3, 9, 0, 1, 3, 3, 5},  // collated by the settings record
      {3, 9, 1, 0, 1, 3, 6},  // collated, but one copy asked for
      {3, 9, 0, 0, 3, 3, 6},  // not collated
  };
  auto pdev = std::make_unique<PDEV>();
  for (const Case &c : cases) {
    pdev->nSideCounter = c.nSides;
    pdev->nCopySideCounter = c.nCopySides;
    pdev->Settings.DriverDM.dmPublic.dmCollate = c.dmCollate;
    pdev->Settings.DriverDM.OemDev.bCollate = c.bCollate;
    pdev->Settings.DriverDM.dmPublic.dmCopies = c.dmCopies;
    pdev->nLastPageCopies = c.nLastCopies;
    EXPECT_EQ(c.nExpected, Sep_CountPrintedSheets(pdev.get())) << c.nSides << " " << c.nCopySides;
  }
}

// ---- whole sheets with real fonts ------------------------------------------------------

class SeparatorSheetTest : public DeviceRecordTest {
 protected:
  void SetUp() override {
    DeviceRecordTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(g_Drender.pModel, nullptr);
    pdev_ = MakeRecord(Settings(kA4, 2100, 2970, 600));
    store_ = Out_CreateStore(1, STORE_KIND_MEMORY);
    ASSERT_NE(store_, nullptr);
    pdev_->bCaptureMode = 1;
    pdev_->pCaptureStore = store_;
    // Values without descenders, so that every glyph lies between its
    // line's top and baseline.
    const WCHAR host[17] = u"ws42";
    memcpy(reinterpret_cast<BYTE *>(&pdev_->Settings.DevDM) + offsetof(DevDMode, szHostName), host, sizeof host);
    memcpy(pdev_->Settings.DevDM.szAccessNumber, "123", 4);
    ASSERT_TRUE(Standin_ImpersonateUser(u"Ann", u"S-1-5-21-1844237615-2914328075-4120197366-1005", FALSE));
  }
  void TearDown() override {
    Standin_RevertImpersonation();
    if (pdev_) {
      pdev_->bCaptureMode = 0;
      pdev_->pCaptureStore = nullptr;
    }
    Out_DestroyStore(store_);
    DeviceRecordTest::TearDown();
  }

  std::vector<XlDecOp> TakeOps() {
    std::vector<uint8_t> bytes(store_->dwHighWater);
    uint32_t cbRead = 0;
    if (!bytes.empty()) {
      EXPECT_TRUE(Out_ReadStore(store_, 0, bytes.data(), uint32_t(bytes.size()), &cbRead));
    }
    Out_ResetStore(store_, TRUE);
    return Decode(bytes);
  }

  PDEV *pdev_ = nullptr;
  PageStore *store_ = nullptr;
};

// Every printable character is a glyph of its own PaintPath, drawn black on
// its line: the title (baseline at twice its font's height) above a third of
// the page, the body lines from a third of the page one body line height
// apart, the printer name two line heights above the bottom. A blank host
// line keeps the lines below it in place; the start sheet has no sheets line.
TEST_F(SeparatorSheetTest, LinesOfGlyphPathsInTheirPlaces) {
  struct Case {
    int bEnd;
    int32_t nHostFlag;
    uint8_t nColorMode;
    const char *colorSpace;
    const char *brush;
    // Glyphs of the title and of the bands of user, host, access number,
    // sheets and printer lines.
    std::vector<int> glyphs;
  };
  const Case cases[] = {
      // "SeparatorPage(Start)"; "User Name\t:Ann"; "Host Name\t:ws42";
      // "Access Number\t:123"; -; "ZT7210 Test".
      {0, 1, 2, "SetColorSpace ColorSpace=ubyte{2}", "SetBrushSource RGBColor=ubyte_array[3]{0,0,0}",
       {20, 12, 13, 16, 0, 10}},
      // "SeparatorPage(End)"; ...; no host line; ...; "Sheet Number\t:5".
      {1, 0, 1, "SetColorSpace ColorSpace=ubyte{1}", "SetBrushSource GrayLevel=ubyte{0}",
       {18, 12, 0, 16, 13, 10}},
  };
  const int32_t W = pdev_->Geometry.nPrintableWidth, P = pdev_->Geometry.nPrintableHeight;
  const int32_t h = MulDiv(48, 600, 72), g = MulDiv(10, 600, 72);
  pdev_->nSideCounter = 10;
  pdev_->nCopySideCounter = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bEnd);
    g_Drender.pModel->Separator_HostName = c.nHostFlag;
    g_Drender.pModel->Separator_AccessNum = 1;
    pdev_->Settings.DriverDM.OemDev.nColorMode = c.nColorMode;
    ASSERT_EQ(1, Sep_DrawSeparatorPage(pdev_, nullptr, nullptr, W, P, c.bEnd));
    const std::vector<XlDecOp> ops = TakeOps();
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0].Name(), "NewPath");
    EXPECT_EQ(ops[1].Listing(), c.colorSpace);
    EXPECT_EQ(ops[2].Listing(), c.brush);
    int nPaints = 0;
    for (size_t i = 3; i < ops.size(); ++i) {
      const std::string name = ops[i].Name();
      EXPECT_TRUE(name == "SetCursor" || name == "LineRelPath" || name == "BezierRelPath" ||
                  name == "CloseSubPath" || name == "PaintPath")
          << name;
      nPaints += name == "PaintPath";
    }
    std::vector<int> bands(6, 0);
    for (const DrawnGlyph &glyph : Glyphs(ops)) {
      EXPECT_GE(glyph.x, 0);
      EXPECT_LT(glyph.x, W);
      // A glyph lies above its baseline, round ones a little below it.
      auto near = [&](int32_t nBaseline, int32_t nHeight) {
        return glyph.y > nBaseline - nHeight * 4 / 5 && glyph.y <= nBaseline + nHeight / 5;
      };
      int band = -1;
      if (near(2 * h, h)) band = 0;
      for (int k = 0; k < 4; ++k) {
        if (near(P / 3 + (k + 1) * g, g)) band = 1 + k;
      }
      if (near(P - g, g)) band = 5;
      ASSERT_NE(band, -1) << glyph.x << "," << glyph.y;
      ++bands[band];
    }
    EXPECT_EQ(bands, c.glyphs);
    EXPECT_EQ(nPaints, std::accumulate(c.glyphs.begin(), c.glyphs.end(), 0));
  }
}

// On a page narrower than any size the sheet has no text and the call fails;
// a title too wide for the page is drawn smaller, within the page.
TEST_F(SeparatorSheetTest, TitleShrinksToThePageOrFails) {
  const int32_t P = pdev_->Geometry.nPrintableHeight;
  g_Drender.pModel->Separator_HostName = g_Drender.pModel->Separator_AccessNum = 1;
  EXPECT_EQ(0, Sep_DrawSeparatorPage(pdev_, nullptr, nullptr, 2, P, 0));
  EXPECT_EQ(Names(TakeOps()), (std::vector<std::string>{"NewPath", "SetColorSpace", "SetBrushSource"}));

  ASSERT_EQ(1, Sep_DrawSeparatorPage(pdev_, nullptr, nullptr, 1200, P, 0));
  const std::vector<DrawnGlyph> glyphs = Glyphs(TakeOps());
  ASSERT_GE(glyphs.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {  // the title's glyphs come first
    EXPECT_GE(glyphs[i].x, 0);
    EXPECT_LT(glyphs[i].x, 1200);
  }

}

// Spaces, tabs and other characters without a printable class only advance;
// U+30FC is always drawn.
TEST_F(SeparatorSheetTest, WhichCharactersAreDrawn) {
  HDC hdc = GetDC(nullptr);
  ASSERT_NE(hdc, nullptr);
  // The record's default font: a Japanese face, which has U+30FC.
  LOGFONTW lf = pdev_->lfDefaultFont;
  lf.lfHeight = 100;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  struct Case {
    const WCHAR *text;
    int nGlyphs;
  };
  const Case cases[] = {
      {u"AB", 2},      {u"A B", 2}, {u"A\tB", 2}, {u"\u3000", 0}, {u"\x01\x7F", 0},
      {u"\u30FC", 1},  {u"", 0},
  };
  std::vector<std::vector<DrawnGlyph>> drawn;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<WCHAR>::length(c.text)));
    EXPECT_EQ(1, Sep_DrawText(pdev_, hdc, c.text, 100, 10, 20));
    drawn.push_back(Glyphs(TakeOps()));
    EXPECT_EQ(int(drawn.back().size()), c.nGlyphs);
  }
  // B moves on by the space's width (and the tab's).
  ABC space = {}, tab = {};
  ASSERT_TRUE(GetCharABCWidthsW(hdc, u' ', u' ', &space));
  ASSERT_TRUE(GetCharABCWidthsW(hdc, u'\t', u'\t', &tab));
  EXPECT_EQ(drawn[1][1].x - drawn[0][1].x, space.abcA + int(space.abcB) + space.abcC);
  EXPECT_EQ(drawn[2][1].x - drawn[0][1].x, tab.abcA + int(tab.abcB) + tab.abcC);
  int32_t w = 0;
  ASSERT_EQ(1, Sep_MeasureText(hdc, u"A B", &w));
  int32_t a = 0, b = 0;
  ASSERT_EQ(1, Sep_MeasureText(hdc, u"A", &a));
  ASSERT_EQ(1, Sep_MeasureText(hdc, u"B", &b));
  EXPECT_EQ(w, a + b + space.abcA + int(space.abcB) + space.abcC);
  SelectObject(hdc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, hdc);
}

}  // namespace
