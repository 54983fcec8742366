// The command-line tool: exit codes, the one-line error, the written files.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "test_files.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunTool(const resc_test::TempDir& dir, const std::string& args) {
  const std::string cmd = std::string("'") + RESC_PATH + "' " + args + " >'" + dir.path() + "/out.txt' 2>'" +
                          dir.path() + "/err.txt'";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RescTool, CompilesAndWritesADepfile) {
  resc_test::TempDir dir;
  const std::string d = dir.path();
  dir.Write("x.bin", "xyz");
  dir.Write("a.rsrc", "file 10 1 \"x.bin\"\n");
  ASSERT_EQ(RunTool(dir, "'" + d + "/a.rsrc' -o '" + d + "/out.res' --depfile '" + d + "/out.d'"), 0) << Read(d + "/err.txt");
  EXPECT_EQ(Read(d + "/out.res").size(), 32u + 24 + 8);
  EXPECT_EQ(Read(d + "/out.d"), d + "/out.res: " + d + "/a.rsrc " + d + "/x.bin\n");
  EXPECT_EQ(Read(d + "/err.txt"), "");
}

TEST(RescTool, AnErrorIsOneLineAndLeavesTheOutputAlone) {
  resc_test::TempDir dir;
  const std::string d = dir.path();
  dir.Write("out.res", "previous");
  dir.Write("a.rsrc", "# header\nbitmap 1\n");
  EXPECT_EQ(RunTool(dir, "'" + d + "/a.rsrc' -o '" + d + "/out.res'"), 1);
  EXPECT_EQ(Read(d + "/err.txt"), d + "/a.rsrc:2: usage: bitmap ID \"FILE.bmp|FILE.png\"\n");
  EXPECT_EQ(Read(d + "/out.res"), "previous");
  EXPECT_EQ(RunTool(dir, "'" + d + "/a.rsrc'"), 1);
  EXPECT_EQ(Read(d + "/err.txt"), "resc: a SOURCE and -o OUTPUT are required (see resc --help)\n");
}

}  // namespace
