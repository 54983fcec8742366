// tavlin print of jobs whose pages change the settings: ResetDC between pages
// through the job file's per-page "devmode" and "oemdev", read back with the
// test decoder.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

class ResetPrintTest : public StandinTest {
 protected:
  // A job of A4 portrait pages at 600 dpi with the job's extra public
  // fields and members; pages are the page objects' texts.
  std::string Job(const std::string &devmode, const std::string &oemdev, const std::vector<std::string> &pages) {
    std::string job = "{\"devmode\": {\"dmPaperSize\": 9, \"dmOrientation\": 1, \"dmPrintQuality\": 600, "
                      "\"dmYResolution\": 600" +
                      devmode + "}, \"oemdev\": {" + oemdev + "}, \"pages\": [";
    for (size_t i = 0; i < pages.size(); ++i) job += (i ? ", " : "") + pages[i];
    job += "]}";
    const std::string path = HomeDir() + "/job" + std::to_string(++jobs_) + ".json";
    std::ofstream(path) << job;
    return path;
  }

 private:
  int jobs_ = 0;
};

constexpr int kLetter = 0, kA4 = 2, kA5 = 16;  // MediaSize values

TEST_F(ResetPrintTest, PagesChangingTheSettingsStayOneJob) {
  const std::string a4 = "{\"calls\": []}", letter = "{\"devmode\": {\"dmPaperSize\": 1}, \"calls\": []}";
  struct Case {
    const char *name;
    std::string job;
    std::vector<int64_t> sizes;         // MediaSize of every sheet
    std::vector<int64_t> orientations;  // empty: not checked
    std::vector<int64_t> copies;        // PageCopies of every sheet
    const char *headerPaper;            // the PJL header's paper
  };
  const Case cases[] = {
      // No job is running yet: the first page's header and sheet have the
      // new paper.
      {"before the first page", Job("", "", {letter, a4}), {kLetter, kLetter}, {}, {1, 1}, "8half11"},
      {"example", std::string(TAVLIN_SOURCE_DIR) + "/examples/reset_paper.json", {kA4, kA4, kA5}, {0, 0, 1},
       {1, 1, 1}, "A4"},
      // Another copy count is no change of the running job.
      {"copies", Job(", \"dmCopies\": 2, \"dmCollate\": 0", "", {a4, "{\"devmode\": {\"dmCopies\": 5}}", a4}),
       {kA4, kA4, kA4}, {}, {2, 2, 2}, "A4"},
      // 2-up: the same settings go on filling the sheet; a new paper closes
      // the half-filled sheet and starts a new one.
      {"2-up, same settings", Job("", "\"bNup\": 1, \"nNup\": 1", {a4, a4, a4, "{\"devmode\": {}}"}), {kA4, kA4}, {},
       {1, 1}, "A4"},
      {"2-up, new paper", Job("", "\"bNup\": 1, \"nNup\": 1", {a4, a4, a4, letter}), {kA4, kA4, kLetter}, {},
       {1, 1, 1}, "A4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.sizes, AttrValues(ops, "BeginPage", "MediaSize"));
    if (!c.orientations.empty()) {
      EXPECT_EQ(c.orientations, AttrValues(ops, "BeginPage", "Orientation"));
    }
    EXPECT_EQ(c.copies, AttrValues(ops, "EndPage", "PageCopies"));
    EXPECT_EQ(1u, Count(ops, "BeginSession"));
    EXPECT_EQ(1u, Count(ops, "EndSession"));
    const std::string spool = ReadAll(HomeDir() + "/out.prn");
    size_t headers = 0;
    for (size_t at = spool.find("@PJL JOB"); at != std::string::npos; at = spool.find("@PJL JOB", at + 1)) ++headers;
    EXPECT_EQ(1u, headers);
    EXPECT_NE(std::string::npos, spool.find(std::string("@PJL SET PAPER=") + c.headerPaper + "\r\n"));
  }
}

// Every side of the stream: its MediaSize, " simplex" or " duplex N" where
// BeginPage sets the mode, and " blank" for a side with nothing on it.
std::vector<std::string> SideModes(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> sides;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].Name() != "BeginPage") continue;
    const XlDecAttr *size = ops[i].Find("MediaSize");
    std::string side = size ? std::to_string(size->value.values.at(0)) : "custom";
    if (ops[i].Find("SimplexPageMode")) side += " simplex";
    if (const XlDecAttr *d = ops[i].Find("DuplexPageMode")) side += " duplex " + std::to_string(d->value.values.at(0));
    if (i + 1 < ops.size() && ops[i + 1].Name() == "EndPage") side += " blank";
    sides.push_back(side);
  }
  return sides;
}

// A page that changes the duplex binding says so in its BeginPage, whatever
// else it changes; a new paper, tray or binding after an odd page leaves the
// sheet's back side empty, written as an empty side, so that the page starts
// a sheet of its own.
TEST_F(ResetPrintTest, DuplexChangesReachTheSheetTheyStart) {
  const std::string p = "{\"calls\": []}";
  const auto page = [](const std::string &devmode) { return "{\"devmode\": {" + devmode + "}, \"calls\": []}"; };
  const std::string a4 = std::to_string(kA4), a5 = std::to_string(kA5), letter = std::to_string(kLetter);
  struct Case {
    const char *what;
    std::string job;
    std::vector<std::string> sides;
  } cases[] = {
      {"long edge to short edge, A5 portrait",
       Job(", \"dmDuplex\": 2", "", {p, p, page("\"dmDuplex\": 3, \"dmPaperSize\": 11"), p}),
       {a4 + " duplex 1", a4, a5 + " duplex 0", a5}},
      {"long edge to short edge, A5 landscape",
       Job(", \"dmDuplex\": 2", "", {p, p, page("\"dmDuplex\": 3, \"dmPaperSize\": 11, \"dmOrientation\": 2"), p}),
       {a4 + " duplex 1", a4, a5 + " duplex 1", a5}},
      {"long edge, portrait to landscape",
       Job(", \"dmDuplex\": 2", "", {p, p, page("\"dmOrientation\": 2"), p}),
       {a4 + " duplex 1", a4, a4 + " duplex 0", a4}},
      {"short edge to long edge", Job(", \"dmDuplex\": 3", "", {p, p, page("\"dmDuplex\": 2"), p}),
       {a4 + " duplex 0", a4, a4 + " duplex 1", a4}},
      {"to simplex", Job(", \"dmDuplex\": 2", "", {p, p, page("\"dmDuplex\": 1")}),
       {a4 + " duplex 1", a4, a4 + " simplex"}},
      {"a new paper after page 3",
       Job(", \"dmDuplex\": 2", "", {p, p, p, page("\"dmPaperSize\": 1"), p}),
       {a4 + " duplex 1", a4, a4, a4 + " blank", letter, letter}},
      {"a new binding edge after page 1",
       Job(", \"dmDuplex\": 2", "", {p, page("\"dmDuplex\": 3"), p}),
       {a4 + " duplex 1", a4 + " blank", a4 + " duplex 0", a4}},
      {"a new paper after page 2, no empty side",
       Job(", \"dmDuplex\": 2", "", {p, p, page("\"dmPaperSize\": 1")}), {a4 + " duplex 1", a4, letter}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), c.job);
    EXPECT_EQ(c.sides, SideModes(ops));
  }
}

// A page's bad settings stop the job before anything is spooled, with one
// line naming the page.
TEST_F(ResetPrintTest, BadPageSettingsStopTheJobBeforeItStarts) {
  struct Case {
    std::string page;
    const char *message;
  };
  const Case cases[] = {
      {"{\"devmode\": {\"dmFoo\": 1}}", "page 2: \"devmode\": unknown field dmFoo"},
      {"{\"devmode\": \"A5\"}", "page 2: \"devmode\" must be an object of DEVMODE fields"},
      {"{\"oemdev\": {\"nNoSuchMember\": 1}}", "page 2: \"oemdev\": unknown member nNoSuchMember"},
      {"{\"devmode\": {\"dmCopies\": 70000}}", "page 2: \"devmode\": dmCopies must be an integer that fits the field"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page);
    const std::string out = HomeDir() + "/bad.prn";
    TavlinResult r = RunTavlin(HomeDir(), "print '" + Job("", "", {"{}", c.page}) + "' -o '" + out + "'");
    EXPECT_NE(0, r.exitCode);
    ASSERT_EQ(1u, r.err.size());
    EXPECT_NE(std::string::npos, r.err[0].find(c.message)) << r.err[0];
    struct stat st;
    EXPECT_NE(0, stat(out.c_str(), &st));
  }
}

// The job file is read page by page; the job's own settings apply to every
// page wherever they stand in the file, also after the pages.
TEST_F(ResetPrintTest, JobSettingsAfterThePagesApply) {
  const std::string path = HomeDir() + "/late.json";
  std::ofstream(path) << "{\"pages\": [{}, {\"devmode\": {\"dmOrientation\": 2}}, {}],\n"
                         " \"devmode\": {\"dmPaperSize\": 11, \"dmPrintQuality\": 600, \"dmYResolution\": 600}}";
  std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), path);
  EXPECT_EQ(AttrValues(ops, "BeginPage", "MediaSize"), (std::vector<int64_t>{kA5, kA5, kA5}));
  EXPECT_EQ(AttrValues(ops, "BeginPage", "Orientation"), (std::vector<int64_t>{0, 1, 1}));
}

}  // namespace
