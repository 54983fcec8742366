// tavlin print: the job's public DEVMODE fields and settings-record members
// reach the PJL job header and the PCL XL pages of the spool file as the
// printer must read them (duplex edge, paper, copies and collation, colour),
// and settings the printer cannot take stop the job with one line.
#include <sys/stat.h>

#include <fstream>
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
}

}  // namespace
