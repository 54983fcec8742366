// The command-line tool: the device description found through -I, the
// depfile, the one-line error that leaves the output alone.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/rule_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

class RulecTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rulec-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    mkdir((dir_ + "/dev").c_str(), 0700);
    ASSERT_TRUE(WriteXdtBytes(dir_ + "/dev/TAVLIN_D.XDT", ShippedDeviceDescription()));
  }
  void TearDown() override {
    for (const char* f : {"/a.rules", "/out.xdt", "/out.d", "/err.txt", "/out.txt", "/dev/TAVLIN_D.XDT"})
      unlink((dir_ + f).c_str());
    rmdir((dir_ + "/dev").c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name, std::ios::binary) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Run(const std::string& args) {
    const std::string cmd =
        std::string("'") + RULEC_PATH + "' " + args + " >'" + dir_ + "/out.txt' 2>'" + dir_ + "/err.txt'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

const char kSource[] =
    "device \"TAVLIN_D.XDT\"\n"
    "change\n  when OpFinisher = DisOpFinisher\n  target Staple\n  value Off\n  enable\nend\n";

TEST_F(RulecTool, FindsTheDeviceDescriptionAndWritesADepfile) {
  Write("a.rules", kSource);
  ASSERT_EQ(Run("'" + dir_ + "/a.rules' -o '" + dir_ + "/out.xdt' -I '" + dir_ + "/dev' --depfile '" + dir_ + "/out.d'"),
            0)
      << Read("err.txt");
  EXPECT_EQ(Read("out.xdt").size(), 240u + 292 + 132 + 2 * 4 + 8);
  EXPECT_EQ(Read("out.d"), dir_ + "/out.xdt: " + dir_ + "/a.rules " + dir_ + "/dev/TAVLIN_D.XDT\n");
  EXPECT_EQ(Read("err.txt"), "");
}

TEST_F(RulecTool, AnErrorIsOneLineAndLeavesTheOutputAlone) {
  Write("out.xdt", "previous");
  Write("a.rules", kSource);
  EXPECT_EQ(Run("'" + dir_ + "/a.rules' -o '" + dir_ + "/out.xdt'"), 1);
  EXPECT_EQ(Read("err.txt"), dir_ + "/a.rules:1: device description 'TAVLIN_D.XDT' not found\n");
  EXPECT_EQ(Read("out.xdt"), "previous");
  Write("dev/TAVLIN_D.XDT", "not a device description");
  EXPECT_EQ(Run("'" + dir_ + "/a.rules' -o '" + dir_ + "/out.xdt' -I '" + dir_ + "/dev'"), 1);
  EXPECT_EQ(Read("out.xdt"), "previous");
}

}  // namespace
