// The database library's allocator: free lists of small blocks by size, the
// C library for large ones.
#include "memory.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace store {
namespace {

// Every block starts 16 bytes after its header, which holds the block's
// usable size: a size above kLargestKeptBlock marks a block of malloc.
struct alignas(16) Header {
  size_t usable;
};
static_assert(sizeof(Header) == 16);

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kLargestKeptBlock / kGrain;  // sizes 16, 32 ... kLargestKeptBlock
constexpr size_t kChunk = 64 * 1024;                     // carved into blocks as the lists run dry

struct FreeBlock {
  FreeBlock *next;
};

// Constant-initialised: the library's load runs nothing for them.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
FreeBlock *g_free[kClasses + 1];  // by usable size / kGrain
char *g_chunk;                    // the unused rest of the newest chunk
char *g_chunkEnd;

void Lock() {
  while (g_lock.test_and_set(std::memory_order_acquire)) sched_yield();
}
void Unlock() { g_lock.clear(std::memory_order_release); }

size_t RoundUp(size_t n) { return (n + kGrain - 1) & ~(kGrain - 1); }

Header *HeaderOf(void *p) { return reinterpret_cast<Header *>(static_cast<char *>(p) - sizeof(Header)); }

void *Large(size_t usable) {
  auto *h = static_cast<Header *>(malloc(sizeof(Header) + usable));
  if (!h) return nullptr;
  h->usable = usable;
  return h + 1;
}

void *Allocate(int bytes) {
  if (bytes <= 0) return nullptr;
  const size_t usable = RoundUp(static_cast<size_t>(bytes));
  if (usable > kLargestKeptBlock) return Large(usable);
  FreeBlock *&list = g_free[usable / kGrain];
  Lock();
  if (FreeBlock *b = list) {
    list = b->next;
    Unlock();
    return b;
  }
  const size_t need = sizeof(Header) + usable;
  if (static_cast<size_t>(g_chunkEnd - g_chunk) < need) {
    // The rest of the old chunk (less than one block) is left unused.
    char *chunk = static_cast<char *>(malloc(kChunk));
    if (!chunk) {
      Unlock();
      return nullptr;
    }
    g_chunk = chunk;
    g_chunkEnd = chunk + kChunk;
  }
  auto *h = reinterpret_cast<Header *>(g_chunk);
  g_chunk += need;
  Unlock();
  h->usable = usable;
  return h + 1;
}

void Free(void *p) {
  if (!p) return;
  Header *h = HeaderOf(p);
  const size_t usable = h->usable;
  if (usable > kLargestKeptBlock) {
    free(h);
    return;
  }
  auto *b = static_cast<FreeBlock *>(p);
  FreeBlock *&list = g_free[usable / kGrain];
  Lock();
  b->next = list;
  list = b;
  Unlock();
}

int Size(void *p) { return p ? static_cast<int>(HeaderOf(p)->usable) : 0; }

void *Reallocate(void *p, int bytes) {
  if (!p) return Allocate(bytes);
  if (bytes <= 0) return nullptr;
  const size_t usable = RoundUp(static_cast<size_t>(bytes));
  Header *h = HeaderOf(p);
  const size_t old = h->usable;
  if (old <= kLargestKeptBlock && usable <= old) return p;  // a small block that still holds it
  if (old > kLargestKeptBlock && usable > kLargestKeptBlock) {
    auto *moved = static_cast<Header *>(realloc(h, sizeof(Header) + usable));
    if (!moved) return nullptr;
    moved->usable = usable;
    return moved + 1;
  }
  void *q = Allocate(bytes);
  if (!q) return nullptr;
  memcpy(q, p, old < usable ? old : usable);
  Free(p);
  return q;
}

int Round(int bytes) { return bytes <= 0 ? bytes : static_cast<int>(RoundUp(static_cast<size_t>(bytes))); }

// A fork made while another thread holds the lock would leave the child's
// lists locked for good: the fork waits for the lock and both sides give it
// back.
int Init(void *) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(Lock, Unlock, Unlock); });
  return SQLITE_OK;
}

void Shutdown(void *) {}

const sqlite3_mem_methods kMethods = {Allocate, Free, Reallocate, Size, Round, Init, Shutdown, nullptr};

}  // namespace

const sqlite3_mem_methods *DatabaseMemory() { return &kMethods; }

}  // namespace store
