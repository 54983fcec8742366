// The database library's allocator: sizes, alignment, moves that keep the
// bytes, reuse, threads and fork; and that the store's connection uses it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "memory.h"
#include "store.h"
#include "testing/standin_fixture.h"

namespace {

const sqlite3_mem_methods &M() { return *store::DatabaseMemory(); }

void Fill(void *p, int n, unsigned char seed) {
  auto *b = static_cast<unsigned char *>(p);
  for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void *p, int n, unsigned char seed) {
  const auto *b = static_cast<const unsigned char *>(p);
  for (int i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

constexpr int kLargest = static_cast<int>(store::kLargestKeptBlock);

TEST(DatabaseMemory, BlocksAreAlignedAndAtLeastTheirRoundedSize) {
  for (int n : {1, 8, 15, 16, 17, 100, kLargest - 1, kLargest, kLargest + 1, 4096 + 200, 70000}) {
    SCOPED_TRACE(n);
    void *p = M().xMalloc(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_GE(M().xSize(p), n);
    EXPECT_EQ(M().xSize(p), M().xRoundup(n));  // the library sizes its buffers by the rounding
    Fill(p, M().xSize(p), 3);                   // the whole reported size is usable
    EXPECT_TRUE(Holds(p, M().xSize(p), 3));
    M().xFree(p);
  }
  EXPECT_EQ(M().xMalloc(0), nullptr);
  EXPECT_EQ(M().xSize(nullptr), 0);
  M().xFree(nullptr);
}

TEST(DatabaseMemory, AMoveKeepsTheBytesThatFit) {
  struct Case {
    int from, to;
  } cases[] = {
      {10, 12},                    // within its size
      {40, 16},                    // smaller: stays
      {16, 300},                   // a larger small block
      {200, kLargest + 500},       // small to large
      {kLargest + 500, 9000},      // large to large, growing
      {9000, kLargest + 16},       // large to large, shrinking
      {kLargest + 100, 24},        // large to small
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    void *p = M().xMalloc(c.from);
    ASSERT_NE(p, nullptr);
    Fill(p, c.from, 11);
    void *q = M().xRealloc(p, c.to);
    ASSERT_NE(q, nullptr);
    EXPECT_GE(M().xSize(q), c.to);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
    EXPECT_TRUE(Holds(q, c.from < c.to ? c.from : c.to, 11));
    M().xFree(q);
  }
  void *fresh = M().xRealloc(nullptr, 50);  // no block yet: a new one
  ASSERT_NE(fresh, nullptr);
  EXPECT_GE(M().xSize(fresh), 50);
  M().xFree(fresh);
}

TEST(DatabaseMemory, AFreedBlockServesTheNextOfItsSizeOnly) {
  void *a = M().xMalloc(48);
  M().xFree(a);
  void *other = M().xMalloc(64);  // another size takes another block
  EXPECT_NE(other, a);
  void *b = M().xMalloc(40);  // rounds to a's size
  EXPECT_EQ(b, a);
  M().xFree(b);
  M().xFree(other);
}

TEST(DatabaseMemory, ThreadsShareTheListsWithoutLosingABlock) {
  constexpr int kThreads = 6, kRounds = 4000, kHeld = 24;
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &bad] {
      void *held[kHeld] = {};
      int sizes[kHeld] = {};
      for (int r = 0; r < kRounds; ++r) {
        const int slot = (r * 7 + t) % kHeld;
        if (held[slot]) {
          if (!Holds(held[slot], sizes[slot], static_cast<unsigned char>(t * 31 + slot))) bad = true;
          M().xFree(held[slot]);
        }
        sizes[slot] = 1 + (r * 37 + t * 101) % (kLargest + 200);
        held[slot] = M().xMalloc(sizes[slot]);
        if (!held[slot]) {
          bad = true;
          continue;
        }
        Fill(held[slot], sizes[slot], static_cast<unsigned char>(t * 31 + slot));
      }
      for (int i = 0; i < kHeld; ++i) {
        if (held[i] && !Holds(held[i], sizes[i], static_cast<unsigned char>(t * 31 + i))) bad = true;
        M().xFree(held[i]);
      }
    });
  }
  for (std::thread &th : threads) th.join();
  EXPECT_FALSE(bad) << "a block given to two owners at once, or lost";
}

TEST(DatabaseMemory, AChildForkedWhileOthersAllocateCanAllocate) {
  M().xInit(nullptr);  // the store's connection does this at its first use
  std::atomic<bool> stop{false};
  std::thread busy([&stop] {
    while (!stop) M().xFree(M().xMalloc(32));
  });
  bool childFailed = false;
  for (int i = 0; i < 20 && !childFailed; ++i) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      alarm(10);  // a child stuck on a lock held at the fork dies instead of hanging the test
      void *p = M().xMalloc(32);
      _exit(p ? 0 : 1);
    }
    int status = 0;
    childFailed = waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  stop = true;
  busy.join();
  EXPECT_FALSE(childFailed) << "a child could not allocate";
}

class StoreMemoryTest : public StandinTest {
 protected:
  void TearDown() override {
    store::Close();
    StandinTest::TearDown();
  }
};

TEST_F(StoreMemoryTest, TheStoresConnectionAllocatesHere) {
  if (!store::kDatabaseMemoryInUse) GTEST_SKIP() << "an address-checked build leaves the library on malloc";
  ASSERT_NE(store::Db(), nullptr);
  // What the library allocates comes from the free lists: its size is
  // theirs (the C library's allocator would report 104 for 100 bytes).
  void *p = sqlite3_malloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sqlite3_msize(p), static_cast<sqlite3_uint64>(M().xSize(p)));
  EXPECT_EQ(sqlite3_msize(p), 112u);
  sqlite3_free(p);
}

}  // namespace
