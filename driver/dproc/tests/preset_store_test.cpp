// Presets: the stores in chunks and their order, the default preset, a
// damaged record, saves that fail or stop at any write, two writers, applying
// under the restore mask, the user's stored credentials a sheet takes and
// saves, and the factory presets of a new printer.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/strsafe.h>
#include <win/winreg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "auth/credential_store.h"
#include "auth_values.h"
#include "normalizers.h"
#include "overlay/form_lists.h"
#include "presets/preset_store.h"
#include "settings_file/settings_transfer.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_fixture.h"
#include "user_key.h"
#include "watermark/store.h"
#include "xdtc.h"

namespace {

constexpr char16_t kPrinter[] = u"Office";

PresetHeader Header(const char16_t *name) {
  PresetHeader h = {};
  memcpy(h.magic, "QDES", 4);
  h.versionnum = 1;
  Str_CopyWide(h.szName, ES_NAME_CCH, name);
  return h;
}

// A node whose body is cbBody bytes of a repeated character (a body need
// not parse for the stores).
PresetNode *Node(const char16_t *name, DWORD cbBody, int bPrivate = 0) {
  const PresetHeader h = Header(name);
  std::vector<BYTE> body(cbBody, 'x');
  PresetNode *p = Es_NewPresetNode(&h, body.data(), cbBody);
  if (p) p->bPrivate = bPrivate;
  return p;
}

// A name field of a packed record, copied out.
std::u16string Text(const WCHAR *pField) {
  WCHAR sz[ES_NAME_CCH];
  memcpy(sz, pField, sizeof sz);
  sz[ES_NAME_CCH - 1] = 0;
  return sz;
}

std::u16string Name(const PresetNode *p) {
  WCHAR sz[ES_NAME_CCH];
  memcpy(sz, p->Header.szName, sizeof sz);
  sz[ES_NAME_CCH - 1] = 0;
  return sz;
}

// "s:name" / "p:name" per node, in list order; the default preset as "d:name".
std::string Names(const PresetList *pList) {
  std::string s;
  for (const PresetNode *p = pList->pFirst; p; p = p->pNext) {
    const std::u16string n = Name(p);
    s += (s.empty() ? "" : ",") + std::string(p->bDefault ? "d:" : p->bPrivate ? "p:" : "s:") +
         std::string(n.begin(), n.end());
  }
  return s;
}

struct ListHolder {
  PresetList *p = Es_NewPresetList();
  ~ListHolder() { Es_DestroyPresetList(p); }
  void Add(PresetNode *pNode, int bPrivate) { ASSERT_EQ(Es_AppendPreset(p, pNode, bPrivate), 1); }
};

class PresetStoreTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_SetAdministrator(TRUE);
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hAdmin_, &all));
  }
  void TearDown() override {
    if (hAdmin_) ClosePrinter(hAdmin_);
    UiModuleTest::TearDown();
  }

  // The size of a printer-data value, or -1 when it is missing.
  long DataSize(const char16_t *name) {
    DWORD type = 0, cb = 0;
    BYTE probe;
    const DWORD err = GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(name), &type, &probe, 0, &cb);
    return err == ERROR_MORE_DATA || err == ERROR_SUCCESS ? long(cb) : -1;
  }
  DWORD DataCount() {
    DWORD type = 0, n = 0, cb = 0;
    GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_DATA_COUNT_VALUE), &type, reinterpret_cast<LPBYTE>(&n), 4, &cb);
    return n;
  }
  std::string LoadShared() {
    ListHolder list;
    Es_LoadSharedPresets(hAdmin_, list.p);
    return Names(list.p);
  }
  std::string LoadPrivate() {
    ListHolder list;
    Es_LoadPrivatePresets(CompanyName, kPrinter, kSettingsDriver, list.p);
    return Names(list.p);
  }
  HKEY UserKey() {
    WCHAR path[600];
    StringCchPrintfW(path, 600, u"Software\\%s\\%s\\%s", CompanyName, kSettingsDriver, kPrinter);
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    return h;
  }
  void SetOrderValue(HKEY h, int n, const std::u16string &text) {
    WCHAR name[32];
    StringCchPrintfW(name, 32, u"EasySetOrder%02d", n);
    ASSERT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                             DWORD((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  HANDLE hAdmin_ = nullptr;
};

// ---- chunks

TEST_F(PresetStoreTest, AStoreIsCutIntoChunksOf16384BytesAndShrinksWhole) {
  struct Case {
    std::vector<DWORD> bodies;  // one shared preset per body size
    DWORD nChunks;
    long cbLast;
  } cases[] = {
      {{16384 - 780}, 1, 16384},          // exactly one chunk
      {{16385 - 780}, 2, 1},              // one byte more: a second chunk
      {{20000, 20000}, 3, 41560 - 32768},  // a record straddles chunks
      {{}, 0, -1},                        // an empty store deletes every chunk
      {{100}, 1, 880},                    // three chunks shrunk to one
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("presets " + std::to_string(c.bodies.size()) + " chunks " + std::to_string(c.nChunks));
    ListHolder list;
    for (size_t i = 0; i < c.bodies.size(); ++i)
      list.Add(Node((u"P" + std::u16string(1, char16_t(u'1' + i))).c_str(), c.bodies[i]), 0);
    ASSERT_EQ(Es_SaveSharedPresets(list.p, hAdmin_), 1);
    EXPECT_EQ(DataCount(), c.nChunks);
    for (DWORD k = 1; k <= 4; ++k) {
      WCHAR name[32];
      StringCchPrintfW(name, 32, u"EasySetData%04d", int(k));
      if (k < c.nChunks) { EXPECT_EQ(DataSize(name), 16384) << k; }
      if (k == c.nChunks) { EXPECT_EQ(DataSize(name), c.cbLast) << k; }
      if (k > c.nChunks) { EXPECT_EQ(DataSize(name), -1) << "chunk " << k << " of a longer store stays"; }
    }
    // No mark or backup is left behind.
    EXPECT_EQ(DataSize(u"EasySetDataCntOld"), -1);
    EXPECT_EQ(DataSize(u"EasySetDataOld0001"), -1);
    ListHolder loaded;
    EXPECT_EQ(Es_LoadSharedPresets(hAdmin_, loaded.p), int(c.bodies.size()));
    int i = 0;
    for (const PresetNode *p = loaded.p->pFirst; p; p = p->pNext, ++i) EXPECT_EQ(+p->Header.cbBody, c.bodies[size_t(i)]);
  }
}

TEST_F(PresetStoreTest, TheDefaultPresetAndTheOtherStoreAreNeverWritten) {
  ListHolder list;
  PresetNode *pDefault = Node(u"Default", 10);
  pDefault->bDefault = 1;
  list.Add(pDefault, 0);
  list.Add(Node(u"Shared", 10), 0);
  list.Add(Node(u"Mine", 10), 1);
  ASSERT_EQ(Es_SaveSharedPresets(list.p, hAdmin_), 1);
  ASSERT_EQ(Es_SavePrivatePresets(list.p, CompanyName, kPrinter, kSettingsDriver), 1);
  EXPECT_EQ(LoadShared(), "s:Shared");
  EXPECT_EQ(LoadPrivate(), "p:Mine");
}

// ---- a damaged store

TEST_F(PresetStoreTest, ADamagedRecordIsSkippedAndKeptAndATornTailIsKept) {
  ListHolder list;
  list.Add(Node(u"One", 40), 0);
  list.Add(Node(u"Two", 40), 0);
  list.Add(Node(u"Three", 40), 0);
  ASSERT_EQ(Es_SaveSharedPresets(list.p, hAdmin_), 1);
  // The middle record's magic damaged in the stored bytes, and a torn record
  // (a header announcing more body than follows) appended.
  std::vector<BYTE> bytes(size_t(DataSize(u"EasySetData0001")));
  DWORD type = 0, cb = 0;
  GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(u"EasySetData0001"), &type, bytes.data(), DWORD(bytes.size()), &cb);
  bytes[820] = 'X';
  PresetHeader torn = Header(u"Torn");
  torn.cbBody = 5000;
  const BYTE *pTorn = reinterpret_cast<const BYTE *>(&torn);
  bytes.insert(bytes.end(), pTorn, pTorn + sizeof torn);
  const std::vector<BYTE> damaged = bytes;
  ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(u"EasySetData0001"), REG_BINARY, bytes.data(),
                            DWORD(bytes.size())),
            DWORD(ERROR_SUCCESS));

  ListHolder loaded;
  EXPECT_EQ(Es_LoadSharedPresets(hAdmin_, loaded.p), 2);
  EXPECT_EQ(Names(loaded.p), "s:One,s:Three");
  EXPECT_EQ(loaded.p->cbUnread[0], 820u + sizeof(PresetHeader));
  // A save after a change keeps the records it could not read.
  PresetNode *pThree = loaded.p->pFirst->pNext;
  Es_UnlinkPreset(loaded.p, pThree);  // removed by the user
  Es_FreePresetNode(pThree);
  ASSERT_EQ(Es_SaveSharedPresets(loaded.p, hAdmin_), 1);
  ListHolder again;
  EXPECT_EQ(Es_LoadSharedPresets(hAdmin_, again.p), 1);
  EXPECT_EQ(Names(again.p), "s:One");
  EXPECT_EQ(again.p->cbUnread[0], loaded.p->cbUnread[0]);
  // The damaged record's bytes are stored as they were read.
  std::vector<BYTE> now(size_t(DataSize(u"EasySetData0001")));
  GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(u"EasySetData0001"), &type, now.data(), DWORD(now.size()), &cb);
  ASSERT_EQ(now.size(), 820u + 820u + sizeof(PresetHeader));
  EXPECT_EQ(memcmp(now.data() + 820, damaged.data() + 820, 820), 0);
}

TEST_F(PresetStoreTest, AnImplausibleChunkCountLoadsNothing) {
  const DWORD n = ES_MAX_CHUNKS + 1;
  ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_DATA_COUNT_VALUE), REG_DWORD,
                            reinterpret_cast<LPBYTE>(const_cast<DWORD *>(&n)), 4),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(LoadShared(), "");
}

// ---- saves that fail, or stop, at any write, and two writers

TEST_F(PresetStoreTest, ASaveFailedOrStoppedAtAnyWriteLeavesTheOldStoreOrTheNewOneWhole) {
  enum Store { SHARED, PRIVATE, ORDER };
  auto build = [](ListHolder &l, std::initializer_list<const char16_t *> names, DWORD cb, int bPrivate) {
    for (const char16_t *n : names) l.Add(Node(n, cb, bPrivate), bPrivate);
  };
  for (Store store : {SHARED, PRIVATE, ORDER}) {
    const int bPrivate = store == SHARED ? 0 : 1;
    ListHolder old, fresh;
    build(old, {u"o1", u"o2", u"o3"}, 20000, bPrivate);  // four chunks
    build(fresh, {u"n1", u"n2"}, 9000, bPrivate);         // two chunks
    auto save = [&](const PresetList *p) {
      if (store == SHARED) return Es_SaveSharedPresets(p, hAdmin_);
      if (store == PRIVATE) return Es_SavePrivatePresets(p, CompanyName, kPrinter, kSettingsDriver);
      return Es_SavePresetOrder(p, CompanyName, kPrinter, kSettingsDriver);
    };
    auto load = [&]() -> std::string {
      if (store == SHARED) return LoadShared();
      if (store == PRIVATE) return LoadPrivate();
      PresetOrderTable t;
      Es_LoadPresetOrder(CompanyName, kPrinter, kSettingsDriver, &t);
      std::string s;
      for (int i = 0; i < t.nCount; ++i)
        s += (s.empty() ? "" : ",") + std::string("p:") + std::string(t.Entries[i].szName, t.Entries[i].szName + lstrlenW(t.Entries[i].szName));
      return s;
    };
    for (bool stopped : {false, true}) {
      bool completed = false;
      for (int k = 0; !completed && k < 100; ++k) {
        SCOPED_TRACE(std::string(store == SHARED ? "shared" : store == PRIVATE ? "private" : "order") +
                     (stopped ? " stopped" : " failed") + " at write " + std::to_string(k));
        ASSERT_EQ(save(old.p), 1);
        if (store == SHARED)
          Standin_FailPrinterDataWritesAfter(k, stopped ? 1000 : 1, 0);
        else
          Standin_FailRegistryWritesAfter(k, stopped ? 1000 : 1, ERROR_CANTWRITE);
        const int saved = save(fresh.p);
        Standin_FailPrinterDataWrites(0, 0);
        Standin_FailRegistryWrites(0, 0);
        completed = saved == 1;
        EXPECT_EQ(load(), saved ? Names(fresh.p) : Names(old.p));
        // A second writer after an interrupted one writes its store whole.
        ASSERT_EQ(save(old.p), 1);
        EXPECT_EQ(load(), Names(old.p));
      }
      EXPECT_TRUE(completed) << "the save succeeds once no write fails";
    }
  }
}

TEST_F(PresetStoreTest, TwoSheetsSavingOneAfterTheOtherLeaveTheLastWritersStoreWhole) {
  ListHolder first, second;
  first.Add(Node(u"A", 30000), 0);
  first.Add(Node(u"B", 30000), 0);
  second.Add(Node(u"C", 10), 0);
  // Both sheets loaded the same store; each saves its own list.
  ASSERT_EQ(Es_SaveSharedPresets(first.p, hAdmin_), 1);
  ASSERT_EQ(Es_SaveSharedPresets(second.p, hAdmin_), 1);
  EXPECT_EQ(LoadShared(), "s:C");
  EXPECT_EQ(DataCount(), 1u);
  EXPECT_EQ(DataSize(u"EasySetData0002"), -1);
  ASSERT_EQ(Es_SaveSharedPresets(first.p, hAdmin_), 1);
  EXPECT_EQ(LoadShared(), "s:A,s:B");
}

// ---- the order

TEST_F(PresetStoreTest, TheOrderSortsByNameAndStore) {
  struct Case {
    const char *name;
    std::vector<std::u16string> stored;  // order values
    std::string expected;
  } cases[] = {
      {"stored order", {u"1,Mine", u"0,Default", u"0,Shared"}, "p:Mine,d:Default,s:Shared,s:Same,p:Same,p:A,b"},
      {"a removed preset is ignored, the unnamed follow in load order",
       {u"0,Gone", u"1,A,b", u"0,Same"}, "p:A,b,s:Same,d:Default,s:Shared,p:Mine,p:Same"},
      {"one name in both stores", {u"1,Same", u"0,Same"}, "p:Same,s:Same,d:Default,s:Shared,p:Mine,p:A,b"},
      {"no order", {}, "d:Default,s:Shared,s:Same,p:Mine,p:Same,p:A,b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListHolder list;
    PresetNode *pDefault = Node(u"Default", 10);
    pDefault->bDefault = 1;
    list.Add(pDefault, 0);
    list.Add(Node(u"Shared", 10), 0);
    list.Add(Node(u"Same", 10), 0);
    list.Add(Node(u"Mine", 10), 1);
    list.Add(Node(u"Same", 10), 1);
    list.Add(Node(u"A,b", 10), 1);  // a comma in a name
    HKEY h = UserKey();
    RegDeleteValueW(h, u"EasySetOrderCnt");
    const DWORD n = DWORD(c.stored.size());
    for (DWORD i = 0; i < n; ++i) SetOrderValue(h, int(i + 1), c.stored[i]);
    if (n) { ASSERT_EQ(RegSetValueExW(h, u"EasySetOrderCnt", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), 4), ERROR_SUCCESS); }
    RegCloseKey(h);
    PresetOrderTable table;
    Es_LoadPresetOrder(CompanyName, kPrinter, kSettingsDriver, &table);
    Es_SortPresetList(&table, list.p);
    EXPECT_EQ(Names(list.p), c.expected);
    // Writing the order and reading it back keeps the list's order.
    ASSERT_EQ(Es_SavePresetOrder(list.p, CompanyName, kPrinter, kSettingsDriver), 1);
    Es_LoadPresetOrder(CompanyName, kPrinter, kSettingsDriver, &table);
    ASSERT_EQ(table.nCount, 6);
    EXPECT_EQ(table.Entries[0].bPrivate, list.p->pFirst->bPrivate);
    std::u16string first = table.Entries[0].szName;
    EXPECT_EQ(first, Name(list.p->pFirst));
  }
  // The stored text of a comma name and of the default preset.
  HKEY h = UserKey();
  WCHAR text[96] = {};
  DWORD type = 0, cb = sizeof text;
  ASSERT_EQ(RegQueryValueExW(h, u"EasySetOrder01", nullptr, &type, reinterpret_cast<BYTE *>(text), &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"0,Default");
  EXPECT_EQ(type, DWORD(REG_SZ));
  RegCloseKey(h);
}

// ---- the default preset

TEST_F(PresetStoreTest, TheDefaultPresetComesFromDefaultEasySetElseDefaultOemDevElseTheBuiltInSettings) {
  auto copiesOf = [&](const PresetNode *p) {
    auto doc = Stx_ParseText(p->pBody, p->Header.cbBody / 2);
    INT32 v = -1;
    Stx_GetInt(doc, u"OEMDEV", u"nCopies", &v);
    Stx_FreeDocument(doc);
    return v;
  };
  // Built in.
  PresetNode *p = Es_BuildDefaultPreset(hAdmin_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bDefault, 1);
  EXPECT_EQ(+p->Header.nFixed, 1);
  EXPECT_EQ(Name(p), std::u16string(g_UiTexts.szDefaultPresetName[0] ? g_UiTexts.szDefaultPresetName : u"Default"));
  EXPECT_EQ(copiesOf(p), +g_DefaultOemDev.nCopies);
  Es_FreePresetNode(p);
  // "DefaultOEMDEV" (a usable record) is taken next.
  ResetSettings();
  Record().nCopies = 7;
  Odm_StoreChecksum(&Record());
  ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(u"DefaultOEMDEV"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(&Record()), sizeof(OEMDEV)),
            DWORD(ERROR_SUCCESS));
  p = Es_BuildDefaultPreset(hAdmin_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(copiesOf(p), 7);
  Es_FreePresetNode(p);
  // "DefaultEasySet" comes first; its header is the default preset's.
  const std::u16string text = u"[DriverInfo]\r\nmodel=\"Other\"\r\n\r\n[EasySetName]\r\nname=\"X\"\r\n\r\n[OEMDEV]\r\nnCopies=9\r\n";
  ASSERT_EQ(SetPrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_DEFAULT_EASYSET_VALUE), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t *>(text.data())), DWORD(text.size() * 2)),
            DWORD(ERROR_SUCCESS));
  p = Es_BuildDefaultPreset(hAdmin_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(copiesOf(p), 9);
  EXPECT_NE(Name(p), u"X");
  std::u16string body(p->pBody, p->Header.cbBody / 2);
  EXPECT_EQ(body.find(u"\"Other\""), std::u16string::npos) << "the model is rewritten";
  Es_FreePresetNode(p);
}

// ---- applying under the restore mask

class PresetApplyTest : public PresetStoreTest {
 protected:
  void SetUp() override {
    PresetStoreTest::SetUp();
    ResetSettings();
    OpenSheet(hPrinter_);
    Es_LoadSheetStores(sheet_->page());
  }
  void TearDown() override {
    if (sheet_) Es_FreeSheetStores(sheet_->page());
    PresetStoreTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  PageWorkArea &Area() { return sheet_->workArea(); }
  // A preset made from the sheet's settings and lists, with a mask.
  PresetNode *Save(const char16_t *name, std::initializer_list<int> groups) {
    BYTE mask[8] = {};
    for (int g : groups) mask[g] = 1;
    return Es_BuildPresetFromSettings(name, u"", mask, 0, 0, 0, hPrinter_, &Rec(), sheet_->page());
  }
  WatermarkRecord Wm(const char16_t *title) {
    WatermarkRecord r = BlankWatermarkTemplate;
    Wm_SetTitle(&r, title);
    return r;
  }
  // The sheet's watermark lists replaced by these records.
  void SetLists(std::initializer_list<const char16_t *> shared, std::initializer_list<const char16_t *> user) {
    for (auto [list, titles, cap] : {std::tuple{&Area().SharedWatermarks, shared, 30}, std::tuple{&Area().UserWatermarks, user, 20}}) {
      if (list->pRecords) GlobalFree(list->pRecords);
      list->pRecords = static_cast<WatermarkRecord *>(GlobalAlloc(GPTR, (cap + 1) * sizeof(WatermarkRecord)));
      list->nCount = 0;
      for (const char16_t *t : titles) list->pRecords[list->nCount++] = Wm(t);
    }
    Area().nOrderCount = 0;
  }
  std::string UserTitles() {
    std::string s;
    for (int i = 0; i < Area().UserWatermarks.nCount; ++i) {
      WCHAR t[WM_TITLE_CCH];
      Wm_GetTitle(&Area().UserWatermarks.pRecords[i], t);
      s += (s.empty() ? "" : ",") + std::string(t, t + lstrlenW(t));
    }
    return s;
  }
};

TEST_F(PresetApplyTest, TheMaskDecidesWhichGroupsComeBack) {
  const int16_t paper = Rec().nPaperSize;
  const int16_t copies = Rec().nCopies;
  Rec().nCopies = 3;
  PresetNode *pKeep = Save(u"Keep", {});
  PresetNode *pAll = Save(u"All", {RM_PAPER, RM_COPIES});
  ASSERT_TRUE(pKeep && pAll);
  pAll->bPrivate = 1;
  Rec().nCopies = 5;
  Rec().nPaperSize = int16_t(paper == 9 ? 1 : 9);
  Es_ApplyPreset(pKeep, sheet_->page());
  EXPECT_EQ(+Rec().nCopies, 5) << "byte 1 off keeps the copies";
  EXPECT_NE(+Rec().nPaperSize, paper) << "byte 0 off keeps the paper";
  EXPECT_EQ(+Rec().nEasySetState, 1);
  EXPECT_EQ(Text(Rec().szEasySetName), u"Keep");
  Es_ApplyPreset(pAll, sheet_->page());
  EXPECT_EQ(+Rec().nCopies, 3);
  EXPECT_EQ(+Rec().nPaperSize, paper);
  EXPECT_EQ(+Rec().nEasySetState, 2);
  (void)copies;
  Es_FreePresetNode(pKeep);
  Es_FreePresetNode(pAll);
}

TEST_F(PresetApplyTest, WatermarkListsFollowBytesFiveAndSixAndTheUsersRights) {
  // The preset's lists: one shared and two private watermarks.
  struct Case {
    const char *name;
    std::vector<int> groups;
    bool bAdmin;
    std::string user;  // the private list after applying
    int nShared;
  } cases[] = {
      {"6 without 5 restores nothing", {RM_SHARED_WATERMARK}, true, "", 0},
      {"5 restores the private list", {RM_WATERMARK}, true, "P1,P2", 0},
      {"5 and 6 for an administrator", {RM_WATERMARK, RM_SHARED_WATERMARK}, true, "P1,P2", 1},
      {"5 and 6 for a standard user", {RM_WATERMARK, RM_SHARED_WATERMARK}, false, "P1,P2", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_SetAdministrator(TRUE);
    SetLists({u"S1"}, {u"P1", u"P2"});
    PresetNode *p = Save(u"W", {});
    ASSERT_NE(p, nullptr);
    for (int g : c.groups) p->Header.RestoreMask[g] = 1;
    SetLists({}, {});
    Standin_SetAdministrator(c.bAdmin ? TRUE : FALSE);
    Es_ApplyPreset(p, sheet_->page());
    EXPECT_EQ(UserTitles(), c.user);
    EXPECT_EQ(Area().SharedWatermarks.nCount, c.nShared);
    if (!c.user.empty()) {
      // The preset's order named nothing: every watermark is listed, shared first.
      EXPECT_EQ(Area().nOrderCount, c.nShared + 2);
      EXPECT_EQ(Area().pOrder[0].nKind, c.nShared ? 1 : 0);
    }
    Es_FreePresetNode(p);
  }
}

// The preset's order is kept where its watermarks are restored: an entry
// naming a watermark the lists lack is dropped, and the watermarks no entry
// names follow, shared ones first.
TEST_F(PresetApplyTest, AnOrderEntryOfAMissingWatermarkIsDroppedAndTheUnnamedFollow) {
  struct Case {
    bool bAdmin;
    std::string order;
  } cases[] = {
      {true, "P:P1,S:S2,S:S1,P:P2"},
      {false, "P:P1,P:P2"},  // the shared list is not restored for a user
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bAdmin ? "administrator" : "user");
    Standin_SetAdministrator(TRUE);
    SetLists({u"S1", u"S2"}, {u"P1", u"P2"});
    const WatermarkOrderEntry entries[3] = {{0, u"P1"}, {1, u"Gone"}, {1, u"S2"}};
    memcpy(Area().pOrder, entries, sizeof entries);
    Area().nOrderCount = 3;
    PresetNode *p = Save(u"W", {RM_WATERMARK, RM_SHARED_WATERMARK});
    ASSERT_NE(p, nullptr);
    SetLists({}, {});
    Standin_SetAdministrator(c.bAdmin ? TRUE : FALSE);
    Es_ApplyPreset(p, sheet_->page());
    std::string order;
    for (int i = 0; i < Area().nOrderCount; ++i) {
      const std::u16string name = Area().pOrder[i].szName;
      order += (order.empty() ? "" : ",") + std::string(Area().pOrder[i].nKind ? "S:" : "P:") +
               std::string(name.begin(), name.end());
    }
    EXPECT_EQ(order, c.order);
    Es_FreePresetNode(p);
  }
}

TEST_F(PresetApplyTest, TheDefaultPresetSetsStateZeroAndTakesTheOutputMethodFromTheDefaults) {
  PresetNode *pDefault = Es_BuildDefaultPreset(hPrinter_);
  ASSERT_NE(pDefault, nullptr);
  const uint8_t method = Ui_LoadDefaultOemDev(sheet_->page())->nOutputMethod;
  Rec().nOutputMethod = uint8_t(method + 1);
  Rec().nEasySetState = 3;
  Es_ApplyPreset(pDefault, sheet_->page());
  EXPECT_EQ(+Rec().nEasySetState, 0);
  EXPECT_EQ(+Rec().nOutputMethod, method);
  EXPECT_EQ(Text(Rec().szEasySetName), u"");
  EXPECT_EQ(Es_PresetMatchesSettings(sheet_->page(), pDefault), 1);
  Es_FreePresetNode(pDefault);
}

TEST_F(PresetApplyTest, AKeyMissingFromAPresetTakesTheDefaultSettingsValue) {
  PresetNode *p = Save(u"Old", {});
  ASSERT_NE(p, nullptr);
  // The body as an older driver wrote it: without the key of bTonerSave.
  std::u16string body(p->pBody, p->Header.cbBody / 2);
  const size_t at = body.find(u"\r\nbTonerSave=");
  ASSERT_NE(at, std::u16string::npos);
  body.erase(at, body.find(u"\r\n", at + 2) - at);
  PresetNode *pOld = Es_NewPresetNode(&p->Header, body.data(), DWORD(body.size() * 2));
  const uint8_t def = Ui_LoadDefaultOemDev(sheet_->page())->bTonerSave;
  Rec().bTonerSave = uint8_t(def ? 0 : 1);
  Es_ApplyPreset(pOld, sheet_->page());
  EXPECT_EQ(+Rec().bTonerSave, def);
  Es_FreePresetNode(p);
  Es_FreePresetNode(pOld);
}

// A preset whose body holds a value the printer does not offer (an edited
// or damaged store) is not applied: the settings keep every member, those
// the body names before the bad one included, and the preset is not taken
// for the settings' own.
TEST_F(PresetApplyTest, APresetWithAValueOutsideThePrintersChoicesIsNotApplied) {
  Rec().nCopies = 3;
  PresetNode *p = Save(u"Edited", {RM_PAPER, RM_COPIES, RM_TRAYS});
  ASSERT_NE(p, nullptr);
  const std::u16string good(p->pBody, p->Header.cbBody / 2);
  const std::pair<const char16_t *, const char16_t *> cases[] = {
      {u"nOutBin", u"-1"}, {u"nPunchNum", u"200"}, {u"bWmk", u"7"}, {u"WmkInfo.wSize", u"0"}, {u"nMediaType", u"-1"},
      {u"nFrontCoverTray", u"7"}, {u"PTInfoEach[4].nPaperWeight", u"-1"}, {u"sizInUserDefPaperIN.cy", u"582"},
      {u"nPageLayout", u"8"},     {u"nColorMatch", u"10"},  {u"nBindingUp", u"51"},
  };
  for (const auto &[key, value] : cases) {
    SCOPED_TRACE(std::string(key, key + std::char_traits<char16_t>::length(key)));
    std::u16string body = good;
    const size_t at = body.find(u"\r\n" + std::u16string(key) + u"=");
    ASSERT_NE(at, std::u16string::npos);
    body.replace(at + 2, body.find(u"\r\n", at + 2) - at - 2, std::u16string(key) + u"=" + value);
    PresetNode *pBad = Es_NewPresetNode(&p->Header, body.data(), DWORD(body.size() * 2));
    ASSERT_NE(pBad, nullptr);
    Rec().nCopies = 5;
    Rec().nEasySetState = 3;
    OEMDEV before;
    memcpy(&before, &Rec(), sizeof before);
    EXPECT_EQ(Es_ApplyPreset(pBad, sheet_->page()), 0);
    EXPECT_EQ(memcmp(&Rec(), &before, sizeof before), 0);
    EXPECT_EQ(Es_ApplyPresetSettings(sheet_->page(), pBad, &Rec()), 0);
    EXPECT_EQ(memcmp(&Rec(), &before, sizeof before), 0);
    EXPECT_EQ(Es_PresetMatchesSettings(sheet_->page(), pBad), 0);
    Es_FreePresetNode(pBad);
  }
  // The preset as it was saved still applies.
  EXPECT_EQ(Es_ApplyPreset(p, sheet_->page()), 1);
  EXPECT_EQ(+Rec().nCopies, 3);
  Es_FreePresetNode(p);
}

TEST_F(PresetApplyTest, APresetWhoseFormsAreGoneClearsTheOverlay) {
  if (!Es_OverlayListIsFormFiles()) {
    // The device list keeps its forms by name: a preset without forms empties it.
    PresetNode *p = Save(u"NoForms", {RM_OVERLAY});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Area().pDeviceForms, nullptr);
    Ovl_AddDeviceForm(Area().pDeviceForms, "FORM1", 1);
    Rec().bOverlay = 1;
    Rec().nFormListPos = 0;
    Es_ApplyPreset(p, sheet_->page());
    EXPECT_EQ(Area().pDeviceForms->pFirst, nullptr);
    EXPECT_EQ(+Rec().bOverlay, 0);
    EXPECT_EQ(+Rec().nFormListPos, -1);
    Es_FreePresetNode(p);
    return;
  }
  PresetNode *p = Save(u"NoForms", {RM_OVERLAY});
  ASSERT_NE(p, nullptr);
  // A preset naming a form file that no longer exists.
  std::u16string body(p->pBody, p->Header.cbBody / 2);
  const size_t at = body.find(u"FormListNum=0");
  ASSERT_NE(at, std::u16string::npos);
  body.replace(at, 13, u"FormListNum=1\r\nForm1.szPath=\"C:\\gone.frm\"");
  PresetNode *pGone = Es_NewPresetNode(&p->Header, body.data(), DWORD(body.size() * 2));
  Rec().bOverlay = 1;
  Rec().nFormListPos = 0;
  Es_ApplyPreset(pGone, sheet_->page());
  EXPECT_EQ(Area().pFormFiles->pFirst, nullptr);
  EXPECT_EQ(+Rec().bOverlay, 0);
  EXPECT_EQ(+Rec().nFormListPos, -1);
  Es_FreePresetNode(p);
  Es_FreePresetNode(pGone);
}

TEST_F(PresetApplyTest, TheCurrentPresetIsSelectedOnlyWhileItStillMatches) {
  PresetList *pList = Es_LoadPresetList(sheet_->page());
  ASSERT_NE(pList, nullptr);
  PresetNode *p = Save(u"Mine", {});
  ASSERT_EQ(Es_AppendPreset(pList, p, 1), 1);
  Rec().nEasySetState = 2;
  Str_CopyWide(Rec().szEasySetName, ES_NAME_CCH, u"Mine");
  Es_SelectCurrentPreset(sheet_->page(), pList, 1);
  EXPECT_EQ(pList->pCurrent, p);
  Rec().nCopies = int16_t(Rec().nCopies + 1);
  Rec().nEasySetState = 2;
  // Copies are not restored by the preset (byte 1 off): it still matches.
  Es_SelectCurrentPreset(sheet_->page(), pList, 1);
  EXPECT_EQ(pList->pCurrent, p);
  Rec().bTonerSave = uint8_t(!Rec().bTonerSave);
  Es_SelectCurrentPreset(sheet_->page(), pList, 1);
  EXPECT_EQ(pList->pCurrent, nullptr);
  // A deleted preset's name selects nothing.
  Str_CopyWide(Rec().szEasySetName, ES_NAME_CCH, u"Deleted");
  Es_SelectCurrentPreset(sheet_->page(), pList, 0);
  EXPECT_EQ(pList->pCurrent, nullptr);
  Es_DestroyPresetList(pList);
}

// ---- the user's stored credentials

// The credential members of a settings record, as one comparable value.
struct Credentials {
  int type = 0;
  std::u16string user;
  std::vector<BYTE> userPass;
  std::string department;
  std::vector<BYTE> departmentPass;
  int server = 0;
  std::vector<BYTE> securePass;
};

// "type 1 user "Alice" pass 9a00 department "AB" pass 01 server 2 secure 55".
std::string Describe(const Credentials &c) {
  auto hex = [](const std::vector<BYTE> &b) {
    std::string s;
    char two[3];
    for (BYTE v : b) snprintf(two, sizeof two, "%02x", v), s += two;
    return s;
  };
  return "type " + std::to_string(c.type) + " user \"" + std::string(c.user.begin(), c.user.end()) + "\" pass " +
         hex(c.userPass) + " department \"" + c.department + "\" pass " + hex(c.departmentPass) + " server " +
         std::to_string(c.server) + " secure " + hex(c.securePass);
}

Credentials CredentialsOf(const OEMDEV &o) {
  Credentials c;
  c.type = o.nRecipientUserType;
  WCHAR name[81];
  memcpy(name, reinterpret_cast<const BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), sizeof name);
  name[80] = 0;
  c.user = name;
  const int16_t nUser = o.nRecipientPasswordLen, nDepartment = o.nDepartmentPasswordLen, nSecure = o.nSecPasswordLen;
  c.userPass.assign(o.byRecipientPassword, o.byRecipientPassword + (nUser > 0 ? nUser : 0));
  char department[9];
  memcpy(department, o.szDepartmentName, sizeof department);
  department[8] = 0;
  c.department = department;
  c.departmentPass.assign(o.byDepartmentPassword, o.byDepartmentPassword + (nDepartment > 0 ? nDepartment : 0));
  c.server = o.nServerSetting;
  c.securePass.assign(o.bySecPassword, o.bySecPassword + (nSecure > 0 ? nSecure : 0));
  return c;
}

void SetCredentials(OEMDEV &o, const Credentials &c) {
  o.nRecipientUserType = uint8_t(c.type);
  WCHAR name[81] = {};
  memcpy(name, c.user.data(), std::min(c.user.size(), size_t(80)) * 2);
  memcpy(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), name, sizeof name);
  memset(o.byRecipientPassword, 0, sizeof o.byRecipientPassword);
  memcpy(o.byRecipientPassword, c.userPass.data(), c.userPass.size());
  o.nRecipientPasswordLen = int16_t(c.userPass.size());
  memset(o.szDepartmentName, 0, sizeof o.szDepartmentName);
  memcpy(o.szDepartmentName, c.department.data(), std::min(c.department.size(), size_t(8)));
  memset(o.byDepartmentPassword, 0, sizeof o.byDepartmentPassword);
  memcpy(o.byDepartmentPassword, c.departmentPass.data(), c.departmentPass.size());
  o.nDepartmentPasswordLen = int16_t(c.departmentPass.size());
  o.nServerSetting = int16_t(c.server);
  memset(o.bySecPassword, 0, sizeof o.bySecPassword);
  memcpy(o.bySecPassword, c.securePass.data(), c.securePass.size());
  o.nSecPasswordLen = int16_t(c.securePass.size());
}

// Cipher bytes as the credential cipher leaves them (a zero byte among them).
const Credentials kStored = {1, u"Alice Example", {0x9A, 0x00, 0x41, 0xFF, 0x10}, "ABCDEFGH", {0x01, 0x00, 0xEE},
                             2, {0x55, 0xAA, 0x00, 0x7F}};
const Credentials kNone = {0, u"", {}, "", {}, 1, {}};

class StoredCredentialsTest : public PresetApplyTest {
 protected:
  // The credentials a new sheet over the printer takes when its first page
  // opens; its record starts as the document's, with other credentials.
  Credentials NewSheetTakes() {
    SetCredentials(Record(), {0, u"From the document", {7, 7}, "DOC", {8}, 5, {9}});
    UiSheet other(hPrinter_);
    other.state().WorkSettings = *settings_;
    Es_LoadSheetStores(other.page());
    EXPECT_EQ(+other.workArea().bCredentialsLoaded, 1);
    const Credentials c = CredentialsOf(other.record());
    Es_FreeSheetStores(other.page());
    return c;
  }
  HKEY Subkey(const char16_t *name) {
    HKEY h = nullptr;
    const BOOL opened = name == std::u16string(u"Authentication")   ? Auth_OpenAuthenticationKey(hPrinter_, CompanyName, &h)
                        : name == std::u16string(u"AccountTrack") ? Auth_OpenAccountTrackKey(hPrinter_, CompanyName, &h)
                                                                   : Auth_OpenSecurePrintKey(hPrinter_, CompanyName, &h);
    EXPECT_TRUE(opened) << std::string(name, name + lstrlenW(name));
    return h;
  }
};

TEST_F(StoredCredentialsTest, ANewSheetTakesTheStoredCredentialsAsTheyAreStored) {
  struct Value {
    const char16_t *subkey, *name;
    DWORD type;
    std::vector<BYTE> bytes;  // empty: the value is deleted
  };
  auto wide = [](const std::u16string &t) {
    std::vector<BYTE> b(reinterpret_cast<const BYTE *>(t.c_str()), reinterpret_cast<const BYTE *>(t.c_str()) + (t.size() + 1) * 2);
    return b;
  };
  struct Case {
    const char *name;
    bool saved;  // the store written by a sheet's save of kStored first
    std::vector<Value> values;
    Credentials expected;
  } cases[] = {
      {"as a sheet saved them", true, {}, kStored},
      {"nothing stored", false,
       {{u"Authentication", u"UserType", REG_DWORD, {}}, {u"Authentication", u"UserName", REG_SZ, {}},
        {u"Authentication", u"UserPass", REG_BINARY, {}}, {u"Authentication", u"UserServerSetting", REG_DWORD, {}},
        {u"AccountTrack", u"DepartmentName", REG_SZ, {}}, {u"AccountTrack", u"DepartmentPass", REG_BINARY, {}},
        {u"SecurePrint", u"Pass", REG_BINARY, {}}},
       kNone},
      {"values too large for their members, or of another type", true,
       {{u"Authentication", u"UserName", REG_SZ, wide(std::u16string(81, u'n'))},
        {u"Authentication", u"UserPass", REG_BINARY, std::vector<BYTE>(82, 0x11)},
        {u"Authentication", u"UserServerSetting", REG_SZ, wide(u"3")},
        {u"AccountTrack", u"DepartmentName", REG_SZ, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0}},
        {u"AccountTrack", u"DepartmentPass", REG_BINARY, std::vector<BYTE>(74, 0x22)},
        {u"SecurePrint", u"Pass", REG_DWORD, {1, 0, 0, 0}}},
       {1, u"", {}, "", {}, 1, {}}},
      {"a name of 80 characters and a department of 8 are kept whole", true,
       {{u"Authentication", u"UserName", REG_SZ, wide(std::u16string(80, u'n'))}},
       {1, std::u16string(80, u'n'), kStored.userPass, "ABCDEFGH", kStored.departmentPass, 2, kStored.securePass}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.saved) {
      OEMDEV o = Rec();
      SetCredentials(o, kStored);
      ASSERT_TRUE(Auth_SaveUserCredentials(hPrinter_, CompanyName, &o));
    }
    for (const Value &v : c.values) {
      HKEY h = Subkey(v.subkey);
      const std::string ansi(v.name, v.name + lstrlenW(v.name));
      if (v.bytes.empty())
        RegDeleteValueW(h, v.name);
      else if (ansi == "DepartmentName")  // an ANSI text, as the store keeps it
        ASSERT_EQ(RegSetValueExA(h, ansi.c_str(), 0, v.type, v.bytes.data(), DWORD(v.bytes.size())), ERROR_SUCCESS);
      else
        ASSERT_EQ(RegSetValueExW(h, v.name, 0, v.type, v.bytes.data(), DWORD(v.bytes.size())), ERROR_SUCCESS);
      RegCloseKey(h);
    }
    EXPECT_EQ(Describe(NewSheetTakes()), Describe(c.expected));
  }
}

TEST_F(StoredCredentialsTest, ASheetTakesThemOnceAndItsSaveStoresWhatItsUserChanged) {
  // This sheet loaded its stores (nothing stored yet) when it opened.
  ASSERT_EQ(+Area().bCredentialsLoaded, 1);
  EXPECT_EQ(Describe(CredentialsOf(Rec())), Describe(kNone));
  // What the user enters in the sheet is not read over by a later page.
  SetCredentials(Rec(), kStored);
  OEMDEV other = Rec();
  SetCredentials(other, {1, u"Someone else", {1}, "X", {2}, 3, {4}});
  ASSERT_TRUE(Auth_SaveUserCredentials(hPrinter_, CompanyName, &other));
  Es_LoadSheetStores(sheet_->page());
  EXPECT_EQ(Describe(CredentialsOf(Rec())), Describe(kStored));
  // The sheet's save stores them, and the next sheet takes them.
  EXPECT_EQ(Es_SaveSheetStores(sheet_->page()), 1);
  EXPECT_EQ(Describe(NewSheetTakes()), Describe(kStored));
  // A preset of these settings carries none of them.
  PresetNode *p = Save(u"With credentials", {});
  ASSERT_NE(p, nullptr);
  const std::u16string body(p->pBody, p->Header.cbBody / 2);
  EXPECT_EQ(body.find(u"Alice"), std::u16string::npos);
  EXPECT_EQ(body.find(u"ABCDEFGH"), std::u16string::npos);
  Es_FreePresetNode(p);
}

// ---- factory presets

class FactoryPresetTest : public PresetStoreTest {
 protected:
  // A printer added by the printer interface has its presets already: they
  // are taken away, marker included.
  void SetUp() override {
    PresetStoreTest::SetUp();
    Forget(hAdmin_);
  }
  static void Forget(HANDLE h) {
    DeletePrinterDataW(h, const_cast<LPWSTR>(ES_INSTALLED_VALUE));
    DeletePrinterDataW(h, const_cast<LPWSTR>(ES_FIRST_OEMDEV_VALUE));
    ListHolder none;
    ASSERT_EQ(Es_SaveSharedPresets(none.p, h), 1);
  }
  // A description of the "EasySet" sections and the preset files beside it.
  std::u16string Install(const std::string &sections) {
    std::vector<uint8_t> bytes;
    std::string error;
    xdtc::Options options;
    EXPECT_TRUE(xdtc::Compile(sections, options, &bytes, &error)) << error;
    const std::string path = HomeDir() + "/FACT.XDT";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return TestWinPath(path);
  }
  void PresetFile(const char *file, const std::string &name, const std::string &model, const std::string &language,
                  int copies) {
    std::ofstream(HomeDir() + "/" + file, std::ios::binary)
        << "\xEF\xBB\xBF[DriverInfo]\r\nmodel=\"" << model << "\"\r\nversion=\"1.2.6\"\r\nversionnum=1\r\nsystem=\"\"\r\n"
        << "language=\"" << language << "\"\r\n\r\n[EasySetName]\r\nname=\"" << name << "\"\r\ncomment=\"\"\r\n\r\n"
        << "[OEMDEV]\r\nnCopies=" << copies << "\r\nnDuplex=2\r\n";
  }
  std::string Driver() {
    const std::u16string d = kSettingsDriver;
    return std::string(d.begin(), d.end());
  }
};

TEST_F(FactoryPresetTest, FactoryPresetsAreInstalledOnceAndKeepAnAdministratorsOwn) {
  PresetFile("A.VQS", "", Driver(), "", 4);
  PresetFile("B.VQS", "Second", Driver(), "en-us", 1);
  PresetFile("C.VQS", "Second", Driver(), "", 1);         // a name already given
  PresetFile("D.VQS", "Other", Driver(), "DE-DE", 1);     // another language
  PresetFile("E.VQS", "Model", "Another Model", "", 1);  // another model
  PresetFile("F.VQS", "Mine", Driver(), "", 1);          // an administrator's preset has the name
  const std::u16string xdt = Install(
      "section EasySet items\n  default A\n  A = \"A.VQS\"\n  B = \"B.VQS\"\n  C = \"C.VQS\"\n  D = \"D.VQS\"\n"
      "  E = \"E.VQS\"\n  F = \"F.VQS\"\n  G = \"MISSING.VQS\"\nend\n"
      "section EasySetName_A items\n  name = \"First\"\n  comment = \"Line one\\\\nline two\"\nend\n");
  // The printer already has an administrator's preset and an older factory one.
  ListHolder before;
  before.Add(Node(u"Mine", 10), 0);
  PresetNode *pOldFactory = Node(u"First", 10);
  pOldFactory->Header.nFixed = 1;
  before.Add(pOldFactory, 0);
  ASSERT_EQ(Es_SaveSharedPresets(before.p, hAdmin_), 1);

  ASSERT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 1);
  ListHolder after;
  Es_LoadSharedPresets(hAdmin_, after.p);
  EXPECT_EQ(Names(after.p), "s:Mine,s:First,s:Second");
  const PresetNode *pFirst = after.p->pFirst->pNext;
  EXPECT_EQ(+pFirst->Header.nFixed, 1);
  EXPECT_GT(pFirst->Header.cbBody, 10u) << "the older factory preset was replaced";
  WCHAR comment[ES_COMMENT_CCH];
  memcpy(comment, pFirst->Header.szComment, sizeof comment);
  EXPECT_EQ(std::u16string(comment), u"Line one\r\nline two");
  EXPECT_EQ(+after.p->pFirst->Header.nFixed, 0) << "the administrator's own preset stays";
  // The default item's settings are the printer's first defaults.
  OEMDEV first = {};
  DWORD type = 0, cb = 0;
  ASSERT_EQ(GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_FIRST_OEMDEV_VALUE), &type, reinterpret_cast<LPBYTE>(&first),
                            sizeof first, &cb),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(cb, sizeof(OEMDEV));
  EXPECT_EQ(+first.nEasySetState, 1);
  EXPECT_EQ(Text(first.szEasySetName), u"First");
  EXPECT_EQ(+first.nDuplex, 2);
  EXPECT_EQ(+first.nCopies, +g_DefaultOemDev.nCopies) << "copies are not restored under the module default mask";

  // Once only: a second call changes nothing.
  ListHolder none;
  ASSERT_EQ(Es_SaveSharedPresets(none.p, hAdmin_), 1);
  EXPECT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 1);
  EXPECT_EQ(LoadShared(), "");
}

// The first settings carry the watermark as a sheet shows it once it has
// applied their preset: the stored shared watermark at their list position
// (the first for a position past the list), or, for a watermark that is on
// and stored, its own record and position; without stored watermarks the
// preset's own record stays, at position 0.
TEST_F(FactoryPresetTest, TheFirstSettingsCarryTheStoredWatermarkAtTheirListPosition) {
  const std::u16string xdt = Install("section EasySet items\n  default A\n  A = \"A.VQS\"\nend\n");
  struct Case {
    const char *name;
    int nStored;   // shared watermarks stored, from the built-in table
    int bWmk, nPos;
    int nOwn;      // the preset's own watermark: stored record k, or -1 the built-in settings'
    int nExpected; // the stored record expected, or -1 the preset's own
    int nPosAfter;
  } cases[] = {
      {"nothing stored", 0, 0, 1, -1, -1, 0},
      {"position 1", 3, 0, 1, -1, 1, 1},
      {"a position past the list", 3, 0, 5, -1, 0, 0},
      {"on, stored at 2", 3, 1, 0, 2, 2, 2},
      {"on, not stored", 3, 1, 1, -1, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Forget(hAdmin_);
    ASSERT_TRUE(Wm_SaveSharedWatermarks(kPrinter, DefaultWatermarkTable, c.nStored));
    auto settings = std::make_unique<OEMDEV>();
    memcpy(static_cast<void *>(settings.get()), &g_DefaultOemDev, sizeof(OEMDEV));
    settings->bWmk = uint8_t(c.bWmk);
    settings->wWmkListPos = uint16_t(c.nPos);
    if (c.nOwn >= 0) memcpy(&settings->WmkInfo, &DefaultWatermarkTable[c.nOwn], sizeof(WatermarkRecord));
    PresetHeader header = Header(u"A");
    Str_CopyWide(header.szModel, 32, kSettingsDriver);
    SettingTextPtr doc(Stx_CreateDocument());
    ASSERT_TRUE(doc && Es_XferHeader(1, doc.get(), nullptr, &header, nullptr) &&
                Es_XferOemDev(1, doc.get(), 0, settings.get(), std::vector<BYTE>(8, 1).data()));
    ASSERT_TRUE(Stx_WriteFile(doc.get(), TestWinPath(HomeDir() + "/A.VQS").c_str()));
    ASSERT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 1);
    auto first = std::make_unique<OEMDEV>();
    DWORD type = 0, cb = 0;
    ASSERT_EQ(GetPrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_FIRST_OEMDEV_VALUE), &type,
                              reinterpret_cast<LPBYTE>(first.get()), sizeof(OEMDEV), &cb),
              DWORD(ERROR_SUCCESS));
    WatermarkRecord expected;
    memcpy(&expected, c.nExpected >= 0 ? &DefaultWatermarkTable[c.nExpected] : &settings->WmkInfo, sizeof expected);
    if (c.nExpected >= 0) Odm_ValidateWatermarkFont(&expected);  // as the sheet's lists hold them
    EXPECT_EQ(memcmp(&first->WmkInfo, &expected, sizeof expected), 0);
    EXPECT_EQ(+first->wWmkListPos, c.nPosAfter);
    EXPECT_EQ(+first->bWmk, c.bWmk) << "the watermark is switched on or off as the preset has it";
  }
}

TEST_F(FactoryPresetTest, AnEmptyListIsInstalledAndAMissingDescriptionIsNot) {
  const std::u16string missing = TestWinPath(HomeDir() + "/NONE.XDT");
  EXPECT_EQ(Es_InstallFactoryPresets(hAdmin_, missing.c_str()), 0);
  EXPECT_EQ(DataSize(ES_INSTALLED_VALUE), -1);
  const std::u16string xdt = Install("section EasySet items\nend\n");
  EXPECT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 1);
  EXPECT_EQ(DataCount(), 0u);
  EXPECT_EQ(DataSize(ES_INSTALLED_VALUE), 4);
  // A shared store that cannot be written leaves the marker unset.
  DeletePrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_INSTALLED_VALUE));
  Standin_FailPrinterDataWritesAfter(0, 1000, 0);
  EXPECT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 0);
  Standin_FailPrinterDataWrites(0, 0);
  EXPECT_EQ(DataSize(ES_INSTALLED_VALUE), -1);
}

TEST_F(FactoryPresetTest, AMonoDriverTakesTheColourDriversFilesOfItsLanguage) {
  InstallSettingsDriver(kSettingsMonoDriver);
  AddSettingsPrinter(u"Mono", kSettingsMonoDriver);
  HANDLE hMono = OpenSettingsPrinter(u"Mono");
  ASSERT_NE(hMono, nullptr);
  Forget(hMono);
  PresetFile("A.VQS", "Colour", Driver(), "", 1);
  PresetFile("B.VQS", "Other language", Driver(), "DE-DE", 1);
  PresetFile("C.VQS", "Another", "ZT9000 PCL XL", "", 1);
  const std::u16string xdt = Install("section EasySet items\n  A = \"A.VQS\"\n  B = \"B.VQS\"\n  C = \"C.VQS\"\nend\n");
  EXPECT_EQ(Es_InstallFactoryPresets(hMono, xdt.c_str()), 1);
  ListHolder list;
  Es_LoadSharedPresets(hMono, list.p);
  EXPECT_EQ(Names(list.p), "s:Colour");
  // The first defaults of a monochrome printer are monochrome.
  OEMDEV first = {};
  DWORD type = 0, cb = 0;
  PresetFile("A.VQS", "Colour", Driver(), "", 1);
  Forget(hMono);
  const std::u16string withDefault = Install("section EasySet items\n  default A\n  A = \"A.VQS\"\nend\n");
  ASSERT_EQ(Es_InstallFactoryPresets(hMono, withDefault.c_str()), 1);
  ASSERT_EQ(GetPrinterDataW(hMono, const_cast<LPWSTR>(ES_FIRST_OEMDEV_VALUE), &type, reinterpret_cast<LPBYTE>(&first),
                            sizeof first, &cb),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(+first.nColorMode, 1);
  // The colour driver takes only its own model's file.
  EXPECT_EQ(Es_InstallFactoryPresets(hAdmin_, xdt.c_str()), 1);
  EXPECT_EQ(LoadShared(), "s:Colour");
  ClosePrinter(hMono);
}

}  // namespace
