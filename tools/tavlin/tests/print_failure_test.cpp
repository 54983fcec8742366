// tavlin print on a machine that cannot take the job: a spool folder or an
// output file on a full file system (a small one the test mounts in a mount
// namespace of its own, or, where it cannot mount, a file-size limit), a
// state folder that is full or read-only. The command fails with one line
// naming the cause and leaves no file that looks complete.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

class TavlinPrintFailureTest : public StandinTest {
 protected:
  // A job of about 5 MB of spool file: the shapes example's pages, ten times
  // over; written when first asked for.
  const std::string &BigJob() {
    if (!jobPath_.empty()) return jobPath_;
    std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/examples/shapes.json");
    nlohmann::json job = nlohmann::json::parse(in);
    nlohmann::json pages = nlohmann::json::array();
    for (int i = 0; i < 10; ++i)
      for (const nlohmann::json &page : job["pages"]) pages.push_back(page);
    job["pages"] = pages;
    jobPath_ = HomeDir() + "/big.json";
    std::ofstream(jobPath_) << job.dump();
    std::filesystem::copy_file(std::string(TAVLIN_SOURCE_DIR) + "/examples/tile.png", HomeDir() + "/tile.png");
    return jobPath_;
  }
  // The shapes example itself: about 500 KB of spool file, more than a
  // 64 KB file system takes.
  static std::string ShapesJob() { return std::string(TAVLIN_SOURCE_DIR) + "/examples/shapes.json"; }

  // Whether this machine lets the test mount a file system of its own.
  static bool CanMount(const std::string &dir) {
    mkdir(dir.c_str(), 0700);
    const std::string cmd = "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs \"" + dir + "\"' >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
  }

  // A small file system mounted on dir, and the same folder made read-only.
  static std::string SmallFileSystem(const std::string &dir, const char *size) {
    return "mount -t tmpfs -o size=" + std::string(size) + " tmpfs '" + dir + "'";
  }
  static std::string ReadOnly(const std::string &dir) {
    return "mount --bind '" + dir + "' '" + dir + "' && mount -o remount,bind,ro '" + dir + "'";
  }

  // Runs `tavlin print` on the job with -o out,
  // the state folder in home; first (inside a mount namespace of its own)
  // mount: the shell command that mounts file systems; limit: a file-size
  // limit of that many bytes. What the folder `look` holds afterwards (as the
  // command sees it) in *listing.
  TavlinResult Print(const std::string &home, const std::string &out, const std::string &mount, long long limit,
                     const std::string &look, std::vector<std::string> *listing, const std::string &job) {
    const std::string outFile = HomeDir() + "/out.txt", errFile = HomeDir() + "/err.txt";
    const std::string listFile = HomeDir() + "/listing.txt";
    std::string script = "rm -f '" + listFile + "'; ";
    if (!mount.empty()) script += "{ " + mount + "; } || exit 99; ";
    script += "trap '' XFSZ; ";
    script += "TAVLIN_HOME='" + home + "' " + (limit ? "prlimit --fsize=" + std::to_string(limit) + " " : "") + "'" +
              TAVLIN_PATH + "' print '" + job + "' -o '" + out + "' >'" + outFile + "' 2>'" + errFile + "'; ";
    script += "rc=$?; ls -A '" + look + "' >'" + listFile + "'; exit $rc";
    std::string cmd = mount.empty() ? "sh -c \"$SCRIPT\"" : "unshare -rm sh -c \"$SCRIPT\"";
    setenv("SCRIPT", script.c_str(), 1);
    const int status = system(cmd.c_str());
    unsetenv("SCRIPT");
    *listing = ReadLines(listFile);
    return TavlinResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadLines(outFile), ReadLines(errFile)};
  }

  std::string jobPath_;
};

bool HasAny(const std::string &line, std::initializer_list<const char *> parts) {
  for (const char *p : parts)
    if (line.find(p) != std::string::npos) return true;
  return false;
}

// The spool folder fills up: the driver's failed write fails the document,
// the job and the command, which names the cause; the failed job leaves the
// spool folder and no output file is written. The spool folder is a small
// file system of its own (the state beside it has room), or, where the test
// cannot mount, every file is limited to a size the state stays below.
TEST_F(TavlinPrintFailureTest, AFullSpoolFolderFailsTheJob) {
  const std::string home = HomeDir() + "/state", spool = home + "/spool";
  std::filesystem::create_directories(spool);
  const bool mount = CanMount(spool);
  const std::string out = HomeDir() + "/out.prn";
  std::vector<std::string> listing;
  TavlinResult r = mount ? Print(home, out, SmallFileSystem(spool, "64k"), 0, spool, &listing, ShapesJob())
                         : Print(home, out, "", 1536 * 1024, spool, &listing, BigJob());
  ASSERT_NE(r.exitCode, 99) << "could not mount";
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_TRUE(HasAny(r.err[0], {"EndDoc failed: "})) << r.err[0];
  EXPECT_TRUE(HasAny(r.err[0], {mount ? "disk full" : "file too large"})) << r.err[0];
  EXPECT_TRUE(listing.empty()) << "left in the spool folder: " << listing[0];
  struct stat st;
  EXPECT_NE(stat(out.c_str(), &st), 0) << "an output file was written";
}

// The output file's file system fills up: the copy fails with the cause, and
// neither the output file nor its temporary copy remains; the job is gone.
TEST_F(TavlinPrintFailureTest, AFullOutputFileSystemLeavesNoOutputFile) {
  const std::string dir = HomeDir() + "/outdir";
  if (!CanMount(dir)) GTEST_SKIP() << "this machine lets the test mount no file system";
  const std::string home = HomeDir() + "/state";
  std::vector<std::string> listing;
  TavlinResult r = Print(home, dir + "/out.prn", SmallFileSystem(dir, "64k"), 0, dir, &listing, ShapesJob());
  ASSERT_NE(r.exitCode, 99) << "could not mount";
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("cannot write '" + dir + "/out.prn': No space left on device"), std::string::npos)
      << r.err[0];
  EXPECT_TRUE(listing.empty()) << "left in the output folder: " << listing[0];
  std::vector<std::string> spool;
  for (const auto &e : std::filesystem::directory_iterator(home + "/spool")) spool.push_back(e.path());
  EXPECT_TRUE(spool.empty()) << "left in the spool folder: " << spool[0];
}

// A state folder that cannot be written names the file system's cause, on
// a first use and on a machine already set up.
TEST_F(TavlinPrintFailureTest, AFullOrReadOnlyStateFolderNamesTheCause) {
  const std::string blank = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  const std::string home = HomeDir() + "/state", out = HomeDir() + "/out.prn";
  const bool mount = CanMount(home);
  std::vector<std::string> listing;
  struct Case {
    const char *name;
    bool setUpFirst;   // the machine was set up (and printed) before
    bool readOnly;     // else full
    std::vector<const char *> causes;
  } cases[] = {
      {"full, first use", false, false, {"disk full", "file too large"}},
      {"read-only, first use", false, true, {"Read-only file system"}},
      {"read-only, set up before", true, true, {"Read-only file system"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnly && !mount) continue;  // without mounting the folder cannot be read-only for root
    std::filesystem::remove_all(home);
    std::filesystem::create_directory(home);
    if (c.setUpFirst) {
      ASSERT_EQ(RunTavlin(home, "print '" + blank + "' -o '" + out + "'").exitCode, 0);
    }
    const std::string setUp = c.readOnly ? ReadOnly(home) : mount ? SmallFileSystem(home, "48k") : "";
    TavlinResult r = Print(home, out, setUp, c.readOnly || mount ? 0 : 16 * 1024, home, &listing, blank);
    ASSERT_NE(r.exitCode, 99) << "could not mount";
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].find("error 0"), std::string::npos) << r.err[0];
    bool named = false;
    for (const char *cause : c.causes) named = named || r.err[0].find(cause) != std::string::npos;
    EXPECT_TRUE(named) << r.err[0];
  }
}

}  // namespace
