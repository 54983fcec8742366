// tavlin print of jobs whose driver makes separator sheets, covers from their
// own trays and booklets: every sheet side summarised from the decoded
// stream (tray, paper, orientation, duplex, and which page of the document
// lies in which cell) and compared with a table.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMarkY = 1234;

// One line per sheet side: "TRAY ORIENTATION SIZE SIDES: CELLS". The tray is
// the media source in force (T1, T2, T3 the cassettes, MP the multi-purpose
// tray), the orientation P or L with "180" when the side is turned half
// round, the size A4 or the size's number, the sides 1 (simplex) or 2
// (duplex). CELLS are the side's cells in the order they are written: the
// number of the document page drawn there, or "-" for an empty cell; a side
// without any cell is "blank".
std::vector<std::string> SideSummary(const std::vector<XlDecOp> &ops) {
  auto value = [](const XlDecOp &op, const char *name) -> int64_t {
    const XlDecAttr *a = op.Find(name);
    return a && !a->value.values.empty() ? a->value.values[0] : -1;
  };
  std::vector<std::string> sides;
  std::string tray = "?", sides2 = "?", head;
  std::vector<std::string> cells;
  bool in = false, cellStarted = false;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    if (name == "BeginPage") {
      if (const int64_t m = value(op, "MediaSource"); m >= 0) {
        tray = m == 4 ? "T1" : m == 5 ? "T2" : m == 7 ? "T3" : m == 3 ? "MP" : "tray" + std::to_string(m);
      }
      if (op.Find("DuplexPageMode")) sides2 = "2";
      if (op.Find("SimplexPageMode")) sides2 = "1";
      const int64_t o = value(op, "Orientation"), size = value(op, "MediaSize");
      head = tray + " " + (o == 0 || o == 2 ? "P" : "L") + (o >= 2 ? "180" : "") + " " +
             (size == 2 ? std::string("A4") : std::to_string(size)) + " " + sides2 + ":";
      cells.clear();
      in = true;
      cellStarted = false;
    } else if (!in) {
      continue;
    } else if (name == "SetPageDefaultCTM" || (name == "SetPageOrigin" && !cellStarted)) {
      // A cell begins with its transform: the first origin of the side, or a
      // return to the default transform.
      cells.push_back("-");
      cellStarted = true;
    } else if (name == "SetCursor" && !cells.empty()) {
      const XlDecAttr *p = op.Find("Point");
      if (p && p->value.values.size() == 2 && p->value.values[1] == kMarkY)
        cells.back() = std::to_string(p->value.values[0] / 10);
    } else if (name == "EndPage") {
      std::string line = head;
      if (cells.empty()) line += " blank";
      for (const std::string &c : cells) line += " " + c;
      sides.push_back(line);
      in = false;
    }
  }
  return sides;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += l + "\n";
  return s;
}

class CoverPrintTest : public StandinTest {
 protected:
  // A copy of the package whose device description has the driver make the
  // covers; the deliverables are linked from the build.
  void SetUp() override {
    StandinTest::SetUp();
    package_ = HomeDir() + "/package";
    MakeTavlinPackage(package_, TestBinDir(), COVERS_MODEL_XDT);
  }

  // A document of nPages portrait A4 pages from tray 1, with the given
  // settings members. Page n draws a rectangle whose corner is at (10 n,
  // kMarkY), which tells the summary which page it is.
  // dmDuplex 2 prints on both sides (long edge); dmCopies uncollated copies.
  std::string Job(int nPages, const std::string &oemdev, int dmDuplex = 1, int dmCopies = 1) {
    std::string job =
        "{\"devmode\": {\"dmPaperSize\": 9, \"dmOrientation\": 1, \"dmDefaultSource\": 257, \"dmDuplex\": " +
        std::to_string(dmDuplex) + ", \"dmCopies\": " + std::to_string(dmCopies) +
        ", \"dmCollate\": 0, \"dmPrintQuality\": 600, \"dmYResolution\": 600}, \"oemdev\": {" + oemdev +
        "}, \"pages\": [";
    for (int i = 1; i <= nPages; ++i) {
      if (i > 1) job += ", ";
      job += "{\"calls\": [{\"call\": \"Rectangle\", \"rect\": [" + std::to_string(10 * i) + ", " +
             std::to_string(kMarkY) + ", " + std::to_string(10 * i + 50) + ", " + std::to_string(kMarkY + 50) +
             "]}]}";
    }
    job += "]}";
    const std::string path = HomeDir() + "/job.json";
    std::ofstream(path) << job;
    return path;
  }

  std::vector<XlDecOp> Print(const std::string &jobPath) {
    return PrintAndDecode(HomeDir(), jobPath, package_ + "/tavlin");
  }

  std::string package_;
};

// Booklets, covers and separator sheets: every sheet side of the job.
TEST_F(CoverPrintTest, SheetSidesOfCoversSeparatorsAndBooklets) {
  const std::string booklet = "\"nDuplex\": 3";
  const std::string front = "\"bFrontCover\": 1, \"nFrontCoverTray\": 258, \"nFrontCoverMode\": ";
  const std::string back = "\"bBackCover\": 1, \"nBackCoverTray\": 259, \"nBackCoverMode\": ";
  const std::string separator =
      "\"CoverPrinter.bSeparator\": 1, \"CoverPrinter.nSeparatorTray\": 4, \"CoverPrinter.nSeparatorMode\": ";
  struct Case {
    const char *what;
    int nPages;
    std::string oemdev;
    int dmDuplex;
    std::vector<std::string> sides;
  } cases[] = {
      {"five-page booklet: three empty cells", 5, booklet, 1,
       {"T1 L A4 2: - 1", "T1 L A4 2: 2 -", "T1 L A4 2: - 3", "T1 L A4 2: 4 5"}},
      {"booklet turned half round: every side", 4, booklet + ", \"bRotate180\": 1", 1,
       {"T1 L180 A4 2: 4 1", "T1 L180 A4 2: 2 3"}},
      {"ten-page booklet with both covers on both sides: pages 1, 2, 9, 10 on the cover sheet", 10,
       booklet + ", " + front + "3, " + back + "3", 1,
       {"T2 L A4 2: 10 1", "T2 L A4 2: 2 9", "T1 L A4 2: - 3", "T1 L A4 2: 4 -", "T1 L A4 2: 8 5",
        "T1 L A4 2: 6 7"}},
      {"booklet with a blank front cover: an empty cover sheet", 4, booklet + ", " + front + "1", 1,
       {"T2 L A4 2: - -", "T2 L A4 2: - -", "T1 L A4 2: 4 1", "T1 L A4 2: 2 3"}},
      {"front cover on one side, one-page document, duplex: the cover's back stays blank", 1, front + "2", 2,
       {"T2 P A4 2: 1", "T2 P A4 2: blank"}},
      {"front cover on both sides from a one-page document: one blank back, no further side", 1, front + "3", 2,
       {"T2 P A4 2: 1", "T2 P A4 2: blank"}},
      {"front cover on both sides: pages 1 and 2 on the cover sheet", 3, front + "3", 2,
       {"T2 P A4 2: 1", "T2 P A4 2: 2", "T1 P A4 2: 3", "T1 P A4 2: blank"}},
      {"blank front cover: both sides blank, no page used", 2, front + "1", 2,
       {"T2 P A4 2: blank", "T2 P A4 2: blank", "T1 P A4 2: 1", "T1 P A4 2: 2"}},
      {"blank front cover, simplex", 2, front + "1", 1,
       {"T2 P A4 1: blank", "T1 P A4 1: 1", "T1 P A4 1: 2"}},
      {"back cover on one side: a blank inside precedes the last page", 4, back + "2", 2,
       {"T1 P A4 2: 1", "T1 P A4 2: 2", "T1 P A4 2: 3", "T1 P A4 2: blank", "T3 P A4 2: blank",
        "T3 P A4 2: 4"}},
      {"back cover on both sides: the last two pages", 4, back + "3", 2,
       {"T1 P A4 2: 1", "T1 P A4 2: 2", "T3 P A4 2: 3", "T3 P A4 2: 4"}},
      {"blank back cover after an odd page count", 3, back + "1", 2,
       {"T1 P A4 2: 1", "T1 P A4 2: 2", "T1 P A4 2: 3", "T1 P A4 2: blank", "T3 P A4 2: blank",
        "T3 P A4 2: blank"}},
      {"start separator, duplex: a sheet of its own", 3, separator + "2", 2,
       {"MP P A4 2: -", "MP P A4 2: blank", "T1 P A4 2: 1", "T1 P A4 2: 2", "T1 P A4 2: 3", "T1 P A4 2: blank"}},
      {"end separator, duplex: the last sheet closed before it", 3, separator + "3", 2,
       {"T1 P A4 2: 1", "T1 P A4 2: 2", "T1 P A4 2: 3", "T1 P A4 2: blank", "MP P A4 2: -", "MP P A4 2: blank"}},
      {"end separator, simplex", 2, separator + "3", 1, {"T1 P A4 1: 1", "T1 P A4 1: 2", "MP P A4 1: -"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(SideSummary(Print(Job(c.nPages, c.oemdev, c.dmDuplex)))), Joined(c.sides));
  }
}

// The separator sheet: upright, from its own tray, a frame around the page
// area (A4 at 600 dpi less equal margins), one copy.
TEST_F(CoverPrintTest, SeparatorSheetIsFramedUprightWithOneCopy) {
  std::vector<XlDecOp> ops = Print(Job(1, "\"CoverPrinter.bSeparator\": 1, \"CoverPrinter.nSeparatorMode\": 2, "
                                          "\"CoverPrinter.nSeparatorTray\": 4",
                                      1, 3));
  std::vector<std::string> page = PageListing(ops);
  const std::vector<std::string> expected = {
      "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy{99,99}",
      "SetPageScale PageScale=real32_xy{1,1}",
      "SetBrushSource NullBrush=ubyte{0}",
      "RectanglePath BoundingBox=uint16_box{0,0,4762,6817}",
      "PaintPath",
  };
  ASSERT_GE(page.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + expected.size()), expected);
  EXPECT_EQ(AttrValues(ops, "EndPage", "PageCopies"), (std::vector<int64_t>{1, 3}));
}

// The sample booklet with both covers: the cover sheet from the cover tray
// first, then two body sheets.
TEST_F(CoverPrintTest, BookletExample) {
  std::vector<std::string> sides =
      SideSummary(Print(std::string(TAVLIN_SOURCE_DIR) + "/examples/booklet_10.json"));
  ASSERT_EQ(sides.size(), 6u);
  for (size_t i = 0; i < sides.size(); ++i) {
    EXPECT_EQ(sides[i].substr(0, 10), i < 2 ? "T2 L A4 2:" : "T1 L A4 2:") << sides[i];
  }
}


// The separator sheets' text after the frame: black glyph paths, each its own
// PaintPath, the title's (above a third of the page) first, then the body
// lines; the end sheet's lines include the sheets printed before it.
TEST_F(CoverPrintTest, SeparatorSheetTextIsGlyphPaths) {
  const int32_t P = 6817, g = 83;  // the page area's height; a 10-point line at 600 dpi
  struct Case {
    const char *what;
    const char *mode;
    size_t nSheet;           // the separator sheet's place among the job's three sheets
    int nTitleGlyphs;        // "SeparatorPage(Start)", "SeparatorPage(End)"
    int nSheetsLineGlyphs;   // "Sheet Number\t:2": two simplex sheets before it
  } cases[] = {{"start sheet", "2", 0, 20, 0}, {"end sheet", "3", 2, 18, 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops =
        Print(Job(2, "\"CoverPrinter.bSeparator\": 1, \"CoverPrinter.nSeparatorTray\": 4, "
                     "\"CoverPrinter.nSeparatorMode\": " + std::string(c.mode)));
    std::vector<std::vector<const XlDecOp *>> sheets;
    for (const XlDecOp &op : ops) {
      if (op.Name() == "BeginPage") sheets.emplace_back();
      if (!sheets.empty()) sheets.back().push_back(&op);
    }
    ASSERT_EQ(sheets.size(), 3u);
    const std::vector<const XlDecOp *> &sheet = sheets[c.nSheet];
    size_t i = 0;
    while (i < sheet.size() && sheet[i]->Name() != "NewPath") ++i;
    ASSERT_LT(i, sheet.size());
    std::vector<std::pair<int64_t, int64_t>> glyphs;  // the first point of each glyph
    bool bGlyph = false;
    for (++i; i < sheet.size() && sheet[i]->Name() != "EndPage"; ++i) {
      const XlDecOp &op = *sheet[i];
      const std::string name = op.Name();
      if (name == "SetBrushSource") {
        const std::string listing = op.Listing();
        EXPECT_TRUE(listing == "SetBrushSource RGBColor=ubyte_array[3]{0,0,0}" ||
                    listing == "SetBrushSource GrayLevel=ubyte{0}")
            << listing;
      } else if (name == "SetCursor" && !bGlyph) {
        glyphs.emplace_back(op.Find("Point")->value.values.at(0), op.Find("Point")->value.values.at(1));
        bGlyph = true;
      } else if (name == "PaintPath") {
        bGlyph = false;
      } else {
        EXPECT_TRUE(name == "SetColorSpace" || name == "SetCursor" || name == "LineRelPath" ||
                    name == "BezierRelPath" || name == "CloseSubPath")
            << name;
      }
    }
    int nTitle = 0, nSheetsLine = 0;
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const auto [x, y] = glyphs[k];
      EXPECT_GE(x, 0);
      EXPECT_LT(x, 4762);
      if (y < P / 3) {
        ++nTitle;
        EXPECT_LT(k, size_t(c.nTitleGlyphs));  // the title comes first
      }
      const int32_t nBaseline = P / 3 + 4 * g;
      nSheetsLine += y > nBaseline - g * 4 / 5 && y <= nBaseline + g / 5;
    }
    EXPECT_EQ(nTitle, c.nTitleGlyphs);
    EXPECT_GT(glyphs.size(), size_t(c.nTitleGlyphs));
    EXPECT_EQ(nSheetsLine, c.nSheetsLineGlyphs);
  }
}

}  // namespace
