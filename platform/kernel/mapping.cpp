// File mappings: CreateFileMappingW, MapViewOfFile, UnmapViewOfFile over mmap.
//
// What the stand-in offers is a read-only mapping of a regular file
// (PAGE_READONLY, views with FILE_MAP_READ): a view shares the file's pages in
// the page cache instead of copying them. A mapping object holds the file
// handle's descriptor open (see holdFile), so it outlives the file handle it
// was made from, and a view outlives the mapping handle, as on Windows. Named
// mappings, mappings backed by the paging file and writable mappings fail
// with ERROR_NOT_SUPPORTED.
// Views are not counted as allocations: the injected allocation fault leaves
// them alone.
//
// Unmapping a view costs more than it seems: the process's other threads
// have their address translations flushed (an interrupt to each processor
// they ran on), and the next view of the same file faults its pages in
// again. So a view given back is kept mapped, unused, for the next view of
// the same file at the same offset and length (the device description is
// opened several times a job). A shared mapping always shows the file's
// current bytes, so a kept view reads exactly as a new one would; one that
// had a page of zeros put over it (below) is unmapped at once.
//
// Windows refuses to shorten a file while a view of it is mapped; POSIX does
// not, and a read of a mapped page that now lies past the file's end raises
// SIGBUS. Here such a page reads as zeros instead: the SIGBUS handler the
// first view installs puts a page of zeros over the faulting page of a live
// view and lets the read go on. Any other SIGBUS goes to the handler that was
// there before (or ends the process as it would have).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "internal.h"
#include "standin/handles.h"

namespace kern {
namespace {

constexpr DWORD kMappingHandle = STANDIN_HANDLE_OTHER + 0x20;
constexpr uint64_t kAllocationGranularity = 65536;  // as GetSystemInfo reports

struct Mapping {
  int fd = -1;
  void *file = nullptr;  // the file whose descriptor fd is; null: fd is the mapping's own
  uint64_t size = 0;     // the mapping object's size: views lie within it
  dev_t dev = 0;         // the file's identity, for reusing a view given back
  ino_t ino = 0;
};

void closeMapping(void *p) {
  auto *m = static_cast<Mapping *>(p);
  if (m->file) releaseFile(m->file);
  else if (m->fd >= 0) close(m->fd);
  delete m;
}

// ---- live views, as the signal handler sees them --------------------------------

// Slots written under g_viewLock and read without a lock by the handler: a
// slot's length is set before its base is published and cleared after.
constexpr size_t kMaxViews = 512;
struct ViewSlot {
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> length{0};
  std::atomic<bool> patched{false};  // a page of zeros was put over one of its pages
  // Where the view lies, for keeping it when it is given back (under g_viewLock).
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t offset = 0;
};
ViewSlot g_views[kMaxViews];
std::mutex g_viewLock;
struct sigaction g_previousBus;
std::once_flag g_handlerOnce;
bool g_handlerInstalled = false;
uintptr_t g_pageSize = 4096;

ViewSlot *viewAt(uintptr_t address) {
  for (ViewSlot &slot : g_views) {
    const uintptr_t base = slot.base.load(std::memory_order_acquire);
    if (base != 0 && address >= base && address - base < slot.length.load(std::memory_order_relaxed)) return &slot;
  }
  return nullptr;
}

void onBusError(int sig, siginfo_t *info, void *context) {
  const int savedErrno = errno;
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  ViewSlot *slot = info->si_code == BUS_ADRERR ? viewAt(address) : nullptr;
  if (slot) {
    slot->patched.store(true, std::memory_order_relaxed);
    const uintptr_t page = address & ~(g_pageSize - 1);
    void *zeros = mmap(reinterpret_cast<void *>(page), size_t(g_pageSize), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = savedErrno;
    if (zeros != MAP_FAILED) return;  // the read is done again, now from the zero page
  }
  errno = savedErrno;
  if (g_previousBus.sa_flags & SA_SIGINFO) {
    g_previousBus.sa_sigaction(sig, info, context);
  } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
    g_previousBus.sa_handler(sig);
  } else {
    // The default action, when the handler returns: the process ends.
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
  }
}

void installHandler() {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize > 0) g_pageSize = uintptr_t(pageSize);
  struct sigaction action = {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  g_handlerInstalled = sigaction(SIGBUS, &action, &g_previousBus) == 0;
}

// Views given back and kept mapped for reuse (under g_viewLock), the oldest
// first; at most a few, of bounded size.
struct KeptView {
  uintptr_t base;
  size_t length;
  dev_t dev;
  ino_t ino;
  uint64_t offset;
};
constexpr size_t kMaxKeptViews = 8;
constexpr size_t kMaxKeptLength = size_t(64) << 20;
std::vector<KeptView> *g_kept = new std::vector<KeptView>;  // lives until the process ends

// Publishes a live view; false when no slot is free (base is left alone).
bool addViewLocked(void *base, size_t length, const Mapping &m, uint64_t offset) {
  for (ViewSlot &slot : g_views) {
    if (slot.base.load(std::memory_order_relaxed) != 0) continue;
    slot.length.store(length, std::memory_order_relaxed);
    slot.patched.store(false, std::memory_order_relaxed);
    slot.dev = m.dev;
    slot.ino = m.ino;
    slot.offset = offset;
    slot.base.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
    return true;
  }
  return false;
}

// A view of the file at offset and length given back earlier, live again;
// nullptr when none is kept.
void *reuseView(const Mapping &m, uint64_t offset, size_t length) {
  std::call_once(g_handlerOnce, installHandler);
  if (!g_handlerInstalled) return nullptr;
  std::lock_guard<std::mutex> g(g_viewLock);
  for (auto it = g_kept->begin(); it != g_kept->end(); ++it) {
    if (it->dev != m.dev || it->ino != m.ino || it->offset != offset || it->length != length) continue;
    void *base = reinterpret_cast<void *>(it->base);
    if (!addViewLocked(base, length, m, offset)) return nullptr;
    g_kept->erase(it);
    return base;
  }
  return nullptr;
}

bool addView(void *base, size_t length, const Mapping &m, uint64_t offset) {
  std::call_once(g_handlerOnce, installHandler);
  if (!g_handlerInstalled) return false;
  std::lock_guard<std::mutex> g(g_viewLock);
  return addViewLocked(base, length, m, offset);
}

// Takes the live view at base out of the list and keeps it for reuse or
// unmaps it (with a view kept too long, the oldest); false when no live
// view starts there.
bool removeView(const void *base) {
  std::vector<KeptView> unmap;
  {
    std::lock_guard<std::mutex> g(g_viewLock);
    // Live views never share a base: the first slot holding it is the one.
    // Slots are taken from the front, so the search stays among the used
    // ones instead of reading the whole table.
    ViewSlot *found = nullptr;
    for (ViewSlot &slot : g_views) {
      if (slot.base.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(base)) continue;
      found = &slot;
      break;
    }
    if (!found) return false;
    const KeptView view{reinterpret_cast<uintptr_t>(base), found->length.load(std::memory_order_relaxed), found->dev,
                        found->ino, found->offset};
    const bool patched = found->patched.load(std::memory_order_relaxed);
    found->base.store(0, std::memory_order_release);
    found->length.store(0, std::memory_order_relaxed);
    if (patched || view.length > kMaxKeptLength) {
      unmap.push_back(view);
    } else {
      if (g_kept->size() == kMaxKeptViews) {
        unmap.push_back(g_kept->front());
        g_kept->erase(g_kept->begin());
      }
      g_kept->push_back(view);
    }
  }
  for (const KeptView &view : unmap) munmap(reinterpret_cast<void *>(view.base), view.length);
  return true;
}

}  // namespace
}  // namespace kern

using namespace kern;

WINAPI_EXPORT HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                              DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (hFile == INVALID_HANDLE_VALUE || lpName || (flProtect & 0xFF) != PAGE_READONLY ||
      (flProtect & ~DWORD(0xFF)) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Held from here: whatever is refused below releases it.
  FileHold hold = holdFile(hFile);
  if (!hold.file) return nullptr;  // the last error is set
  auto refuse = [&](DWORD error) -> HANDLE {
    releaseFile(hold.file);
    SetLastError(error);
    return nullptr;
  };
  if (!hold.readable) return refuse(ERROR_ACCESS_DENIED);
  struct stat st;
  if (hold.kept) st = *hold.kept;
  else if (fstat(hold.fd, &st) != 0) return refuse(errnoToWin(errno));
  if (!S_ISREG(st.st_mode)) return refuse(ERROR_INVALID_FUNCTION);
  const uint64_t fileSize = uint64_t(st.st_size);
  uint64_t size = uint64_t(dwMaximumSizeHigh) << 32 | dwMaximumSizeLow;
  if (size == 0) {
    if (fileSize == 0) return refuse(ERROR_FILE_INVALID);  // an empty file cannot be mapped
    size = fileSize;
  } else if (size > fileSize) {
    return refuse(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow the file
  }
  auto *mapping = new (std::nothrow) Mapping;
  if (!mapping) return refuse(ERROR_NOT_ENOUGH_MEMORY);
  mapping->size = size;
  mapping->dev = st.st_dev;
  mapping->ino = st.st_ino;
  if (hold.ownsFd) {
    mapping->fd = hold.fd;
    mapping->file = hold.file;
  } else {
    // A standard handle's descriptor may be closed or replaced under it.
    mapping->fd = fcntl(hold.fd, F_DUPFD_CLOEXEC, 0);
    if (mapping->fd < 0) {
      const DWORD error = errnoToWin(errno);
      delete mapping;
      return refuse(error);
    }
    releaseFile(hold.file);
  }
  HANDLE h = Standin_CreateHandle(kMappingHandle, mapping, closeMapping);
  if (!h) closeMapping(mapping);  // the last error is set
  else SetLastError(NO_ERROR);
  return h;
}

WINAPI_EXPORT LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                          DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto *mapping = static_cast<Mapping *>(Standin_GetHandleObject(hFileMappingObject, kMappingHandle));
  if (!mapping) return nullptr;  // ERROR_INVALID_HANDLE
  if ((dwDesiredAccess & ~DWORD(FILE_MAP_READ)) != 0 || !(dwDesiredAccess & FILE_MAP_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);  // the mapping is read-only
    return nullptr;
  }
  const uint64_t offset = uint64_t(dwFileOffsetHigh) << 32 | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= mapping->size || dwNumberOfBytesToMap > mapping->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);  // the view would reach past the mapping
    return nullptr;
  }
  const size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size_t(mapping->size - offset);
  if (void *kept = reuseView(*mapping, offset, length)) {
    SetLastError(NO_ERROR);
    return kept;
  }
  void *view = mmap(nullptr, length, PROT_READ, MAP_SHARED, mapping->fd, off_t(offset));
  if (view == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : errnoToWin(errno));
    return nullptr;
  }
  if (!addView(view, length, *mapping, offset)) {
    munmap(view, length);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(NO_ERROR);
  return view;
}

WINAPI_EXPORT BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  if (!lpBaseAddress || !removeView(lpBaseAddress)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  return TRUE;
}
