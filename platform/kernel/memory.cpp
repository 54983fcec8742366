// Memory: global and local blocks, private heaps and the process heap.
//
// Every block carries a 48-byte header in front of the caller's bytes (heap,
// list links for private heaps, requested size, moveable handle, a magic
// value). Fixed Global/Local blocks are the caller's pointer itself, as on
// Windows, and belong to the process heap (HeapFree(GetProcessHeap()) frees
// them). A moveable block is reached through a separate handle record whose
// value stays the same when the block is reallocated; GlobalLock gives the
// current address. Blocks of a private heap are linked so that HeapDestroy
// can free what is still in it.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "internal.h"

namespace kern {
namespace {

constexpr uint32_t kBlockLive = 0x4B4C4256;   // "VBLK"
constexpr uint32_t kBlockDead = 0x44414544;   // "DEAD"
constexpr uint32_t kHandleLive = 0x444E4856;  // "VHND"

struct Heap;
struct Moveable;

// The header sits directly before the caller's bytes. Its size is a multiple of 16, so the
// caller's pointer keeps the raw pointer's alignment, which is what the 16-alignment tests in
// liveBlock and recordOf depend on.
struct alignas(16) Block {
  Heap *heap;
  Block *prev;
  Block *next;
  size_t size;
  Moveable *handle;  // the moveable handle owning this block, or null
  // Set to kBlockLive on allocation and to kBlockDead just before free; liveBlock accepts a
  // pointer only when this holds kBlockLive.
  uint32_t magic;
  uint32_t reserved;
};
static_assert(sizeof(Block) == 48);

// The lock guards head and used. The process heap never links its blocks or counts their sizes,
// because link and unlink return early for it, so maxSize is enforced only for private heaps.
struct Heap {
  bool isProcess = false;
  std::mutex lock;
  Block *head = nullptr;
  size_t maxSize = 0;  // 0: growable
  // The sum of the requested sizes of the linked blocks. Example: with maxSize 100 and used 80,
  // growing a block from 30 to 60 gives 80 - 30 + 60 = 110, which exceedsMax refuses.
  size_t used = 0;
};

// A moveable handle is the address of its record plus 8: block pointers are
// 16-aligned, so the two kinds are told apart without reading memory, and a
// stale handle is recognised by its absence from the registry.
struct alignas(16) Moveable {
  uint32_t magic;
  // Capped at 0xFF by memLock; GlobalFlags reports it in the low byte.
  uint32_t lockCount;
  void *ptr;  // the caller's bytes of the block
};

// The single lock covers both sets and also each record's lockCount in memLock and memUnlock.
struct Registry {
  std::mutex lock;
  std::unordered_set<Heap *> heaps;
  std::unordered_set<Moveable *> handles;
};

// Never destroyed, like the other registries of the kernel: DllMain calls at
// process exit may still free memory.
Registry &registry() {
  static Registry &r = *new Registry;
  return r;
}

struct ProcessHeap : Heap {
  // The only heap with isProcess set; it is never entered in the registry.
  ProcessHeap() { isProcess = true; }
};

Heap &processHeap() {
  static ProcessHeap &h = *new ProcessHeap;
  return h;
}

Block *blockOf(const void *p) { return const_cast<Block *>(static_cast<const Block *>(p) - 1); }
void *userOf(Block *b) { return b + 1; }

// The block behind a caller's pointer, or null when it is not a live block.
Block *liveBlock(const void *p) {
  // The alignment test comes first, so a moveable handle (low bits 8) is rejected without reading
  // memory in front of it.
  if (!p || (reinterpret_cast<uintptr_t>(p) & 15) != 0) return nullptr;
  Block *b = blockOf(p);
  return b->magic == kBlockLive ? b : nullptr;
}

// Pushes the block at the head of a private heap's list and adds its size to used.
void link(Heap *h, Block *b) {
  if (h->isProcess) return;
  std::lock_guard<std::mutex> g(h->lock);
  b->prev = nullptr;
  b->next = h->head;
  if (h->head) h->head->prev = b;
  h->head = b;
  h->used += b->size;
}

void unlink(Heap *h, Block *b) {
  if (h->isProcess) return;
  std::lock_guard<std::mutex> g(h->lock);
  if (b->prev) b->prev->next = b->next;
  else h->head = b->next;
  if (b->next) b->next->prev = b->prev;
  h->used -= b->size;
}

// The old size is subtracted so a reallocation is judged by its net growth; a growable heap and
// the process heap never refuse.
bool exceedsMax(Heap *h, size_t oldSize, size_t newSize) {
  if (h->isProcess || h->maxSize == 0) return false;
  std::lock_guard<std::mutex> g(h->lock);
  return h->used - oldSize + newSize > h->maxSize;
}

void *allocBlock(Heap *h, size_t size, bool zero) {
  // Capping the size at half of SIZE_MAX keeps sizeof(Block) + size from overflowing. The injected
  // allocation fault is taken before anything else.
  if (takeAllocationFault() || size > (SIZE_MAX >> 1) || exceedsMax(h, 0, size)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void *raw = zero ? calloc(1, sizeof(Block) + size) : malloc(sizeof(Block) + size);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  preferLargePages(raw, sizeof(Block) + size);
  Block *b = static_cast<Block *>(raw);
  b->heap = h;
  b->prev = b->next = nullptr;
  b->size = size;
  b->handle = nullptr;
  b->magic = kBlockLive;
  b->reserved = 0;
  // The block is linked only after its header is complete, so the heap list never holds a
  // half-filled header.
  link(h, b);
  return userOf(b);
}

void freeBlock(Block *b) {
  // Unlinked while the header is still intact, because unlink reads prev, next and size.
  unlink(b->heap, b);
  b->magic = kBlockDead;
  free(b);
}

// An in-place request can only keep or shrink the size and only adjusts the accounting. Otherwise
// the header moves with the data through realloc, and a moveable record is pointed at the new
// address so that its handle value stays the same.
void *reallocBlock(Block *b, size_t size, bool zero, bool inPlaceOnly) {
  if (takeAllocationFault() || size > (SIZE_MAX >> 1) || exceedsMax(b->heap, b->size, size)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t old = b->size;
  if (inPlaceOnly) {
    if (size > old) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    Heap *h = b->heap;
    if (!h->isProcess) {
      std::lock_guard<std::mutex> g(h->lock);
      h->used = h->used - old + size;
    }
    b->size = size;
    return userOf(b);
  }
  Heap *h = b->heap;
  // The block is unlinked before realloc because its neighbours point at the old header, which may
  // move. On failure realloc leaves the old block intact, so it is linked back.
  unlink(h, b);
  Block *nb = static_cast<Block *>(realloc(b, sizeof(Block) + size));
  if (!nb) {
    link(h, b);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  nb->size = size;
  link(h, nb);
  // realloc leaves growth uninitialised, so only the tail is zeroed: 10 to 16 bytes zeroes bytes
  // 10 through 15.
  if (zero && size > old) memset(reinterpret_cast<BYTE *>(userOf(nb)) + old, 0, size - old);
  if (nb->handle) nb->handle->ptr = userOf(nb);
  return userOf(nb);
}

// ---- Global/Local --------------------------------------------------------

HGLOBAL handleOf(Moveable *m) { return reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(m) + 8); }

// Only values whose low four bits equal 8 are in handle form. A fixed block's 16-aligned pointer
// gives null here without any memory being read.
Moveable *recordOf(HGLOBAL h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  return (v & 15) == 8 ? reinterpret_cast<Moveable *>(v - 8) : nullptr;
}

// Checking the registry rejects a handle whose record has already been erased by memFree.
Moveable *findMoveable(HGLOBAL h) {
  Moveable *m = recordOf(h);
  if (!m) return nullptr;
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.handles.count(m) ? m : nullptr;
}

// Every Global/Local block comes from the process heap. A moveable one is wrapped in a record that
// is registered last; if the record cannot be made, the block is freed again.
HGLOBAL memAlloc(UINT flags, SIZE_T bytes) {
  void *p = allocBlock(&processHeap(), bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!p) return nullptr;
  if (!(flags & GMEM_MOVEABLE)) return p;
  Moveable *m = new (std::nothrow) Moveable{kHandleLive, 0, p};
  if (!m) {
    freeBlock(blockOf(p));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  blockOf(p)->handle = m;
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.handles.insert(m);
  return handleOf(m);
}

HGLOBAL memReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  bool zero = (flags & GMEM_ZEROINIT) != 0;
  if (Moveable *m = findMoveable(h)) {
    // GMEM_MODIFY returns the value unchanged and applies no flags.
    if (flags & GMEM_MODIFY) return h;
    return reallocBlock(blockOf(m->ptr), bytes, zero, false) ? h : nullptr;
  }
  Block *b = liveBlock(h);
  // Only process-heap blocks are accepted; a pointer from a private heap is refused.
  if (!b || b->heap != &processHeap()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) return h;
  return reallocBlock(b, bytes, zero, false);
}

HGLOBAL memFree(HGLOBAL h) {
  if (!h) return nullptr;
  // Only a value of a moveable handle's form is looked for among the handles:
  // a fixed block's pointer (16-aligned) can never be one.
  if (Moveable *record = recordOf(h)) {
    Registry &r = registry();
    // The lock is held across freeBlock, so erasing the handle and freeing its block happen as one
    // step for other registry users.
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.handles.find(record);
    if (it != r.handles.end()) {
      Moveable *m = *it;
      r.handles.erase(it);
      freeBlock(blockOf(m->ptr));
      m->magic = 0;
      delete m;
      return nullptr;
    }
  }
  Block *b = liveBlock(h);
  // A block that has a handle belongs to a moveable record and is freed only through that handle.
  // On failure h is returned, following the Windows convention.
  if (!b || b->heap != &processHeap() || b->handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  freeBlock(b);
  return nullptr;
}

LPVOID memLock(HGLOBAL h) {
  if (Moveable *m = findMoveable(h)) {
    std::lock_guard<std::mutex> g(registry().lock);
    if (m->lockCount < 0xFF) ++m->lockCount;
    return m->ptr;
  }
  // A fixed block's pointer is its own address, so it is returned as it is.
  if (liveBlock(h)) return h;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL memUnlock(HGLOBAL h) {
  if (Moveable *m = findMoveable(h)) {
    std::lock_guard<std::mutex> g(registry().lock);
    if (m->lockCount == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    // TRUE means the block is still locked. Reaching zero returns FALSE with NO_ERROR, so callers
    // tell it apart from failure by the last error.
    if (--m->lockCount > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
  }
  if (liveBlock(h)) return TRUE;  // fixed memory is never locked
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

SIZE_T memSize(HGLOBAL h) {
  if (Moveable *m = findMoveable(h)) return blockOf(m->ptr)->size;
  if (Block *b = liveBlock(h)) return b->size;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HGLOBAL memHandle(LPCVOID p) {
  // A handle value maps to itself. An address obtained from GlobalLock maps back to its handle
  // through the block's header.
  if (findMoveable(const_cast<void *>(p))) return const_cast<void *>(p);
  if (Block *b = liveBlock(p)) return b->handle ? handleOf(b->handle) : const_cast<void *>(p);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

Heap *findHeap(HANDLE h) {
  // The process heap is matched by address, since it is never registered; a destroyed private heap
  // is no longer in the set and is refused.
  if (h == &processHeap()) return &processHeap();
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.heaps.find(static_cast<Heap *>(h));
  return it == r.heaps.end() ? nullptr : *it;
}

}  // namespace

// Only whole 2 MiB pages inside a region of at least 8 MiB are advised. Example: p = 0x1000010 and
// size 9 MiB give from 0x1200000 and to 0x1800000, which is 6 MiB.
void preferLargePages(void *p, size_t size) {
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  if (!p || size < 4 * kLarge) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + size) & ~(kLarge - 1);
  if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace kern

using namespace kern;

WINAPI_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT f, SIZE_T n) { return memAlloc(f, n); }
WINAPI_EXPORT HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T n, UINT f) { return memReAlloc(h, n, f); }
WINAPI_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL h) { return memFree(h); }
WINAPI_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL h) { return memLock(h); }
WINAPI_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL h) { return memUnlock(h); }
WINAPI_EXPORT SIZE_T WINAPI GlobalSize(HGLOBAL h) { return memSize(h); }
WINAPI_EXPORT HGLOBAL WINAPI GlobalHandle(LPCVOID p) { return memHandle(p); }
WINAPI_EXPORT UINT WINAPI GlobalFlags(HGLOBAL h) {
  // The low byte is the lock count; a fixed block reports 0.
  if (Moveable *m = findMoveable(h)) return m->lockCount & 0xFF;
  if (liveBlock(h)) return 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return GMEM_INVALID_HANDLE;
}

WINAPI_EXPORT HLOCAL WINAPI LocalAlloc(UINT f, SIZE_T n) { return memAlloc(f, n); }
WINAPI_EXPORT HLOCAL WINAPI LocalReAlloc(HLOCAL h, SIZE_T n, UINT f) { return memReAlloc(h, n, f); }
WINAPI_EXPORT HLOCAL WINAPI LocalFree(HLOCAL h) { return memFree(h); }
WINAPI_EXPORT LPVOID WINAPI LocalLock(HLOCAL h) { return memLock(h); }
WINAPI_EXPORT BOOL WINAPI LocalUnlock(HLOCAL h) { return memUnlock(h); }
WINAPI_EXPORT SIZE_T WINAPI LocalSize(HLOCAL h) { return memSize(h); }
WINAPI_EXPORT HLOCAL WINAPI LocalHandle(LPCVOID p) { return memHandle(p); }

WINAPI_EXPORT HANDLE WINAPI GetProcessHeap(void) { return &processHeap(); }

// Only the maximum size is used, and 0 makes the heap growable. Registering the heap is what lets
// findHeap recognise it.
WINAPI_EXPORT HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
  if (takeAllocationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Heap *h = new (std::nothrow) Heap;
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->maxSize = dwMaximumSize;
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.heaps.insert(h);
  return h;
}

WINAPI_EXPORT BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Heap *h = nullptr;
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.heaps.find(static_cast<Heap *>(hHeap));
    if (it != r.heaps.end()) {
      h = *it;
      // The heap is erased from the registry before its blocks go, so findHeap no longer finds it.
      r.heaps.erase(it);
    }
  }
  if (!h) {
    // The process heap is never in the registry and cannot be destroyed.
    SetLastError(hHeap == &processHeap() ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Blocks still in the list are freed without unlinking, since the whole list goes away with the
  // heap.
  for (Block *b = h->head; b;) {
    Block *next = b->next;
    b->magic = kBlockDead;
    free(b);
    b = next;
  }
  delete h;
  return TRUE;
}

WINAPI_EXPORT LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap *h = findHeap(hHeap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return allocBlock(h, dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
}

WINAPI_EXPORT LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Heap *h = findHeap(hHeap);
  Block *b = liveBlock(lpMem);
  // Moveable blocks are refused. A wrong block gives ERROR_INVALID_PARAMETER, and an unknown heap
  // gives ERROR_INVALID_HANDLE.
  if (!h || !b || b->heap != h || b->handle) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reallocBlock(b, dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0, (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) != 0);
}

WINAPI_EXPORT BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  Heap *h = findHeap(hHeap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Freeing null succeeds once the heap is known.
  if (!lpMem) return TRUE;
  Block *b = liveBlock(lpMem);
  if (!b || b->heap != h || b->handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  freeBlock(b);
  return TRUE;
}

WINAPI_EXPORT SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  Heap *h = findHeap(hHeap);
  Block *b = liveBlock(lpMem);
  // Unlike HeapFree, a moveable block's address is accepted here. Failure returns SIZE_T(-1).
  if (!h || !b || b->heap != h) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return SIZE_T(-1);
  }
  return b->size;
}
