// The command-line tool: exit codes, the one-line error, the written files.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh directory from mkdtemp.
class XdtcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/xdtc-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Only these names are removed, and rmdir fails on a directory that still holds anything else.
    for (const char* f : {"/a.xdts", "/out.xdt", "/out.d", "/err.txt", "/out.txt"}) unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) { return access((dir_ + "/" + name).c_str(), F_OK) == 0; }
  // Runs the tool with arguments (already quoted); returns its exit code.
  int Run(const std::string& args) {
    // Output goes to out.txt and err.txt, rewritten on each run, so Read shows only the last run.
    const std::string cmd = std::string("'") + XDTC_PATH + "' " + args + " >'" + dir_ + "/out.txt' 2>'" + dir_ +
                            "/err.txt'";
    const int status = std::system(cmd.c_str());
    // A tool killed by a signal gives -1, which matches no expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

TEST_F(XdtcTool, CompilesAndWritesADepfile) {
  Write("a.xdts", "section S table\n  K = V\n");
  ASSERT_EQ(Run("'" + dir_ + "/a.xdts' -o '" + dir_ + "/out.xdt' --depfile '" + dir_ + "/out.d'"), 0) << Read("err.txt");
  EXPECT_EQ(Read("out.xdt").size(), 164u);
  // The depfile is one make rule: the output, then the source it read.
  EXPECT_EQ(Read("out.d"), dir_ + "/out.xdt: " + dir_ + "/a.xdts\n");
  EXPECT_EQ(Read("err.txt"), "");
}

TEST_F(XdtcTool, AnErrorIsOneLineAndLeavesTheOutputAlone) {
  Write("out.xdt", "previous");
  Write("a.xdts", "section S table\n  K = \"unterminated\n");
  EXPECT_EQ(Run("'" + dir_ + "/a.xdts' -o '" + dir_ + "/out.xdt'"), 1);
  EXPECT_EQ(Read("err.txt"), dir_ + "/a.xdts:2: unterminated string\n");
  EXPECT_EQ(Read("out.xdt"), "previous");
  // No temporary file is left beside the output after a failed compile.
  EXPECT_FALSE(Exists("out.xdt.tmp"));
}

TEST_F(XdtcTool, UsageErrors) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Read("err.txt"), "xdtc: a SOURCE and -o OUTPUT are required (see xdtc --help)\n");
  EXPECT_EQ(Run("a.xdts -o"), 1);
  EXPECT_EQ(Read("err.txt"), "xdtc: -o needs a file name\n");
  EXPECT_EQ(Run("--bogus"), 1);
  EXPECT_EQ(Read("err.txt"), "xdtc: unknown option '--bogus' (see xdtc --help)\n");
  // --help succeeds and writes its usage to stdout, not stderr.
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(Read("out.txt").find("usage: xdtc SOURCE -o OUTPUT"), std::string::npos);
}

TEST_F(XdtcTool, IncludeFolderOption) {
  Write("a.xdts", "include \"layouts.xdts\"\nsection Country records Country\n  record\n    LanguageCode = 9\n  end\n");
  // Without -I the include is not found; the second run passes only because -I names the data
  // directory.
  EXPECT_EQ(Run("'" + dir_ + "/a.xdts' -o '" + dir_ + "/out.xdt'"), 1);
  EXPECT_EQ(Read("err.txt"), dir_ + "/a.xdts:1: cannot find include file 'layouts.xdts'\n");
  EXPECT_EQ(Run("'" + dir_ + "/a.xdts' -o '" + dir_ + "/out.xdt' -I '" TAVLIN_SOURCE_DIR "/data'"), 0)
      << Read("err.txt");
}

}  // namespace
