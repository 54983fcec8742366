// Global, local and heap memory, and the allocation fault.
#include <cstdint>
#include <cstring>
#include <vector>

#include "standin/control.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

// Scans the n bytes and stops at the first non-zero one; an n of 0 gives true.
bool AllZero(const void *p, size_t n) {
  const BYTE *b = static_cast<const BYTE *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnPointer) {
  // GPTR is fixed and zero-filled, so the handle is the block's own address, which is why it is
  // compared directly with the results of GlobalLock and GlobalHandle.
  HGLOBAL h = GlobalAlloc(GPTR, 100);
  ASSERT_NE(nullptr, h);
  EXPECT_TRUE(AllZero(h, 100));
  EXPECT_EQ(100u, GlobalSize(h));
  EXPECT_EQ(h, GlobalLock(h));
  EXPECT_EQ(h, GlobalHandle(h));
  EXPECT_TRUE(GlobalUnlock(h));
  // GMEM_MOVEABLE lets the block move, so only the returned handle is used from here; the first
  // 100 bytes were already zero, so AllZero over all 5000 checks the kept bytes and the new ones.
  HGLOBAL bigger = GlobalReAlloc(h, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(nullptr, bigger);
  EXPECT_EQ(5000u, GlobalSize(bigger));
  EXPECT_TRUE(AllZero(bigger, 5000));
  EXPECT_EQ(nullptr, GlobalFree(bigger));
  // Fixed blocks come from the process heap.
  void *p = LocalAlloc(LPTR, 16);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, p));
}

TEST(GlobalMemory, MoveableHandlesStayWhenTheBlockGrows) {
  // GHND is moveable and zero-filled, so the locked pointer differs from the handle, and
  // GlobalHandle maps that pointer back to it.
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(nullptr, h);
  BYTE *p = static_cast<BYTE *>(GlobalLock(h));
  ASSERT_NE(nullptr, p);
  EXPECT_NE(static_cast<void *>(p), h);
  EXPECT_TRUE(AllZero(p, 8));
  memcpy(p, "abcdefgh", 8);
  EXPECT_EQ(h, GlobalHandle(p));
  // One lock is held at this point, and GlobalFlags reports that count as 1.
  EXPECT_EQ(1u, GlobalFlags(h));
  // The seeded 123 shows that the unlock that drops the count to zero clears the last error to
  // NO_ERROR, while unlocking again sets ERROR_NOT_LOCKED.
  SetLastError(123);
  EXPECT_FALSE(GlobalUnlock(h));  // unlocked now
  EXPECT_EQ(DWORD(NO_ERROR), GetLastError());
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(DWORD(ERROR_NOT_LOCKED), GetLastError());

  // Growing from 8 to 100000 bytes keeps the handle and the first 8 bytes, and zeroes the other
  // 99992.
  EXPECT_EQ(h, GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT));
  EXPECT_EQ(100000u, GlobalSize(h));
  p = static_cast<BYTE *>(GlobalLock(h));
  EXPECT_EQ(0, memcmp(p, "abcdefgh", 8));
  EXPECT_TRUE(AllZero(p + 8, 100000 - 8));
  GlobalUnlock(h);
  EXPECT_EQ(nullptr, GlobalFree(h));
  // A failed GlobalFree returns the handle it was given, not null.
  EXPECT_EQ(h, GlobalFree(h));  // already freed
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, GlobalLock(h));

  HLOCAL l = LocalAlloc(LHND, 4);
  ASSERT_NE(nullptr, l);
  EXPECT_EQ(4u, LocalSize(l));
  EXPECT_NE(nullptr, LocalLock(l));
  // The single LocalLock has been undone, so the count is zero and FALSE is the expected result.
  EXPECT_FALSE(LocalUnlock(l));
  EXPECT_EQ(nullptr, LocalFree(l));
}

// Freeing tells fixed blocks and moveable handles apart by their form: a
// fixed block goes without touching the handles, a handle goes with its
// block, and a value of a handle's form that was never given out is refused.
TEST(GlobalMemory, FreeingFixedBlocksAndHandlesSideBySide) {
  HGLOBAL moveable = GlobalAlloc(GHND, 64);
  ASSERT_NE(nullptr, moveable);
  std::vector<HGLOBAL> fixed;
  for (SIZE_T size : {SIZE_T(1), SIZE_T(48), SIZE_T(4096), SIZE_T(40000)}) {
    fixed.push_back(GlobalAlloc(GMEM_FIXED, size));
    ASSERT_NE(nullptr, fixed.back());
    // Every fixed block, from 1 byte to 40000, has its low four address bits clear, so it is
    // 16-byte aligned.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(fixed.back()) & 15);
  }
  BYTE *p = static_cast<BYTE *>(GlobalLock(moveable));
  ASSERT_NE(nullptr, p);
  memcpy(p, "kept", 4);
  GlobalUnlock(moveable);
  for (HGLOBAL h : fixed) EXPECT_EQ(nullptr, GlobalFree(h));
  p = static_cast<BYTE *>(GlobalLock(moveable));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, memcmp(p, "kept", 4));
  GlobalUnlock(moveable);
  // Moveable plus 16 has a handle's form but was never given out; refusing it must leave the real
  // handle whole for the free below.
  HGLOBAL forged = reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(moveable) + 16);
  SetLastError(0);
  EXPECT_EQ(forged, GlobalFree(forged));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, GlobalFree(moveable));
  SetLastError(0);
  EXPECT_EQ(moveable, GlobalFree(moveable));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

class MemoryFaultTest : public StandinTest {};

TEST_F(MemoryFaultTest, InjectedFaultsFailTheNextAllocations) {
  // The next two allocations fail whichever call makes them, here GlobalAlloc and then HeapAlloc.
  Standin_FailAllocations(2);
  SetLastError(0);
  EXPECT_EQ(nullptr, GlobalAlloc(GPTR, 10));
  EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  EXPECT_EQ(nullptr, HeapAlloc(GetProcessHeap(), 0, 10));
  HLOCAL l = LocalAlloc(LMEM_FIXED, 10);  // the third one succeeds
  ASSERT_NE(nullptr, l);
  // A fault on LocalReAlloc must leave the 10-byte block usable, so it can still be sized and
  // freed.
  Standin_FailAllocations(1);
  EXPECT_EQ(nullptr, LocalReAlloc(l, 20, LMEM_MOVEABLE));  // a failed reallocation keeps the block
  EXPECT_EQ(10u, LocalSize(l));
  EXPECT_EQ(nullptr, LocalFree(l));
}

TEST(GlobalMemory, ImpossibleSizesFailCleanly) {
  SetLastError(0);
  // A size of SIZE_MAX - 8 cannot be met, and the call must report ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(nullptr, GlobalAlloc(GMEM_FIXED, SIZE_MAX - 8));
  EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  EXPECT_EQ(nullptr, HeapAlloc(GetProcessHeap(), 0, SIZE_MAX / 2 + 1));
}

TEST(Heaps, PrivateHeapLifecycle) {
  // A maximum of 0 gives a growable heap, unlike the 1024-byte cap in the next test.
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(nullptr, heap);
  BYTE *a = static_cast<BYTE *>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(nullptr, a);
  EXPECT_TRUE(AllZero(a, 64));
  EXPECT_EQ(64u, HeapSize(heap, 0, a));
  memset(a, 0x5A, 64);
  // HEAP_ZERO_MEMORY on a grow keeps the 64 bytes of 0x5A and zeroes the 64 added.
  a = static_cast<BYTE *>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, a, 128));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0x5A, a[63]);
  EXPECT_TRUE(AllZero(a + 64, 64));
  // In-place growth to 4096 fails, but shrinking to 32 stays at a and HeapSize reports the new
  // size.
  EXPECT_EQ(nullptr, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, a, 4096));
  EXPECT_EQ(a, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, a, 32));
  EXPECT_EQ(32u, HeapSize(heap, 0, a));

  HANDLE other = HeapCreate(0, 0, 0);
  EXPECT_FALSE(HeapFree(other, 0, a));  // not a block of that heap
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  // These ten 1000-byte blocks are left in the heap on purpose.
  for (int i = 0; i < 10; ++i) ASSERT_NE(nullptr, HeapAlloc(heap, 0, 1000));
  // Destroying the heap frees what is still in it (the sanitizer build checks).
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 8));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  // The process heap cannot be destroyed.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  EXPECT_TRUE(HeapDestroy(other));
}

TEST(Heaps, MaximumSizeIsEnforced) {
  // With a cap of 1024, 800 bytes fit but a further 300 would pass the cap, until the 800 are
  // freed.
  HANDLE heap = HeapCreate(0, 0, 1024);
  ASSERT_NE(nullptr, heap);
  void *a = HeapAlloc(heap, 0, 800);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 300));
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_NE(nullptr, HeapAlloc(heap, 0, 300));
  EXPECT_TRUE(HeapDestroy(heap));
}

}  // namespace
