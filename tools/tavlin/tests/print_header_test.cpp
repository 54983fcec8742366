// tavlin print: the job's settings reach the PJL job header of the spool file
// as the @PJL SET lines the printer expects.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"

namespace {

class TavlinPrintHeaderTest : public StandinTest {
 protected:
  // The header lines of the spool file of a job: the text before the stream
  // of the page language.
  std::vector<std::string> HeaderLines(const std::string &job) {
    const std::string jobPath = HomeDir() + "/job.json", out = HomeDir() + "/out.prn";
    std::ofstream(jobPath) << job;
    TavlinResult r = RunTavlin(HomeDir(), "print '" + jobPath + "' -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    std::ifstream in(out, std::ios::binary);
    const std::string spool((std::istreambuf_iterator<char>(in)), {});
    const size_t end = spool.find("@PJL ENTER LANGUAGE=PCLXL\r\n");
    EXPECT_NE(end, std::string::npos);
    std::vector<std::string> lines;
    for (size_t at = 0; at < end && end != std::string::npos;) {
      const size_t next = spool.find("\r\n", at);
      lines.push_back(spool.substr(at, next - at));
      at = next + 2;
    }
    return lines;
  }
};

bool Has(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

bool HasPrefix(const std::vector<std::string> &lines, const std::string &prefix) {
  for (const std::string &l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The lines of a that b does not hold, in a's order.
std::vector<std::string> Minus(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  std::vector<std::string> out;
  for (const std::string &line : a)
    if (!Has(b, line)) out.push_back(line);
  return out;
}

// The lines that change from job to job: the job's identifier and date.
bool VariesByJob(const std::string &line) {
  return line.rfind("@PJL SET JOBATTR=\"@DJID=", 0) == 0 || line.rfind("@PJL SET JOBATTR=\"@DATE=", 0) == 0;
}

// The header lines of a printed job file without the lines that vary by
// job; the PCL XL stream behind the header is decoded and passes the
// protocol checks.
std::vector<std::string> PrintedHeader(const std::string &home, const std::string &jobPath,
                                       const std::string &options = "") {
  const std::string out = home + "/out.prn";
  std::filesystem::remove(out);
  TavlinResult r = RunTavlin(home, "print '" + jobPath + "' -o '" + out + "'" + (options.empty() ? "" : " " + options));
  EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  std::ifstream in(out, std::ios::binary);
  const std::string spool((std::istreambuf_iterator<char>(in)), {});
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  const size_t start = spool.find(enter), trailer = spool.rfind("\x1B%-12345X@PJL EOJ");
  std::vector<std::string> lines;
  if (start == std::string::npos || trailer == std::string::npos || trailer < start) {
    ADD_FAILURE() << "no PJL header and trailer in the spool file of " << jobPath;
    return lines;
  }
  const std::string stream = spool.substr(start + enter.size(), trailer - start - enter.size());
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
  for (size_t at = 0; at < start + enter.size();) {
    const size_t next = spool.find("\r\n", at);
    const std::string line = spool.substr(at, next - at);
    if (!VariesByJob(line)) lines.push_back(line);
    at = next + 2;
  }
  return lines;
}

std::string Attr(const std::string &value) { return "@PJL SET JOBATTR=\"@" + value + "\""; }

// A text n times over.
std::string Times(const std::string &text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST_F(TavlinPrintHeaderTest, SettingsBecomeHeaderLines) {
  struct Case {
    const char *what;
    const char *job;  // the job file's fields besides "pages"
    std::vector<std::string> lines;
    std::vector<std::string> absent;  // prefixes of lines the header must not have
  } cases[] = {
      {"plain job", "\"document\": \"Quarterly report\", \"devmode\": {\"dmPaperSize\": 9}",
       {"@PJL SET USERNAME=\"tavlin\"", "@PJL SET JOBNAME=\"Quarterly report\"", "@PJL SET QTY=1",
        "@PJL SET RENDERMODE=COLOR", "@PJL SET RESOLUTION=600", "@PJL SET BITSPERPIXEL=4", "@PJL SET DUPLEX=OFF",
        "@PJL SET STAPLE=NONE", "@PJL SET FINISH=NONE", "@PJL SET PUNCH=OFF", "@PJL SET OUTBIN=MAINTRAY",
        "@PJL SET PAPER=A4"},
       {"@PJL SET HOLDKEY"}},
      {"job name in UTF-8", "\"document\": \"\\u00dcberblick\"", {"@PJL SET JOBNAME=\"\xC3\x9C" "berblick\""}, {}},
      {"custom job name", "\"oemdev\": {\"nJobName\": 1, \"szJobName\": \"Payroll run\"}",
       {"@PJL SET JOBNAME=\"Payroll run\""}, {}},
      {"staple left", "\"oemdev\": {\"bStaple\": 1, \"nStapleMode\": 3}",
       {"@PJL SET STAPLE=LEFT1", "@PJL SET FINISH=STAPLELEFT1"}, {}},
      {"punch three holes", "\"oemdev\": {\"bPunch\": 1, \"nPunchNum\": 2}", {"@PJL SET PUNCH=3"}, {}},
      {"punch four holes", "\"oemdev\": {\"bPunch\": 1, \"nPunchNum\": 3}", {"@PJL SET PUNCH=4"}, {}},
      {"finisher tray", "\"oemdev\": {\"nOutBin\": 272}", {"@PJL SET OUTBIN=FINISHERTRAY1"}, {}},
      {"unknown output tray: the default tray", "\"oemdev\": {\"nOutBin\": 999}", {"@PJL SET OUTBIN=MAINTRAY"}, {}},
      {"e-mail notification with its address",
       "\"oemdev\": {\"bEmailNotify\": 1, \"szEmailAddress\": \"ops\\\"desk@example.com\\r\\n@PJL SET QTY=9\"}",
       {"@PJL SET JOBATTR=\"@MAIL=ON\"", "@PJL SET JOBATTR=\"@MAILADDR=ops'desk@example.com@PJL SET QTY=9\""},
       {"@PJL SET QTY=9"}},
      {"duplex, top binding", "\"devmode\": {\"dmDuplex\": 3}, \"oemdev\": {\"nBinding\": 17}",
       {"@PJL SET DUPLEX=ON", "@PJL SET BINDING=TOPEDGE"}, {}},
      {"right binding", "\"oemdev\": {\"nBinding\": 16}", {"@PJL SET BINDING=RIGHTEDGE"}, {}},
      {"greyscale", "\"devmode\": {\"dmColor\": 1}, \"oemdev\": {\"nColorMode\": 1}",
       {"@PJL SET RENDERMODE=GRAYSCALE"}, {}},
      {"one bit per pixel", "\"oemdev\": {\"byResolution\": 1}",
       {"@PJL SET RESOLUTION=600", "@PJL SET BITSPERPIXEL=1"}, {}},
      {"collated copies", "\"devmode\": {\"dmCopies\": 3, \"dmCollate\": 1}, \"oemdev\": {\"bCollate\": 1, \"nCopies\": 3}",
       {"@PJL SET QTY=3"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = HeaderLines("{" + std::string(c.job) + ", \"pages\": [{\"calls\": []}]}");
    for (const std::string &line : c.lines) EXPECT_TRUE(Has(lines, line)) << line;
    for (const std::string &prefix : c.absent) EXPECT_FALSE(HasPrefix(lines, prefix)) << prefix;
  }
}

// Text members of the job file are stored in the ANSI code page (1252), as
// the pages store them: the e-mail address reaches the header in UTF-8 as
// typed. A character the code page lacks, a text longer than its member in
// the code page, and an address longer in UTF-8 than the header's 128 bytes
// are each refused with one line, and nothing is printed.
TEST_F(TavlinPrintHeaderTest, TextMembersAreStoredInTheCodePage) {
  const struct Case {
    const char *what;
    std::string oemdev;
    std::string line;   // the header's line, when the job prints
    std::string error;  // the one line of a refusal
  } cases[] = {
      {"a letter of the code page", R"("bEmailNotify": 1, "szEmailAddress": "zo\u00eb@example.com")",
       Attr("MAILADDR=zo\xC3\xAB@example.com"), ""},
      {"a letter above U+00FF that the code page has", R"("bEmailNotify": 1, "szEmailAddress": "\u20ac@example.com")",
       Attr("MAILADDR=\xE2\x82\xAC@example.com"), ""},
      {"an address of 128 bytes in UTF-8",
       R"("bEmailNotify": 1, "szEmailAddress": ")" + Times("\\u00e9", 61) + R"(@x.com")",
       Attr("MAILADDR=" + Times("\xC3\xA9", 61) + "@x.com"), ""},
      {"128 characters of the code page in a member of 129 bytes",
       R"("szQDUserName": ")" + std::string(188, 'x') + R"(\u00e9\u00e9\u00e9\u00e9")", Attr("MAIL=OFF"), ""},
      {"129 characters of the code page",
       R"("szQDUserName": ")" + std::string(189, 'x') + R"(\u00e9\u00e9\u00e9\u00e9")", "",
       "tavlin: \"oemdev\": szQDUserName is too long for the member"},
      {"an address longer than the header's field",
       R"("bEmailNotify": 1, "szEmailAddress": ")" + Times("\\u00e9", 70) + R"(@x.com")", "",
       "tavlin: \"oemdev\": szEmailAddress takes 146 bytes in UTF-8, more than the 128 the job header gives it"},
      {"an address of 128 characters, 132 bytes in UTF-8",
       R"("szEmailAddress": ")" + std::string(124, 'x') + R"(\u00e9\u00e9\u00e9\u00e9")", "",
       "tavlin: \"oemdev\": szEmailAddress takes 132 bytes in UTF-8, more than the 128 the job header gives it"},
      {"a letter the code page lacks", R"("szEmailAddress": "\u0101@example.com")", "",
       "tavlin: \"oemdev\": szEmailAddress holds \"\xC4\x81\" (U+0101), a character that code page 1252 lacks"},
      {"a character beyond the basic plane", R"("szChapterPage": "1,\ud83d\ude00")", "",
       "tavlin: \"oemdev\": szChapterPage holds \"\xF0\x9F\x98\x80\" (U+1F600), a character that code page 1252 "
       "lacks"},
  };
  const std::string jobPath = HomeDir() + "/text.json", out = HomeDir() + "/out.prn";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(jobPath) << "{\"document\": \"Text\", \"oemdev\": {" << c.oemdev
                           << "}, \"pages\": [{\"calls\": [{\"call\": \"Rectangle\", \"rect\": [300, 300, 900, 900]}]}]}";
    if (c.error.empty()) {
      const std::vector<std::string> lines = PrintedHeader(HomeDir(), jobPath);
      EXPECT_TRUE(Has(lines, c.line)) << c.line;
      continue;
    }
    std::filesystem::remove(out);
    const TavlinResult r = RunTavlin(HomeDir(), "print '" + jobPath + "' -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::vector<std::string>{c.error});
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// A user types a long address of accented letters on the Other page of
// the printer's preferences: one that the job header's 128 bytes cannot
// hold is refused with the page's own warning, and the one then typed in
// its place reaches the header of the next job whole.
TEST_F(TavlinPrintHeaderTest, AnAddressTypedOnTheOtherPageReachesTheHeaderWhole) {
  const std::string home = HomeDir();
  ASSERT_EQ(RunTavlin(home, "printer add P").exitCode, 0);
  const std::string tooLong = Times("\xC3\xA9", 70) + "@x.com", fits = Times("\xC3\xA9", 61) + "@x.com";
  const std::string script = home + "/other.ui", pictures = home + "/pictures";
  std::ofstream(script) << "tab \"Other\"\nclick 1218\ntype 1880 \"" << tooLong
                        << "\"\nanswer \"Printing Preferences\" ok\nok\nkey backspace 80\ntype 1880 \"" << fits
                        << "\"\nok\n";
  TavlinResult r = RunTavlin(home, "ui P --preferences --script '" + script + "' -o '" + pictures + "'");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_TRUE(Has(r.out, "szEmailAddress = \"" + fits + "\""));
  // The warning's listing: the page's caption and its text with both lengths.
  bool warned = false;
  for (const auto &e : std::filesystem::directory_iterator(pictures)) {
    if (e.path().extension() != ".txt") continue;
    const std::vector<std::string> lines = ReadLines(e.path().string());
    for (const std::string &l : lines)
      warned |= !lines.empty() && lines[0] == "window \"Printing Preferences\"" &&
                l.find("too long for the printer: it takes 146 bytes in UTF-8, and the printer takes at most 128.") !=
                    std::string::npos;
  }
  EXPECT_TRUE(warned);

  const std::vector<std::string> lines =
      PrintedHeader(home, std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json", "--printer P");
  EXPECT_TRUE(Has(lines, Attr("MAIL=ON")));
  EXPECT_TRUE(Has(lines, Attr("MAILADDR=" + fits)));
}

// A document name that carries its own PJL (a quote, a line end and a
// command) stays text in the job name: the header has one JOBNAME line and
// is otherwise the header of a plainly named document.
TEST_F(TavlinPrintHeaderTest, DocumentNameCannotAddCommands) {
  const std::string home = HomeDir();
  auto print = [&](const std::string &document) {
    const std::string jobPath = home + "/job.json", out = home + "/out.prn";
    std::ofstream(jobPath) << "{\"document\": " << document << ", \"pages\": [{\"calls\": []}]}";
    const TavlinResult r = RunTavlin(home, "print '" + jobPath + "' -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    std::ifstream in(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string plain = print("\"Report\""), hostile = print("\"Report\\\" \\r\\n@PJL SET COPIES=5\"");
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  const size_t start = hostile.find(enter);
  ASSERT_NE(start, std::string::npos);
  const std::string header = hostile.substr(0, start);
  const std::string name = "@PJL SET JOBNAME=\"Report' @PJL SET COPIES=5\"\r\n";
  ASSERT_NE(header.find(name), std::string::npos) << header;
  EXPECT_EQ(header.find("JOBNAME"), header.rfind("JOBNAME"));
  EXPECT_EQ(header.find("\r\n@PJL SET COPIES"), std::string::npos);
  // Nothing else differs: the plain header with the job name replaced (the
  // job identifier and the date belong to each job).
  std::string expected = plain.substr(0, plain.find(enter));
  const std::string plainName = "@PJL SET JOBNAME=\"Report\"\r\n";
  ASSERT_NE(expected.find(plainName), std::string::npos);
  expected.replace(expected.find(plainName), plainName.size(), name);
  auto lines = [](const std::string &text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.find("\"@DJID=") == std::string::npos && line.find("\"@DATE=") == std::string::npos) out.push_back(line);
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return out;
  };
  EXPECT_EQ(lines(header), lines(expected));
  const size_t trailer = hostile.rfind("\x1B%-12345X@PJL EOJ");
  ASSERT_NE(trailer, std::string::npos);
  const std::string stream = hostile.substr(start + enter.size(), trailer - start - enter.size());
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
}

// Each stamp on a job without stamps: the header differs from the header
// of the job without it by exactly that stamp's lines, which carry the
// values set.
TEST_F(TavlinPrintHeaderTest, EachStampAddsItsLinesWithItsValues) {
  const std::string jobPath = HomeDir() + "/stamp.json";
  auto header = [&](const std::string &oemdev) {
    std::ofstream(jobPath) << "{\"document\": \"Stamp\", \"devmode\": {\"dmPaperSize\": 9}, \"oemdev\": {" << oemdev
                           << "}, \"pages\": [{\"calls\": [{\"call\": \"Rectangle\", "
                              "\"rect\": [300, 300, 900, 900]}]}]}";
    return PrintedHeader(HomeDir(), jobPath);
  };
  // The copy-protect lines of a job without copy protect, and the lines of
  // one with it: the look of the pattern, the items, the stamp text's size
  // and angle.
  const std::string kNoItems = "CPPATTERN=OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF";
  auto cpOff = [&](std::vector<std::string> middle) {
    std::vector<std::string> lines = {Attr("CPROTECT=OFF"), Attr(kNoItems)};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.push_back(Attr("CPTEXT=OFF"));
    return lines;
  };
  auto cpOn = [](const std::string &startNumber, const std::string &items, std::vector<std::string> middle,
                 const std::string &size = "NORMAL", const std::string &angle = "0") {
    std::vector<std::string> lines = {Attr("CPROTECT=ON"),       Attr("CPEFFECT=EFFECT1"),
                                      Attr("CPCOMPOSITION=COMPOSITION1"), Attr("CPCOLOR=BLACK"),
                                      Attr("CPDENSITY=DENSITYN"), Attr("CPCONTRAST=CONTRASTN"),
                                      Attr("CPSTARTNUM=" + startNumber),  Attr("CPPATTERN=" + items)};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.push_back(Attr("CPTEXT=ON"));
    lines.push_back(Attr("CPTEXTSIZE=" + size));
    lines.push_back(Attr("CPTEXTANGLE=" + angle));
    return lines;
  };
  const struct Case {
    const char *what;
    std::string oemdev;
    std::vector<std::string> removed, added;  // in header order
  } cases[] = {
      {"date and time", R"("bHeadFooter": 1, "DateTimePageNo.bDateTime": 1, "DPE_DateTime.wDateFormat": 2,
                          "DPE_DateTime.bTimeFormat": 1, "DPE_DateTime.wTimeFormat": 2)",
       {Attr("DSTAMP=OFF")}, {Attr("DSTAMP=ALL"), Attr("DSDATE=DATE3"), Attr("DSTIME=TIME2")}},
      {"date only, on the first page only", R"("bHeadFooter": 1, "DateTimePageNo.bDateTime": 1, "nDateStampMode": 2)",
       {Attr("DSTAMP=OFF")}, {Attr("DSTAMP=FIRSTPAGE"), Attr("DSDATE=DATE1"), Attr("DSTIME=OFF")}},
      {"date only, on the first page only as the Date/Time Setting dialog sets it",
       R"("bHeadFooter": 1, "DateTimePageNo.bDateTime": 1, "DateTimePageNo.nDT_PagetoPrint": 2)",
       {Attr("DSTAMP=OFF")}, {Attr("DSTAMP=FIRSTPAGE"), Attr("DSDATE=DATE1"), Attr("DSTIME=OFF")}},
      {"page numbers from 5, on the covers", R"("DateTimePageNo.bPageNo": 1, "DateTimePageNo.nPN_StartNum": 5)",
       {}, {Attr("PAGENO=ON"), Attr("PNCOVER=FRONTBACK"), Attr("PNSTARTPAGE=1"), Attr("PNSTARTNUM=5")}},
      {"page numbers from page 3, not on the covers",
       R"("DateTimePageNo.bPageNo": 1, "DateTimePageNo.nPN_StartPage": 3, "DateTimePageNo.bPN_PrintCoverCK": 0)",
       {}, {Attr("PAGENO=ON"), Attr("PNCOVER=NONE"), Attr("PNSTARTPAGE=3"), Attr("PNSTARTNUM=1")}},
      {"page numbers, on the back cover",
       R"("DateTimePageNo.bPageNo": 1, "DateTimePageNo.nPN_PrintCover": 2, "DateTimePageNo.nPN_StartNum": 40)",
       {}, {Attr("PAGENO=ON"), Attr("PNCOVER=BACK"), Attr("PNSTARTPAGE=1"), Attr("PNSTARTNUM=40")}},
      {"page stamp", R"("bHeadFooter": 1, "bPageStamp": 1, "nPageStampMode": 1, "nPageStampStartPage": 2,
                       "nPageStampStartNum": 10)",
       {}, {Attr("PSTAMP=NOFRONTCOVER"), Attr("PSSTARTPAGE=2"), Attr("PSSTARTNUM=10")}},
      {"numbering", R"("bHeadFooter": 1, "bNumbering": 1, "nNumberingMode": 1, "nNumberingColor": 2,
                      "nNumberingStartNum": 7, "nNumberingDensity": 3)",
       {Attr("NUMBER=OFF")}, {Attr("NUMBER=FIRSTPAGE"), Attr("NUMSTART=7"), Attr("NUMCOLOR=BLUE"), Attr("NUMDENSITY=3")}},
      {"copy protect with a fixed stamp", R"("bCopyProtect": 1, "nFixedStamp": 3, "nPatternSize": 3, "nAngle": 0)",
       cpOff({Attr("CPPATIDX=0,0,0,0,0,0,0,0")}),
       cpOn("1", "FIXED,OFF,OFF,OFF,OFF,OFF,OFF,OFF", {Attr("CPPATIDX=3,0,0,0,0,0,0,0")}, "LARGE", "45")},
      {"copy protect with a registered stamp", R"("bCopyProtect": 1, "nStampType": 1, "nRecordStamp": 4)",
       cpOff({Attr("CPPATIDX=0,0,0,0,0,0,0,0")}),
       cpOn("1", "ARBITRARY,OFF,OFF,OFF,OFF,OFF,OFF,OFF", {Attr("CPPATIDX=4,0,0,0,0,0,0,0")})},
      {"copy protect with date and time",
       R"("bCopyProtect": 1, "bStamp": 0, "bTimeDate": 1, "CP_DateTime.wDateFormat": 1, "CP_DateTime.bTimeFormat": 1)",
       cpOff({Attr("CPDATETIME=OFF")}),
       cpOn("1", "DATE,TIME,OFF,OFF,OFF,OFF,OFF,OFF",
            {Attr("CPDATETIME=ON"), Attr("CPDATE=DATE2"), Attr("CPTIME=TIME1")})},
      {"copy protect with the serial number", R"("bCopyProtect": 1, "bStamp": 0, "bSerialNo": 1)", cpOff({}),
       cpOn("1", "SERIALNUMBER,OFF,OFF,OFF,OFF,OFF,OFF,OFF", {})},
      {"copy protect with a distribution number from 5",
       R"("bCopyProtect": 1, "bStamp": 0, "bDistributionNumber": 1, "dwStartNumber": 5)", cpOff({}),
       cpOn("5", "NUMBERING,OFF,OFF,OFF,OFF,OFF,OFF,OFF", {})},
      {"copy protect with the job number", R"("bCopyProtect": 1, "bStamp": 0, "bJobNumber": 1)", cpOff({}),
       cpOn("1", "JOBID,OFF,OFF,OFF,OFF,OFF,OFF,OFF", {})},
  };
  const std::vector<std::string> off = header("");
  ASSERT_FALSE(off.empty());
  for (const std::string &line : cpOff({Attr("CPPATIDX=0,0,0,0,0,0,0,0"), Attr("CPDATETIME=OFF")}))
    EXPECT_TRUE(Has(off, line)) << line;
  for (const char *prefix : {"@PJL SET JOBATTR=\"@PAGENO", "@PJL SET JOBATTR=\"@PSTAMP"})
    EXPECT_FALSE(HasPrefix(off, prefix)) << prefix;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> on = header(c.oemdev);
    EXPECT_EQ(Minus(off, on), c.removed);
    EXPECT_EQ(Minus(on, off), c.added);
    EXPECT_EQ(on.size(), off.size() - c.removed.size() + c.added.size());
  }
}

// The header of examples/stamps.json is the one the README shows beside it
// (the user's name there is the reader's own).
TEST_F(TavlinPrintHeaderTest, TheStampsExampleHeaderIsTheOneTheReadmeShows) {
  std::ifstream readme(std::string(TAVLIN_SOURCE_DIR) + "/README.md");
  const std::string text((std::istreambuf_iterator<char>(readme)), {});
  const std::string fence = "```text\n@PJL JOB\n";
  const size_t from = text.find(fence);
  ASSERT_NE(from, std::string::npos) << "README.md shows no job header";
  const size_t to = text.find("```", from + fence.size());
  ASSERT_NE(to, std::string::npos);
  std::vector<std::string> shown;
  for (size_t at = from + 8; at < to;) {
    const size_t next = text.find('\n', at);
    const std::string line = text.substr(at, next - at);
    if (!VariesByJob(line)) shown.push_back(line);
    at = next + 1;
  }
  std::vector<std::string> printed =
      PrintedHeader(HomeDir(), std::string(TAVLIN_SOURCE_DIR) + "/examples/stamps.json");
  ASSERT_FALSE(printed.empty());
  // The job starts with the Universal Exit Language sequence, which the
  // README leaves out.
  EXPECT_EQ(printed[0].rfind("\x1B%-12345X", 0), 0u);
  printed[0].erase(0, 9);
  ASSERT_EQ(printed.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string user = "@PJL SET USERNAME=";
    if (shown[i].rfind(user, 0) == 0) EXPECT_EQ(printed[i].rfind(user, 0), 0u) << printed[i];
    else EXPECT_EQ(printed[i], shown[i]) << i;
  }
}

// A printer that authenticates its users asks at the start of each job (the
// pop-up switch on): the user the script enters goes into the job header; a
// user who cancels, or a job nobody answers, cancels the job with one line
// and leaves no spool file.
TEST_F(TavlinPrintHeaderTest, TheLoginDialogOfAJobIsAnsweredByTheScript) {
  const std::string home = HomeDir();
  const std::string tavlin = MakeTavlinPackage(home + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT",
                                               {{"TAVLIN_U.DLL", UI_DOUBLE_PATH}});
  auto run = [&](const std::string &args) { return RunTavlin(home, args, tavlin); };
  ASSERT_EQ(run("printer add P").exitCode, 0);
  TavlinResult r =
      run("device set P DevUserAuthentication=DevUserAuthentic_Engin OpHDD=EnaOpHDD bAttestationPopup=1");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string job = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  const std::string out = home + "/out.prn", pictures = home + "/pictures";
  const std::string login = home + "/login.ui", cancel = home + "/cancel.ui";
  std::ofstream(login) << "type 1001 \"alice\"\nok\n";
  std::ofstream(cancel) << "cancel\n";

  r = run("print '" + job + "' --printer P -o '" + out + "' --ui-script '" + login + "' --ui-out '" + pictures + "'");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.err.empty());
  std::ifstream in(out, std::ios::binary);
  const std::string spool((std::istreambuf_iterator<char>(in)), {});
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  const size_t start = spool.find(enter);
  ASSERT_NE(start, std::string::npos);
  const std::string header = spool.substr(0, start);
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@AUTH=ON\"\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@USER=alice\"\r\n"), std::string::npos) << header;
  const size_t trailer = spool.rfind("\x1B%-12345X@PJL EOJ");
  ASSERT_NE(trailer, std::string::npos);
  const std::string stream = spool.substr(start + enter.size(), trailer - start - enter.size());
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
  // The dialog pictured as it opened and before OK, with its listing.
  for (const char *name : {"01-User_Authentication.png", "02-User_Authentication.png", "02-User_Authentication.txt"})
    EXPECT_TRUE(std::filesystem::exists(pictures + "/" + name)) << name;

  for (const std::string &args : {" --ui-script '" + cancel + "' --ui-out '" + pictures + "'", std::string()}) {
    SCOPED_TRACE(args.empty() ? "no script" : "Cancel");
    std::filesystem::remove(out);
    r = run("print '" + job + "' --printer P -o '" + out + "'" + args);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], "tavlin: printer 'P': the driver cancelled the job");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // The cancelled jobs left the queue: a job printed now is the only one.
  r = run("print '" + job + "' --printer P --ui-script '" + login + "' --ui-out '" + pictures + "'");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.out.size(), 1u);
  size_t spoolFiles = 0;
  for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(r.out[0]).parent_path()))
    spoolFiles += e.path().extension() == std::filesystem::path(r.out[0]).extension();
  EXPECT_EQ(spoolFiles, 1u);
}

}  // namespace
