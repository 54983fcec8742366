// Inter-sheet lists in the per-user printer key: load, save and their edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inter_sheet.h"
#include "standin/control.h"
#include "standin/strings.h"
#include "testing/standin_fixture.h"
#include "user_key.h"

namespace {

// kPrinter and kDriver name the printer and driver every Save and Load use; kListKey is where the
// tests expect list 3 under HKEY_USERS, ending in the driver, the printer and InterSheetList3.
constexpr char16_t kPrinter[] = u"Office ZT7210";
constexpr char16_t kDriver[] = u"ZT7210 PCL XL";
constexpr char16_t kListKey[] =
    u"S-1-5-21-1844237615-2914328075-4120197366-1001\\Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\Office "
    u"ZT7210\\InterSheetList3";

// Converts to UTF-8 for comparisons with narrow literals and for readable failure messages.
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// The records are packed: members are compared as values (unary +), never
// bound to references at their unaligned places.

InterSheetPageEntry Entry(const char16_t *pages, int32_t printType) {
  InterSheetPageEntry e;
  // Zeroing first fills padding and unused text, so whole records can be compared with memcmp
  // after loading.
  memset(&e, 0, sizeof e);
  std::u16string p(pages);
  memcpy(e.szPageNumber, p.c_str(), (p.size() + 1) * 2);
  e.nPrintType = printType;
  e.nPaperSource = 7;
  e.nStaple = 2;
  e.fgUseTabPaper = 1;
  // Eight bytes are "Tab" as three UTF-16 units plus its terminator.
  memcpy(e.TabText.szText, u"Tab", 8);
  e.TabText.nRealTabPos = 3;
  e.nIndex = 9;
  return e;
}

class InterSheetTest : public StandinTest {
 protected:
  void TearDown() override {
    // Every key ListKey opened during the test is closed here.
    for (HKEY k : open_) RegCloseKey(k);
    StandinTest::TearDown();
  }

  // The list's key as the registry holds it (below the process user's hive).
  HKEY ListKey(const char16_t *path = kListKey) {
    HKEY k = nullptr;
    // EXPECT rather than ASSERT lets a missing key be reported and null returned to the caller.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, path, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS) << U8(path);
    if (k) open_.push_back(k);
    return k;
  }

  // entries is taken by value, so pEntries points into this copy, which lives for the whole save
  // call.
  static BOOL Save(const char16_t *name, std::vector<InterSheetPageEntry> entries, int list = 3) {
    InterSheetListData data;
    memset(&data, 0, sizeof data);
    std::u16string n(name);
    // At most 17 UTF-16 units are copied; a 20-character name gives its first 17 with no
    // terminator, and the save is expected to keep 16 of them.
    memcpy(data.szListName, n.c_str(), std::min<size_t>(n.size() + 1, 17) * 2);
    data.nEntryCount = uint32_t(entries.size());
    // An empty list is saved with count 0 and a null entry pointer.
    data.pEntries = entries.empty() ? nullptr : entries.data();
    // Of these values the tests check paper size 1, paper height 2794 and gap 5 after loading.
    data.TabSetting = TabSettingData{1, {2159, 2794}, 127, 5, 15, 15, 5, 0};
    return Reg_SaveInterSheetList(nullptr, kPrinter, kDriver, list, &data);
  }

  static InterSheetListData *Load(int list = 3) {
    // Same printer and driver as Save, so both reach the same key.
    return Reg_LoadInterSheetList(nullptr, nullptr, u"ignored maker", kPrinter, kDriver, list);
  }

  // The type and size of a value of the list's key, "missing" without it.
  std::string Describe(const char16_t *value) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(ListKey(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "missing";
    return std::to_string(type) + "/" + std::to_string(size);
  }

  std::vector<HKEY> open_;
};

TEST_F(InterSheetTest, MissingListLoadsEmptyAndCreatesItsKey) {
  InterSheetListData *list = Load();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->szListName[0], 0);
  EXPECT_EQ(+list->nEntryCount, 0u);
  EXPECT_EQ(+list->pEntries, nullptr);
  EXPECT_EQ(+list->TabSetting.nPaperSize, 0);
  Reg_FreeInterSheetList(list);
  // Loading a missing list leaves its key created.
  EXPECT_NE(ListKey(), nullptr);
  // Freeing null is accepted.
  Reg_FreeInterSheetList(nullptr);
}

TEST_F(InterSheetTest, SavedListLoadsBackWithItsStoredForm) {
  ASSERT_TRUE(Save(u"Chapters", {Entry(u"1-3", 1), Entry(u"4,6", 2), Entry(u"7", 3)}));
  EXPECT_EQ(Describe(u"InterSheetListName"), "1/18");  // REG_SZ, "Chapters" and its terminator
  EXPECT_EQ(Describe(u"ISPageListNum"), "4/4");
  // Each entry is its own value, a 574-byte REG_BINARY record; the tab settings take 36 bytes.
  EXPECT_EQ(Describe(u"ISPageListData1"), "3/574");
  EXPECT_EQ(Describe(u"ISPageListData3"), "3/574");
  EXPECT_EQ(Describe(u"TabSettingData"), "3/36");

  InterSheetListData *list = Load();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(U8(list->szListName), "Chapters");
  ASSERT_EQ(+list->nEntryCount, 3u);
  InterSheetPageEntry second = Entry(u"4,6", 2);
  // The second record must come back byte for byte as Entry built it.
  EXPECT_EQ(memcmp(&list->pEntries[1], &second, sizeof second), 0);
  EXPECT_EQ(+list->TabSetting.sizPaper.cy, 2794);
  EXPECT_EQ(+list->TabSetting.nGap, 5);
  Reg_FreeInterSheetList(list);

  // A name of 16 characters is the longest; a longer one is cut on saving.
  ASSERT_TRUE(Save(u"ABCDEFGHIJKLMNOPQRST", {}, 4));
  list = Load(4);
  EXPECT_EQ(U8(list->szListName), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(+list->nEntryCount, 0u);
  Reg_FreeInterSheetList(list);
}

TEST_F(InterSheetTest, EntriesEndAtTheFirstMissingOrDamagedValue) {
  struct {
    const char *label;
    DWORD count;          // ISPageListNum written over the saved one
    const char *damage;   // value rewritten with 100 bytes, or null
    const char *remove;   // value deleted, or null
    uint32_t expected;
  } cases[] = {
      {"three counted, two present", 3, nullptr, nullptr, 2},
      {"huge count", 0xFFFFFFFF, nullptr, nullptr, 2},
      {"second entry damaged", 2, "ISPageListData2", nullptr, 1},
      {"first entry missing", 2, nullptr, "ISPageListData1", 0},
  };
  // The table expects loading to read entries in order up to the count and stop at the first value
  // that is missing or not a 574-byte record; the huge count still gives 2 because ISPageListData3
  // does not exist.
  for (const auto &c : cases) {
    ASSERT_TRUE(Save(u"List", {Entry(u"1", 1), Entry(u"2", 2)}));
    HKEY k = ListKey();
    // Result 0 is ERROR_SUCCESS.
    ASSERT_EQ(RegSetValueExW(k, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&c.count), 4), 0);
    if (c.damage) {
      // The ASCII value name is widened one char at a time.
      std::u16string name(c.damage, c.damage + strlen(c.damage));
      ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE *>(std::string(100, 'x').data()),
                               100),
                0);
    }
    if (c.remove) {
      std::u16string name(c.remove, c.remove + strlen(c.remove));
      ASSERT_EQ(RegDeleteValueW(k, name.c_str()), 0);
    }
    InterSheetListData *list = Load();
    ASSERT_NE(list, nullptr) << c.label;
    EXPECT_EQ(+list->nEntryCount, c.expected) << c.label;
    // The entry pointer is null exactly when no entry was loaded.
    EXPECT_EQ(list->pEntries == nullptr, c.expected == 0) << c.label;
    EXPECT_EQ(U8(list->szListName), "List") << c.label;
    EXPECT_EQ(+list->TabSetting.nPaperSize, 1) << c.label;
    Reg_FreeInterSheetList(list);
    // Deleting the whole key lets the next case start from a fresh save.
    ASSERT_EQ(RegDeleteTreeW(HKEY_USERS, kListKey), ERROR_SUCCESS);
  }
}

TEST_F(InterSheetTest, ShorterListOverALongerOne) {
  ASSERT_TRUE(Save(u"Five", {Entry(u"1", 1), Entry(u"2", 1), Entry(u"3", 1), Entry(u"4", 1), Entry(u"5", 1)}));
  ASSERT_TRUE(Save(u"Two", {Entry(u"8", 2), Entry(u"9", 2)}));
  // Values 3 to 5 from the five-entry list stay in place after the shorter save.
  for (const char16_t *stale : {u"ISPageListData3", u"ISPageListData4", u"ISPageListData5"})
    EXPECT_EQ(Describe(stale), "3/574") << U8(stale);
  DWORD count = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(ListKey(), u"ISPageListNum", nullptr, nullptr, reinterpret_cast<BYTE *>(&count), &size), 0);
  // The count written by the second save, 2, is what bounds loading.
  EXPECT_EQ(count, 2u);
  InterSheetListData *list = Load();
  ASSERT_EQ(+list->nEntryCount, 2u);
  EXPECT_EQ(U8(list->pEntries[1].szPageNumber), "9");
  Reg_FreeInterSheetList(list);
}

TEST_F(InterSheetTest, FailedSaveStopsAtTheFailingWrite) {
  // Name, entry 1, entry 2 (fails): the count and tab settings are never written.
  Standin_FailRegistryWritesAfter(2, 1, ERROR_CANTWRITE);
  EXPECT_FALSE(Save(u"Partial", {Entry(u"1", 1), Entry(u"2", 2), Entry(u"3", 3)}));
  // "Partial" is 7 characters plus a terminator, 16 bytes.
  EXPECT_EQ(Describe(u"InterSheetListName"), "1/16");
  EXPECT_EQ(Describe(u"ISPageListData1"), "3/574");
  EXPECT_EQ(Describe(u"ISPageListData2"), "missing");
  EXPECT_EQ(Describe(u"ISPageListData3"), "missing");
  EXPECT_EQ(Describe(u"ISPageListNum"), "missing");
  EXPECT_EQ(Describe(u"TabSettingData"), "missing");

  InterSheetListData bad;
  memset(&bad, 0, sizeof bad);
  bad.nEntryCount = 2;  // but no entries
  // A count of 2 with no entry pointer is refused, as is null data.
  EXPECT_FALSE(Reg_SaveInterSheetList(nullptr, kPrinter, kDriver, 3, &bad));
  EXPECT_FALSE(Reg_SaveInterSheetList(nullptr, kPrinter, kDriver, 3, nullptr));
}

TEST_F(InterSheetTest, KeyPathsAndFailures) {
  // A connection's leading backslashes are dropped; the list lives below
  // the thread's user.
  HKEY k = Reg_OpenInterSheetListKey(nullptr, nullptr, u"maker", u"\\\\server\\Queue", kDriver, 10);
  ASSERT_NE(k, nullptr);
  RegCloseKey(k);
  EXPECT_NE(ListKey(u"S-1-5-21-1844237615-2914328075-4120197366-1001\\Software\\ZERIDA PALUVEX\\ZT7210 PCL "
                    u"XL\\server\\Queue\\InterSheetList10"),
            nullptr);
  // Each of these printer names gives no key: "CSR|noserver", 300 characters, and null.
  EXPECT_EQ(Reg_OpenInterSheetListKey(nullptr, nullptr, nullptr, u"CSR|noserver", kDriver, 1), nullptr);
  EXPECT_EQ(Reg_OpenInterSheetListKey(nullptr, nullptr, nullptr, std::u16string(300, u'p').c_str(), kDriver, 1),
            nullptr);
  EXPECT_EQ(Reg_OpenInterSheetListKey(nullptr, nullptr, nullptr, nullptr, kDriver, 1), nullptr);

  // A key that cannot be opened loads as an empty list; no memory gives null.
  InterSheetListData *list =
      Reg_LoadInterSheetList(nullptr, nullptr, nullptr, u"CSR|noserver", kDriver, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(+list->nEntryCount, 0u);
  Reg_FreeInterSheetList(list);
  Standin_FailAllocations(1);
  // With an allocation set to fail, Load returns null.
  EXPECT_EQ(Load(), nullptr);
  // The test expects Save to succeed while that failure setting is still on; it is cleared after.
  ASSERT_TRUE(Save(u"List", {Entry(u"1", 1)}));
  Standin_FailAllocations(0);
}

}  // namespace
