// Windows paths over the POSIX file system, the state folder and the
// directory functions (temporary, Windows, system and current directories).
//
// Drive Z: is the POSIX root; drive C: is <state folder>/drive_c, which gets
// C:\Windows, C:\Windows\System32 and C:\Windows\Temp (owner-only) on first
// use. Names are resolved component by component without regard to case: the
// exact name first, else the first case-insensitive match in byte order.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "standin/paths.h"

namespace kern {
namespace {

constexpr size_t kMaxWinPath = 32767;

std::mutex g_cwdLock;
std::u16string g_cwdWin;    // set by SetCurrentDirectoryW
std::string g_cwdPosix;     // the POSIX directory it resolved to

std::string defaultHome() {
  if (const char *env = getenv("TAVLIN_HOME"); env && *env) return env;
  std::string home;
  if (const char *h = getenv("HOME"); h && *h) home = h;
  else if (struct passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  else home = "/tmp";
  return home + "/.local/state/tavlin";
}

bool isDir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string &dir) {
  if (dir.empty() || dir[0] != '/') return false;
  if (isDir(dir)) return true;
  size_t pos = 1;
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    std::string part = dir.substr(0, next);
    if (!part.empty() && part != "/" && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  return isDir(dir);
}

// The folders this process has made or found: the state folder and drive
// C:'s Windows folders are looked at once per process and state folder, not
// at every path they give. Forgotten when the state folder is set again or a
// folder is removed through the stand-in, so that they are made again.
struct MadeDirs {
  std::mutex lock;
  std::string home;    // the state folder, known to exist
  std::string homeReal;  // its path with links resolved, once asked for
  std::string driveC;  // its drive_c, with Windows\System32 and Windows\Temp
};

MadeDirs &madeDirs() {
  static MadeDirs *m = new MadeDirs;  // lives until the process ends
  return *m;
}

std::string driveC() {
  std::string name = stateDirName();
  if (name.empty()) return std::string();
  std::string c = name + "/drive_c";
  MadeDirs &m = madeDirs();
  {
    std::lock_guard<std::mutex> g(m.lock);
    if (m.driveC == c) return c;
  }
  if (stateDir().empty()) return std::string();
  if (!makeDirs(c + "/Windows/System32") || !makeDirs(c + "/Windows/Temp")) return std::string();
  std::lock_guard<std::mutex> g(m.lock);
  m.driveC = c;
  return c;
}

bool isSep(char16_t c) { return c == u'\\' || c == u'/'; }

bool invalidNameChar(char16_t c, bool allowWildcards) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
      return true;
    case u'?':
    case u'*':
      return !allowWildcards;
    default:
      return false;
  }
}

// The current directory as a Windows path: the one set through
// SetCurrentDirectoryW while the process is still there, else the POSIX one.
std::u16string currentDirWin() {
  char buf[PATH_MAX];
  const char *cwd = getcwd(buf, sizeof buf);
  std::lock_guard<std::mutex> g(g_cwdLock);
  if (!g_cwdWin.empty() && cwd && g_cwdPosix == cwd) return g_cwdWin;
  return posixToWin(cwd ? cwd : "/");
}

void splitInto(std::u16string_view s, std::vector<std::u16string> &parts) {
  // Room for every part at once, instead of the list growing part by part.
  parts.reserve(parts.size() + size_t(std::count_if(s.begin(), s.end(), isSep)) + 1);
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = i;
    while (j < s.size() && !isSep(s[j])) ++j;
    const std::u16string_view part = s.substr(i, j - i);
    if (part.empty() || part == u".") {
    } else if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
}

// How the look for one component ended: found, known to be absent (the
// exact name is not there, ENOENT, and the folder was read to its end
// without a case-insensitive match), or not found without that certainty.
enum class Match { Found, Absent, NotFound };

// A folder opened for reading its entries, closed at the end of its scope.
struct DirFd {
  int fd = -1;
  DirFd() = default;
  DirFd(const DirFd &) = delete;
  DirFd &operator=(const DirFd &) = delete;
  ~DirFd() {
    if (fd >= 0) close(fd);
  }
  bool open(const std::string &dir) {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0;
  }
};

// Whether a name of ASCII bytes equals a name of the same length without
// regard to case, as compareNoCase would find it.
bool sameAsciiNoCase(const char *bytes, std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (toUpper(char16_t(static_cast<unsigned char>(bytes[i]))) != toUpper(name[i])) return false;
  return true;
}

// Resolves one component inside `dir`: exact name, else a case-insensitive
// match, the first in byte order. exactErr is the error of the caller's own
// look at the exact name (0: not looked at yet); `folder` is `dir` when the
// caller has already opened it. The entries are read straight into a buffer
// on the stack.
Match matchComponent(const std::string &dir, const std::u16string &name, std::string &found, int exactErr = 0,
                     DirFd *folder = nullptr) {
  std::string exact = wideToUtf8(name);
  if (exactErr == 0) {
    std::string candidate = (dir == "/" ? "" : dir) + "/" + exact;
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0) {
      found = exact;
      return Match::Found;
    }
    exactErr = errno;
  }
  DirFd own;
  if (!folder) folder = &own;
  if (folder->fd < 0 && !folder->open(dir)) return Match::NotFound;
  alignas(struct dirent64) char buf[8192];
  bool any = false;
  for (;;) {
    ssize_t n = getdents64(folder->fd, buf, sizeof buf);
    if (n < 0) return any ? Match::Found : Match::NotFound;
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto *e = reinterpret_cast<const struct dirent64 *>(buf + off);
      off += e->d_reclen;
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      // A name of plain ASCII has as many UTF-16 units as bytes, which are
      // its units: one of another length cannot match, and one of the same
      // length is compared where it lies.
      size_t bytes = 0;
      bool ascii = true;
      for (const char *c = e->d_name; *c; ++c, ++bytes) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
      if (ascii ? bytes != name.size() || !sameAsciiNoCase(e->d_name, name)
                : compareNoCase(utf8ToWide(e->d_name), name) != 0)
        continue;
      if (!any || strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
      any = true;
    }
  }
  if (any) return Match::Found;
  return exactErr == ENOENT ? Match::Absent : Match::NotFound;
}

}  // namespace

std::string stateDirName() {
  std::string home;
  {
    Settings &s = settings();
    std::lock_guard<std::mutex> g(s.lock);
    home = s.homeOverride;
  }
  if (home.empty()) home = defaultHome();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty() || home[0] != '/') {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::string();
    home = std::string(buf) + "/" + home;
  }
  return home;
}

std::string stateDir() {
  std::string home = stateDirName();
  if (home.empty()) return home;
  MadeDirs &m = madeDirs();
  {
    std::lock_guard<std::mutex> g(m.lock);
    if (m.home == home) return home;
  }
  if (!makeDirs(home)) return std::string();
  std::lock_guard<std::mutex> g(m.lock);
  m.home = home;
  m.homeReal.clear();
  return home;
}

void forgetMadeDirs() {
  MadeDirs &m = madeDirs();
  std::lock_guard<std::mutex> g(m.lock);
  m.home.clear();
  m.homeReal.clear();
  m.driveC.clear();
}

bool isInStateDir(const std::string &posix) {
  std::string home = stateDir();
  if (home.empty()) return false;
  auto under = [&](const std::string &root) {
    return posix == root || (posix.size() > root.size() && posix.compare(0, root.size(), root) == 0 &&
                             (root == "/" || posix[root.size()] == '/'));
  };
  if (under(home)) return true;
  MadeDirs &m = madeDirs();
  std::string resolved;
  {
    std::lock_guard<std::mutex> g(m.lock);
    if (m.home == home) resolved = m.homeReal;
  }
  if (resolved.empty()) {
    char real[PATH_MAX];
    if (!realpath(home.c_str(), real)) return false;
    resolved = real;
    std::lock_guard<std::mutex> g(m.lock);
    if (m.home == home) m.homeReal = resolved;
  }
  return under(resolved);
}

namespace {

// fullWinPath, also giving the full path's components (what splitting it
// after its drive would give).
bool fullWinPathParts(std::u16string_view in, std::u16string &full, std::vector<std::u16string> &parts) {
  std::u16string path(in);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (path.size() > kMaxWinPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  for (auto &c : path)
    if (c == u'/') c = u'\\';
  if (path.compare(0, 4, u"\\\\?\\") == 0) {
    path.erase(0, 4);
    if (path.size() >= 4 && compareNoCase(std::u16string_view(path).substr(0, 4), u"UNC\\") == 0) {
      SetLastError(ERROR_BAD_PATHNAME);
      return false;
    }
  } else if (path.compare(0, 2, u"\\\\") == 0) {
    SetLastError(ERROR_BAD_PATHNAME);  // UNC paths and devices
    return false;
  }
  // The current directory only where the path is relative to it.
  char16_t drive;
  std::u16string rest;
  if (path.size() >= 2 && path[1] == u':') {
    drive = toUpper(path[0]);
    if (drive != u'C' && drive != u'Z') {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    rest = path.substr(2);
    if (rest.empty() || !isSep(rest[0])) {
      // Drive-relative: against the current directory when it is on that drive.
      std::u16string cwd = currentDirWin();
      if (toUpper(cwd[0]) == drive) rest = cwd.substr(2) + u"\\" + rest;
      else rest = u"\\" + rest;
    }
  } else if (isSep(path[0])) {
    drive = toUpper(currentDirWin()[0]);
    rest = path;
  } else {
    std::u16string cwd = currentDirWin();
    drive = toUpper(cwd[0]);
    rest = cwd.substr(2) + u"\\" + path;
  }
  parts.clear();
  splitInto(rest, parts);
  if (!parts.empty()) {
    // Trailing dots and spaces of the last component are dropped.
    std::u16string &last = parts.back();
    while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
    if (last.empty()) parts.pop_back();
  }
  full.reserve(rest.size() + 3);  // the parts are rest's, less what was dropped
  full.assign(1, drive);
  full += u":";
  for (const auto &p : parts) {
    full += u'\\';
    full += p;
  }
  if (parts.empty()) full += u"\\";
  return true;
}

}  // namespace

bool fullWinPath(std::u16string_view in, std::u16string &full) {
  std::vector<std::u16string> parts;
  return fullWinPathParts(in, full, parts);
}

// Resolves a Windows path; with allowWildcards the last component may hold
// '*' and '?' (it is then returned unresolved). When the path is found as it
// is spelt and is no symbolic link, *found gets its status (what stat would
// answer) and *statKnown is set; otherwise *statKnown is cleared. *absent is
// set when the last component was just found not to exist in its folder in
// any case (what stat of the path would answer with ENOENT).
bool winToPosixEx(std::u16string_view path, std::string &posix, bool allowWildcards, struct stat *found = nullptr,
                  bool *statKnown = nullptr, bool *absent = nullptr) {
  if (statKnown) *statKnown = false;
  if (absent) *absent = false;
  std::u16string full;
  std::vector<std::u16string> parts;
  if (!fullWinPathParts(path, full, parts)) return false;
  std::string cur;
  if (full[0] == u'Z') {
    cur = "/";
  } else {
    cur = driveC();
    if (cur.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  auto validName = [&](size_t i) {
    const bool last = i + 1 == parts.size();
    return parts[i].size() <= 255 && std::none_of(parts[i].begin(), parts[i].end(), [&](char16_t c) {
             return invalidNameChar(c, allowWildcards && last);
           });
  };
  bool allValid = true;
  for (size_t i = 0; i < parts.size() && allValid; ++i) allValid = validName(i);
  // Most paths are spelt as they are on disk: one look at the whole path, or
  // at its folder, answers for every component the walk below would match
  // exactly (the system resolved each folder on the way). A path with a bad
  // name takes the walk, which reports the first fault in order.
  size_t start = 0;
  int lastErr = 0;  // the error of the look at the exact path
  DirFd folderFd;   // the last component's folder, when opened for its scan
  if (allValid && !parts.empty()) {
    // The parts are the full path's components, each after one backslash:
    // the path is converted at once and its separators turned.
    std::string exact = cur == "/" ? std::string() : cur;
    const size_t base = exact.size();
    exact += wideToUtf8(std::u16string_view(full).substr(2));
    std::replace(exact.begin() + ptrdiff_t(base), exact.end(), '\\', '/');
    const size_t cut = exact.find_last_of('/');
    const std::string folder = cut == 0 ? std::string("/") : exact.substr(0, cut);
    const std::u16string &name = parts.back();
    const bool wildcard = allowWildcards && name.find_first_of(u"*?") != std::u16string::npos;
    struct stat st;
    if (!wildcard && lstat(exact.c_str(), &st) == 0) {
      posix = exact;
      if (found && !S_ISLNK(st.st_mode)) {
        *found = st;
        *statKnown = true;
      }
      return true;
    }
    // The folder is opened for the scan of its entries, which also shows
    // that it is one; only when it cannot be opened is it asked about.
    const int exactErr = wildcard ? 0 : errno;
    if ((!wildcard && folderFd.open(folder)) || parts.size() == 1 || isDir(folder)) {
      cur = folder;
      start = parts.size() - 1;
      lastErr = exactErr;
    }
  }
  for (size_t i = start; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    const std::u16string &name = parts[i];
    if (name.size() > 255) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    for (char16_t c : name) {
      if (invalidNameChar(c, allowWildcards && last)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
    std::string found;
    bool wildcard = allowWildcards && last && name.find_first_of(u"*?") != std::u16string::npos;
    Match match = Match::NotFound;
    if (!wildcard) match = last ? matchComponent(cur, name, found, lastErr, &folderFd) : matchComponent(cur, name, found);
    if (match != Match::Found) {
      if (!last) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
      }
      found = wideToUtf8(name);
      if (absent) *absent = match == Match::Absent;
    }
    cur = (cur == "/" ? "" : cur) + "/" + found;
    if (!last && !isDir(cur)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  posix = cur;
  return true;
}

bool winToPosix(std::u16string_view path, std::string &posix) { return winToPosixEx(path, posix, false); }

bool winToPosixStat(std::u16string_view path, std::string &posix, struct stat &st) {
  bool known = false, absent = false;
  if (!winToPosixEx(path, posix, false, &st, &known, &absent)) return false;
  if (absent) {
    SetLastError(errnoToWin(ENOENT));
    return false;
  }
  if (known || stat(posix.c_str(), &st) == 0) return true;
  SetLastError(errnoToWin(errno));
  return false;
}

bool winToPosixStatus(std::u16string_view path, std::string &posix, struct stat &st, int &error) {
  bool known = false, absent = false;
  if (!winToPosixEx(path, posix, false, &st, &known, &absent)) return false;
  error = absent ? ENOENT : known || stat(posix.c_str(), &st) == 0 ? 0 : errno;
  return true;
}

std::u16string posixToWin(const std::string &posixIn) {
  std::string posix = posixIn;
  if (posix.empty() || posix[0] != '/') {
    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
    posix = cwd + "/" + posix;
  }
  std::u16string wide = utf8ToWide(posix);
  std::vector<std::u16string> parts;
  splitInto(wide, parts);
  std::u16string out = u"Z:";
  for (const auto &p : parts) out += u"\\" + p;
  if (parts.empty()) out += u"\\";
  return out;
}

std::u16string posixToWinOnDriveC(const std::string &posix) {
  std::string c = driveC();
  if (c.empty() || posix.size() <= c.size() + 1 || posix.compare(0, c.size() + 1, c + "/") != 0)
    return posixToWin(posix);
  return u"C:" + posixToWin(posix.substr(c.size())).substr(2);
}

std::u16string windowsDirWin() { return u"C:\\Windows"; }
std::u16string systemDirWin() { return u"C:\\Windows\\System32"; }

DWORD copyOutW(const std::u16string &s, WCHAR *buf, DWORD size) {
  if (!buf || size <= s.size()) return DWORD(s.size() + 1);
  memcpy(buf, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return DWORD(s.size());
}

DWORD copyOutA(const std::string &s, char *buf, DWORD size) {
  if (!buf || size <= s.size()) return DWORD(s.size() + 1);
  memcpy(buf, s.c_str(), s.size() + 1);
  return DWORD(s.size());
}

}  // namespace kern

using namespace kern;

DECLSPEC_EXPORT BOOL Standin_WinPathToPosix(LPCWSTR winPath, std::string &posixPath) {
  if (!winPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return winToPosix(winPath, posixPath) ? TRUE : FALSE;
}

DECLSPEC_EXPORT BOOL Standin_PosixPathToWin(const char *posixPath, std::u16string &winPath) {
  if (!posixPath || !*posixPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  winPath = posixToWin(posixPath);
  return TRUE;
}

DECLSPEC_EXPORT std::string Standin_StateDir(void) { return stateDir(); }
DECLSPEC_EXPORT std::string Standin_StateDirName(void) { return stateDirName(); }
DECLSPEC_EXPORT BOOL Standin_IsInStateDir(const std::string &posixPath) { return isInStateDir(posixPath); }
DECLSPEC_EXPORT BOOL Standin_MakeDirs(const std::string &posixDir) { return makeDirs(posixDir); }

// ---- directories ----------------------------------------------------------------

static std::u16string tempDirWin() {
  driveC();  // makes sure it exists
  return windowsDirWin() + u"\\Temp\\";
}

WINAPI_EXPORT DWORD WINAPI GetTempPathW(DWORD n, LPWSTR buf) { return copyOutW(tempDirWin(), buf, n); }
WINAPI_EXPORT DWORD WINAPI GetTempPathA(DWORD n, LPSTR buf) {
  return copyOutA(wideToMb(CP_ACP, tempDirWin()), buf, n);
}

WINAPI_EXPORT UINT WINAPI GetWindowsDirectoryW(LPWSTR buf, UINT n) {
  driveC();
  return copyOutW(windowsDirWin(), buf, n);
}
WINAPI_EXPORT UINT WINAPI GetWindowsDirectoryA(LPSTR buf, UINT n) {
  driveC();
  return copyOutA(wideToMb(CP_ACP, windowsDirWin()), buf, n);
}
WINAPI_EXPORT UINT WINAPI GetSystemDirectoryW(LPWSTR buf, UINT n) {
  driveC();
  return copyOutW(systemDirWin(), buf, n);
}
WINAPI_EXPORT UINT WINAPI GetSystemDirectoryA(LPSTR buf, UINT n) {
  driveC();
  return copyOutA(wideToMb(CP_ACP, systemDirWin()), buf, n);
}

WINAPI_EXPORT DWORD WINAPI GetCurrentDirectoryW(DWORD n, LPWSTR buf) { return copyOutW(currentDirWin(), buf, n); }
WINAPI_EXPORT DWORD WINAPI GetCurrentDirectoryA(DWORD n, LPSTR buf) {
  return copyOutA(wideToMb(CP_ACP, currentDirWin()), buf, n);
}

WINAPI_EXPORT BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
  std::u16string full;
  std::string posix;
  if (!path || !fullWinPath(path, full) || !winToPosix(full, posix)) {
    if (!path) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (stat(posix.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(posix.c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Kept with the on-disk spelling of each component.
  std::u16string win;
  if (full[0] == u'Z') {
    win = posixToWin(posix);
  } else {
    std::string c = driveC();
    win = u"C:" + (posix.size() > c.size() ? posixToWin(posix.substr(c.size())).substr(2) : std::u16string(u"\\"));
  }
  char buf[PATH_MAX];
  std::lock_guard<std::mutex> g(g_cwdLock);
  g_cwdWin = win;
  g_cwdPosix = getcwd(buf, sizeof buf) ? buf : posix;
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD n, LPWSTR buf, LPWSTR *filePart) {
  if (filePart) *filePart = nullptr;
  std::u16string full;
  if (!name || !fullWinPath(name, full)) {
    if (!name) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = strLen(name);
  bool trailingSep = len > 0 && isSep(name[len - 1]) && full.size() > 3;
  if (trailingSep) full += u"\\";
  DWORD r = copyOutW(full, buf, n);
  if (r == full.size() && filePart && !trailingSep && full.size() > 3) {
    size_t cut = full.find_last_of(u'\\');
    *filePart = buf + cut + 1;
  }
  return r;
}

// "pre" (three characters at most) + the unique number in hexadecimal + ".tmp".
// With uUnique 0 a free number is found and the file is created.
WINAPI_EXPORT UINT WINAPI GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT uUnique, LPWSTR out) {
  if (!dir || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string posixDir;
  if (!winToPosix(dir, posixDir)) return 0;
  if (!isDir(posixDir)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::u16string base(dir);
  if (base.empty() || !isSep(base.back())) base += u"\\";
  std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
  auto nameFor = [&](UINT unique) {
    WCHAR hex[16];
    wsprintfW(hex, u"%X", unique);
    return base + pre + hex + u".tmp";
  };
  UINT unique = uUnique & 0xFFFF;
  if (uUnique == 0) {
    unique = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
    for (int tries = 0; tries < 0x10000; ++tries, unique = (unique + 1) & 0xFFFF) {
      if (unique == 0) continue;
      std::u16string name = nameFor(unique);
      if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
      }
      HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return unique;
      }
      DWORD err = GetLastError();
      if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS && err != ERROR_SHARING_VIOLATION) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
  }
  std::u16string name = nameFor(unique);
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return unique;
}

WINAPI_EXPORT UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT uUnique, LPSTR out) {
  if (!dir || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WCHAR wide[MAX_PATH];
  std::u16string wdir = kernA2W(dir), wpre = kernA2W(prefix);
  UINT r = GetTempFileNameW(wdir.c_str(), prefix ? wpre.c_str() : nullptr, uUnique, wide);
  if (!r) return 0;
  std::string narrow = wideToMb(CP_ACP, wide);
  if (narrow.size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  memcpy(out, narrow.c_str(), narrow.size() + 1);
  return r;
}
