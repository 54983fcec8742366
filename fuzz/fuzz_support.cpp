#include "fuzz_support.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "standin/control.h"
#include "standin/paths.h"

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void RemoveHome() {
  const std::string &home = Fuzz_Home();
  if (!home.empty()) nftw(home.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string &Fuzz_Home() {
  static const std::string home = [] {
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavlin-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
      perror(templ.c_str());
      abort();
    }
    Standin_ResetDefaults();
    Standin_SetHome(templ.c_str());
    return templ;
  }();
  static const bool cleanup = atexit(RemoveHome) == 0;
  (void)cleanup;
  return home;
}

std::u16string Fuzz_WriteFile(const char *pszName, const uint8_t *data, size_t size) {
  const std::string path = Fuzz_Home() + "/" + pszName;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
    perror(path.c_str());
    abort();
  }
  std::u16string win;
  Standin_PosixPathToWin(path.c_str(), win);
  return win;
}

std::u16string Fuzz_BinDir() {
  const char *env = getenv("TAVLIN_BIN_DIR");
  std::u16string win;
  Standin_PosixPathToWin(env && *env ? env : TAVLIN_DEFAULT_BIN_DIR, win);
  if (win.empty() || win.back() != u'\\') win += u'\\';
  return win;
}
