// tavlin print: the job's public DEVMODE fields and settings-record members
// reach the PJL job header and the PCL XL pages of the spool file as the
// printer must read them (duplex edge, paper, copies and collation, colour),
// and settings the printer cannot take stop the job with one line.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

class JobSettingsPrintTest : public StandinTest {
 protected:
  // A job file of A4 pages at 600 dpi with the job's extra public fields
  // (text after the fixed ones) and members; pages are page objects' texts.
  std::string Job(const std::string &devmode, const std::string &oemdev,
                  const std::vector<std::string> &pages = {"{}", "{}"}) {
    std::string job = "{\"devmode\": {\"dmPaperSize\": 9, \"dmPrintQuality\": 600, \"dmYResolution\": 600" + devmode +
                      "}, \"oemdev\": {" + oemdev + "}, \"pages\": [";
    for (size_t i = 0; i < pages.size(); ++i) job += (i ? ", " : "") + pages[i];
    job += "]}";
    const std::string path = HomeDir() + "/job" + std::to_string(++jobs_) + ".json";
    std::ofstream(path) << job;
    return path;
  }

  // The value of a PJL header line "@PJL SET KEY=value" of the last spool
  // file PrintAndDecode wrote; empty when the header has none.
  std::string HeaderValue(const std::string &key) {
    const std::string spool = ReadAll(HomeDir() + "/out.prn");
    const std::string prefix = "@PJL SET " + key + "=";
    const size_t end = spool.find("@PJL ENTER LANGUAGE=PCLXL");
    const size_t at = spool.find(prefix);
    if (at == std::string::npos || at > end) return "";
    return spool.substr(at + prefix.size(), spool.find("\r\n", at) - at - prefix.size());
  }

  std::string Example(const char *name) { return std::string(TAVLIN_SOURCE_DIR) + "/examples/" + name; }

  // Prints a job that must fail: its one line on stderr, and no output file.
  std::string Refusal(const std::string &jobPath) {
    const std::string out = HomeDir() + "/refused.prn";
    TavlinResult r = RunTavlin(HomeDir(), "print '" + jobPath + "' -o '" + out + "'");
    EXPECT_NE(0, r.exitCode);
    struct stat st;
    EXPECT_NE(0, stat(out.c_str(), &st));
    EXPECT_EQ(1u, r.err.size());
    return r.err.empty() ? "" : r.err[0];
  }

 private:
  int jobs_ = 0;
};

// dmDuplex 2 binds the long edge, 3 the short edge, in either orientation:
// the header's binding edge and the pages' DuplexPageMode (0 horizontal
// binding, 1 vertical binding, as the page is seen in its orientation) follow.
TEST_F(JobSettingsPrintTest, DuplexBindsTheEdgeTheDevmodeAsks) {
  struct Case {
    const char *what;
    int dmDuplex, dmOrientation;
    const char *binding;
    int64_t pageMode;
  } cases[] = {
      {"long edge, portrait", 2, 1, "LEFTEDGE", 1},
      {"short edge, portrait", 3, 1, "TOPEDGE", 0},
      {"long edge, landscape", 2, 2, "TOPEDGE", 0},
      {"short edge, landscape", 3, 2, "LEFTEDGE", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(
        HomeDir(), Job(", \"dmDuplex\": " + std::to_string(c.dmDuplex) +
                           ", \"dmOrientation\": " + std::to_string(c.dmOrientation), ""));
    EXPECT_EQ("ON", HeaderValue("DUPLEX"));
    EXPECT_EQ(c.binding, HeaderValue("BINDING"));
    EXPECT_EQ(std::vector<int64_t>{c.pageMode}, AttrValues(ops, "BeginPage", "DuplexPageMode"));
  }
  const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), Example("duplex_short_edge.json"));
  EXPECT_EQ("TOPEDGE", HeaderValue("BINDING"));
  EXPECT_EQ(std::vector<int64_t>{0}, AttrValues(ops, "BeginPage", "DuplexPageMode"));
}

// The sides the stream prints, in order: the number of the job's page on each
// (the page draws a box whose left edge is 100 times its number), or "-" for
// an empty side.
std::vector<std::string> Sides(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> sides;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "BeginPage") sides.push_back("-");
    const XlDecAttr *box = op.Name() == "Rectangle" ? op.Find("BoundingBox") : nullptr;
    if (box && !sides.empty() && box->value.values.at(0) % 100 == 0)
      sides.back() = std::to_string(box->value.values.at(0) / 100);
  }
  return sides;
}

// A page of the Sides listing: its filled box and a line of text (a downloaded
// font), with its own page settings when given.
std::string NumberedPage(int n, const std::string &settings = "") {
  const std::string x = std::to_string(100 * n);
  return "{" + settings + (settings.empty() ? "" : ", ") + "\"calls\": [{\"call\": \"FillRect\", \"brush\": \"BLACK_BRUSH\", \"rect\": [" + x +
         ", 600, " + x + "1, 1200]}, {\"call\": \"text\", \"at\": [300, 300], \"face\": \"Liberation Sans\", \"string\": \"Page " +
         std::to_string(n) + "\"}]}";
}

// Uncollated copies of two-sided pages come out sheet by sheet: the driver
// sends each sheet's sides once for every copy with PageCopies 1, and a sheet
// whose back stays empty gets an empty back side in every copy, so that a
// page's next copy never lands on its back. One-sided pages keep their
// PageCopies; collated copies stay the printer's (QTY).
TEST_F(JobSettingsPrintTest, UncollatedTwoSidedCopiesComeOutSheetBySheet) {
  const std::vector<std::string> three = {NumberedPage(1), NumberedPage(2), NumberedPage(3)};
  struct Case {
    const char *what;
    std::string job;
    const char *qty;
    std::vector<std::string> sides;
    std::vector<int64_t> pageCopies;
  } cases[] = {
      {"two-sided, uncollated", Job(", \"dmCopies\": 2, \"dmCollate\": 0, \"dmDuplex\": 2", "", three), "1",
       {"1", "2", "1", "2", "3", "-", "3", "-"}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"short edge, three copies", Job(", \"dmCopies\": 3, \"dmCollate\": 0, \"dmDuplex\": 3", "",
                                       {NumberedPage(1), NumberedPage(2)}),
       "1", {"1", "2", "1", "2", "1", "2"}, {1, 1, 1, 1, 1, 1}},
      {"a new paper after page 1",
       Job(", \"dmCopies\": 2, \"dmCollate\": 0, \"dmDuplex\": 2", "",
           {NumberedPage(1), NumberedPage(2, "\"devmode\": {\"dmPaperSize\": 1}"), NumberedPage(3)}),
       "1", {"1", "-", "1", "-", "2", "3", "2", "3"}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"two-sided, collated", Job(", \"dmCopies\": 2, \"dmCollate\": 1, \"dmDuplex\": 2", "", three), "2",
       {"1", "2", "3"}, {1, 1, 1}},
      {"one-sided, uncollated", Job(", \"dmCopies\": 2, \"dmCollate\": 0", "", three), "1", {"1", "2", "3"},
       {2, 2, 2}},
      {"example", Example("duplex_copies_uncollated.json"), "1", {}, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.qty, HeaderValue("QTY"));
    if (!c.sides.empty()) {
      EXPECT_EQ(c.sides, Sides(ops));
    }
    EXPECT_EQ(c.pageCopies, AttrValues(ops, "EndPage", "PageCopies"));
  }
}

// The custom size of every page that has one, as "width x length" (0.1 mm),
// or "-" for a page on a listed paper.
std::vector<std::string> CustomSizes(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> sizes;
  for (const XlDecOp &op : ops) {
    if (op.Name() != "BeginPage") continue;
    const XlDecAttr *size = op.Find("CustomMediaSize");
    sizes.push_back(size ? std::to_string(size->value.values.at(0)) + " x " + std::to_string(size->value.values.at(1))
                         : "-");
  }
  return sizes;
}

// dmPaperSize 256 prints on the width and length asked, from the job's
// DEVMODE or from a page's.
TEST_F(JobSettingsPrintTest, CustomPaperPrintsOnTheAskedSize) {
  std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), Example("custom_size.json"));
  EXPECT_EQ((std::vector<std::string>{"1500 x 2500"}), CustomSizes(ops));
  EXPECT_EQ((std::vector<int64_t>{2}), AttrValues(ops, "BeginPage", "CustomMediaSizeUnits"));  // 0.1 mm
  EXPECT_EQ("CUSTOM", HeaderValue("PAPER"));
  EXPECT_EQ("1500", HeaderValue("CUSTWIDTH"));
  EXPECT_EQ("2500", HeaderValue("CUSTLENGTH"));

  ops = PrintAndDecode(
      HomeDir(), Job("", "", {"{}", "{\"devmode\": {\"dmPaperSize\": 256, \"dmPaperWidth\": 1200, "
                                    "\"dmPaperLength\": 1800}}"}));
  EXPECT_EQ((std::vector<std::string>{"-", "1200 x 1800"}), CustomSizes(ops));
  EXPECT_EQ((std::vector<int64_t>{2}), AttrValues(ops, "BeginPage", "MediaSize"));  // A4 first
}

// A paper the printer does not have, or a custom size outside the sizes it
// takes, stops the job before it starts with one line, whether the job's
// DEVMODE or a page's asks for it.
TEST_F(JobSettingsPrintTest, PaperThePrinterCannotTakeStopsTheJob) {
  const std::string range = "outside the sizes printer 'ZT7210' takes: width 900 to 3200, length 1480 to 12000";
  struct Case {
    const char *what;
    std::string job;
    std::string message;
  } cases[] = {
      {"unknown paper", Job(", \"dmPaperSize\": 9999", ""),
       "\"devmode\": dmPaperSize 9999 is not a paper of printer 'ZT7210'"},
      {"unknown paper of a page", Job("", "", {"{}", "{\"devmode\": {\"dmPaperSize\": 9999}}"}),
       "page 2: \"devmode\": dmPaperSize 9999 is not a paper of printer 'ZT7210'"},
      {"too narrow", Job(", \"dmPaperSize\": 256, \"dmPaperWidth\": 899, \"dmPaperLength\": 2000", ""),
       "\"devmode\": a paper of 899 x 2000 (0.1 mm) is " + range},
      {"too long, by size alone",
       Job(", \"dmPaperSize\": 0, \"dmPaperWidth\": 2000, \"dmPaperLength\": 12001", ""),
       "\"devmode\": a paper of 2000 x 12001 (0.1 mm) is " + range},
      {"too wide on a page",
       Job("", "", {"{}", "{\"devmode\": {\"dmPaperSize\": 256, \"dmPaperWidth\": 3201, "
                          "\"dmPaperLength\": 2000}}"}),
       "page 2: \"devmode\": a paper of 3201 x 2000 (0.1 mm) is " + range},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ("tavlin: " + c.message, Refusal(c.job));
  }
}

// One copy count reaches the printer: collated copies are the job's (PJL
// QTY, every page once), uncollated ones the pages' (PageCopies), whether
// the public fields or the settings-record members ask for them; a public
// field wins over a member saying the same thing.
TEST_F(JobSettingsPrintTest, CopiesReachThePrinterOnceAsCollatedAsAsked) {
  struct Case {
    const char *what;
    std::string job;
    const char *qty;
    std::vector<int64_t> pageCopies;
  } cases[] = {
      {"public fields, collated", Job(", \"dmCopies\": 3, \"dmCollate\": 1", ""), "3", {1, 1}},
      {"public fields, uncollated", Job(", \"dmCopies\": 3, \"dmCollate\": 0", ""), "1", {3, 3}},
      {"members, collated", Job("", "\"nCopies\": 3, \"bCollate\": 1"), "3", {1, 1}},
      {"members, uncollated", Job("", "\"nCopies\": 3, \"bCollate\": 0"), "1", {3, 3}},
      {"public fields over members", Job(", \"dmCopies\": 2, \"dmCollate\": 0", "\"nCopies\": 3, \"bCollate\": 1"),
       "1", {2, 2}},
      {"example", Example("collated_copies.json"), "3", {1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.qty, HeaderValue("QTY"));
    EXPECT_EQ(c.pageCopies, AttrValues(ops, "EndPage", "PageCopies"));
  }
}

// The page scale of every SetPageScale, as "x,y" to four decimals.
std::vector<std::string> PageScales(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> scales;
  for (const XlDecOp &op : ops) {
    const XlDecAttr *a = op.Name() == "SetPageScale" ? op.Find("PageScale") : nullptr;
    if (!a) continue;
    char text[64];
    snprintf(text, sizeof(text), "%.4f,%.4f", a->value.Real(0), a->value.Real(1));
    scales.push_back(text);
  }
  return scales;
}

// Every paper the printer lists prints on itself at full size, from the
// job's DEVMODE or from a page's: a paper the output sizes do not list (or
// lists without a smaller counterpart, as Legal) is not fitted to the
// default paper. Only a zoom the job asks for scales the page.
TEST_F(JobSettingsPrintTest, EveryListedPaperPrintsAtFullSize) {
  PrintAndDecode(HomeDir(), Job("", ""));  // the first use adds the printer
  const TavlinResult caps = RunTavlin(HomeDir(), "caps ZT7210");
  ASSERT_EQ(0, caps.exitCode);
  std::vector<int> papers;
  bool inPapers = false;
  for (const std::string &line : caps.out) {
    if (line.rfind("papers = ", 0) == 0) inPapers = true;
    else if (line.rfind("  ", 0) != 0) inPapers = false;
    else if (inPapers) papers.push_back(std::stoi(line));
  }
  ASSERT_GE(papers.size(), 10u);
  const std::vector<std::string> full = {"1.0000,1.0000"};
  for (int paper : papers) {
    SCOPED_TRACE("dmPaperSize " + std::to_string(paper));
    const std::string fields = "\"dmPaperSize\": " + std::to_string(paper) +
                               (paper == 256 ? ", \"dmPaperWidth\": 2000, \"dmPaperLength\": 3000" : "");
    EXPECT_EQ(full, PageScales(PrintAndDecode(HomeDir(), Job(", " + fields, "", {"{}"}))));
  }

  struct Case {
    const char *what;
    std::string job;
    std::vector<int64_t> mediaSize;
    std::vector<std::string> scales;
  } cases[] = {
      {"Legal", Job(", \"dmPaperSize\": 5", "", {"{}"}), {1}, full},
      {"Legal on a page", Job("", "", {"{}", "{\"devmode\": {\"dmPaperSize\": 5}}"}), {2, 1}, {"1.0000,1.0000", "1.0000,1.0000"}},
      {"example", Example("legal.json"), {1}, full},
      {"Envelope DL", Job(", \"dmPaperSize\": 27", "", {"{}"}), {9}, full},
      {"zoom by dmScale", Job(", \"dmPaperSize\": 5, \"dmScale\": 50", "", {"{}"}), {1}, {"0.5000,0.5000"}},
      {"zoom by members", Job("", "\"bScaleAuto\": 0, \"nScale\": 50", {"{}"}), {2}, {"0.5000,0.5000"}},
      {"dmScale over the members", Job(", \"dmScale\": 200", "\"bScaleAuto\": 0, \"nScale\": 50", {"{}"}), {2},
       {"2.0000,2.0000"}},
      {"dmScale 100 keeps the fit", Job(", \"dmScale\": 100", "", {"{}"}), {2}, full},
      {"dmScale outside 25 to 400", Job(", \"dmScale\": 401", "", {"{}"}), {2}, full},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.mediaSize, AttrValues(ops, "BeginPage", "MediaSize"));
    EXPECT_EQ(c.scales, PageScales(ops));
  }
}

// dmColor DMCOLOR_MONOCHROME prints in grey as the settings member for grey
// does: the header's render mode and the pages' grey colour space; a
// black-and-white printer stays grey whatever dmColor says.
TEST_F(JobSettingsPrintTest, MonochromeReachesTheJob) {
  const std::string box = "{\"calls\": [{\"call\": \"Rectangle\", \"rect\": [100, 100, 400, 400]}]}";
  struct Case {
    const char *what;
    std::string job;
    bool grey;
  } cases[] = {
      {"public field", Job(", \"dmColor\": 1", "", {box}), true},
      {"member", Job("", "\"nColorMode\": 1", {box}), true},
      {"public colour over the member", Job(", \"dmColor\": 2", "\"nColorMode\": 1", {box}), false},
      {"colour", Job(", \"dmColor\": 2", "", {box}), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.grey ? "GRAYSCALE" : "COLOR", HeaderValue("RENDERMODE"));
    EXPECT_EQ(std::vector<int64_t>{c.grey ? 1 : 2}, AttrValues(ops, "SetColorSpace", "ColorSpace"));  // grey, RGB
    EXPECT_EQ(c.grey ? 0u : 1u, AttrValues(ops, "SetBrushSource", "RGBColor").size());
  }
  ASSERT_EQ(0, RunTavlin(HomeDir(), "printer add Mono --mono").exitCode);
  const std::string mono = HomeDir() + "/mono.json";
  std::ofstream(mono) << "{\"printer\": \"Mono\", \"devmode\": {\"dmColor\": 2}, \"pages\": [" + box + "]}";
  PrintAndDecode(HomeDir(), mono);
  EXPECT_EQ("GRAYSCALE", HeaderValue("RENDERMODE"));
}

// Of a three-page job with a blank middle page, the Layout page's Skip Blank
// Pages prints two pages; the Basic page's paper option (letterhead mode)
// prints all three and tells the printer its mode in the job header.
TEST_F(JobSettingsPrintTest, OnlySkipBlankPagesDropsTheBlankPage) {
  const std::string box = "{\"calls\": [{\"call\": \"Rectangle\", \"rect\": [300, 300, 2000, 1200]}]}";
  const std::vector<std::string> pages = {box, "{}", box};
  struct Case {
    const char *what;
    std::string members;
    size_t pages;
    const char *letterhead;
  } cases[] = {
      {"neither", "", 3, "@LHMODE=OFF"},
      {"skip blank pages", "\"bStopBlankPaper\": 1", 2, "@LHMODE=OFF"},
      {"letterhead mode", "\"bPaperOption1\": 1", 3, "@LHMODE=ON"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), Job("", c.members, pages));
    EXPECT_EQ(c.pages, Count(ops, "BeginPage"));
    const std::string spool = ReadAll(HomeDir() + "/out.prn");
    EXPECT_NE(spool.find(std::string("@PJL SET JOBATTR=\"") + c.letterhead + "\""), std::string::npos);
  }
}

}  // namespace
