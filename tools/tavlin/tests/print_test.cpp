// tavlin print: a job file played through a printer device context on a fresh
// machine gives a spool file with the PJL header, the framed PCL XL stream and
// the PJL trailer; bad job files give one clear line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"

namespace {

class TavlinPrintTest : public StandinTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  std::string Example(const char *name) { return std::string(TAVLIN_SOURCE_DIR) + "/examples/" + name; }
  std::string Write(const char *name, const std::string &text) {
    const std::string path = HomeDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
};

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TavlinPrintTest, BlankTwoPageJobOnAFreshMachine) {
  const std::string out = HomeDir() + "/out.prn";
  TavlinResult r = Run("print '" + Example("blank_two_pages.json") + "' -o '" + out + "'");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.out.empty());

  const std::string spool = ReadAll(out);
  EXPECT_EQ(spool.rfind("\x1B%-12345X@PJL JOB\r\n", 0), 0u);
  const size_t start = spool.find("@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;\n");
  ASSERT_NE(start, std::string::npos);
  const size_t trailer = spool.rfind("\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
  ASSERT_NE(trailer, std::string::npos);
  EXPECT_EQ(trailer + 28, spool.size());

  const std::string stream = spool.substr(start + 27, trailer - start - 27);
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
  std::vector<std::string> frame;
  std::vector<const XlDecOp *> pages;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    if (name == "BeginPage") pages.push_back(&op);
    if (name == "BeginSession" || name == "OpenDataSource" || name == "BeginPage" || name == "EndPage" ||
        name == "CloseDataSource" || name == "EndSession")
      frame.push_back(name);
  }
  EXPECT_EQ(frame, (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage", "EndPage", "BeginPage",
                                             "EndPage", "CloseDataSource", "EndSession"}));
  ASSERT_EQ(pages.size(), 2u);
  // A4 portrait from the second tray: the tray once, size and orientation on both pages.
  EXPECT_EQ(pages[0]->Find("MediaSource")->value.values.at(0), 5);
  EXPECT_EQ(pages[1]->Find("MediaSource"), nullptr);
  for (const XlDecOp *p : pages) {
    EXPECT_EQ(p->Find("MediaSize")->value.values.at(0), 2);
    EXPECT_EQ(p->Find("Orientation")->value.values.at(0), 0);
  }

  // The first use made a default printer of the driver.
  TavlinResult list = Run("printer list");
  ASSERT_EQ(list.out.size(), 1u);
  EXPECT_EQ(list.out[0].rfind("ZT7210\t", 0), 0u);
  EXPECT_NE(list.out[0].find("default"), std::string::npos);
}

TEST_F(TavlinPrintTest, WithoutAnOutputFileThePathOfTheSpoolFileIsPrinted) {
  TavlinResult r = Run("print '" + Example("blank_two_pages.json") + "'");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(ReadAll(r.out[0]).rfind("\x1B%-12345X@PJL JOB", 0), 0u);
}

TEST_F(TavlinPrintTest, BadJobFilesGiveOneLine) {
  struct Case {
    const char *job;
    const char *message;
  } cases[] = {
      {"not json", "JSON syntax error at line 1, column 2: invalid literal"},
      {"{}", "no \"pages\" array"},
      {"{\"pages\": []}", "no \"pages\" array"},
      {"{\"devmode\": {\"dmPaperSizes\": 9}, \"pages\": [{}]}", "unknown field dmPaperSizes"},
      {"{\"devmode\": {\"dmCopies\": 70000}, \"pages\": [{}]}", "dmCopies must be an integer that fits"},
      {"{\"oemdev\": {\"nNoSuchMember\": 1}, \"pages\": [{}]}", "unknown member nNoSuchMember"},
      {"{\"pages\": [{\"calls\": [{\"call\": \"Frobnicate\"}]}]}", "unknown call Frobnicate"},
      {"{\"printer\": \"Nobody\", \"pages\": [{}]}", "cannot open printer 'Nobody'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.job);
    TavlinResult r = Run("print '" + Write("job.json", c.job) + "' -o '" + HomeDir() + "/x.prn'");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind("tavlin: ", 0), 0u);
    EXPECT_NE(r.err[0].find(c.message), std::string::npos) << r.err[0];
  }
  EXPECT_NE(Run("print").exitCode, 0);
  EXPECT_NE(Run("print '" + HomeDir() + "/missing.json'").exitCode, 0);

  // Outside text is echoed cut after 64 characters, its control characters
  // escaped: a 2 MB call name, a member name with an escape sequence.
  struct Echo {
    std::string job;
    std::string message;
  } echoes[] = {
      {"{\"pages\": [{\"calls\": [{\"call\": \"" + std::string(2 << 20, 'C') + "\"}]}]}",
       "unknown call " + std::string(64, 'C') + "..."},
      {"{\"oemdev\": {\"n\\u001b[2Jx\\u0007\": 1}, \"pages\": [{}]}", "unknown member n\\e[2Jx\\x07"},
      {"{\"printer\": \"" + std::string(1000, 'P') + "\", \"pages\": [{}]}",
       "cannot open printer '" + std::string(64, 'P') + "...'"},
  };
  for (const Echo &e : echoes) {
    TavlinResult r = Run("print '" + Write("job.json", e.job) + "' -o '" + HomeDir() + "/x.prn'");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_LT(r.err[0].size(), 200u);
    EXPECT_NE(r.err[0].find(e.message), std::string::npos) << r.err[0].substr(0, 400);
  }
}

// --ui-script hands the job's dialogs to a scripted user: its options are
// checked before anything is spooled, and a script line that no dialog of the
// job took fails the job, leaving neither an output file nor a queued job.
TEST_F(TavlinPrintTest, UiScriptOptionsAndLinesNoDialogTook) {
  const std::string job = Example("blank_two_pages.json"), out = HomeDir() + "/x.prn";
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"--ui-out '" + HomeDir() + "/pictures'", "--ui-out goes with --ui-script"},
      {"--ui-script", "--ui-script needs a value"},
      {"--ui-script '" + HomeDir() + "/missing.ui'", "missing.ui"},
      {"--ui-script '" + Write("bad.ui", "frobnicate 3\n") + "'", "bad.ui:1:"},
      {"--ui-script '" + Write("click.ui", "# the user's answer\nclick 1\n") + "'",
       "click.ui:2: no window is open for this line"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    TavlinResult r = Run("print '" + job + "' -o '" + out + "' " + c.args);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find(c.message), std::string::npos) << r.err[0];
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // No job was left in the queue: the spool folder holds no spool file.
  TavlinResult r = Run("print '" + job + "' --ui-script '" + Write("none.ui", "# nothing to answer\n") + "'");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_EQ(r.out.size(), 1u);
  size_t spoolFiles = 0;
  for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(r.out[0]).parent_path()))
    spoolFiles += e.path().extension() == std::filesystem::path(r.out[0]).extension();
  EXPECT_EQ(spoolFiles, 1u);
}

// Files that are not job files say what is wrong with them: the JSON error
// with its line and column, invalid UTF-8, an empty file, a directory.
TEST_F(TavlinPrintTest, UnreadableJobFilesNameTheCause) {
  struct Case {
    const char *name;
    std::string job;
    const char *message;
  } cases[] = {
      {"syntax", "{\"pages\": [{}],\n \"document\": \"x\",,\n}",
       "JSON syntax error at line 2, column 18: unexpected ','; expected string literal"},
      {"truncated", "{\"pages\": [{}", "JSON syntax error at line 1, column 14: unexpected end of input; expected ']'"},
      {"utf8", "{\"pages\": [{}],\n \"document\": \"caf\xE9\"}", "invalid UTF-8 at line 2, column 19"},
      {"empty", "", "is empty"},
      {"array", "[{\"pages\": [{}]}]", "is not a JSON object"},
      {"two page arrays", "{\"pages\": [{}], \"pages\": [{}]}", "more than one \"pages\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TavlinResult r = Run("print '" + Write("job.json", c.job) + "' -o '" + HomeDir() + "/x.prn'");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find(c.message), std::string::npos) << r.err[0];
  }
  TavlinResult r = Run("print '" + HomeDir() + "' -o '" + HomeDir() + "/x.prn'");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("is a directory"), std::string::npos) << r.err[0];
  r = Run("print '" + HomeDir() + "/missing.json' -o '" + HomeDir() + "/x.prn'");
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("No such file or directory"), std::string::npos) << r.err[0];
  // A job is read more than once, which a pipe does not allow.
  const std::string fifo = HomeDir() + "/pipe.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  r = Run("print '" + fifo + "' -o '" + HomeDir() + "/x.prn'");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("is not a regular file"), std::string::npos) << r.err[0];
}

// Nesting is bounded: 16 levels print (a page key the player does not read),
// 17 and a 50,000-level argument are refused with one line, before anything
// is spooled.
TEST_F(TavlinPrintTest, NestingDeeperThanTheFormatIsRefused) {
  auto nested = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The job's object, "pages" and the page make three levels.
  TavlinResult ok = Run("print '" + Write("job.json", "{\"pages\": [{\"note\": " + nested(13) + "}]}") + "' -o '" +
                        HomeDir() + "/x.prn'");
  EXPECT_EQ(ok.exitCode, 0) << (ok.err.empty() ? "" : ok.err[0]);
  for (const std::string &job :
       {"{\"pages\": [{\"note\": " + nested(14) + "}]}",
        "{\"pages\": [{\"calls\": [{\"call\": \"CreatePen\", \"id\": \"p\", \"color\": 0, \"style\": " +
            nested(50000) + "}]}]}"}) {
    TavlinResult r = Run("print '" + Write("job.json", job) + "' -o '" + HomeDir() + "/x.prn'");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("nests deeper than 16 levels of arrays and objects at line 1, column"), std::string::npos) << r.err[0];
  }
}

// Integers of 2^63 and more do not wrap to negative numbers that pass the
// range checks (2^64 - 1 would be -1).
TEST_F(TavlinPrintTest, IntegersBeyondTheSignedRangeAreRefused) {
  struct Case {
    const char *job;
    const char *message;
  } cases[] = {
      {R"({"devmode": {"dmOrientation": VALUE}, "pages": [{}]})", "dmOrientation must be an integer that fits"},
      {R"({"oemdev": {"nCompressMode": VALUE}, "pages": [{}]})", "nCompressMode must be an integer that fits"},
      {R"({"pages": [{"calls": [{"call": "MoveToEx", "point": [VALUE, 0]}]}]})", "\"point\" must be an integer"},
      {R"({"pages": [{"calls": [{"call": "SetBkMode", "mode": VALUE}]}]})", "unknown background mode"},
  };
  for (const char *value : {"18446744073709551615", "9223372036854775808"}) {
    for (const Case &c : cases) {
      std::string job = c.job;
      job.replace(job.find("VALUE"), 5, value);
      SCOPED_TRACE(job);
      TavlinResult r = Run("print '" + Write("job.json", job) + "' -o '" + HomeDir() + "/x.prn'");
      EXPECT_EQ(r.exitCode, 1);
      ASSERT_EQ(r.err.size(), 1u);
      EXPECT_NE(r.err[0].find(c.message), std::string::npos) << r.err[0];
    }
  }
}

}  // namespace

namespace {

// What a path is itself (lstat): its kind and permissions.
struct PathState {
  mode_t kind = 0;  // S_IFREG, S_IFLNK ...; 0 when nothing is there
  mode_t permissions = 0;
};

PathState StateOf(const std::string &path) {
  struct stat st;
  PathState s;
  if (lstat(path.c_str(), &st) != 0) return s;
  s.kind = st.st_mode & S_IFMT;
  s.permissions = st.st_mode & 07777;
  return s;
}

}  // namespace

// The output file is handed over whole wherever -o points: a new file or a
// file replaced gets the process's usual permissions; through a link the
// file it names is replaced and the link stays; a device is written as it
// is. Nothing of the temporary file is left beside it.
TEST_F(TavlinPrintTest, TheOutputReachesWhatThePathNames) {
  const std::string job = Example("blank_two_pages.json");
  const std::string dir = HomeDir() + "/outputs";
  std::filesystem::create_directory(dir);
  const mode_t mask = umask(0);
  umask(mask);
  struct Case {
    const char *name;
    const char *out;  // the path -o names, in dir
    std::function<void(const std::string &out)> prepare;
    const char *written;  // the file in dir that must hold the job; empty: none (a device)
    mode_t outKind;       // what -o's path is afterwards
  } cases[] = {
      {"new file", "new.prn", [](const std::string &) {}, "new.prn", S_IFREG},
      {"file replaced", "old.prn",
       [](const std::string &out) {
         std::ofstream(out) << "an older job";
         chmod(out.c_str(), 0600);
       },
       "old.prn", S_IFREG},
      {"link to a file", "link.prn",
       [&](const std::string &out) {
         std::ofstream(dir + "/target.prn") << "an older job";
         ASSERT_EQ(symlink("target.prn", out.c_str()), 0);
       },
       "target.prn", S_IFLNK},
      {"link to a link to a file", "link2.prn",
       [&](const std::string &out) {
         std::ofstream(dir + "/far.prn") << "an older job";
         ASSERT_EQ(symlink("far.prn", (dir + "/near.prn").c_str()), 0);
         ASSERT_EQ(symlink("near.prn", out.c_str()), 0);
       },
       "far.prn", S_IFLNK},
      {"link to a device", "null.prn",
       [](const std::string &out) { ASSERT_EQ(symlink("/dev/null", out.c_str()), 0); }, "", S_IFLNK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.out;
    c.prepare(out);
    TavlinResult r = Run("print '" + job + "' -o '" + out + "'");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(StateOf(out).kind, c.outKind);
    if (*c.written) {
      const std::string written = dir + "/" + c.written;
      const PathState s = StateOf(written);
      EXPECT_EQ(s.kind, S_IFREG);
      EXPECT_EQ(s.permissions, 0666 & ~mask);
      const std::string bytes = ReadAll(written);
      EXPECT_EQ(bytes.rfind("\x1B%-12345X@PJL JOB\r\n", 0), 0u);
      EXPECT_NE(bytes.find("@PJL EOJ"), std::string::npos);
    }
  }
  // A device named directly.
  TavlinResult r = Run("print '" + job + "' -o /dev/null");
  EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const auto &e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  EXPECT_EQ(StateOf("/dev/null").kind, S_IFCHR);
}

// The package in a folder whose path is long: the driver's record (its three
// file paths) is larger than the block its first reading takes, and is read
// again whole.
TEST_F(TavlinPrintTest, APackageInAFolderOfALongPathPrints) {
  // The program's own path stays within MAX_PATH (260) characters.
  const size_t length = 236 - std::min<size_t>(HomeDir().size(), 200);
  const std::string package = HomeDir() + "/" + std::string(length, 'p');
  const std::string program = MakeTavlinPackage(package, TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
  const std::string out = HomeDir() + "/out.prn";
  TavlinResult r = RunTavlin(HomeDir(), "print '" + Example("blank_two_pages.json") + "' -o '" + out + "'", program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(ReadAll(out).rfind("\x1B%-12345X@PJL JOB\r\n", 0), 0u);
  r = RunTavlin(HomeDir(), "devmode ZT7210", program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "dmDeviceName = \"ZT7210\"");
}
