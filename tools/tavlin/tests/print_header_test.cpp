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
      {"unknown output tray", "\"oemdev\": {\"nOutBin\": 999}", {}, {"@PJL SET OUTBIN"}},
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
