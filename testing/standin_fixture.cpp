#include "testing/standin_fixture.h"

#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "standin/control.h"
#include "standin/paths.h"

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

bool RemoveTree(const std::string &dir) {
  if (dir.empty() || dir == "/") return false;
  nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  return access(dir.c_str(), F_OK) != 0;
}

void StandinTest::SetUp() {
  const char *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavlin-test-XXXXXX";
  ASSERT_NE(mkdtemp(templ.data()), nullptr) << "cannot create " << templ;
  home_ = templ;
  Standin_ResetDefaults();
  Standin_SetHome(home_.c_str());
}

void StandinTest::TearDown() {
  Standin_ResetDefaults();
  if (!home_.empty()) RemoveTree(home_);
}

std::string TestBinDir() {
  const char *env = getenv("TAVLIN_BIN_DIR");
  return env && *env ? env : TAVLIN_DEFAULT_BIN_DIR;
}

std::u16string TestWinPath(const std::string &posix) {
  std::u16string win;
  Standin_PosixPathToWin(posix.c_str(), win);
  return win;
}

std::u16string TestBinDirWin() {
  std::u16string win;
  Standin_PosixPathToWin(TestBinDir().c_str(), win);
  if (win.empty() || win.back() != u'\\') win += u'\\';
  return win;
}

StoreKillRun RunKilledAtStoreWrite(int writes, const std::function<int()> &body) {
  StoreKillRun run;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    Standin_KillAfterStoreWrites(writes);
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  if (WIFSIGNALED(status)) run.killed = WTERMSIG(status) == SIGKILL;
  else if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}
