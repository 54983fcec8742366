// The spool folder does not grow: a job copied out with -o leaves the
// spooler's queue with its spool file, and at start-up the spooler removes
// the jobs whose writing process died before it ended them, and spool files
// that belong to no job, while jobs still being written stay.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/control.h"
#include "standin/strings.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winspool.h"

namespace {

class TavlinSpoolTest : public StandinTest {
 protected:
  TavlinResult Print() {
    return RunTavlin(HomeDir(), "print '" + std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json' -o '" +
                                    HomeDir() + "/out.prn'");
  }

  std::set<std::string> SpoolFiles() {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(HomeDir() + "/spool"))
      names.insert(e.path().filename());
    return names;
  }

  // The ids of a printer's jobs (by default the default printer's).
  std::set<DWORD> Jobs(const char16_t *printer = u"ZT7210") {
    HANDLE h = nullptr;
    std::set<DWORD> ids;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return ids;
    DWORD needed = 0, count = 0;
    EnumJobsW(h, 0, 100, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (EnumJobsW(h, 0, 100, 1, buf.data(), needed, &needed, &count))
      for (DWORD i = 0; i < count; ++i) ids.insert(reinterpret_cast<JOB_INFO_1W *>(buf.data())[i].JobId);
    ClosePrinter(h);
    return ids;
  }

  // Starts a document on the default printer and writes a little of it.
  static DWORD StartJob(HANDLE *h) {
    if (!OpenPrinterW(const_cast<LPWSTR>(u"ZT7210"), h, nullptr)) return 0;
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"unfinished"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(*h, 1, reinterpret_cast<LPBYTE>(&doc));
    std::vector<char> data(100000, 'x');
    DWORD written = 0;
    if (!job || !WritePrinter(*h, data.data(), DWORD(data.size()), &written)) return 0;
    return job;
  }
};

TEST_F(TavlinSpoolTest, AJobCopiedOutLeavesTheQueue) {
  for (int i = 0; i < 3; ++i) {
    TavlinResult r = Print();
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(std::filesystem::file_size(HomeDir() + "/out.prn") > 0);
  }
  EXPECT_TRUE(SpoolFiles().empty());
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(TavlinSpoolTest, JobsOfAWriterThatDiedAreRemovedAtStartUp) {
  ASSERT_EQ(Print().exitCode, 0);  // makes the default printer
  // This process's spooler starts (and cleans up) before the writer dies.
  EXPECT_TRUE(Jobs().empty());

  // A process that dies while it writes a job (as a killed `tavlin print`).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE h = nullptr;
    _exit(StartJob(&h) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::set<DWORD> orphans = Jobs();
  ASSERT_EQ(orphans.size(), 1u);
  const DWORD orphan = *orphans.begin();
  // A job this process is still writing, and a spool file of no job.
  HANDLE h = nullptr;
  const DWORD live = StartJob(&h);
  ASSERT_NE(live, 0u);
  std::ofstream(HomeDir() + "/spool/999999.SPL") << "stray";
  EXPECT_EQ(SpoolFiles(), (std::set<std::string>{std::to_string(orphan) + ".SPL", std::to_string(live) + ".SPL",
                                                 "999999.SPL"}));

  TavlinResult r = Print();
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(Jobs(), std::set<DWORD>{live});
  EXPECT_EQ(SpoolFiles(), std::set<std::string>{std::to_string(live) + ".SPL"});
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

// A USB printer's status job is deleted once its reply is read or its wait
// has ended; one left behind by a process that died after its printer
// answered it is removed at the next start: status jobs never pile up.
TEST_F(TavlinSpoolTest, StatusJobsOfUsbQueriesDoNotPileUp) {
  const std::string reply = HomeDir() + "/reply.ini";
  std::ofstream(reply) << "[PrinterStatus]\r\nRAMSIZE=768\r\n";
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add U --usb --usb-status '" + reply + "'").exitCode, 0);
  for (int i = 0; i < 5; ++i) {
    TavlinResult r = RunTavlin(HomeDir(), "device query U --usb");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  }
  EXPECT_TRUE(Jobs(u"U").empty());
  EXPECT_TRUE(SpoolFiles().empty());

  // A process that dies after the printer answered its status job.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"U"), &h, nullptr)) _exit(1);
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Printer Configuration"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const std::string answerTo = Standin_Utf16ToUtf8(TestWinPath(HomeDir() + "/answer.ini"));
    std::string text = "\x1B%-12345X@PJL \r\n@PJL INFO QDOPTSTATUS\r\n@PJL COMMENT = \"" + answerTo + "\"\r\n\x1B%-12345X";
    DWORD written = 0;
    const bool ok = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)) &&
                    WritePrinter(h, text.data(), DWORD(text.size()), &written) && EndDocPrinter(h);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(HomeDir() + "/answer.ini")) << "the printer answered";
  EXPECT_EQ(Jobs(u"U").size(), 1u);
  ASSERT_EQ(RunTavlin(HomeDir(), "printer list").exitCode, 0);
  EXPECT_TRUE(Jobs(u"U").empty());
  EXPECT_TRUE(SpoolFiles().empty());
}

}  // namespace
