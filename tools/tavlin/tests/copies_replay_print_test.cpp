// tavlin print of copies of jobs whose driver keeps the pages until the end
// of the document and then plays them (an overlay form laid, blank pages
// skipped, a booklet, a separator sheet): the sheets the printer gets, side
// by side, against those of the same pages printed as they come, or, for a
// booklet, against its sheets as one copy has them.
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

// Page n draws a filled box whose left edge is at 100 n (and a line of text,
// a downloaded font).
constexpr int kMarkTop = 600;

std::string NumberedPage(int n) {
  const std::string x = std::to_string(100 * n);
  return "{\"calls\": [{\"call\": \"FillRect\", \"brush\": \"BLACK_BRUSH\", \"rect\": [" + x + ", " +
         std::to_string(kMarkTop) + ", " + x + "1, 1200]}, {\"call\": \"text\", \"at\": [300, 300], \"face\": " +
         "\"Liberation Sans\", \"string\": \"Page " + std::to_string(n) + "\"}]}";
}

// Every sheet side of the stream, in order: the pages drawn on it ("2", "6+3"
// for two cells, "-" for none), what its BeginPage says of the sides
// (" duplex M" with the DuplexPageMode, " simplex"; nothing when it keeps
// what the side before said) and its PageCopies (" x N"). The second list
// tells of every side whether it laid the overlay form "O0".
struct Sides {
  std::vector<std::string> sides;
  std::vector<bool> formLaid;
};

Sides SheetSides(const std::vector<XlDecOp> &ops) {
  Sides out;
  std::string pages, mode;
  bool form = false;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    if (name == "BeginPage") {
      pages.clear();
      mode.clear();
      form = false;
      if (const XlDecAttr *d = op.Find("DuplexPageMode")) mode = " duplex " + std::to_string(d->value.values.at(0));
      if (op.Find("SimplexPageMode")) mode = " simplex";
    } else if (name == "Rectangle") {
      const XlDecAttr *box = op.Find("BoundingBox");
      if (box && box->value.values.size() == 4 && box->value.values[1] == kMarkTop &&
          box->value.values[0] % 100 == 0)
        pages += (pages.empty() ? "" : "+") + std::to_string(box->value.values[0] / 100);
    } else if (name == "ExecStream") {
      const XlDecAttr *stream = op.Find("StreamName");
      form = form || (stream && stream->value.Text() == "O0");
    } else if (name == "EndPage") {
      const XlDecAttr *copies = op.Find("PageCopies");
      out.sides.push_back((pages.empty() ? "-" : pages) + mode + " x" +
                          (copies ? std::to_string(copies->value.values.at(0)) : "?"));
      out.formLaid.push_back(form);
    }
  }
  return out;
}

// The sides of one copy's two-sided sheets (each side with PageCopies 1) as
// a printer gets them for nCopies uncollated copies: each sheet, front and
// back, nCopies times in a row.
std::vector<std::string> EachSheetPerCopy(const std::vector<std::string> &oneCopy, int nCopies) {
  std::vector<std::string> out;
  for (size_t s = 0; s + 1 < oneCopy.size(); s += 2)
    for (int c = 0; c < nCopies; ++c) out.insert(out.end(), oneCopy.begin() + s, oneCopy.begin() + s + 2);
  return out;
}

// The sides joined in lines, without an empty back side that ends the last
// sheet: the played job writes it, the direct one of a single set leaves it
// to the printer, and the sheet is the same.
std::string Sheets(std::vector<std::string> sides) {
  if (!sides.empty() && sides.size() % 2 == 0 && sides.back()[0] == '-') sides.pop_back();
  std::string all;
  for (const std::string &side : sides) all += side + "\n";
  return all;
}

class CopiesReplayPrintTest : public StandinTest {
 protected:
  // Makes and registers the first overlay form (list position 0): a box in
  // the page's corner, kept in the state folder.
  void MakeForm() {
    const std::string job = HomeDir() + "/form.json";
    std::ofstream(job) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": 600, "dmYResolution": 600},
      "oemdev": {"bCreateForm": 1}, "pages": [{"calls": [{"call": "Rectangle", "rect": [50, 50, 250, 150]}]}]})";
    std::string file;  // the form file's Windows path, quoted for the script
    for (const char16_t c : TestWinPath(HomeDir() + "/Form.wfd"))
      file += c == u'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    const std::string script = HomeDir() + "/form.ui";
    std::ofstream(script) << "file \"" << file << "\"\ntype 1281 \"Form\"\nok\n";
    const TavlinResult r =
        RunTavlin(HomeDir(), "print '" + job + "' --ui-script '" + script + "' --ui-out '" + HomeDir() + "/ui'");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  }

  // A job of A4 pages at 600 dpi with the public fields and members given.
  std::string Job(const std::string &devmode, const std::string &oemdev, const std::vector<std::string> &pages) {
    std::string job = "{\"devmode\": {\"dmPaperSize\": 9, \"dmOrientation\": 1, \"dmPrintQuality\": 600, "
                      "\"dmYResolution\": 600, " + devmode + "}, \"oemdev\": {" + oemdev + "}, \"pages\": [";
    for (size_t i = 0; i < pages.size(); ++i) job += (i ? ", " : "") + pages[i];
    job += "]}";
    const std::string path = HomeDir() + "/job" + std::to_string(++jobs_) + ".json";
    std::ofstream(path) << job;
    return path;
  }

  Sides Print(const std::string &job) { return SheetSides(PrintAndDecode(HomeDir(), job)); }

 private:
  int jobs_ = 0;
};

// A job the driver plays at its end: its members, its pages (1 to n, a blank
// page after page 1 where asked), and what its sheets are compared with.
struct PlayedJob {
  const char *name;
  const char *oemdev;
  int nPages;
  bool blankSecond;
  bool booklet;    // against one copy's sheets; otherwise against the direct job
  bool separator;  // a separator sheet before the direct job's sheets
  bool form;       // the overlay form is made first and laid on every page
};

const PlayedJob kPlayedJobs[] = {
    {"OverlayForm", "\"bOverlay\": 1, \"nFormListPos\": 0, \"nOverlay\": 2", 3, false, false, false, true},
    {"BlankPagesSkipped", "\"bStopBlankPaper\": 1", 3, true, false, false, false},
    {"Booklet", "\"nDuplex\": 3", 6, false, true, false, false},
    {"SeparatorSheet",
     "\"CoverPrinter.bSeparator\": 1, \"CoverPrinter.nSeparatorMode\": 2, \"CoverPrinter.nSeparatorTray\": 4", 3,
     false, false, true, false},
};

// The job's name in the test's listing.
void PrintTo(const PlayedJob &job, std::ostream *os) { *os << job.name; }

// Pages whose DEVMODE changes between them, as an application's ResetDC
// before a page does (a change stays for the pages after it): each needs a
// sheet of its own, the sheet before it ending with an empty back side.
struct PageChanges {
  const char *what;
  std::vector<std::string> before;  // the DEVMODE fields set before page 1, 2 ... ("" none)
};

const PageChanges kPageChanges[] = {
    {"A4, Letter, A5, A4", {"", "\"dmPaperSize\": 1", "\"dmPaperSize\": 11", "\"dmPaperSize\": 9"}},
    {"portrait, landscape, landscape, portrait", {"", "\"dmOrientation\": 2", "", "\"dmOrientation\": 1"}},
    {"automatic tray, tray 2, tray 1, tray 1", {"", "\"dmDefaultSource\": 258", "\"dmDefaultSource\": 257", ""}},
    {"two-sided, then one-sided from page 2", {"", "\"dmDuplex\": 1", "", ""}},
};

// A page of the job with the DEVMODE change before it.
std::string ChangedPage(int n, const std::string &change) {
  std::string page = NumberedPage(n);
  if (!change.empty()) page.insert(1, "\"devmode\": {" + change + "}, ");
  return page;
}

class PlayedCopiesPrintTest : public CopiesReplayPrintTest, public ::testing::WithParamInterface<PlayedJob> {
 protected:
  // The played job's and the direct job's pages: page n with changes[n - 1]
  // before it (none past the list), n from 1 to nPages; the played job's
  // blank page after page 1 where the job asks.
  void MakePages(int nPages, const std::vector<std::string> &changes) {
    played_.clear();
    direct_.clear();
    for (int n = 1; n <= nPages; ++n) {
      const std::string page = ChangedPage(n, n <= int(changes.size()) ? changes[n - 1] : "");
      played_.push_back(page);
      direct_.push_back(page);
      if (n == 1 && GetParam().blankSecond) played_.push_back("{\"calls\": []}");
    }
  }

  // The played job's sheets against the direct job's, over one-sided,
  // two-sided long and short edge sheets, collated or not, 1 to 3 copies:
  // side by side the same, the overlay form on every printed side. The
  // direct job's sides by DEVMODE fields.
  std::map<std::string, Sides> CompareWithDirect() {
    const PlayedJob &m = GetParam();
    std::map<std::string, Sides> direct;
    for (const Sided &d : kSidedness) {
      for (int collate : {1, 0}) {
        for (int copies : {1, 2, 3}) {
          const std::string devmode = Devmode(d.dmDuplex, collate, copies);
          SCOPED_TRACE(std::string(d.what) + (collate ? ", collated, " : ", uncollated, ") + std::to_string(copies) +
                       " copies");
          const Sides played = Print(Job(devmode, m.oemdev, played_));
          direct[devmode] = Print(Job(devmode, "", direct_));
          std::vector<std::string> expected;
          if (m.separator) expected = d.separator;
          expected.insert(expected.end(), direct[devmode].sides.begin(), direct[devmode].sides.end());
          EXPECT_EQ(Sheets(played.sides), Sheets(expected));
          if (m.form) {
            for (size_t i = 0; i < played.sides.size(); ++i) {
              EXPECT_EQ(played.formLaid[i], played.sides[i][0] != '-') << played.sides[i];
            }
          }
        }
      }
    }
    return direct;
  }

  static std::string Devmode(int dmDuplex, int collate, int copies) {
    return "\"dmDuplex\": " + std::to_string(dmDuplex) + ", \"dmCollate\": " + std::to_string(collate) +
           ", \"dmCopies\": " + std::to_string(copies);
  }

  // The separator sheet goes once, on a sheet of its own, before the sheets
  // of the document.
  struct Sided {
    const char *what;
    int dmDuplex;
    std::vector<std::string> separator;
  };
  inline static const Sided kSidedness[] = {{"simplex", 1, {"- simplex x1"}},
                                            {"long edge", 2, {"- duplex 1 x1", "- x1"}},
                                            {"short edge", 3, {"- duplex 0 x1", "- x1"}}};

  std::vector<std::string> played_, direct_;
};

// Copies of a job the driver plays at its end come out as the same pages
// printed as they come do: uncollated copies on two-sided sheets sheet by
// sheet (each sheet once per copy, PageCopies 1, front and back never the
// same page), on one-sided sheets each page with PageCopies N, collated ones
// once (the printer's QTY). A booklet, which has no such twin, gets its
// sheets of one copy once per copy, sheet by sheet; a separator sheet goes
// once.
TEST_P(PlayedCopiesPrintTest, SheetsAreTheDirectJobs) {
  const PlayedJob &m = GetParam();
  if (m.form) MakeForm();
  MakePages(m.nPages, {});
  if (!m.booklet) {
    std::map<std::string, Sides> direct = CompareWithDirect();
    // The direct job's two-sided uncollated copies, spelled out.
    EXPECT_EQ(Sheets(direct[Devmode(2, 0, 2)].sides),
              Sheets({"1 duplex 1 x1", "2 x1", "1 duplex 1 x1", "2 x1", "3 x1", "- x1", "3 x1", "- x1"}));
    return;
  }
  // Six booklet pages fill two sheets; the first sheet's other cells (pages
  // 8 and 7 of the padded booklet) stay empty.
  const std::vector<std::string> bookletPages = {"1", "2", "6+3", "4+5"};
  for (const Sided &d : kSidedness) {
    // One copy: its pages on two-sided sheets whatever the public duplex
    // field says, each side once. More copies: those sheets, collated by
    // the printer or each once per copy.
    std::vector<std::string> oneCopy;
    for (int collate : {1, 0}) {
      for (int copies : {1, 2, 3}) {
        SCOPED_TRACE(std::string(d.what) + (collate ? ", collated, " : ", uncollated, ") + std::to_string(copies) +
                     " copies");
        const Sides played = Print(Job(Devmode(d.dmDuplex, collate, copies), m.oemdev, played_));
        if (oneCopy.empty()) {
          oneCopy = played.sides;
          ASSERT_EQ(played.sides.size(), bookletPages.size()) << Sheets(played.sides);
          for (size_t i = 0; i < bookletPages.size(); ++i) {
            const std::string &side = played.sides[i];
            EXPECT_EQ(side.substr(0, side.find(' ')), bookletPages[i]) << side;
            EXPECT_EQ(side.substr(side.rfind(' ')), " x1") << side;
          }
        }
        EXPECT_EQ(Sheets(played.sides), Sheets(collate ? oneCopy : EachSheetPerCopy(oneCopy, copies)));
      }
    }
  }
}

// The same with pages on other paper, tray, orientation or sides than the
// page before: the sheet before the change ends with an empty back side, so
// that no page is printed on the back of its own copy. (A booklet's pages
// share its sheets.)
TEST_P(PlayedCopiesPrintTest, SheetsAreTheDirectJobsAcrossPageChanges) {
  const PlayedJob &m = GetParam();
  if (m.booklet) GTEST_SKIP() << "a booklet lays its pages on its own sheets";
  if (m.form) MakeForm();
  for (const PageChanges &c : kPageChanges) {
    SCOPED_TRACE(c.what);
    MakePages(int(c.before.size()), c.before);
    std::map<std::string, Sides> direct = CompareWithDirect();
    // Each page on a sheet of its own, the two-sided ones with an empty back.
    if (c.before[1] == "\"dmPaperSize\": 1") {
      EXPECT_EQ(Sheets(direct[Devmode(2, 0, 2)].sides),
                Sheets({"1 duplex 1 x1", "- x1", "1 duplex 1 x1", "- x1", "2 x1", "- x1", "2 x1", "- x1", "3 x1",
                        "- x1", "3 x1", "- x1", "4 x1", "- x1", "4 x1", "- x1"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, PlayedCopiesPrintTest, ::testing::ValuesIn(kPlayedJobs),
                         [](const ::testing::TestParamInfo<PlayedJob> &info) { return info.param.name; });

// Poster tiles and transparencies are played through page streams and make
// their copies themselves: two-sided uncollated copies of such a job (which
// the printer interface does not offer) still use each stream while it is
// defined, and no sheet goes out more often than the job's copies ask.
TEST_F(CopiesReplayPrintTest, PageStreamSheetsAreNotRepeated) {
  const std::vector<std::string> two = {NumberedPage(1), NumberedPage(2)};
  const std::string devmode = "\"dmDuplex\": 2, \"dmCollate\": 0, \"dmCopies\": 2";
  struct Case {
    const char *what;
    std::string oemdev;
    size_t sides;
  } cases[] = {
      {"2 x 2 poster: four tiles a page", "\"bNup\": 1, \"nNup\": 7", 8},
      {"transparencies, each with a paper copy, twice", "\"bOHP\": 1, \"nOHPMode\": 2", 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), Job(devmode, c.oemdev, two));
    EXPECT_EQ(Count(ops, "BeginPage"), c.sides);
  }
}

}  // namespace
