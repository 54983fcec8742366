// tavlin print of imposed jobs: n-up sheets and poster tiles asked for by the
// job file's settings-record members, read back with the test decoder. Some
// jobs are compared whole with golden decoded listings in testing/golden/
// (TAVLIN_UPDATE_GOLDEN=1 writes them anew).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImposedPrintTest : public StandinTest {
 protected:
  std::string Example(const char *name) { return std::string(TAVLIN_SOURCE_DIR) + "/examples/" + name; }

  // A document of nPages blank A4 pages with the given settings members.
  // nCollate -1 leaves the collation as the printer has it.
  std::string Job(int nPages, int nOrientation, const std::string &oemdev, int nCopies = 1, int nCollate = -1) {
    std::string job = "{\"devmode\": {\"dmPaperSize\": 9, \"dmOrientation\": " + std::to_string(nOrientation) +
                      ", \"dmCopies\": " + std::to_string(nCopies) +
                      (nCollate >= 0 ? ", \"dmCollate\": " + std::to_string(nCollate) : std::string()) +
                      ", \"dmPrintQuality\": 600, \"dmYResolution\": 600}, \"oemdev\": {" + oemdev +
                      "}, \"pages\": [";
    for (int i = 0; i < nPages; ++i) job += i ? ", {}" : "{}";
    job += "]}";
    const std::string path = HomeDir() + "/job.json";
    std::ofstream(path) << job;
    return path;
  }

  // Prints a job file and decodes the PCL XL stream of its spool file.
  std::vector<XlDecOp> Print(const std::string &jobPath) {
    const std::string out = HomeDir() + "/out.prn";
    TavlinResult r = RunTavlin(HomeDir(), "print '" + jobPath + "' -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    const std::string spool = ReadAll(out);
    const size_t start = spool.find(") HP-PCL XL;");
    const size_t end = spool.rfind("\x1B%-12345X@PJL EOJ");
    std::vector<XlDecOp> ops;
    if (start == std::string::npos || end == std::string::npos || end < start) {
      ADD_FAILURE() << "no PCL XL stream in the spool file";
      return ops;
    }
    std::string error;
    EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(spool.begin() + start, spool.begin() + end), &ops, &error))
        << error;
    return ops;
  }

  static int Count(const std::vector<XlDecOp> &ops, const char *name) {
    int n = 0;
    for (const XlDecOp &op : ops) n += op.Name() == name;
    return n;
  }

  // Orientation attribute of every BeginPage (0 portrait, 1 landscape).
  static std::vector<int> SheetOrientations(const std::vector<XlDecOp> &ops) {
    std::vector<int> out;
    for (const XlDecOp &op : ops)
      if (op.Name() == "BeginPage" && op.Find("Orientation"))
        out.push_back(static_cast<int>(op.Find("Orientation")->value.values.at(0)));
    return out;
  }

  void ExpectGolden(const std::vector<XlDecOp> &ops, const char *name) {
    const std::string path = std::string(TAVLIN_SOURCE_DIR) + "/testing/golden/" + name;
    const std::string listing = XlListing(ops);
    if (getenv("TAVLIN_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << listing;
    EXPECT_EQ(listing, ReadAll(path)) << "golden listing " << path;
  }
};

// Five pages at every n-up size, portrait and landscape documents: the
// sheets, their orientation and a page transform for every page.
TEST_F(ImposedPrintTest, FivePagesAtEveryNupSize) {
  struct Case {
    int nNup, nCells, nSheetForPortrait;
  } cases[] = {{1, 2, 1}, {2, 4, 0}, {3, 6, 1}, {4, 9, 0}, {5, 16, 0}};
  for (const Case &c : cases) {
    for (int nOrientation : {1, 2}) {
      SCOPED_TRACE("nNup " + std::to_string(c.nNup) + " orientation " + std::to_string(nOrientation));
      std::vector<XlDecOp> ops = Print(Job(5, nOrientation, "\"bNup\": 1, \"nNup\": " + std::to_string(c.nNup)));
      const int nSheets = (5 + c.nCells - 1) / c.nCells;
      EXPECT_EQ(Count(ops, "BeginPage"), nSheets);
      EXPECT_EQ(Count(ops, "EndPage"), nSheets);
      // Every cell has its origin; 2-up and 6-up turn the sheet.
      EXPECT_GE(Count(ops, "SetPageOrigin"), 5);
      const int nExpected = nOrientation == 1 ? c.nSheetForPortrait : 1 - c.nSheetForPortrait;
      for (int o : SheetOrientations(ops)) EXPECT_EQ(o, nExpected);
    }
  }
}

TEST_F(ImposedPrintTest, PostersPrintEveryTileOfEveryPage) {
  struct Case {
    int nNup, nTiles;
  } cases[] = {{7, 2}, {8, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nNup);
    std::vector<XlDecOp> ops = Print(Job(3, 1, "\"bNup\": 1, \"nNup\": " + std::to_string(c.nNup)));
    EXPECT_EQ(Count(ops, "BeginPage"), 3 * c.nTiles * c.nTiles);
    EXPECT_EQ(Count(ops, "BeginStream"), 3);
    EXPECT_EQ(Count(ops, "RemoveStream"), 3);
    EXPECT_EQ(Count(ops, "ExecStream"), 3 * c.nTiles * c.nTiles);
    // The printer takes RemoveStream in a page only: each page's stream is
    // removed on the sheet of its last tile, after that tile.
    int sheet = 0;
    bool inPage = false;
    std::map<std::string, int> lastUse;
    for (const XlDecOp &op : ops) {
      const std::string name = op.Name();
      sheet += name == "BeginPage";
      inPage = name == "BeginPage" || (inPage && name != "EndPage");
      if (name == "ExecStream") lastUse[op.Find("StreamName")->value.Text()] = sheet;
      if (name == "RemoveStream") {
        const std::string stream = op.Find("StreamName")->value.Text();
        EXPECT_TRUE(inPage) << stream;
        EXPECT_EQ(lastUse[stream], sheet) << stream;
        EXPECT_EQ(sheet % (c.nTiles * c.nTiles), 0) << stream;
      }
    }
  }
}

TEST_F(ImposedPrintTest, GoldenListings) {
  // 2-up of portrait A4 pages on landscape sheets, right to left.
  ExpectGolden(Print(Job(5, 1, "\"bNup\": 1, \"nNup\": 1, \"nPageLayout\": 1")), "nup_2up_layout1.txt");
  // 6-up: portrait documents on landscape sheets, landscape documents on
  // portrait sheets.
  ExpectGolden(Print(Job(5, 1, "\"bNup\": 1, \"nNup\": 3")), "nup_6up_landscape_sheet.txt");
  ExpectGolden(Print(Job(5, 2, "\"bNup\": 1, \"nNup\": 3")), "nup_6up_portrait_sheet.txt");
  // A 2 x 2 poster of 3 pages: 12 sheets.
  ExpectGolden(Print(Example("poster_2x2.json")), "poster_2x2.txt");
}

// Captured jobs: blank pages dropped, collated repetitions by the driver,
// transparency interleave sheets.
TEST_F(ImposedPrintTest, CapturedJobsReplayInTheirFinalOrder) {
  // Blank-page suppression: the header and trailer reach the spooler, no
  // page does.
  std::vector<XlDecOp> ops = Print(Job(3, 1, "\"bStopBlankPaper\": 1"));
  EXPECT_EQ(Count(ops, "BeginSession"), 1);
  EXPECT_EQ(Count(ops, "BeginPage"), 0);
  EXPECT_EQ(Count(ops, "EndSession"), 1);

  // Collated copies with one separator per job: one separator sheet, then
  // the driver plays the document twice, every page with PageCopies 1. Per
  // copy, or without collation, it is played once. The separator sheet
  // itself always has PageCopies 1.
  const std::string sep = "\"CoverPrinter.bSeparator\": 1, \"nCopies\": 2, ";
  auto pageCopies = [](const std::vector<XlDecOp> &decoded) {
    std::vector<int64_t> copies;
    for (const XlDecOp &op : decoded)
      if (op.Name() == "EndPage") copies.push_back(op.Find("PageCopies")->value.values.at(0));
    return copies;
  };
  ops = Print(Job(2, 1, sep + "\"bCollate\": 1, \"CoverPrinter.nSeparatorMode\": 1", 2, 1));
  EXPECT_EQ(Count(ops, "BeginPage"), 5);
  EXPECT_EQ(pageCopies(ops), (std::vector<int64_t>{1, 1, 1, 1, 1}));
  ops = Print(Job(2, 1, sep + "\"bCollate\": 1, \"CoverPrinter.nSeparatorMode\": 2", 2, 1));
  EXPECT_EQ(Count(ops, "BeginPage"), 3);
  ops = Print(Job(2, 1, sep + "\"bCollate\": 0, \"CoverPrinter.nSeparatorMode\": 1", 2, 0));
  EXPECT_EQ(pageCopies(ops), (std::vector<int64_t>{1, 2, 2}));

  // Transparency interleave, two copies not collated: every transparency and
  // its interleave sheet twice, each with PageCopies 1; a blank sheet (mode
  // 1) or a paper copy of the page (mode 2) from the interleave tray.
  for (int nMode : {1, 2}) {
    SCOPED_TRACE(nMode);
    ops = Print(Job(2, 1, "\"bOHP\": 1, \"nCopies\": 2, \"bCollate\": 0, \"nOHPMode\": " + std::to_string(nMode), 2, 0));
    EXPECT_EQ(Count(ops, "BeginPage"), 8);
    EXPECT_EQ(Count(ops, "BeginStream"), 2);
    EXPECT_EQ(Count(ops, "ExecStream"), nMode == 1 ? 4 : 8);
    for (const XlDecOp &op : ops)
      if (op.Name() == "EndPage") {
        EXPECT_EQ(op.Find("PageCopies")->value.values.at(0), 1);
      }
  }
}

TEST_F(ImposedPrintTest, ExampleJobsPrint) {
  std::vector<XlDecOp> ops = Print(Example("nup_2up.json"));
  EXPECT_EQ(Count(ops, "BeginPage"), 3);
  ops = Print(Example("poster_2x2.json"));
  EXPECT_EQ(Count(ops, "BeginPage"), 12);
  // The shipped model leaves covers to the printer: the booklet's ten pages
  // fill three sheets, both sides.
  ops = Print(Example("booklet_10.json"));
  EXPECT_EQ(Count(ops, "BeginPage"), 6);
}

}  // namespace
