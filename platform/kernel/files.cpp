// Kernel handles and files over POSIX.
//
// Handles are entries of one table (values 4, 8, 12 ...). A file handle holds
// a POSIX descriptor and the access and share mode it was opened with; the
// handles open on one file (device and inode) are kept together so that
// sharing is enforced between the handles of this process as Windows does:
// an open whose access another handle does not share, or whose share mode
// does not allow another handle's access, fails with ERROR_SHARING_VIOLATION.
// FILE_FLAG_DELETE_ON_CLOSE removes the file when its last handle closes.
// The read-only attribute is the absence of the owner's write permission.
// Files are created with mode 0600 inside the state folder, 0644 elsewhere.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "internal.h"
#include "standin/handles.h"

namespace kern {
namespace {

// ---- handle table ---------------------------------------------------------------

struct HandleEntry {
  DWORD kind = 0;
  void *object = nullptr;
  StandinCloseProc close = nullptr;
  bool used = false;
};

struct HandleTable {
  std::mutex lock;
  std::vector<HandleEntry> entries;
  std::vector<size_t> freeList;
};

// Never destroyed: DllMain calls at process exit may still close handles.
HandleTable &handles() {
  static HandleTable &t = *new HandleTable;
  return t;
}

bool indexOf(HANDLE h, size_t &index) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || (v & 3) != 0 || v > (uintptr_t(1) << 32)) return false;
  index = v / 4 - 1;
  return true;
}

// ---- files ----------------------------------------------------------------------

enum : unsigned { kRead = 1, kWrite = 2, kDelete = 4 };

struct FileObj;

struct FileNode {
  dev_t dev;
  ino_t ino;
  std::string path;
  bool deleteOnClose = false;  // removed when the last handle closes
  bool deletePending = false;  // the handle that asked for it is closed: no new opens
  std::vector<FileObj *> opens;
};

// A file object lives while its handle is open or a mapping made from it
// holds its descriptor (refs counts both): the handle's close ends its part
// in sharing and delete-on-close at once, and the descriptor is closed with
// the last hold.
struct FileObj {
  int fd = -1;
  unsigned access = 0;  // kRead | kWrite | kDelete
  DWORD share = 0;
  bool appendOnly = false;
  bool ownsFd = true;
  bool isDir = false;
  bool deleteOnClose = false;
  FileNode *node = nullptr;
  std::atomic<unsigned> refs{1};
  // The status of the descriptor taken when the file was opened (typeKept),
  // so that the calls that follow need not ask again. A descriptor's type
  // never changes. Nor does the file's size while the handle reads without
  // sharing the file for writing (sizeKept): this handle does not write, and
  // any handle that would write or truncate the file is refused while this
  // one is open, as Windows' sharing rules have it. (A file shortened behind
  // them by another program reads as zeros past its end through a view
  // either way; see mapping.cpp.)
  struct stat opened {};
  bool typeKept = false;
  bool sizeKept = false;
};

std::mutex &g_fileLock = *new std::mutex;  // guards the nodes and their open lists
std::map<std::pair<dev_t, ino_t>, FileNode *> &g_nodes = *new std::map<std::pair<dev_t, ino_t>, FileNode *>;

unsigned accessBits(DWORD desired, DWORD flags) {
  unsigned a = 0;
  if (desired & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) a |= kRead;
  if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) a |= kWrite;
  if ((desired & (DELETE | GENERIC_ALL)) || (flags & FILE_FLAG_DELETE_ON_CLOSE)) a |= kDelete;
  return a;
}

// Handles without data access (attributes only) take no part in sharing.
bool conflicts(const FileNode *node, unsigned access, DWORD share) {
  if (access == 0) return false;
  for (const FileObj *o : node->opens) {
    if (o->access == 0) continue;
    if ((access & kRead) && !(o->share & FILE_SHARE_READ)) return true;
    if ((access & kWrite) && !(o->share & FILE_SHARE_WRITE)) return true;
    if ((access & kDelete) && !(o->share & FILE_SHARE_DELETE)) return true;
    if ((o->access & kRead) && !(share & FILE_SHARE_READ)) return true;
    if ((o->access & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
    if ((o->access & kDelete) && !(share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

// Whether the open handles on a file allow it to be deleted or renamed.
bool deleteShared(const FileNode *node) {
  for (const FileObj *o : node->opens)
    if (o->access != 0 && !(o->share & FILE_SHARE_DELETE)) return false;
  return true;
}

FileNode *findNode(dev_t dev, ino_t ino) {
  auto it = g_nodes.find({dev, ino});
  return it == g_nodes.end() ? nullptr : it->second;
}

bool isReadOnly(const struct stat &st) { return !(st.st_mode & S_IWUSR); }

void releaseFileObj(FileObj *f) {
  if (f->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (f->ownsFd && f->fd >= 0) close(f->fd);
  delete f;
}

void closeFileObj(void *p) {
  FileObj *f = static_cast<FileObj *>(p);
  std::string toDelete;
  {
    std::lock_guard<std::mutex> g(g_fileLock);
    if (FileNode *n = f->node) {
      n->opens.erase(std::remove(n->opens.begin(), n->opens.end(), f), n->opens.end());
      if (n->opens.empty()) {
        if (n->deleteOnClose) toDelete = n->path;
        g_nodes.erase({n->dev, n->ino});
        delete n;
      } else if (f->deleteOnClose) {
        n->deletePending = true;
      }
      f->node = nullptr;
    }
    // Unlinked while the lock is held, so that no new open sees a file about
    // to disappear.
    if (!toDelete.empty()) unlink(toDelete.c_str());
  }
  releaseFileObj(f);
}

FileObj *fileOf(HANDLE h) { return static_cast<FileObj *>(Standin_GetHandleObject(h, STANDIN_HANDLE_FILE)); }

// Times and attributes of a file, from stat and (when available) statx for
// the creation time.
struct FileInfo {
  DWORD attributes;
  FILETIME created, accessed, written;
  ULONGLONG size;
};

FILETIME ft(ULONGLONG v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }

DWORD attributesOf(const struct stat &st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (isReadOnly(st) && !S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

FileInfo infoOf(const struct stat &st, int dirfd, const char *path, int statxFlags) {
  FileInfo info{};
  info.attributes = attributesOf(st);
  info.written = ft(unixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
  info.accessed = ft(unixToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec));
  info.created = info.written;
  struct statx sx;
  if (statx(dirfd, path, statxFlags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    info.created = ft(unixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec));
  info.size = S_ISDIR(st.st_mode) ? 0 : ULONGLONG(st.st_size);
  return info;
}

bool resolve(LPCWSTR name, std::string &posix) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return winToPosix(name, posix);
}

// The same, with the status of the file it names (through links); the
// resolution's own look at the path stands for stat where it can.
bool statusOf(LPCWSTR name, std::string &posix, struct stat &st) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return winToPosixStat(name, posix, st);
}

HANDLE createFile(LPCWSTR name, DWORD desired, DWORD shareMode, DWORD disposition, DWORD flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  unsigned access = accessBits(desired, flags);
  // The path is resolved under the lock: what its resolution found of the
  // file (its status when it is there as spelt and no link; that it is not
  // there in any case) then stands for a stat of it here, since no handle of
  // this process can create, remove or rename a file in between.
  std::lock_guard<std::mutex> g(g_fileLock);
  std::string posix;
  struct stat st;
  int statError = 0;
  if (compareNoCase(name, u"NUL") == 0 || compareNoCase(name, u"\\\\.\\NUL") == 0) {
    posix = "/dev/null";
    if (stat(posix.c_str(), &st) != 0) statError = errno;
  } else if (!winToPosixStatus(name, posix, st, statError)) {
    return INVALID_HANDLE_VALUE;
  }
  bool exists = statError == 0;
  if (!exists && statError != ENOENT) {
    SetLastError(errnoToWin(statError));
    return INVALID_HANDLE_VALUE;
  }
  bool isDir = exists && S_ISDIR(st.st_mode);
  if (exists) {
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (isDir && (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
                  disposition == TRUNCATE_EXISTING || (access & kWrite))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (S_ISREG(st.st_mode) && isReadOnly(st) && ((access & (kWrite | kDelete)) || truncates)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (FileNode *n = findNode(st.st_dev, st.st_ino)) {
      if (n->deletePending) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      if (conflicts(n, access | (truncates ? unsigned(kWrite) : 0u), shareMode)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
      }
    }
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  int oflags = O_CLOEXEC;
  if (isDir) oflags |= O_RDONLY | O_DIRECTORY;
  else if ((access & kRead) && (access & kWrite)) oflags |= O_RDWR;
  else if (access & kWrite) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  if (!exists) oflags |= O_CREAT | O_EXCL;
  if (exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    if (!(access & kWrite)) oflags = (oflags & ~O_ACCMODE) | O_RDWR;  // truncation needs write
    oflags |= O_TRUNC;
  }
  // The mode only matters to a file the open creates.
  const mode_t mode = exists ? 0 : isInStateDir(posix) ? 0600 : 0644;
  int fd = open(posix.c_str(), oflags, mode);
  if (fd < 0 && errno == EACCES && !(access & (kRead | kWrite)) && !(oflags & O_CREAT))
    fd = open(posix.c_str(), O_PATH | O_CLOEXEC);  // attributes only
  if (fd < 0) {
    SetLastError(errnoToWin(errno, exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND));
    return INVALID_HANDLE_VALUE;
  }
  if (!exists && (flags & FILE_ATTRIBUTE_READONLY)) fchmod(fd, mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  struct stat now {};
  const bool statTaken = fstat(fd, &now) == 0;

  auto *f = new (std::nothrow) FileObj;
  FileNode *node = findNode(now.st_dev, now.st_ino);
  bool newNode = false;
  if (f && !node) {
    node = new (std::nothrow) FileNode;
    if (node) {
      node->dev = now.st_dev;
      node->ino = now.st_ino;
      node->path = posix;
    }
    newNode = node != nullptr;
  }
  if (!f || !node) {
    delete f;
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  f->fd = fd;
  f->access = access;
  f->share = shareMode;
  f->isDir = isDir;
  f->appendOnly = (desired & FILE_APPEND_DATA) && !(desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
  f->node = node;
  if (statTaken) {
    f->opened = now;
    f->typeKept = true;
    f->sizeKept = S_ISREG(now.st_mode) && (access & (kRead | kWrite)) == kRead && !(shareMode & FILE_SHARE_WRITE);
  }
  if (newNode) g_nodes[{now.st_dev, now.st_ino}] = node;
  node->opens.push_back(f);
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) node->deleteOnClose = f->deleteOnClose = true;
  HANDLE h = Standin_CreateHandle(STANDIN_HANDLE_FILE, f, nullptr);
  if (!h) {
    node->opens.pop_back();
    if (newNode) {
      g_nodes.erase({now.st_dev, now.st_ino});
      delete node;
    }
    close(fd);
    delete f;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : NO_ERROR);
  return h;
}

// Checks that the open handles on a path allow it to be deleted or renamed.
// Returns the node (or null when nothing is open).
bool checkDeleteSharing(const struct stat &st, FileNode **nodeOut) {
  FileNode *n = findNode(st.st_dev, st.st_ino);
  if (nodeOut) *nodeOut = n;
  if (n && !deleteShared(n)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  return true;
}

bool copyContents(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, size_t(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += w;
    }
  }
}

// ---- find --------------------------------------------------------------------------

struct FindObj {
  std::vector<WIN32_FIND_DATAW> items;
  size_t next = 0;
};

void closeFindObj(void *p) { delete static_cast<FindObj *>(p); }

bool wildMatch(const char16_t *pat, const char16_t *name) {
  const char16_t *starPat = nullptr, *starName = nullptr;
  while (*name) {
    if (*pat == u'*') {
      starPat = ++pat;
      starName = name;
    } else if (*pat == u'?' || (*pat && toUpper(*pat) == toUpper(*name))) {
      ++pat;
      ++name;
    } else if (starPat) {
      pat = starPat;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pat == u'*') ++pat;
  return *pat == 0;
}

}  // namespace

void resetFileState() {}

FileHold holdFile(HANDLE h) {
  FileHold hold;
  FileObj *f = fileOf(h);
  if (!f) return hold;
  f->refs.fetch_add(1, std::memory_order_relaxed);
  hold.file = f;
  hold.fd = f->fd;
  hold.readable = (f->access & kRead) != 0;
  hold.ownsFd = f->ownsFd;
  if (f->sizeKept) hold.kept = &f->opened;
  return hold;
}

void releaseFile(void *file) { releaseFileObj(static_cast<FileObj *>(file)); }

}  // namespace kern

using namespace kern;

// ---- handle table exports --------------------------------------------------------------

WINAPI_EXPORT HANDLE Standin_CreateHandle(DWORD kind, void *object, StandinCloseProc closeProc) {
  HandleTable &t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  size_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    if (t.entries.size() >= (size_t(1) << 28)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    t.entries.emplace_back();
    index = t.entries.size() - 1;
  }
  HandleEntry &e = t.entries[index];
  e.kind = kind;
  e.object = object;
  e.close = kind == STANDIN_HANDLE_FILE ? closeFileObj : kind == STANDIN_HANDLE_FIND ? closeFindObj : closeProc;
  e.used = true;
  return reinterpret_cast<HANDLE>((index + 1) * 4);
}

WINAPI_EXPORT void *Standin_GetHandleObject(HANDLE h, DWORD kind) {
  HandleTable &t = handles();
  size_t index;
  std::lock_guard<std::mutex> g(t.lock);
  if (indexOf(h, index) && index < t.entries.size() && t.entries[index].used &&
      (kind == STANDIN_HANDLE_ANY || t.entries[index].kind == kind))
    return t.entries[index].object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

WINAPI_EXPORT BOOL Standin_CloseHandleOfKind(HANDLE h, DWORD kind) {
  HandleTable &t = handles();
  size_t index;
  HandleEntry e;
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (!indexOf(h, index) || index >= t.entries.size() || !t.entries[index].used ||
        (kind != STANDIN_HANDLE_ANY && t.entries[index].kind != kind)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    e = t.entries[index];
    t.entries[index] = HandleEntry{};
    t.freeList.push_back(index);
  }
  if (e.close) e.close(e.object);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI CloseHandle(HANDLE h) {
  if (h == GetCurrentProcess() || h == GetCurrentThread()) return TRUE;
  // Find handles are closed by FindClose only.
  if (Standin_GetHandleObject(h, STANDIN_HANDLE_FIND)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Standin_CloseHandleOfKind(h, STANDIN_HANDLE_ANY);
}

// ---- files --------------------------------------------------------------------------------

WINAPI_EXPORT HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD desired, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disp,
                                        DWORD flags, HANDLE) {
  return createFile(name, desired, share, disp, flags);
}

WINAPI_EXPORT HANDLE WINAPI CreateFileA(LPCSTR name, DWORD desired, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disp,
                                        DWORD flags, HANDLE tmpl) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string w = kernA2W(name);
  return CreateFileW(w.c_str(), desired, share, sa, disp, flags, tmpl);
}

WINAPI_EXPORT HANDLE WINAPI GetStdHandle(DWORD which) {
  static std::mutex lock;
  static HANDLE std3[3] = {};
  int index = which == STD_INPUT_HANDLE ? 0 : which == STD_OUTPUT_HANDLE ? 1 : which == STD_ERROR_HANDLE ? 2 : -1;
  if (index < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> g(lock);
  if (std3[index] && fileOf(std3[index])) {
    FileObj *f = fileOf(std3[index]);
    if (!f->ownsFd && f->fd == index) return std3[index];
  }
  auto *f = new (std::nothrow) FileObj;
  if (!f) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  f->fd = index;
  f->ownsFd = false;
  f->access = index == 0 ? kRead : kWrite;
  f->share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = Standin_CreateHandle(STANDIN_HANDLE_FILE, f, nullptr);
  if (!h) {
    delete f;
    return INVALID_HANDLE_VALUE;
  }
  std3[index] = h;
  return h;
}

WINAPI_EXPORT BOOL WINAPI ReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD nRead, LPOVERLAPPED ov) {
  if (nRead) *nRead = 0;
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  if (ov) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(f->access & kRead) || f->isDir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (n > 0 && !buf) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  struct stat st;
  bool regular = f->typeKept ? S_ISREG(f->opened.st_mode) : fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
  DWORD total = 0;
  while (total < n) {
    ssize_t r = read(f->fd, static_cast<BYTE *>(buf) + total, n - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetLastError(errnoToWin(errno));
      if (nRead) *nRead = total;
      return FALSE;
    }
    if (r == 0) break;
    total += DWORD(r);
    if (!regular) break;  // pipes and devices give what is there
  }
  if (nRead) *nRead = total;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI WriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD nWritten, LPOVERLAPPED ov) {
  if (nWritten) *nWritten = 0;
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  if (ov) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(f->access & kWrite) || f->isDir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (n > 0 && !buf) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // An injected fault: fail, or write only half of the bytes.
  Settings &s = settings();
  int pending = s.failWrites.load();
  while (pending > 0 && !s.failWrites.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) {
    if (!s.shortWrites) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    n /= 2;
  }
  if (f->appendOnly) lseek(f->fd, 0, SEEK_END);
  DWORD total = 0;
  while (total < n) {
    ssize_t w = write(f->fd, static_cast<const BYTE *>(buf) + total, n - total);
    if (w < 0) {
      if (errno == EINTR) continue;
      SetLastError(errnoToWin(errno));
      if (nWritten) *nWritten = total;
      return FALSE;
    }
    total += DWORD(w);
  }
  if (nWritten) *nWritten = total;
  return TRUE;
}

static bool seekTo(FileObj *f, LONGLONG distance, DWORD method, LONGLONG &newPos) {
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  LONGLONG base = 0;
  if (whence == SEEK_CUR) base = lseek(f->fd, 0, SEEK_CUR);
  else if (whence == SEEK_END) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
      SetLastError(errnoToWin(errno));
      return false;
    }
    base = st.st_size;
  }
  if (base < 0) {
    SetLastError(ERROR_INVALID_FUNCTION);  // not seekable
    return false;
  }
  if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  newPos = base + distance;
  return true;
}

WINAPI_EXPORT DWORD WINAPI SetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method) {
  FileObj *f = fileOf(h);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG distance = high ? LONGLONG((ULONGLONG(ULONG(*high)) << 32) | ULONG(low)) : LONGLONG(low);
  LONGLONG pos;
  if (!seekTo(f, distance, method, pos)) return INVALID_SET_FILE_POINTER;
  if (!high && pos > LONGLONG(0xFFFFFFFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, pos, SEEK_SET) < 0) {
    SetLastError(errnoToWin(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = LONG(pos >> 32);
  SetLastError(NO_ERROR);
  return DWORD(pos & 0xFFFFFFFF);
}

WINAPI_EXPORT BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPos, DWORD method) {
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  LONGLONG pos;
  if (!seekTo(f, distance.QuadPart, method, pos)) return FALSE;
  if (lseek(f->fd, pos, SEEK_SET) < 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  if (newPos) newPos->QuadPart = pos;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  if (size && f->sizeKept) {
    size->QuadPart = f->opened.st_size;
    return TRUE;
  }
  struct stat st;
  if (!size || fstat(f->fd, &st) != 0) {
    SetLastError(size ? errnoToWin(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (high) *high = DWORD(ULONGLONG(size.QuadPart) >> 32);
  SetLastError(NO_ERROR);
  return DWORD(ULONGLONG(size.QuadPart) & 0xFFFFFFFF);
}

WINAPI_EXPORT BOOL WINAPI SetEndOfFile(HANDLE h) {
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  if (!(f->access & kWrite) || f->isDir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FlushFileBuffers(HANDLE h) {
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  if (!(f->access & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetFileType(HANDLE h) {
  FileObj *f = fileOf(h);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

WINAPI_EXPORT BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
  FileObj *f = fileOf(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  FileInfo info = infoOf(st, f->fd, "", AT_EMPTY_PATH);
  if (created) *created = info.created;
  if (accessed) *accessed = info.accessed;
  if (written) *written = info.written;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI DeleteFileW(LPCWSTR name) {
  std::string posix;
  if (!resolve(name, posix)) return FALSE;
  std::lock_guard<std::mutex> g(g_fileLock);
  struct stat st;
  if (lstat(posix.c_str(), &st) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && isReadOnly(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  FileNode *node;
  if (!checkDeleteSharing(st, &node)) return FALSE;
  if (unlink(posix.c_str()) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  if (node) node->deleteOnClose = node->deletePending = false;  // already gone
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DeleteFileW(kernA2W(name).c_str());
}

WINAPI_EXPORT BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string src, dst;
  if (!resolve(from, src) || !resolve(to, dst)) return FALSE;
  std::lock_guard<std::mutex> g(g_fileLock);
  struct stat ss, ds;
  if (lstat(src.c_str(), &ss) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  bool dstExists = lstat(dst.c_str(), &ds) == 0;
  if (dstExists && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
    // The same file under another spelling: a change of case only.
    std::u16string full;
    fullWinPath(to, full);
    dst = dst.substr(0, dst.find_last_of('/') + 1) + wideToUtf8(full.substr(full.find_last_of(u'\\') + 1));
    dstExists = false;
  }
  FileNode *srcNode = nullptr, *dstNode = nullptr;
  if (!checkDeleteSharing(ss, &srcNode)) return FALSE;
  if (dstExists) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(ds.st_mode) || S_ISDIR(ss.st_mode) || isReadOnly(ds)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!checkDeleteSharing(ds, &dstNode)) return FALSE;
  }
  if (rename(src.c_str(), dst.c_str()) != 0) {
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(ss.st_mode)) {
      SetLastError(errnoToWin(errno));
      return FALSE;
    }
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    std::string tmp = dst + ".tavlin-move";
    int out = in < 0 ? -1 : open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ss.st_mode & 0777);
    bool ok = out >= 0 && copyContents(in, out);
    int err = errno;
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    if (!ok || rename(tmp.c_str(), dst.c_str()) != 0 || unlink(src.c_str()) != 0) {
      if (ok) err = errno;
      unlink(tmp.c_str());
      SetLastError(errnoToWin(err));
      return FALSE;
    }
  }
  if (dstNode) dstNode->deleteOnClose = dstNode->deletePending = false;
  if (srcNode) srcNode->path = dst;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

WINAPI_EXPORT BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  HANDLE in = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  FileObj *src = fileOf(in);
  struct stat ss;
  fstat(src->fd, &ss);
  HANDLE out = CreateFileW(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    CloseHandle(in);
    SetLastError(err);
    return FALSE;
  }
  FileObj *dst = fileOf(out);
  bool ok = copyContents(src->fd, dst->fd);
  DWORD err = ok ? NO_ERROR : errnoToWin(errno);
  if (ok) {
    struct timespec times[2] = {ss.st_atim, ss.st_mtim};
    futimens(dst->fd, times);
    if (isReadOnly(ss)) fchmod(dst->fd, ss.st_mode & 0555);
  }
  std::string dstPath = dst->node ? dst->node->path : std::string();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) {
    if (!dstPath.empty()) unlink(dstPath.c_str());
    SetLastError(err);
    return FALSE;
  }
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID out) {
  if (level != GetFileExInfoStandard || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string posix;
  struct stat st;
  if (!statusOf(name, posix, st)) return FALSE;
  const FileInfo info = infoOf(st, AT_FDCWD, posix.c_str(), 0);
  auto *data = static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(out);
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.created;
  data->ftLastAccessTime = info.accessed;
  data->ftLastWriteTime = info.written;
  data->nFileSizeHigh = DWORD(info.size >> 32);
  data->nFileSizeLow = DWORD(info.size);
  return TRUE;
}

// The attributes alone need no file times: the status of the path's
// resolution is the whole answer.
WINAPI_EXPORT DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  std::string posix;
  struct stat st;
  if (!statusOf(name, posix, st)) return INVALID_FILE_ATTRIBUTES;
  return attributesOf(st);
}

WINAPI_EXPORT DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(kernA2W(name).c_str());
}

WINAPI_EXPORT BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attrs) {
  std::string posix;
  if (!resolve(name, posix)) return FALSE;
  struct stat st;
  if (stat(posix.c_str(), &st) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) return TRUE;  // the read-only bit means nothing on a directory
  mode_t mode = st.st_mode & 07777;
  if (attrs & FILE_ATTRIBUTE_READONLY) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  if (chmod(posix.c_str(), mode) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  std::string posix;
  if (!resolve(name, posix)) return FALSE;
  if (mkdir(posix.c_str(), isInStateDir(posix) ? 0700 : 0755) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errnoToWin(errno, ERROR_PATH_NOT_FOUND));
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES sa) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CreateDirectoryW(kernA2W(name).c_str(), sa);
}

WINAPI_EXPORT BOOL WINAPI RemoveDirectoryW(LPCWSTR name) {
  std::string posix;
  if (!resolve(name, posix)) return FALSE;
  struct stat st;
  if (lstat(posix.c_str(), &st) != 0) {
    SetLastError(errnoToWin(errno));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(posix.c_str()) != 0) {
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errnoToWin(errno));
    return FALSE;
  }
  forgetMadeDirs();  // it may have been one of drive C:'s own
  return TRUE;
}

// ---- find -----------------------------------------------------------------------------

WINAPI_EXPORT HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  std::u16string full;
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!fullWinPath(pattern, full)) return INVALID_HANDLE_VALUE;
  size_t cut = full.find_last_of(u'\\');
  std::u16string dirWin = full.substr(0, cut + 1), spec = full.substr(cut + 1);
  if (spec.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : spec) {
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (spec == u"*.*") spec.assign(1, u'*');
  std::string dir;
  if (!winToPosix(dirWin, dir)) return INVALID_HANDLE_VALUE;
  struct stat dst;
  if (stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_unique<FindObj>();
  bool driveRoot = dirWin.size() == 3;
  DIR *d = opendir(dir.c_str());
  if (!d) {
    SetLastError(errnoToWin(errno, ERROR_PATH_NOT_FOUND));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::pair<std::u16string, std::string>> names;
  while (struct dirent *e = readdir(d)) {
    bool dots = strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0;
    if (dots && driveRoot) continue;
    std::u16string wname = utf8ToWide(e->d_name);
    if (wname.size() >= MAX_PATH || !wildMatch(spec.c_str(), wname.c_str())) continue;
    names.emplace_back(wname, e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
    int c = compareNoCase(a.first, b.first);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (const auto &[wname, name] : names) {
    std::string path = (dir == "/" ? "" : dir) + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
    FileInfo info = infoOf(st, AT_FDCWD, path.c_str(), 0);
    WIN32_FIND_DATAW item{};
    item.dwFileAttributes = info.attributes;
    item.ftCreationTime = info.created;
    item.ftLastAccessTime = info.accessed;
    item.ftLastWriteTime = info.written;
    item.nFileSizeHigh = DWORD(info.size >> 32);
    item.nFileSizeLow = DWORD(info.size);
    memcpy(item.cFileName, wname.c_str(), (wname.size() + 1) * sizeof(WCHAR));
    obj->items.push_back(item);
  }
  if (obj->items.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = obj->items[0];
  obj->next = 1;
  HANDLE h = Standin_CreateHandle(STANDIN_HANDLE_FIND, obj.get(), nullptr);
  if (!h) return INVALID_HANDLE_VALUE;
  obj.release();
  SetLastError(NO_ERROR);
  return h;
}

WINAPI_EXPORT BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto *obj = static_cast<FindObj *>(Standin_GetHandleObject(h, STANDIN_HANDLE_FIND));
  if (!obj) return FALSE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (obj->next >= obj->items.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = obj->items[obj->next++];
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FindClose(HANDLE h) { return Standin_CloseHandleOfKind(h, STANDIN_HANDLE_FIND); }
