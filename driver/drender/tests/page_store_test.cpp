// Page stores (memory chunks and temporary file) and page entry lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>

#include "output/page_store.h"
#include "testing/standin_fixture.h"

namespace {

struct StoreDeleter {
  void operator()(PageStore *p) const { Out_DestroyStore(p); }
};
using StorePtr = std::unique_ptr<PageStore, StoreDeleter>;

struct EntryDeleter {
  void operator()(PageEntry *p) const { Out_FreePageEntries(p); }
};
using EntryPtr = std::unique_ptr<PageEntry, EntryDeleter>;

std::vector<BYTE> Pattern(size_t n, unsigned seed = 0) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return v;
}

std::vector<BYTE> ReadAll(PageStore *pStore, uint32_t dwOffset, uint32_t cb) {
  std::vector<BYTE> out(cb);
  uint32_t got = 0;
  if (!Out_ReadStore(pStore, dwOffset, out.data(), cb, &got)) return {};
  out.resize(got);
  return out;
}

bool FileExists(const WCHAR *name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

class PageStoreTest : public StandinTest {};

TEST_F(PageStoreTest, MemoryStoreStartsWithOneChunkAndSplitsAWriteAcrossChunks) {
  StorePtr store(Out_CreateStore(1, STORE_KIND_MEMORY));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->nKind, STORE_KIND_MEMORY);
  EXPECT_EQ(store->nChunks, 1);
  EXPECT_EQ(store->dwCapacity, 65536u);
  EXPECT_EQ(store->dwHighWater, 0u);

  std::vector<BYTE> data = Pattern(20);
  ASSERT_TRUE(Out_WriteStore(store.get(), 65530, data.data(), 20));
  EXPECT_EQ(store->nChunks, 2);
  EXPECT_EQ(store->dwCapacity, 131072u);
  EXPECT_EQ(store->dwHighWater, 65550u);
  EXPECT_EQ(0, memcmp(store->ppChunks[0] + 65530, data.data(), 6));
  EXPECT_EQ(0, memcmp(store->ppChunks[1], data.data() + 6, 14));
  EXPECT_EQ(ReadAll(store.get(), 65530, 20), data);
  EXPECT_EQ(ReadAll(store.get(), 0, 4), std::vector<BYTE>(4, 0));  // new chunks are zero-filled
}

TEST_F(PageStoreTest, LargeWriteGrowsToEnoughChunksAtOnce) {
  StorePtr store(Out_CreateStore(1, 7));  // any kind but 2 is a memory store
  ASSERT_TRUE(store);
  EXPECT_EQ(store->nKind, STORE_KIND_MEMORY);
  std::vector<BYTE> data = Pattern(200000);
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 200000));
  EXPECT_EQ(store->nChunks, 4);
  EXPECT_EQ(store->dwCapacity, 262144u);
  EXPECT_EQ(store->dwHighWater, 200000u);
  EXPECT_EQ(ReadAll(store.get(), 0, 200000), data);

  // A write inside the content leaves the high-water mark where it was.
  BYTE b = 0xEE;
  ASSERT_TRUE(Out_WriteStore(store.get(), 10, &b, 1));
  EXPECT_EQ(store->dwHighWater, 200000u);
}

TEST_F(PageStoreTest, GrowthWithoutMemoryFailsAndKeepsTheFormerSize) {
  StorePtr store(Out_CreateStore(1, STORE_KIND_MEMORY));
  ASSERT_TRUE(store);
  BYTE first[3] = {1, 2, 3};
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, first, 3));
  std::vector<BYTE> data = Pattern(70000);
  Standin_FailAllocations(1);
  EXPECT_FALSE(Out_WriteStore(store.get(), 3, data.data(), 70000));
  Standin_FailAllocations(0);
  EXPECT_EQ(store->nChunks, 1);
  EXPECT_EQ(store->dwCapacity, 65536u);
  EXPECT_EQ(store->dwHighWater, 3u);
  EXPECT_TRUE(Out_WriteStore(store.get(), 3, data.data(), 70000));  // works once memory is back
  EXPECT_EQ(store->nChunks, 2);
}

TEST_F(PageStoreTest, GrowRules) {
  StorePtr mem(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr file(Out_CreateStore(2, STORE_KIND_FILE));
  ASSERT_TRUE(mem && file);
  EXPECT_FALSE(Out_GrowStore(file.get(), 10));
  EXPECT_FALSE(Out_GrowStore(nullptr, 10));
  EXPECT_TRUE(Out_GrowStore(mem.get(), 65536));  // already big enough
  EXPECT_EQ(mem->nChunks, 1);
  EXPECT_TRUE(Out_GrowStore(mem.get(), 65537));
  EXPECT_EQ(mem->nChunks, 2);
  EXPECT_FALSE(Out_GrowStore(mem.get(), 0xFFFF0001u));  // would need a 65,536th chunk
  EXPECT_EQ(mem->nChunks, 2);
}

TEST_F(PageStoreTest, WritesThatAreRefused) {
  StorePtr store(Out_CreateStore(1, STORE_KIND_MEMORY));
  ASSERT_TRUE(store);
  BYTE b[4] = {};
  EXPECT_FALSE(Out_WriteStore(nullptr, 0, b, 4));
  EXPECT_FALSE(Out_WriteStore(store.get(), 0, nullptr, 4));
  EXPECT_FALSE(Out_WriteStore(store.get(), 0, b, 0));
  EXPECT_FALSE(Out_WriteStore(store.get(), 0xFFFFFFFEu, b, 4));  // end beyond 4 GB
  EXPECT_EQ(store->dwHighWater, 0u);
  EXPECT_EQ(store->nChunks, 1);
}

// Reads of a store holding 100 bytes, the same for both back ends.
struct ReadCase {
  uint32_t offset;
  uint32_t count;
  int result;
  uint32_t read;
};
constexpr ReadCase kReadCases[] = {
    {0, 100, 1, 100},   // everything
    {90, 50, 1, 10},    // cut at the high-water mark
    {99, 1, 1, 1},      // the last byte
    {100, 1, 0, 0},     // at the high-water mark
    {5000, 1, 0, 0},    // beyond it
    {0, 0, 0, 0},       // nothing asked
};

class PageStoreReadTest : public StandinTest, public ::testing::WithParamInterface<int> {};

TEST_P(PageStoreReadTest, ReadsStopAtTheHighWaterMark) {
  StorePtr store(Out_CreateStore(0x42, GetParam()));
  ASSERT_TRUE(store);
  std::vector<BYTE> data = Pattern(100, 3);
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 100));
  for (const ReadCase &c : kReadCases) {
    std::vector<BYTE> out(c.count + 8, 0xCD);
    uint32_t got = 12345;
    EXPECT_EQ(Out_ReadStore(store.get(), c.offset, out.data(), c.count, &got), c.result) << c.offset;
    EXPECT_EQ(got, c.read) << c.offset;
    if (c.read) {
      EXPECT_EQ(0, memcmp(out.data(), data.data() + c.offset, c.read)) << c.offset;
    }
    EXPECT_EQ(out[c.read], 0xCD) << "nothing written past the bytes read, offset " << c.offset;
  }
  uint32_t got = 0;
  EXPECT_FALSE(Out_ReadStore(nullptr, 0, data.data(), 1, &got));
  EXPECT_FALSE(Out_ReadStore(store.get(), 0, nullptr, 1, &got));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, PageStoreReadTest, ::testing::Values(STORE_KIND_MEMORY, STORE_KIND_FILE),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::string(i.param == STORE_KIND_FILE ? "File" : "Memory");
                         });

TEST_F(PageStoreTest, FileNameIsTheTemporaryDirectoryAndSixHexDigits) {
  WCHAR szDir[MAX_PATH + 1];
  DWORD cch = GetTempPathW(MAX_PATH + 1, szDir);
  ASSERT_GT(cch, 0u);
  WCHAR szName[MAX_PATH];
  ASSERT_TRUE(Out_MakeStoreFileName(305419896, szName));  // 0x12345678
  EXPECT_EQ(std::u16string(szName), std::u16string(szDir) + u"wd345678.tmp");
  ASSERT_TRUE(Out_MakeStoreFileName(0xAB, szName));
  EXPECT_EQ(std::u16string(szName), std::u16string(szDir) + u"wd0000ab.tmp");
  EXPECT_FALSE(Out_MakeStoreFileName(1, nullptr));
}

TEST_F(PageStoreTest, FileStoreLivesInTheTemporaryDirectoryUntilReset) {
  StorePtr store(Out_CreateStore(305419896, STORE_KIND_FILE));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->nKind, STORE_KIND_FILE);
  WCHAR szExpected[MAX_PATH];
  ASSERT_TRUE(Out_MakeStoreFileName(305419896, szExpected));
  EXPECT_EQ(std::u16string(store->szFileName), std::u16string(szExpected));
  EXPECT_TRUE(FileExists(store->szFileName));
  EXPECT_EQ(store->ppChunks, nullptr);

  std::vector<BYTE> data = Pattern(70000, 5);
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 70000));
  EXPECT_EQ(store->dwHighWater, 70000u);
  EXPECT_EQ(GetFileSize(store->hFile, nullptr), 70000u);
  EXPECT_EQ(ReadAll(store.get(), 0, 70000), data);

  // keep = 1: the file stays open, empty, and takes new bytes.
  Out_ResetStore(store.get(), TRUE);
  EXPECT_EQ(store->dwHighWater, 0u);
  EXPECT_TRUE(FileExists(store->szFileName));
  EXPECT_EQ(GetFileSize(store->hFile, nullptr), 0u);
  uint32_t got = 0;
  BYTE b[1];
  EXPECT_FALSE(Out_ReadStore(store.get(), 0, b, 1, &got));
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 10));
  EXPECT_EQ(ReadAll(store.get(), 0, 10), std::vector<BYTE>(data.begin(), data.begin() + 10));

  // keep = 0: closed and deleted; the store takes no more bytes.
  Out_ResetStore(store.get(), FALSE);
  EXPECT_FALSE(FileExists(store->szFileName));
  EXPECT_EQ(store->dwHighWater, 0u);
  EXPECT_FALSE(Out_WriteStore(store.get(), 0, data.data(), 10));
  Out_ResetStore(store.get(), FALSE);  // a second reset does nothing
  Out_ResetStore(nullptr, TRUE);
}

TEST_F(PageStoreTest, DestroyingAFileStoreDeletesItsFile) {
  PageStore *pStore = Out_CreateStore(77, STORE_KIND_FILE);
  ASSERT_TRUE(pStore);
  std::u16string name(pStore->szFileName);
  Out_DestroyStore(pStore);
  EXPECT_FALSE(FileExists(name.c_str()));
}

TEST_F(PageStoreTest, FileWritesRetryShortWritesAndFailOnErrors) {
  StorePtr store(Out_CreateStore(3, STORE_KIND_FILE));
  ASSERT_TRUE(store);
  std::vector<BYTE> data = Pattern(1000, 9);
  Standin_FailWrites(2, TRUE);  // two half writes, then the rest
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 1000));
  EXPECT_EQ(ReadAll(store.get(), 0, 1000), data);

  Standin_FailWrites(1, FALSE);
  EXPECT_FALSE(Out_WriteStore(store.get(), 1000, data.data(), 10));
  EXPECT_EQ(store->dwHighWater, 1000u);
}

TEST_F(PageStoreTest, CreateFailsCleanlyWithoutMemory) {
  for (int kind : {STORE_KIND_MEMORY, STORE_KIND_FILE}) {
    Standin_FailAllocations(1);
    EXPECT_EQ(Out_CreateStore(9, kind), nullptr) << kind;
    Standin_FailAllocations(0);
  }
}

TEST_F(PageStoreTest, MemoryResetKeepsOrFreesTheChunks) {
  StorePtr store(Out_CreateStore(1, STORE_KIND_MEMORY));
  ASSERT_TRUE(store);
  std::vector<BYTE> data = Pattern(140000);
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 140000));
  Out_ResetStore(store.get(), TRUE);
  EXPECT_EQ(store->dwHighWater, 0u);
  EXPECT_EQ(store->nChunks, 3);
  EXPECT_EQ(store->dwCapacity, 196608u);

  Out_ResetStore(store.get(), FALSE);
  EXPECT_EQ(store->nChunks, 0);
  EXPECT_EQ(store->dwCapacity, 0u);
  EXPECT_EQ(store->ppChunks, nullptr);
  ASSERT_TRUE(Out_WriteStore(store.get(), 0, data.data(), 5));  // grows again from nothing
  EXPECT_EQ(store->nChunks, 1);
  EXPECT_EQ(ReadAll(store.get(), 0, 5), std::vector<BYTE>(data.begin(), data.begin() + 5));
}

TEST_F(PageStoreTest, CopyMovesRangesBetweenBothKindsInSteps) {
  StorePtr mem(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr file(Out_CreateStore(2, STORE_KIND_FILE));
  StorePtr back(Out_CreateStore(3, STORE_KIND_MEMORY));
  ASSERT_TRUE(mem && file && back);
  std::vector<BYTE> data = Pattern(150000, 1);
  ASSERT_TRUE(Out_WriteStore(mem.get(), 0, data.data(), 150000));

  BYTE head[7] = {9, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(Out_WriteStore(file.get(), 0, head, 7));
  ASSERT_TRUE(Out_CopyStore(mem.get(), 100, file.get(), 7, 149900));
  EXPECT_EQ(file->dwHighWater, 149907u);
  ASSERT_TRUE(Out_CopyStore(file.get(), 7, back.get(), 0, 149900));
  EXPECT_EQ(ReadAll(back.get(), 0, 149900), std::vector<BYTE>(data.begin() + 100, data.end()));

  EXPECT_FALSE(Out_CopyStore(nullptr, 0, back.get(), 0, 1));
  EXPECT_FALSE(Out_CopyStore(mem.get(), 0, nullptr, 0, 1));
  EXPECT_FALSE(Out_CopyStore(mem.get(), 150000, back.get(), 0, 1));  // source offset at its end
  EXPECT_FALSE(Out_CopyStore(mem.get(), 149990, back.get(), 0, 20));  // source ends inside the range
  EXPECT_TRUE(Out_CopyStore(mem.get(), 0, back.get(), 0, 0));        // nothing to copy

  Standin_FailAllocations(1);  // the step buffer
  EXPECT_FALSE(Out_CopyStore(mem.get(), 0, back.get(), 0, 10));
  Standin_FailAllocations(0);
}

TEST_F(PageStoreTest, InitAndCloneEntries) {
  StorePtr capture(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr job(Out_CreateStore(1, STORE_KIND_FILE));
  ASSERT_TRUE(capture && job);
  std::vector<BYTE> page = Pattern(300, 2);
  ASSERT_TRUE(Out_WriteStore(capture.get(), 0, page.data(), 300));
  BYTE framing[50] = {};
  ASSERT_TRUE(Out_WriteStore(job.get(), 0, framing, 50));

  PageSettingsSnapshot snap;
  memset(&snap, 0x5A, sizeof(snap));
  PageEntry entry;
  memset(&entry, 0xFF, sizeof(entry));
  Out_InitPageEntry(&entry, 4, capture.get(), &snap);
  EXPECT_EQ(entry.nKind, 4);
  EXPECT_EQ(entry.pStore, capture.get());
  EXPECT_EQ(entry.dwStart, 0u);
  EXPECT_EQ(entry.dwLength, 300u);
  EXPECT_EQ(0, memcmp(&entry.Settings, &snap, sizeof(snap)));

  PageEntry plain;
  memset(&plain, 0xFF, sizeof(plain));
  Out_InitPageEntry(&plain, PAGE_ENTRY_HEADER, capture.get(), nullptr);
  PageSettingsSnapshot zero{};
  EXPECT_EQ(0, memcmp(&plain.Settings, &zero, sizeof(zero)));

  EntryPtr same(Out_ClonePageEntry(&entry, nullptr));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->pStore, capture.get());
  EXPECT_EQ(same->dwStart, 0u);
  EXPECT_EQ(same->dwLength, 300u);
  EXPECT_EQ(same->nKind, 4);

  EntryPtr moved(Out_ClonePageEntry(&entry, job.get()));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->pStore, job.get());
  EXPECT_EQ(moved->dwStart, 50u);
  EXPECT_EQ(moved->dwLength, 300u);
  EXPECT_EQ(0, memcmp(&moved->Settings, &snap, sizeof(snap)));
  EXPECT_EQ(job->dwHighWater, 350u);
  EXPECT_EQ(ReadAll(job.get(), 50, 300), page);
  EXPECT_EQ(Out_ClonePageEntry(nullptr, job.get()), nullptr);
}

TEST_F(PageStoreTest, AppendToListsByNullAndCount) {
  StorePtr capture(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr job(Out_CreateStore(1, STORE_KIND_FILE));
  ASSERT_TRUE(capture && job);
  BYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(Out_WriteStore(capture.get(), 0, bytes, 10));
  PageEntry entry;
  Out_InitPageEntry(&entry, 1, capture.get(), nullptr);

  EXPECT_EQ(Out_AppendPageEntry(nullptr, 3, &entry, nullptr), nullptr);  // null list with a count
  EXPECT_EQ(Out_AppendPageEntry(&entry, 0, &entry, nullptr), nullptr);   // list with no count
  EXPECT_EQ(Out_AppendPageEntry(nullptr, -1, &entry, nullptr), nullptr);
  EXPECT_EQ(Out_AppendPageEntry(nullptr, 0, nullptr, nullptr), nullptr);

  PageEntry *pList = Out_AppendPageEntry(nullptr, 0, &entry, job.get());
  ASSERT_TRUE(pList);
  int nCount = 1;
  for (int page = 2; page <= 3; ++page) {
    entry.nKind = page;
    PageEntry *pNew = Out_AppendPageEntry(pList, nCount, &entry, job.get());
    ASSERT_TRUE(pNew);
    pList = pNew;
    ++nCount;
  }
  EntryPtr list(pList);
  EXPECT_EQ(job->dwHighWater, 30u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.get()[i].nKind, i + 1);
    EXPECT_EQ(list.get()[i].pStore, job.get());
    EXPECT_EQ(list.get()[i].dwStart, 10u * i);
    EXPECT_EQ(ReadAll(job.get(), list.get()[i].dwStart, 10), std::vector<BYTE>(bytes, bytes + 10));
  }
}

TEST_F(PageStoreTest, FailedAppendKeepsTheListAndTheDestination) {
  StorePtr capture(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr job(Out_CreateStore(1, STORE_KIND_FILE));
  ASSERT_TRUE(capture && job);
  BYTE bytes[10] = {};
  ASSERT_TRUE(Out_WriteStore(capture.get(), 0, bytes, 10));
  PageEntry entry;
  Out_InitPageEntry(&entry, 1, capture.get(), nullptr);
  EntryPtr list(Out_AppendPageEntry(nullptr, 0, &entry, job.get()));
  ASSERT_TRUE(list);

  // An entry that claims more bytes than its store holds: the copy fails
  // part-way and the destination drops what it had appended.
  entry.dwLength = 70000;
  EXPECT_EQ(Out_AppendPageEntry(list.get(), 1, &entry, job.get()), nullptr);
  EXPECT_EQ(job->dwHighWater, 10u);
  Standin_FailWrites(1, FALSE);
  entry.dwLength = 10;
  EXPECT_EQ(Out_AppendPageEntry(list.get(), 1, &entry, job.get()), nullptr);
  EXPECT_EQ(job->dwHighWater, 10u);
  EXPECT_EQ(list->dwStart, 0u);  // the old list is still whole
  EXPECT_EQ(list->dwLength, 10u);
}

TEST_F(PageStoreTest, AnEmptyPieceIsStoredWithoutBytes) {
  StorePtr capture(Out_CreateStore(1, STORE_KIND_MEMORY));
  StorePtr job(Out_CreateStore(1, STORE_KIND_FILE));
  ASSERT_TRUE(capture && job);
  BYTE bytes[4] = {};
  ASSERT_TRUE(Out_WriteStore(job.get(), 0, bytes, 4));
  PageEntry entry;
  Out_InitPageEntry(&entry, 2, capture.get(), nullptr);  // nothing captured
  EntryPtr list(Out_AppendPageEntry(nullptr, 0, &entry, job.get()));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->pStore, job.get());
  EXPECT_EQ(list->dwStart, 4u);
  EXPECT_EQ(list->dwLength, 0u);
  EXPECT_EQ(job->dwHighWater, 4u);
}

}  // namespace
