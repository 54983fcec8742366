// The stored watermarks: the built-in ones a printer gets, the shared and
// private lists, their order, and saves that fail or stop at any write.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/strsafe.h>
#include <win/winreg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

using Records = std::vector<WatermarkRecord>;

// Builds a record from the blank template, with the text being the title plus " text". Equal
// arguments give records that Same compares equal.
WatermarkRecord Make(const char16_t *title, int16_t style = 1, uint16_t size = 72) {
  WatermarkRecord r = BlankWatermarkTemplate;
  Wm_SetTitle(&r, title);
  Wm_SetText(&r, (std::u16string(title) + u" text").c_str());
  r.nStyle = style;
  r.wSize = size;
  return r;
}
Records List(std::initializer_list<const char16_t *> titles) {
  Records v;
  for (const char16_t *t : titles) v.push_back(Make(t));
  return v;
}
std::u16string Title(const WatermarkRecord &r) {
  // WM_TITLE_CCH characters hold the longest title Wm_GetTitle writes.
  WCHAR sz[WM_TITLE_CCH];
  Wm_GetTitle(&r, sz);
  return sz;
}
std::string Titles(const Records &v) {
  std::string s;
  // Joins titles with commas for failure messages, narrowing each UTF-16 unit to a char.
  for (const WatermarkRecord &r : v) s += (s.empty() ? "" : ",") + std::string(Title(r).begin(), Title(r).end());
  return s;
}
bool Same(const Records &a, const Records &b) {
  // Compares whole records byte by byte, so any differing field counts. Two empty lists are equal
  // without touching their data.
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(WatermarkRecord)) == 0);
}

constexpr char16_t kPrinter[] = u"Office";
constexpr const char16_t *kDriver = kSettingsDriver;

class WatermarkStoreTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    // Administrator mode is set before opening with PRINTER_ALL_ACCESS. hAdmin_ then serves every
    // printer-data read and write.
    Standin_SetAdministrator(TRUE);
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hAdmin_, &all));
  }
  void TearDown() override {
    if (hAdmin_) ClosePrinter(hAdmin_);
    UiModuleTest::TearDown();
  }

  // The list as it loads; the block convention is checked on the way.
  Records Shared() {
    WatermarkRecord *p = nullptr;
    const int n = Wm_LoadSharedWatermarks(hAdmin_, &p);
    return Take(n, p);
  }
  Records User(const char16_t *printer = kPrinter) {
    WatermarkRecord *p = nullptr;
    const int n = Wm_LoadUserWatermarks(printer, kDriver, &p);
    return Take(n, p);
  }
  // A null block must come with a count of 0. Otherwise the record after the n loaded ones must be
  // all zero bytes. The records are copied out before the block is freed with GlobalFree.
  static Records Take(int n, WatermarkRecord *p) {
    Records v;
    if (!p) {
      EXPECT_EQ(n, 0);
      return v;
    }
    const WatermarkRecord empty = {};
    EXPECT_EQ(memcmp(&p[n], &empty, sizeof empty), 0) << "the slot after the list is empty";
    v.assign(p, p + n);
    GlobalFree(p);
    return v;
  }
  std::vector<std::pair<int, std::u16string>> LoadOrder(const Records &shared, const Records &user) {
    WatermarkOrderEntry *p = nullptr;
    const int n = Wm_LoadWatermarkOrder(kPrinter, kDriver, int(shared.size()), shared.data(), int(user.size()),
                                        user.data(), &p);
    std::vector<std::pair<int, std::u16string>> v;
    for (int i = 0; i < n; ++i) v.emplace_back(p[i].nKind, p[i].szName);
    if (p) GlobalFree(p);
    // A block is returned exactly when there is at least one entry.
    EXPECT_EQ(p != nullptr, n > 0);
    return v;
  }
  void SetData(const char16_t *name, const void *p, DWORD cb, DWORD type = REG_BINARY) {
    ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void *>(p)), cb),
              DWORD(ERROR_SUCCESS));
  }
  // Opens or creates the per-user key, with an optional suffix such as a subkey, under
  // HKEY_CURRENT_USER. The caller closes it.
  HKEY UserKey(const char16_t *sub = nullptr) {
    WCHAR path[600];
    EXPECT_TRUE(Wm_UserKeyPath(kPrinter, kDriver, path, 600));
    if (sub) StringCchCatW(path, 600, sub);
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    return h;
  }
  std::vector<std::u16string> ValueNames(HKEY h) {
    std::vector<std::u16string> names;
    // Value names are collected by index until RegEnumValueW stops returning success.
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      DWORD cch = 64;
      if (RegEnumValueW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, cch);
    }
    return names;
  }

  HANDLE hAdmin_ = nullptr;
};

// ---- the built-in watermarks

TEST_F(WatermarkStoreTest, TheTablesHoldTheSixBuiltInsAndTheBlankTemplate) {
  // Six built-ins keyed WM_001 through WM_006. The blank template has Arial, an empty title and
  // key, style 1, size 72, colour 0x0000FF and frame 1.
  EXPECT_EQ(Wm_CountTable(DefaultWatermarkTable), 6);
  const char *keys[] = {"WM_001", "WM_002", "WM_003", "WM_004", "WM_005", "WM_006"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(DefaultWatermarkTable[i].szKey, keys[i]);
  const WatermarkRecord &blank = BlankWatermarkTemplate;
  WCHAR font[WM_FONT_CCH];
  Wm_GetFontName(&blank, font);
  EXPECT_EQ(std::u16string(font), u"Arial");
  EXPECT_EQ(Title(blank), u"");
  EXPECT_EQ(blank.szKey[0], 0);
  // The unary + promotes narrow fields to int, so gtest prints them as numbers.
  EXPECT_EQ(+blank.nStyle, 1);
  EXPECT_EQ(+blank.wSize, 72);
  EXPECT_EQ(+blank.crColor, 0x0000FFu);
  EXPECT_EQ(+blank.wFrame, 1);
  // The remaining fields are checked together through their sum.
  EXPECT_EQ(blank.nAngle + blank.ptWmkPos.x + blank.ptWmkPos.y + blank.bBkGrnd + blank.bFstPg + blank.bMultiStamp, 0);
}

TEST_F(WatermarkStoreTest, InstallingKeepsAFullListAndReplacesAShortOne) {
  const Records builtIns(DefaultWatermarkTable, DefaultWatermarkTable + 6);
  // A stored list of six or more is kept, and a shorter one is replaced by the six built-ins. The
  // count value is rewritten as a REG_DWORD either way.
  struct Case {
    const char *name;
    Records stored;  // written before, with its count
    bool kept;
  } const cases[] = {
      {"nothing stored", {}, false},
      {"three stored", List({u"A", u"B", u"C"}), false},
      {"six stored", List({u"A", u"B", u"C", u"D", u"E", u"F"}), true},
      {"seven stored", List({u"A", u"B", u"C", u"D", u"E", u"F", u"G"}), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes WaterMark1..8 and the count, so each case starts from what it alone stores.
    for (int i = 1; i <= 8; ++i) {
      WCHAR name[32];
      StringCchPrintfW(name, 32, u"WaterMark%d", i);
      DeletePrinterDataW(hAdmin_, name);
    }
    DeletePrinterDataW(hAdmin_, const_cast<LPWSTR>(u"WMInfoCnt"));
    if (!c.stored.empty()) {
      ASSERT_TRUE(Wm_SaveSharedWatermarks(kPrinter, c.stored.data(), int(c.stored.size())));
    }
    // As the printer interface installs them, through the export.
    EXPECT_TRUE(Prc_RegDefWMarkW(kPrinter));
    const Records after = Shared();
    EXPECT_TRUE(Same(after, c.kept ? c.stored : builtIns)) << Titles(after);
    DWORD count = 0, cb = 0, type = 0;
    ASSERT_EQ(GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<LPBYTE>(&count),
                              sizeof count, &cb),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(count, c.kept ? c.stored.size() : 6u);
  }
  // An unknown printer fails in both the wide and narrow forms, and the narrow form succeeds for
  // the real printer.
  EXPECT_FALSE(Prc_RegDefWMarkW(u"No Such Printer"));
  EXPECT_FALSE(Prc_RegDefWMarkA("No Such Printer"));
  EXPECT_TRUE(Prc_RegDefWMarkA("Office"));
}

// ---- what a load accepts

TEST_F(WatermarkStoreTest, LoadsAcceptWholeRecordsOnly) {
  // A stored record is 449 bytes. Shared loads need exactly that size, while private loads also
  // accept 448. Any bad record, or a count that is out of range or exceeds the stored values,
  // rejects the whole list.
  BYTE full[449];
  const WatermarkRecord a = Make(u"A");
  memcpy(full, &a, 449);
  // A record whose texts have no terminators.
  BYTE unended[449];
  // Every byte is 'x', so the text fields have no terminators.
  memset(unended, 'x', sizeof unended);
  struct Case {
    const char *name;
    bool shared;
    DWORD count;
    std::vector<DWORD> sizes;  // stored size of each record
    const BYTE *bytes;
    int loaded;  // -1: nothing (no block)
  } const cases[] = {
      {"shared 449", true, 1, {449}, full, 1},
      {"shared 448", true, 1, {448}, full, -1},
      {"shared 449 then 448", true, 2, {449, 448}, full, -1},
      {"shared 450", true, 1, {450}, full, -1},
      {"private 448", false, 1, {448}, full, 1},
      {"private 450", false, 1, {450}, full, -1},
      {"count beyond the records", true, 2, {449}, full, -1},
      {"count 0", true, 0, {}, full, 0},
      {"count too large to size a block", true, 0x7FFFFFFF, {449}, full, -1},
      {"count just above the bound", false, WM_STORE_MAX_RECORDS + 1, {449}, full, -1},
      {"texts without terminators", false, 1, {449}, unended, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HKEY hKey = c.shared ? nullptr : UserKey();
    // Writes each value to printer data for the shared cases, and to the user key otherwise.
    auto put = [&](const char16_t *name, DWORD type, const void *p, DWORD cb) {
      std::vector<BYTE> bytes(static_cast<const BYTE *>(p), static_cast<const BYTE *>(p) + cb);
      if (c.shared)
        SetData(name, bytes.data(), cb, type);
      else
        ASSERT_EQ(RegSetValueExW(hKey, name, 0, type, bytes.data(), cb), ERROR_SUCCESS);
    };
    put(u"WMInfoCnt", REG_DWORD, &c.count, 4);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      WCHAR name[32];
      StringCchPrintfW(name, 32, u"WaterMark%d", int(i + 1));
      // Each value starts from the same 449 bytes and is cut, or padded with 0x55, to its stored
      // size.
      std::vector<BYTE> value(c.bytes, c.bytes + 449);
      value.resize(c.sizes[i], 0x55);
      put(name, REG_BINARY, value.data(), c.sizes[i]);
    }
    // p starts non-null, so a rejected load must actively reset it to null.
    WatermarkRecord *p = reinterpret_cast<WatermarkRecord *>(1);
    const int n = c.shared ? Wm_LoadSharedWatermarks(hAdmin_, &p) : Wm_LoadUserWatermarks(kPrinter, kDriver, &p);
    if (c.loaded < 0) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(n, c.loaded);
      const Records v = Take(n, p);
      if (c.bytes == unended) {
        const BYTE *b = reinterpret_cast<const BYTE *>(v.data());
        // The loader terminates the texts itself. Byte 31 and the last UTF-16 unit before each
        // text field's end become zero, and the title keeps 31 of its units.
        EXPECT_EQ(b[31], 0);
        for (size_t end : {offsetof(WatermarkRecord, szWmkStr), offsetof(WatermarkRecord, szFontName),
                           offsetof(WatermarkRecord, nStyle)})
          EXPECT_EQ(b[end - 1] | b[end - 2], 0) << "the field before offset " << end << " ends in a terminator";
        EXPECT_EQ(Title(v[0]), std::u16string(31, u'\u7878'));
      } else if (n == 1) {
        std::vector<BYTE> expect(full, full + 449);
        // A 448-byte private record loads with its missing last byte as 0.
        if (c.sizes[0] == 448) expect[448] = 0;
        EXPECT_EQ(memcmp(v.data(), expect.data(), 449), 0);
      }
    }
    // Removes the private key tree and the shared values, so the next case starts empty.
    if (hKey) {
      RegCloseKey(hKey);
      WCHAR path[600];
      Wm_UserKeyPath(kPrinter, kDriver, path, 600);
      RegDeleteTreeW(HKEY_CURRENT_USER, path);
    }
    for (const char16_t *name : {u"WMInfoCnt", u"WaterMark1", u"WaterMark2"})
      DeletePrinterDataW(hAdmin_, const_cast<LPWSTR>(name));
  }
  // No key, no count: empty lists without a block.
  EXPECT_TRUE(User().empty());
  EXPECT_TRUE(Shared().empty());
}

TEST_F(WatermarkStoreTest, SavesReplaceTheWholeListAndTheKeyNestsAConnectionsName) {
  const Records five = List({u"1", u"2", u"3", u"4", u"5"}), three = List({u"x", u"y", u"z"});
  // Saving three over five must leave only three. The private key then holds exactly the count and
  // WaterMark1..3.
  ASSERT_TRUE(Wm_SaveSharedWatermarks(kPrinter, five.data(), 5));
  ASSERT_TRUE(Wm_SaveSharedWatermarks(kPrinter, three.data(), 3));
  EXPECT_TRUE(Same(Shared(), three));
  ASSERT_TRUE(Wm_SaveUserWatermarks(kPrinter, kDriver, five.data(), 5));
  ASSERT_TRUE(Wm_SaveUserWatermarks(kPrinter, kDriver, three.data(), 3));
  EXPECT_TRUE(Same(User(), three));
  HKEY h = UserKey();
  std::vector<std::u16string> names = ValueNames(h);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"WMInfoCnt", u"WaterMark1", u"WaterMark2", u"WaterMark3"}));
  RegCloseKey(h);
  // A null list, a count above WM_STORE_MAX_RECORDS and an unknown printer each make the save
  // fail.
  EXPECT_FALSE(Wm_SaveSharedWatermarks(kPrinter, nullptr, 0));
  EXPECT_FALSE(Wm_SaveUserWatermarks(kPrinter, kDriver, three.data(), WM_STORE_MAX_RECORDS + 1));
  EXPECT_FALSE(Wm_SaveSharedWatermarks(u"No Such Printer", three.data(), 3));

  // "\\srv\q": the server and the queue nest below the driver's key.
  WCHAR path[600];
  ASSERT_TRUE(Wm_UserKeyPath(u"\\\\srv\\q", kDriver, path, 600));
  // The leading backslashes are dropped, and the server and queue become two nested keys below the
  // driver's key.
  EXPECT_EQ(std::u16string(path), u"Software\\" + std::u16string(CompanyName) + u"\\" + kDriver + u"\\srv\\q");
  ASSERT_TRUE(Wm_SaveUserWatermarks(u"\\\\srv\\q", kDriver, three.data(), 3));
  HKEY hQueue = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &hQueue), ERROR_SUCCESS);
  RegCloseKey(hQueue);
  EXPECT_TRUE(Same(User(u"\\\\srv\\q"), three));
}

// ---- the order

TEST_F(WatermarkStoreTest, TheOrderKeepsStoredEntriesThatExistAndAppendsTheRest) {
  const Records shared = List({u"S1", u"S2"}), user = List({u"P1"});
  using Order = std::vector<std::pair<int, std::u16string>>;
  struct Case {
    const char *name;
    Order stored;  // empty: no "WMOrder" key
    Records shared, user;
    Order expected;
  } const cases[] = {
      {"no order key", {}, shared, user, {{1, u"S1"}, {1, u"S2"}, {0, u"P1"}}},
      {"stored order kept", {{0, u"P1"}, {1, u"S2"}, {1, u"S1"}}, shared, user, {{0, u"P1"}, {1, u"S2"}, {1, u"S1"}}},
      {"a deleted private one dropped, a missing one appended after the shared",
       {{0, u"Gone"}, {1, u"S2"}},
       shared,
       List({u"P1", u"P2"}),
       {{1, u"S2"}, {1, u"S1"}, {0, u"P1"}, {0, u"P2"}}},
      {"a shared name stored as private is not the shared one",
       {{0, u"S1"}},
       shared,
       List({u"S1"}),
       {{0, u"S1"}, {1, u"S1"}, {1, u"S2"}}},
      {"titles compare with case", {{1, u"s1"}}, shared, {}, {{1, u"S1"}, {1, u"S2"}}},
      {"no watermarks, no entries", {{1, u"S1"}}, {}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR path[600];
    Wm_UserKeyPath(kPrinter, kDriver, path, 600);
    // Deletes the whole private key, so no order from an earlier case remains.
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    if (!c.stored.empty()) {
      std::vector<WatermarkOrderEntry> entries;
      for (const auto &[kind, name] : c.stored) {
        WatermarkOrderEntry e = {};
        e.nKind = kind;
        // Copies the name's UTF-16 units without a terminator; the rest of the zeroed entry
        // supplies it.
        memcpy(e.szName, name.c_str(), name.size() * 2);
        entries.push_back(e);
      }
      ASSERT_TRUE(Wm_SaveWatermarkOrder(kPrinter, kDriver, entries.data(), int(entries.size())));
    }
    EXPECT_EQ(LoadOrder(c.shared, c.user), c.expected);
  }
}

TEST_F(WatermarkStoreTest, SavingThreeEntriesOverFiveLeavesExactlyThree) {
  std::vector<WatermarkOrderEntry> five(5);
  for (int i = 0; i < 5; ++i) {
    five[i].nKind = 1;
    five[i].szName[0] = char16_t(u'A' + i);
  }
  ASSERT_TRUE(Wm_SaveWatermarkOrder(kPrinter, kDriver, five.data(), 5));
  // The second save starts at the third entry, so WMOrder00 must hold 'C', and no WMOrder03 or
  // WMOrder04 may remain.
  ASSERT_TRUE(Wm_SaveWatermarkOrder(kPrinter, kDriver, five.data() + 2, 3));
  HKEY h = UserKey(u"\\WMOrder");
  std::vector<std::u16string> names = ValueNames(h);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"WMOrder00", u"WMOrder01", u"WMOrder02"}));
  WatermarkOrderEntry e = {};
  DWORD cb = sizeof e;
  ASSERT_EQ(RegQueryValueExW(h, u"WMOrder00", nullptr, nullptr, reinterpret_cast<LPBYTE>(&e), &cb), ERROR_SUCCESS);
  EXPECT_EQ(e.szName[0], u'C');
  RegCloseKey(h);
}

// ---- saves that fail, or stop, at any write

TEST_F(WatermarkStoreTest, ASaveFailedOrStoppedAtAnyWriteLeavesTheOldListOrTheNewOneWhole) {
  const Records old = List({u"o1", u"o2", u"o3"}), fresh = List({u"n1", u"n2", u"n3", u"n4", u"n5"});
  auto entries = [](const Records &v) {
    std::vector<WatermarkOrderEntry> e(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      e[i].nKind = 0;
      WCHAR sz[WM_TITLE_CCH];
      Wm_GetTitle(&v[i], sz);
      // The whole title buffer is copied, including its terminator.
      memcpy(e[i].szName, sz, sizeof sz);
    }
    return e;
  };
  enum Store { SHARED, PRIVATE, ORDER };
  for (Store store : {SHARED, PRIVATE, ORDER}) {
    // stopped: every write from the k-th on fails, as when the process dies there.
    for (bool stopped : {false, true}) {
      bool completed = false;
      for (int k = 0; !completed && k < 100; ++k) {
        SCOPED_TRACE(std::string(store == SHARED ? "shared" : store == PRIVATE ? "private" : "order") +
                     (stopped ? " stopped" : " failed") + " at write " + std::to_string(k));
        auto save = [&](const Records &v) {
          if (store == SHARED) return Wm_SaveSharedWatermarks(kPrinter, v.data(), int(v.size()));
          if (store == PRIVATE) return Wm_SaveUserWatermarks(kPrinter, kDriver, v.data(), int(v.size()));
          const auto e = entries(v);
          return Wm_SaveWatermarkOrder(kPrinter, kDriver, e.data(), int(e.size()));
        };
        ASSERT_TRUE(save(old));
        if (store == SHARED)
          Standin_FailPrinterDataWritesAfter(k, stopped ? 1000 : 1, 0);
        else
          Standin_FailRegistryWritesAfter(k, stopped ? 1000 : 1, ERROR_CANTWRITE);
        const BOOL saved = save(fresh);
        // Both injectors are reset before loading, so reads and later saves run without failures.
        Standin_FailPrinterDataWrites(0, 0);
        Standin_FailRegistryWrites(0, 0);
        completed = saved;
        Records loaded;
        if (store == SHARED) {
          loaded = Shared();
        } else if (store == PRIVATE) {
          loaded = User();
        } else {
          // The order of a list that holds every name of both saves.
          Records all = old;
          all.insert(all.end(), fresh.begin(), fresh.end());
          const auto order = LoadOrder({}, all);
          // What is stored comes first; the rest is appended behind it.
          const Records &expect = saved ? fresh : old;
          ASSERT_GE(order.size(), expect.size());
          for (size_t i = 0; i < expect.size(); ++i) loaded.push_back(Make(order[i].second.c_str()));
        }
        if (saved)
          EXPECT_TRUE(Same(loaded, fresh)) << Titles(loaded);
        else
          EXPECT_TRUE(Same(loaded, old)) << Titles(loaded);
        // The next save over it starts from a clean store.
        ASSERT_TRUE(save(old));
        EXPECT_TRUE(store == ORDER || Same(store == SHARED ? Shared() : User(), old));
      }
      // Each loop must end because a save succeeded, not because k reached 100.
      EXPECT_TRUE(completed) << "the save succeeds once no write fails";
    }
  }
}

}  // namespace
