// Modules: LoadLibrary, FreeLibrary, GetProcAddress, GetModuleHandle,
// GetModuleFileName.
//
// An HMODULE is the address of a module record (file, dlopen handle,
// reference count, load flags) that lives while the module is loaded; the
// executable's record exists for the life of the process. A library file is
// an ELF shared object opened with dlopen(RTLD_NOW | RTLD_LOCAL); after its
// first load its entry point, when it has one, is called with
// DLL_PROCESS_ATTACH, and a FALSE answer unloads it again (without a detach
// call) and fails the load with ERROR_DLL_INIT_FAILED. The entry point is the
// library's own exported DllMain, else its DllInitialize (the name resource
// libraries give theirs); both have DllMain's form. The last FreeLibrary
// calls the entry point with DLL_PROCESS_DETACH and unloads the file. At process exit
// the modules still loaded get DLL_PROCESS_DETACH (reserved non-null), latest
// first, before their static objects are destroyed; they are not unloaded.
//
// A data module (LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_IMAGE_RESOURCE) is
// never dlopened: no code of it runs and nothing is bound. Loading a file
// that is already loaded as an image as data gives the image's handle.
//
// A bare file name (".DLL" appended when it has no extension) first matches a
// loaded module of that name, then is searched for, without regard to case,
// in: the executable's directory, the system directory, the current
// directory, then the directories of the modules already loaded (so that a
// library found by path can find its siblings by name wherever the
// executable lives).
//
// The system libraries the package loads by name (ADVAPI32.DLL, KERNEL32.DLL,
// WINSPOOL.DRV ... see kSystemLibraries) are the stand-in itself: a bare name
// or a path in the system directory, in any case, gives a module record of
// that name whose exports are the stand-in's own, whichever system library
// declares them on Windows. Such a record lives until the process ends
// (FreeLibrary keeps it), is never a data module, and its file name is the
// library's in the system directory. Standin_SetLibraryMissing still makes it
// missing. GetModuleHandle finds KERNEL32.DLL, NTDLL.DLL and KERNELBASE.DLL
// without a load, as they are in every Windows process.
//
// One recursive loader lock is held across every operation, DllMain calls
// included, so a DllMain may load and free other libraries.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "standin/module.h"

namespace kern {
namespace {

struct Module {
  std::string posixPath;
  std::u16string winPath;
  std::u16string fileNameUpper;
  void *dl = nullptr;
  struct link_map *linkMap = nullptr;
  DWORD loadFlags = 0;
  bool dataFile = false;
  bool isExe = false;
  bool isSystem = false;   // a system library backed by the stand-in
  bool pinned = false;     // never unloaded (the executable, implicitly loaded libraries)
  bool attached = false;   // DllMain(DLL_PROCESS_ATTACH) succeeded
  bool unloading = false;  // the last reference is gone
  LONG refCount = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  PDLL_MAIN dllMain = nullptr;
  void *map = nullptr;
  size_t mapSize = 0;
  std::shared_ptr<const void> resourceIndex;  // points into map
};

struct Loader {
  std::recursive_mutex lock;
  std::vector<Module *> modules;  // in load order
  bool exiting = false;
  bool exitSwept = false;
};

// How many modules have begun to unload. While it stays the same, a handle
// that named a loaded module names that module still.
std::atomic<uint64_t> unloadsBegun{0};

void beginUnload(Module *m) {
  m->unloading = true;
  unloadsBegun.fetch_add(1);
}

// Never destroyed: the exit sweep and late DllMain calls still use it.
Loader &loader() {
  static Loader &l = *new Loader;
  return l;
}

std::u16string upper(std::u16string s) {
  for (auto &c : s) c = toUpper(c);
  return s;
}

std::u16string_view fileNameView(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

std::u16string fileNameOf(std::u16string_view path) { return std::u16string(fileNameView(path)); }

// The name with ".DLL" added when its file name has no extension (a trailing
// '.' means "no extension" and is dropped).
std::u16string withDefaultExtension(std::u16string name) {
  std::u16string file = fileNameOf(name);
  if (!file.empty() && file.back() == u'.') {
    name.pop_back();
    return name;
  }
  if (file.find(u'.') == std::u16string::npos) name += u".DLL";
  return name;
}

bool hasPath(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

Module *makeRecord(const std::string &posix, const struct stat &st) {
  auto *m = new (std::nothrow) Module;
  if (!m) return nullptr;
  m->posixPath = posix;
  m->winPath = posixToWin(posix);
  m->fileNameUpper = upper(fileNameOf(m->winPath));
  m->dev = st.st_dev;
  m->ino = st.st_ino;
  return m;
}

Module *exeModule() {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  for (Module *m : l.modules)
    if (m->isExe) return m;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string("/proc/self/exe");
  struct stat st {};
  stat(path.c_str(), &st);
  Module *m = makeRecord(path, st);
  if (!m) return nullptr;
  // A program run from the machine's drive C: knows itself by that path.
  m->winPath = posixToWinOnDriveC(path);
  m->isExe = m->pinned = m->attached = true;
  m->refCount = 1;
  m->dl = dlopen(nullptr, RTLD_NOW);
  if (m->dl) dlinfo(m->dl, RTLD_DI_LINKMAP, &m->linkMap);
  l.modules.insert(l.modules.begin(), m);
  return m;
}

// The canonical form of a library's absolute path, as realpath gives it. The
// program's folder as the system names the program is canonical already, so
// a file in that folder needs only its own name looked at: one that is no
// link is canonical as it is, instead of each folder on the way being asked
// whether it is a link.
std::string canonicalPath(const char *file) {
  const char *slash = strrchr(file, '/');
  const Module *exe = exeModule();
  if (file[0] == '/' && slash && exe && exe->posixPath.compare(0, 6, "/proc/") != 0) {
    const std::string &program = exe->posixPath;
    const size_t folder = size_t(slash - file);
    const char *name = slash + 1;
    if (program.rfind('/') == folder && program.compare(0, folder, file, folder) == 0 && *name &&
        strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
      char target[1];
      if (readlink(file, target, sizeof target) < 0 && errno == EINVAL) return file;
    }
  }
  char real[PATH_MAX];
  return realpath(file, real) ? real : file;
}

Module *findModule(HMODULE h) {
  if (!h) return exeModule();
  Loader &l = loader();
  for (Module *m : l.modules)
    if (reinterpret_cast<HMODULE>(m) == h && !m->unloading) return m;
  return nullptr;
}

// The system libraries the stand-in stands for. Libraries a user's machine
// may lack (the SNMP manager ...) are not among them.
constexpr std::u16string_view kSystemLibraries[] = {
    u"ADVAPI32.DLL", u"COMCTL32.DLL", u"COMDLG32.DLL", u"COMPSTUI.DLL", u"GDI32.DLL",   u"HHCTRL.OCX",
    u"IPHLPAPI.DLL", u"KERNEL32.DLL", u"KERNELBASE.DLL", u"MSCMS.DLL",  u"NETAPI32.DLL", u"NTDLL.DLL",
    u"OLE32.DLL",    u"OLEAUT32.DLL", u"RPCRT4.DLL",   u"SECUR32.DLL",  u"SETUPAPI.DLL", u"SHELL32.DLL",
    u"SHLWAPI.DLL",  u"SPOOLSS.DLL",  u"USER32.DLL",   u"UXTHEME.DLL",  u"VERSION.DLL",  u"WININET.DLL",
    u"WINSPOOL.DRV", u"WS2_32.DLL",   u"WSOCK32.DLL",
};

// Libraries mapped into every Windows process: GetModuleHandle finds them.
constexpr std::u16string_view kAlwaysLoaded[] = {u"KERNEL32.DLL", u"NTDLL.DLL", u"KERNELBASE.DLL"};

template <size_t N> bool inList(const std::u16string_view (&list)[N], const std::u16string &upperName) {
  for (std::u16string_view n : list)
    if (upperName == n) return true;
  return false;
}

// The same for a name in any case (the lists are in upper case).
template <size_t N> bool inListNoCase(const std::u16string_view (&list)[N], std::u16string_view name) {
  for (std::u16string_view n : list)
    if (n.size() == name.size() && compareNoCase(n, name) == 0) return true;
  return false;
}

// Whether a name (extension already added) designates a system library: a
// bare name, or a path whose directory is the system directory.
bool isSystemLibraryName(const std::u16string &name) {
  if (!inListNoCase(kSystemLibraries, fileNameView(name))) return false;
  if (!hasPath(name)) return true;
  DWORD saved = GetLastError();
  std::u16string full;
  bool ok = fullWinPath(name, full);
  SetLastError(saved);
  if (!ok) return false;
  size_t cut = full.find_last_of(u'\\');
  return cut != std::u16string::npos && compareNoCase(full.substr(0, cut), systemDirWin()) == 0;
}

// The stand-in's own object, which every system library's record names: its
// link map, its file and a handle to it, kept once found (under the loader
// lock) instead of searching its symbols and matching its name again for
// each system library. The handle is opened when first needed (see
// ownHandle); one that could not be had is asked for again.
struct OwnObject {
  struct link_map *linkMap;
  std::string path;
  void *dl;
  int inProgramSearch;  // whether the program's handle finds the stand-in's exports; -1: not asked yet
};

OwnObject *ownObject() {
  static OwnObject *found = nullptr;
  if (!found) {
    // The object mapped at one of its functions, found without a search of
    // symbol tables; its file is the name it was loaded by (what dladdr
    // would answer), except for the main program, whose name is left empty.
    void *addr = reinterpret_cast<void *>(&LoadLibraryExW);
    struct dl_find_object obj;
    struct link_map *lm = _dl_find_object(addr, &obj) == 0 ? obj.dlfo_link_map : nullptr;
    const char *file = lm && lm->l_name && *lm->l_name ? lm->l_name : nullptr;
    if (!file) {
      Dl_info info;
      if (!dladdr1(addr, &info, reinterpret_cast<void **>(&lm), RTLD_DL_LINKMAP) || !lm || !info.dli_fname)
        return nullptr;
      file = info.dli_fname;
    }
    found = new (std::nothrow) OwnObject{lm, canonicalPath(file), nullptr, -1};
    if (!found) return nullptr;
  }
  return found;
}

// The dynamic linker's handle of the stand-in. It is opened only when asked
// for: the stand-in was loaded with the program, so its first opening walks
// the whole tree of the libraries it depends on.
void *ownHandle(OwnObject *own) {
  if (!own->dl) own->dl = dlopen(own->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  return own->dl;
}

// The record of a system library, made on first use.
Module *systemModule(const std::u16string &name) {
  Loader &l = loader();
  std::u16string file = upper(fileNameOf(name));
  for (Module *m : l.modules)
    if (m->isSystem && m->fileNameUpper == file) return m;
  const OwnObject *own = ownObject();
  if (!own) return nullptr;
  auto *m = new (std::nothrow) Module;
  if (!m) return nullptr;
  m->posixPath = own->path;
  m->winPath = systemDirWin() + u"\\" + file;
  m->fileNameUpper = file;
  m->linkMap = own->linkMap;  // its handle is the stand-in's, see ownHandle
  m->isSystem = m->pinned = m->attached = true;
  m->refCount = 1;
  l.modules.push_back(m);
  return m;
}

// Whether [offset, offset + size) lies inside a file of fileSize bytes.
bool insideFile(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Reads exactly size bytes at offset; false on a short read.
bool readAt(int fd, void *out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, static_cast<char *>(out) + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Whether the file is a whole shared object of this machine: a sane header,
// and every part its program and section headers declare inside the file.
// The dynamic linker maps the file's segments without looking at its size,
// so a file cut short (an interrupted copy) would fault when a page past its
// end is touched. Reads at most the headers, each bounded by the file's size.
bool isLoadableElf(const std::string &posix) {
  int fd = open(posix.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t fileSize = uint64_t(st.st_size);
  Elf64_Ehdr eh;
  if (fileSize < sizeof eh || !readAt(fd, &eh, sizeof eh, 0)) return false;
#if defined(__x86_64__)
  constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr int kMachine = EM_AARCH64;
#else
  constexpr int kMachine = -1;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr int kData = ELFDATA2LSB;
#else
  constexpr int kData = ELFDATA2MSB;
#endif
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != kData || eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_type != ET_DYN ||
      (kMachine >= 0 && eh.e_machine != kMachine) || eh.e_ehsize < sizeof eh)
    return false;
  // The program headers, and the file bytes of every segment they declare.
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM ||
      !insideFile(eh.e_phoff, uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr), fileSize))
    return false;
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  if (!readAt(fd, ph.data(), ph.size() * sizeof(Elf64_Phdr), eh.e_phoff)) return false;
  bool loads = false;
  for (const Elf64_Phdr &p : ph) {
    if (!insideFile(p.p_offset, p.p_filesz, fileSize)) return false;
    if (p.p_type == PT_LOAD) {
      if (p.p_filesz > p.p_memsz) return false;
      loads = true;
    }
  }
  if (!loads) return false;
  // The section headers, when there are any, and the file bytes of every
  // section that has some.
  if (eh.e_shoff == 0) return true;
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !insideFile(eh.e_shoff, sizeof(Elf64_Shdr), fileSize)) return false;
  uint64_t sections = eh.e_shnum;
  if (sections == 0) {
    // More sections than the header's field holds: the count is the first
    // section header's size.
    Elf64_Shdr first;
    if (!readAt(fd, &first, sizeof first, eh.e_shoff)) return false;
    sections = first.sh_size;
  }
  if (sections == 0 || sections > fileSize / sizeof(Elf64_Shdr) ||
      !insideFile(eh.e_shoff, sections * sizeof(Elf64_Shdr), fileSize))
    return false;
  std::vector<Elf64_Shdr> sh(sections);
  if (!readAt(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return false;
  for (const Elf64_Shdr &s : sh)
    if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL && !insideFile(s.sh_offset, s.sh_size, fileSize))
      return false;
  return true;
}

// A regular file at a Windows path, resolved without regard to case.
bool existingFile(const std::u16string &winPath, std::string &posix, struct stat &st) {
  DWORD saved = GetLastError();
  bool ok = winToPosixStat(winPath, posix, st) && S_ISREG(st.st_mode);
  SetLastError(saved);
  return ok;
}

std::u16string dirWinOf(const std::string &posixFile) {
  std::string dir = posixFile.substr(0, posixFile.find_last_of('/'));
  return posixToWin(dir.empty() ? "/" : dir);
}

bool searchBareName(const std::u16string &name, std::string &posix, struct stat &st) {
  Loader &l = loader();
  std::vector<std::u16string> dirs;
  if (Module *exe = exeModule()) dirs.push_back(dirWinOf(exe->posixPath));
  dirs.push_back(systemDirWin());
  WCHAR cwd[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  if (n > 0 && n < MAX_PATH * 4) dirs.emplace_back(cwd);
  for (Module *m : l.modules)
    if (!m->isExe && !m->isSystem) dirs.push_back(dirWinOf(m->posixPath));
  std::vector<std::u16string> tried;
  for (const auto &dir : dirs) {
    std::u16string key = upper(dir);
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
    tried.push_back(key);
    std::u16string candidate = dir;
    if (candidate.back() != u'\\') candidate += u'\\';
    candidate += name;
    if (existingFile(candidate, posix, st)) return true;
  }
  return false;
}

bool isMarkedMissing(const std::u16string &name) {
  Settings &s = settings();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.missingLibraries.empty()) return false;
  std::u16string file = upper(withDefaultExtension(fileNameOf(name)));
  return std::find(s.missingLibraries.begin(), s.missingLibraries.end(), file) != s.missingLibraries.end();
}

// Whether a symbol found by dlsym belongs to the module itself (dlsym also
// searches the libraries it depends on): the object mapped at its address,
// found without a search of symbol tables.
bool ownSymbol(const Module *m, void *sym) {
  struct dl_find_object found;
  return _dl_find_object(sym, &found) == 0 && found.dlfo_link_map == m->linkMap;
}

// A system library's export: the stand-in's own symbol of that name, or null.
// The program's handle searches the program and the libraries it started
// with; when the stand-in is among them, a symbol that search finds in the
// stand-in, or finds nowhere, is the answer without the stand-in's own handle.
// A symbol it finds in another library first is looked up through that
// handle. False when the handle was needed and could not be had.
bool systemExport(const Module *m, const char *name, void *&sym) {
  sym = nullptr;
  OwnObject *own = ownObject();
  if (!own) return false;
  Module *exe = exeModule();
  if (own->inProgramSearch < 0 && exe && exe->dl) {
    void *probe = dlsym(exe->dl, "LoadLibraryExW");
    own->inProgramSearch = probe && ownSymbol(m, probe);
  }
  if (own->inProgramSearch > 0) {
    sym = dlsym(exe->dl, name);
    if (!sym || ownSymbol(m, sym)) return true;
  }
  void *dl = ownHandle(own);
  if (!dl) return false;
  sym = dlsym(dl, name);
  return true;
}

void unmapFile(Module *m) {
  m->resourceIndex.reset();
  if (m->map) munmap(m->map, m->mapSize);
  m->map = nullptr;
  m->mapSize = 0;
}

void removeRecord(Module *m) {
  Loader &l = loader();
  l.modules.erase(std::remove(l.modules.begin(), l.modules.end(), m), l.modules.end());
  unmapFile(m);
  delete m;
}

// At process exit: DLL_PROCESS_DETACH for every module still attached, the
// latest loaded first.
void exitSweep() {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  if (l.exitSwept) return;
  l.exitSwept = l.exiting = true;
  std::vector<Module *> order = l.modules;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Module *m = *it;
    if (m->isExe || m->dataFile || !m->attached || !m->dllMain) continue;
    m->attached = false;
    m->dllMain(reinterpret_cast<HINSTANCE>(m), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  }
}

DWORD dlopenError() {
  const char *e = dlerror();
  std::string msg = e ? e : "";
  if (msg.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (msg.find("cannot open shared object") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

HMODULE loadLibrary(std::u16string_view nameIn, DWORD flags) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  exeModule();
  bool asData = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                          LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  std::u16string name = withDefaultExtension(std::u16string(nameIn));
  if (isMarkedMissing(name)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (isSystemLibraryName(name)) {
    Module *m = systemModule(name);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    m->refCount++;
    return reinterpret_cast<HMODULE>(m);
  }
  std::string posix;
  struct stat st;
  if (hasPath(name)) {
    // A module loaded from this very path (its full name, in any case) is the
    // one asked for: the list of loaded modules answers, as Windows' does,
    // without a look at the disk. Any other spelling is resolved below.
    for (Module *m : l.modules) {
      if (!m->dataFile && !m->isExe && !m->isSystem && !m->unloading && compareNoCase(m->winPath, name) == 0) {
        m->refCount++;
        return reinterpret_cast<HMODULE>(m);
      }
    }
    if (!winToPosixStat(name, posix, st)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      SetLastError(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  } else {
    // A module of that name that is already loaded.
    std::u16string key = upper(name);
    for (Module *m : l.modules) {
      if (!m->dataFile && !m->isExe && !m->unloading && m->fileNameUpper == key) {
        m->refCount++;
        return reinterpret_cast<HMODULE>(m);
      }
    }
    if (!searchBareName(name, posix, st)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  // The same file already loaded: one more reference. A data load takes the
  // image's record when there is one.
  Module *same = nullptr;
  for (Module *m : l.modules) {
    if (m->unloading || m->dev != st.st_dev || m->ino != st.st_ino || m->isExe || m->isSystem) continue;
    if (!m->dataFile) {
      same = m;
      break;
    }
    if (asData && !same) same = m;
  }
  if (same) {
    same->refCount++;
    return reinterpret_cast<HMODULE>(same);
  }
  // The file is checked before anything of it is mapped: a library that is
  // no whole shared object of this machine (empty, foreign, damaged or cut
  // short) is a bad image, as data or as an image.
  if (!isLoadableElf(posix)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  Module *m = makeRecord(posix, st);
  if (!m) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  m->loadFlags = flags;
  m->refCount = 1;
  if (asData) {
    m->dataFile = true;
    l.modules.push_back(m);
    return reinterpret_cast<HMODULE>(m);
  }
  dlerror();
  m->dl = dlopen(posix.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m->dl) {
    DWORD err = dlopenError();
    delete m;
    SetLastError(err);
    return nullptr;
  }
  dlinfo(m->dl, RTLD_DI_LINKMAP, &m->linkMap);
  // Registered after the library's own static objects, so that its DllMain
  // sees them alive at process exit.
  atexit(exitSweep);
  for (const char *name : {"DllMain", "DllInitialize"}) {
    void *entry = dlsym(m->dl, name);
    if (entry && ownSymbol(m, entry)) {
      m->dllMain = reinterpret_cast<PDLL_MAIN>(entry);
      break;
    }
  }
  l.modules.push_back(m);
  HMODULE h = reinterpret_cast<HMODULE>(m);
  if (m->dllMain) {
    if (!m->dllMain(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr)) {
      void *dl = m->dl;
      beginUnload(m);
      removeRecord(m);
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  m->attached = true;
  return h;
}

// The module containing an address; a library that was not loaded through
// LoadLibrary (linked at start-up) gets a pinned record of its own.
Module *moduleFromAddress(const void *addr) {
  Dl_info info;
  struct link_map *lm = nullptr;
  if (!dladdr1(addr, &info, reinterpret_cast<void **>(&lm), RTLD_DL_LINKMAP) || !lm) return nullptr;
  Loader &l = loader();
  Module *exe = exeModule();
  if (exe && lm == exe->linkMap) return exe;
  for (Module *m : l.modules)
    if (!m->unloading && !m->isSystem && m->linkMap == lm) return m;
  const char *path = (lm->l_name && *lm->l_name) ? lm->l_name : info.dli_fname;
  if (!path || !*path) return exe;  // the main program
  std::string posix = canonicalPath(path);
  struct stat st {};
  stat(posix.c_str(), &st);
  Module *m = makeRecord(posix, st);
  if (!m) return nullptr;
  m->dl = dlopen(posix.c_str(), RTLD_NOW | RTLD_NOLOAD);
  m->linkMap = lm;
  m->pinned = m->attached = true;
  m->refCount = 1;
  l.modules.push_back(m);
  return m;
}

HMODULE moduleHandle(std::u16string_view nameIn) {
  Loader &l = loader();
  if (nameIn.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::u16string name = withDefaultExtension(std::u16string(nameIn));
  if (isSystemLibraryName(name)) {
    std::u16string file = upper(fileNameOf(name));
    if (!isMarkedMissing(name)) {
      for (Module *m : l.modules)
        if (m->isSystem && m->fileNameUpper == file) return reinterpret_cast<HMODULE>(m);
      if (inList(kAlwaysLoaded, file)) {
        if (Module *m = systemModule(name)) return reinterpret_cast<HMODULE>(m);
      }
    }
  } else if (hasPath(name)) {
    std::string posix;
    struct stat st;
    if (existingFile(name, posix, st)) {
      for (Module *m : l.modules)
        if (!m->dataFile && !m->unloading && !m->isSystem && m->dev == st.st_dev && m->ino == st.st_ino)
          return reinterpret_cast<HMODULE>(m);
    }
  } else {
    std::u16string key = upper(name);
    for (Module *m : l.modules)
      if (!m->dataFile && !m->unloading && m->fileNameUpper == key) return reinterpret_cast<HMODULE>(m);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Windows' truncation protocol: a short buffer gets what fits, terminated,
// ERROR_INSUFFICIENT_BUFFER and the return value nSize.
template <typename C> DWORD copyModuleName(const std::basic_string<C> &s, C *buf, DWORD size) {
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (s.size() < size) {
    memcpy(buf, s.c_str(), (s.size() + 1) * sizeof(C));
    SetLastError(NO_ERROR);
    return DWORD(s.size());
  }
  memcpy(buf, s.data(), (size - 1) * sizeof(C));
  buf[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace
}  // namespace kern

using namespace kern;

WINAPI_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE hFile, DWORD flags) {
  if (!name || !*name || hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return loadLibrary(name, flags);
}

WINAPI_EXPORT HMODULE WINAPI LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

WINAPI_EXPORT HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE hFile, DWORD flags) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(kernA2W(name).c_str(), hFile, flags);
}

WINAPI_EXPORT HMODULE WINAPI LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

WINAPI_EXPORT BOOL WINAPI FreeLibrary(HMODULE h) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = h ? findModule(h) : nullptr;
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (m->pinned) return TRUE;
  if (--m->refCount > 0 || l.exiting) return TRUE;
  beginUnload(m);
  if (!m->dataFile && m->attached && m->dllMain) {
    m->attached = false;
    m->dllMain(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_DETACH, nullptr);
  }
  void *dl = m->dl;
  removeRecord(m);
  if (dl) dlclose(dl);
  return TRUE;
}

WINAPI_EXPORT FARPROC WINAPI GetProcAddress(HMODULE h, LPCSTR name) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!name || IS_INTRESOURCE(name)) {  // exports are bound by name only
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void *sym = nullptr;
  bool bound = m->isSystem ? systemExport(m, name, sym) : !m->dataFile && m->dl;
  if (!bound) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!m->isSystem) sym = dlsym(m->dl, name);
  if (!sym || !ownSymbol(m, sym)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

WINAPI_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  if (!name) return reinterpret_cast<HMODULE>(exeModule());
  return moduleHandle(name);
}

WINAPI_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(kernA2W(name).c_str());
}

WINAPI_EXPORT BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE *out) {
  if (out) *out = nullptr;
  constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                           GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (!out || (flags & ~kKnown) ||
      ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    m = name ? moduleFromAddress(name) : nullptr;
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
  } else {
    m = reinterpret_cast<Module *>(name ? moduleHandle(name) : reinterpret_cast<HMODULE>(exeModule()));
    if (!m) return FALSE;
  }
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) m->pinned = true;
  else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) m->refCount++;
  *out = reinterpret_cast<HMODULE>(m);
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE h, LPWSTR buf, DWORD size) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return copyModuleName(m->winPath, buf, size);
}

WINAPI_EXPORT DWORD WINAPI GetModuleFileNameA(HMODULE h, LPSTR buf, DWORD size) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return copyModuleName(wideToMb(CP_ACP, m->winPath), buf, size);
}

WINAPI_EXPORT BOOL WINAPI DisableThreadLibraryCalls(HMODULE) { return TRUE; }

WINAPI_EXPORT BOOL Standin_GetModuleInfo(HMODULE h, StandinModuleInfo *info) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m || !info) {
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  info->posixPath = m->posixPath.c_str();
  OwnObject *own = m->isSystem ? ownObject() : nullptr;
  info->dlHandle = own ? ownHandle(own) : m->dl;
  info->loadFlags = m->loadFlags;
  info->isDataFile = m->dataFile;
  info->isExecutable = m->isExe;
  info->refCount = m->refCount;
  return TRUE;
}

namespace kern {

const void *moduleResourceIndex(HMODULE h) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  return m && m->map ? m->resourceIndex.get() : nullptr;
}

const void *keepModuleResourceIndex(HMODULE h, std::shared_ptr<const void> index) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m || !m->map) return nullptr;
  if (!m->resourceIndex) m->resourceIndex = std::move(index);
  return m->resourceIndex.get();
}

uint64_t moduleUnloadsBegun() { return unloadsBegun.load(); }

}  // namespace kern

WINAPI_EXPORT BOOL Standin_MapModuleFile(HMODULE h, const BYTE **base, SIZE_T *size) {
  Loader &l = loader();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Module *m = findModule(h);
  if (!m || !base || !size) {
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!m->map) {
    int fd = open(m->posixPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) {
      if (fd >= 0) close(fd);
      SetLastError(fd < 0 ? ERROR_FILE_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
      return FALSE;
    }
    void *p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    m->map = p;
    m->mapSize = size_t(st.st_size);
  }
  *base = static_cast<const BYTE *>(m->map);
  *size = m->mapSize;
  return TRUE;
}
