// The stored watermarks: the shared and private lists, their order and the
// built-in watermarks, written so that an interrupted save loses nothing
// (value_journal.h: the old list is kept aside under backup names with a
// mark until the new one is whole; the order keeps its own backup the same
// way).
#include "watermark/store.h"

#include <win/strsafe.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include <cstring>

#include "user_key.h"
#include "core/value_journal.h"

namespace {

// Builds a record at compile time: each string is copied up to its terminator, the rest of the
// record stays zero, the font is Arial and the COLORREF 0x0000FF is red.
constexpr WatermarkRecord Row(const char *key, const char16_t *title, const char16_t *text, int16_t style,
                              uint16_t size, int16_t angle, int32_t x, int32_t y, uint16_t frame) {
  WatermarkRecord r{};
  for (int i = 0; key[i]; ++i) r.szKey[i] = key[i];
  for (int i = 0; title[i]; ++i) r.szWmkTitle[i] = title[i];
  for (int i = 0; text[i]; ++i) r.szWmkStr[i] = text[i];
  const char16_t *font = u"Arial";
  for (int i = 0; font[i]; ++i) r.szFontName[i] = font[i];
  r.nStyle = style;
  r.wSize = size;
  r.crColor = 0x0000FF;
  r.nAngle = angle;
  r.ptWmkPos = {x, y};
  r.wFrame = frame;
  return r;
}

}  // namespace

// The zero record at the end has an empty title, which is where Wm_CountTable stops, so the table
// counts six.
const WatermarkRecord DefaultWatermarkTable[WM_BUILTIN_COUNT + 1] = {
    Row("WM_001", u"CONFIDENTIAL", u"Confidential", 1, 200, 0, 0, 0, 2),
    Row("WM_002", u"TOP SECRET", u"Top Secret", 3, 48, 0, 28, -36, 3),
    Row("WM_003", u"COPY", u"Copy", 3, 48, 0, 28, -36, 3),
    Row("WM_004", u"DO NOT COPY", u"Do Not Copy", 3, 48, -45, 50, -50, 3),
    Row("WM_005", u"DRAFT", u"Draft", 1, 114, 45, 0, 0, 1),
    Row("WM_006", u"FINAL", u"Final", 1, 88, 45, 0, 0, 1),
    WatermarkRecord{},
};

// An empty record with the usual style, a size of 72, an angle of 0, the centre position and frame
// 1.
const WatermarkRecord BlankWatermarkTemplate = Row("", u"", u"", 1, 72, 0, 0, 0, 1);

// ---- text fields

namespace {

template <size_t N>
void GetField(const WatermarkRecord *p, size_t offset, WCHAR (&out)[N]) {
  // The output is zeroed first, so a null record gives an empty string.
  memset(out, 0, sizeof out);
  // N - 1 characters are copied from the field's offset, and the last element stays zero.
  if (p) memcpy(out, reinterpret_cast<const BYTE *>(p) + offset, (N - 1) * sizeof(WCHAR));
}
void SetField(WatermarkRecord *p, size_t offset, size_t cch, LPCWSTR pszText) {
  if (!p) return;
  BYTE *pField = reinterpret_cast<BYTE *>(p) + offset;
  memset(pField, 0, cch * sizeof(WCHAR));
  // At most cch - 1 characters are copied, one WCHAR at a time, stopping at the text's terminator;
  // a null text leaves the field empty.
  for (size_t i = 0; pszText && i + 1 < cch && pszText[i]; ++i) memcpy(pField + i * sizeof(WCHAR), &pszText[i], sizeof(WCHAR));
}

// Every text field of a record read from a store ends within its field.
void TerminateFields(WatermarkRecord *p) {
  BYTE *b = reinterpret_cast<BYTE *>(p);
  const WCHAR zero = 0;
  // Byte 31 of szKey, and the last WCHAR of each wide field, are zeroed, so a record stored with
  // arbitrary bytes still has ended strings.
  b[offsetof(WatermarkRecord, szKey) + 31] = 0;
  memcpy(b + offsetof(WatermarkRecord, szWmkTitle) + (WM_TITLE_CCH - 1) * 2, &zero, 2);
  memcpy(b + offsetof(WatermarkRecord, szWmkStr) + (WM_TEXT_CCH - 1) * 2, &zero, 2);
  memcpy(b + offsetof(WatermarkRecord, szFontName) + (WM_FONT_CCH - 1) * 2, &zero, 2);
}

}  // namespace

void Wm_GetTitle(const WatermarkRecord *p, WCHAR (&sz)[WM_TITLE_CCH]) { GetField(p, offsetof(WatermarkRecord, szWmkTitle), sz); }
void Wm_GetText(const WatermarkRecord *p, WCHAR (&sz)[WM_TEXT_CCH]) { GetField(p, offsetof(WatermarkRecord, szWmkStr), sz); }
void Wm_GetFontName(const WatermarkRecord *p, WCHAR (&sz)[WM_FONT_CCH]) { GetField(p, offsetof(WatermarkRecord, szFontName), sz); }
void Wm_SetTitle(WatermarkRecord *p, LPCWSTR psz) { SetField(p, offsetof(WatermarkRecord, szWmkTitle), WM_TITLE_CCH, psz); }
void Wm_SetText(WatermarkRecord *p, LPCWSTR psz) { SetField(p, offsetof(WatermarkRecord, szWmkStr), WM_TEXT_CCH, psz); }
void Wm_SetFontName(WatermarkRecord *p, LPCWSTR psz) { SetField(p, offsetof(WatermarkRecord, szFontName), WM_FONT_CCH, psz); }

// Both titles are cut to WM_TITLE_CCH - 1 characters and zero-padded before the whole buffers are
// compared, so the match is exact and case-sensitive, and a null title equals an empty one.
BOOL Wm_TitleIs(const WatermarkRecord *p, LPCWSTR pszTitle) {
  WCHAR sz[WM_TITLE_CCH];
  Wm_GetTitle(p, sz);
  WCHAR szOther[WM_TITLE_CCH] = {};
  for (int i = 0; pszTitle && i < WM_TITLE_CCH - 1 && pszTitle[i]; ++i) szOther[i] = pszTitle[i];
  return memcmp(sz, szOther, sizeof sz) == 0;
}

// Counts records up to the first one whose title is empty, so the table must end with such a
// record.
int Wm_CountTable(const WatermarkRecord *pTable) {
  int n = 0;
  if (!pTable) return 0;
  for (;; ++n) {
    WCHAR sz[WM_TITLE_CCH];
    Wm_GetTitle(&pTable[n], sz);
    if (!sz[0]) return n;
  }
}

// ---- the two kinds of store

namespace {

// ---- the lists: "WMInfoCnt" and "WaterMark1" ..., kept aside as
// "WMInfoCntOld" (the mark) and "WaterMarkOld1" ...

constexpr DWORD kRecordSize = sizeof(WatermarkRecord);

// exact: each record must be 449 bytes (shared), else it may be shorter and
// the rest stays zero (private).
JournalListSpec ListSpec(BOOL bExact) {
  return {u"WMInfoCnt", u"WaterMark%d", u"WMInfoCntOld", u"WaterMarkOld%d", 1, WM_STORE_MAX_RECORDS,
          kRecordSize, bExact, REG_BINARY, JOURNAL_ALL_OR_NOTHING};
}

// The list as it loads: its count and a block of count + 1 records, or -1
// and no block.
int LoadList(const ValueStore &s, BOOL bExact, WatermarkRecord **pp) {
  *pp = nullptr;
  JournalValues values;
  if (!Jnl_LoadList(s, ListSpec(bExact), &values)) return -1;
  // GPTR zero-fills the extra record after the loaded ones, so it ends the block for
  // Wm_CountTable.
  auto *p = static_cast<WatermarkRecord *>(GlobalAlloc(GPTR, (values.size() + 1) * kRecordSize));
  if (!p) return -1;
  for (size_t i = 0; i < values.size(); ++i) {
    // A private record may be shorter than kRecordSize; its remaining bytes stay zero.
    memcpy(&p[i], values[i].data(), values[i].size());
    TerminateFields(&p[i]);
  }
  *pp = p;
  return int(values.size());
}

BOOL SaveList(const ValueStore &s, BOOL bExact, const WatermarkRecord *pRecords, int nCount) {
  // A count from 0 to WM_STORE_MAX_RECORDS; each record is stored as its raw bytes.
  if (!pRecords || nCount < 0 || nCount > WM_STORE_MAX_RECORDS) return FALSE;
  JournalValues values(static_cast<size_t>(nCount));
  for (int i = 0; i < nCount; ++i) {
    const BYTE *p = reinterpret_cast<const BYTE *>(&pRecords[i]);
    values[size_t(i)].assign(p, p + kRecordSize);
  }
  return Jnl_SaveList(s, ListSpec(bExact), values);
}

// ---- the per-user key

HKEY OpenUserKey(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszSubKey, BOOL bCreate) {
  WCHAR szPath[1024];
  // The key path is "Software\<company>\<driver>\<printer>", up to 1024 characters.
  if (!Wm_UserKeyPath(pszPrinter, pszDriver, szPath, 1024)) return nullptr;
  // A subkey is appended after a backslash; a path that does not fit gives no key.
  if (pszSubKey && FAILED(StringCchCatW(szPath, 1024, u"\\")) ) return nullptr;
  if (pszSubKey && FAILED(StringCchCatW(szPath, 1024, pszSubKey))) return nullptr;
  HKEY hKey = nullptr;
  // bCreate chooses between making the key under HKEY_CURRENT_USER and only opening an existing
  // one.
  const LONG err = bCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
                           : RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_ALL_ACCESS, &hKey);
  return err == ERROR_SUCCESS ? hKey : nullptr;
}

// ---- the order: "WMOrder00" ... up to the first missing number, kept aside
// as "WMOrderOld00" ... with the mark "WMOrderOldCnt"

constexpr LPCWSTR kOrderKey = u"WMOrder";
constexpr LPCWSTR kOrderEntry = u"WMOrder%02d";
constexpr LPCWSTR kOrderBackupCount = u"WMOrderOldCnt";
constexpr LPCWSTR kOrderBackupEntry = u"WMOrderOld%02d";
constexpr DWORD kOrderMax = 2 * WM_STORE_MAX_RECORDS;  // entries read at most
constexpr DWORD kEntrySize = sizeof(WatermarkOrderEntry);

// For example, kOrderEntry with 3 gives "WMOrder03".
void OrderName(LPWSTR psz, LPCWSTR pszFormat, DWORD n) { StringCchPrintfW(psz, 32, pszFormat, int(n)); }

BOOL ReadEntry(const ValueStore &s, LPCWSTR pszFormat, DWORD i, WatermarkOrderEntry *p) {
  WCHAR szName[32];
  OrderName(szName, pszFormat, i);
  WatermarkOrderEntry e = {};
  DWORD cb = 0;
  // An entry must be exactly kEntrySize bytes, otherwise it counts as absent.
  if (s.Read(szName, &e, kEntrySize, &cb) != ERROR_SUCCESS || cb != kEntrySize) return FALSE;
  // The name is ended within its field, whatever the stored bytes were.
  e.szName[31] = 0;
  *p = e;
  return TRUE;
}

// The stored entries as they load: those kept aside while a mark stands,
// else those up to the first missing number; at most kOrderMax. -1 when a
// mark stands over an unreadable backup (the caller reads the values).
int ReadKeptEntries(const ValueStore &s, WatermarkOrderEntry *p) {
  DWORD n = 0;
  // No mark, or a mark above kOrderMax, gives -1.
  if (!s.ReadCount(kOrderBackupCount, &n) || n > kOrderMax) return -1;
  for (DWORD i = 0; i < n; ++i)
    if (!ReadEntry(s, kOrderBackupEntry, i, &p[i])) return -1;
  return int(n);
}
int ReadStoredEntries(const ValueStore &s, WatermarkOrderEntry *p) {
  DWORD n = 0;
  while (n < kOrderMax && ReadEntry(s, kOrderEntry, n, &p[n])) ++n;
  return int(n);
}

BOOL WriteEntries(const ValueStore &s, LPCWSTR pszFormat, const WatermarkOrderEntry *p, DWORD n) {
  for (DWORD i = 0; i < n; ++i) {
    WCHAR szName[32];
    OrderName(szName, pszFormat, i);
    if (s.Write(szName, REG_BINARY, &p[i], kEntrySize) != ERROR_SUCCESS) return FALSE;
  }
  return TRUE;
}
// Removes pszFormat's values from nFrom on up to the first missing one;
// FALSE when a removal fails otherwise.
BOOL RemoveEntriesFrom(const ValueStore &s, LPCWSTR pszFormat, DWORD nFrom) {
  for (DWORD i = nFrom; i < kOrderMax; ++i) {
    WCHAR szName[32];
    OrderName(szName, pszFormat, i);
    const DWORD err = s.Remove(szName);
    // The first absent number ends the removal successfully.
    if (err == ERROR_FILE_NOT_FOUND) return TRUE;
    if (err != ERROR_SUCCESS) return FALSE;
  }
  return TRUE;
}

// The kept entries become the current order and anything after them is removed; only then does the
// mark go, so an interruption here leaves the mark standing and the rollback repeats.
BOOL RollBackOrder(const ValueStore &s, const WatermarkOrderEntry *p, DWORD n) {
  if (!WriteEntries(s, kOrderEntry, p, n) || !RemoveEntriesFrom(s, kOrderEntry, n)) return FALSE;
  if (s.Remove(kOrderBackupCount) != ERROR_SUCCESS) return FALSE;
  // Once the mark is gone the backup entries are no longer read, so a failure to remove them is
  // ignored.
  RemoveEntriesFrom(s, kOrderBackupEntry, 0);
  return TRUE;
}

struct EntryBlock {
  // The block is allocated when the object is made; p is null without memory, and each user checks
  // it.
  WatermarkOrderEntry *p = static_cast<WatermarkOrderEntry *>(GlobalAlloc(GPTR, kOrderMax * kEntrySize));
  ~EntryBlock() {
    if (p) GlobalFree(p);
  }
  EntryBlock() = default;
  // Copying is deleted, so the block is freed exactly once.
  EntryBlock(const EntryBlock &) = delete;
  EntryBlock &operator=(const EntryBlock &) = delete;
};

BOOL HasTitle(int n, const WatermarkRecord *p, LPCWSTR pszTitle) {
  for (int i = 0; p && i < n; ++i)
    if (Wm_TitleIs(&p[i], pszTitle)) return TRUE;
  return FALSE;
}
BOOL HasEntry(const WatermarkOrderEntry *p, int n, BOOL bShared, LPCWSTR pszTitle) {
  for (int i = 0; i < n; ++i)
    if ((p[i].nKind != 0) == (bShared != FALSE) && memcmp(p[i].szName, pszTitle, sizeof p[i].szName) == 0)
      return TRUE;
  return FALSE;
}

}  // namespace

BOOL Wm_UserKeyPath(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszPath, DWORD cchPath) {
  if (!pszPrinter || !pszDriver || !pszPath) return FALSE;
  while (*pszPrinter == u'\\') ++pszPrinter;
  return SUCCEEDED(StringCchPrintfW(pszPath, cchPath, u"Software\\%s\\%s\\%s", CompanyName, pszDriver, pszPrinter));
}

// ---- the lists

void Wm_InstallDefaultWatermarks(HANDLE hPrinter) {
  if (!hPrinter) return;
  const int nRows = Wm_CountTable(DefaultWatermarkTable);
  ValueStore s;
  s.hPrinter = hPrinter;
  DWORD nStored = 0;
  // The built-in table is saved only when the stored count is absent or smaller than the table;
  // with 6 rows, a stored count of 6 keeps the list.
  if (s.ReadCount(u"WMInfoCnt", &nStored) && nStored >= DWORD(nRows)) return;
  SaveList(s, TRUE, DefaultWatermarkTable, nRows);
}

int Wm_LoadSharedWatermarks(HANDLE hPrinter, WatermarkRecord **ppRecords) {
  if (!ppRecords) return 0;
  *ppRecords = nullptr;
  if (!hPrinter) return 0;
  ValueStore s;
  s.hPrinter = hPrinter;
  const int n = LoadList(s, TRUE, ppRecords);
  // A failed load (-1) is reported as 0 records.
  return n > 0 ? n : 0;
}

BOOL Wm_SaveSharedWatermarks(LPCWSTR pszPrinter, const WatermarkRecord *pRecords, int nCount) {
  if (!pszPrinter || !pRecords) return FALSE;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE hPrinter = nullptr;
  // Writing the shared list needs administer access to the printer.
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, &defaults)) return FALSE;
  ValueStore s;
  s.hPrinter = hPrinter;
  const BOOL bOk = SaveList(s, TRUE, pRecords, nCount);
  ClosePrinter(hPrinter);
  return bOk;
}

int Wm_LoadUserWatermarks(LPCWSTR pszPrinter, LPCWSTR pszDriver, WatermarkRecord **ppRecords) {
  if (!ppRecords) return 0;
  *ppRecords = nullptr;
  ValueStore s;
  // Without the user's key nothing is loaded, and the key is not created.
  s.hKey = OpenUserKey(pszPrinter, pszDriver, nullptr, FALSE);
  if (!s.hKey) return 0;
  const int n = LoadList(s, FALSE, ppRecords);
  RegCloseKey(s.hKey);
  return n > 0 ? n : 0;
}

BOOL Wm_SaveUserWatermarks(LPCWSTR pszPrinter, LPCWSTR pszDriver, const WatermarkRecord *pRecords, int nCount) {
  if (!pRecords) return FALSE;
  ValueStore s;
  s.hKey = OpenUserKey(pszPrinter, pszDriver, nullptr, TRUE);
  if (!s.hKey) return FALSE;
  const BOOL bOk = SaveList(s, FALSE, pRecords, nCount);
  RegCloseKey(s.hKey);
  return bOk;
}

// ---- the order

int Wm_LoadWatermarkOrder(LPCWSTR pszPrinter, LPCWSTR pszDriver, int nShared, const WatermarkRecord *pShared,
                          int nUser, const WatermarkRecord *pUser, WatermarkOrderEntry **ppEntries) {
  if (!ppEntries) return 0;
  *ppEntries = nullptr;
  // A negative count or a null list counts as empty.
  if (nShared < 0 || !pShared) nShared = 0;
  if (nUser < 0 || !pUser) nUser = 0;
  const int nTotal = nShared + nUser;
  if (nTotal == 0) return 0;
  auto *pEntries = static_cast<WatermarkOrderEntry *>(GlobalAlloc(GPTR, size_t(nTotal) * kEntrySize));
  if (!pEntries) return 0;
  int nKept = 0;
  ValueStore s;
  s.hKey = OpenUserKey(pszPrinter, pszDriver, kOrderKey, FALSE);
  if (s.hKey) {
    EntryBlock stored;
    int nStored = 0;
    if (stored.p) {
      // A standing mark means a save was interrupted, so the kept order is written back as the
      // current one before it is read.
      nStored = ReadKeptEntries(s, stored.p);
      if (nStored >= 0)
        RollBackOrder(s, stored.p, DWORD(nStored));
      else
        nStored = ReadStoredEntries(s, stored.p);
    }
    // Stored entries are kept in their order only when their title is still in the list of their
    // kind; for example, the entry of a deleted watermark is dropped.
    for (int i = 0; i < nStored && nKept < nTotal; ++i) {
      const WatermarkOrderEntry &e = stored.p[i];
      const BOOL bFound = e.nKind ? HasTitle(nShared, pShared, e.szName) : HasTitle(nUser, pUser, e.szName);
      if (bFound) pEntries[nKept++] = e;
    }
    RegCloseKey(s.hKey);
  }
  // Titles that have no entry yet follow, the shared ones first and then the private ones, each in
  // list order.
  for (int pass = 0; pass < 2; ++pass) {
    const BOOL bShared = pass == 0;
    const int n = bShared ? nShared : nUser;
    const WatermarkRecord *p = bShared ? pShared : pUser;
    for (int i = 0; i < n && nKept < nTotal; ++i) {
      WCHAR szTitle[WM_TITLE_CCH];
      Wm_GetTitle(&p[i], szTitle);
      if (HasEntry(pEntries, nKept, bShared, szTitle)) continue;
      // nKind is 1 for a shared watermark and 0 for a private one.
      pEntries[nKept].nKind = bShared ? 1 : 0;
      memcpy(pEntries[nKept].szName, szTitle, sizeof szTitle);
      ++nKept;
    }
  }
  if (nKept == 0) {
    GlobalFree(pEntries);
    return 0;
  }
  *ppEntries = pEntries;
  return nKept;
}

BOOL Wm_SaveWatermarkOrder(LPCWSTR pszPrinter, LPCWSTR pszDriver, const WatermarkOrderEntry *pEntries, int nCount) {
  // A null array is allowed only with a count of 0, which clears the stored order.
  if ((!pEntries && nCount > 0) || nCount < 0 || DWORD(nCount) > kOrderMax) return FALSE;
  ValueStore s;
  s.hKey = OpenUserKey(pszPrinter, pszDriver, kOrderKey, TRUE);
  if (!s.hKey) return FALSE;
  BOOL bOk = FALSE;
  do {
    // 1. The old order aside, unless an unfinished save keeps it already.
    EntryBlock old;
    if (!old.p) break;
    // With no mark, the current order is copied aside and the mark is written after it; a mark
    // that already stands keeps the last whole order, so it is not overwritten.
    if (ReadKeptEntries(s, old.p) < 0) {
      const int nOld = ReadStoredEntries(s, old.p);
      if (!WriteEntries(s, kOrderBackupEntry, old.p, DWORD(nOld)) || !s.WriteCount(kOrderBackupCount, DWORD(nOld)))
        break;
    }
    // 2. The new order, then nothing after it.
    if (!WriteEntries(s, kOrderEntry, pEntries, DWORD(nCount)) || !RemoveEntriesFrom(s, kOrderEntry, DWORD(nCount))) {
      // After a failed write, the kept order is put back if it can be read.
      const int nKept = ReadKeptEntries(s, old.p);
      if (nKept >= 0) RollBackOrder(s, old.p, DWORD(nKept));
      break;
    }
    // 3. The mark goes.
    if (s.Remove(kOrderBackupCount) != ERROR_SUCCESS) break;
    RemoveEntriesFrom(s, kOrderBackupEntry, 0);
    bOk = TRUE;
  } while (false);
  RegCloseKey(s.hKey);
  return bOk;
}

// ---- the sheet's copies

void Wm_LoadSheetWatermarks(PageWorkArea *pArea, HANDLE hPrinter, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
  if (!pArea) return;
  // Any earlier copies are freed first, so the sheet never holds two sets.
  Wm_FreeSheetWatermarks(pArea);
  WatermarkRecord *p = nullptr;
  int n = Wm_LoadSharedWatermarks(hPrinter, &p);
  // The counts are capped at the sheet's limits, while the whole block is still kept and later
  // freed.
  pArea->SharedWatermarks.nCount = n < WORKAREA_SHARED_WATERMARKS_MAX ? n : WORKAREA_SHARED_WATERMARKS_MAX;
  pArea->SharedWatermarks.pRecords = p;
  n = Wm_LoadUserWatermarks(pszPrinter, pszDriver, &p);
  pArea->UserWatermarks.nCount = n < WORKAREA_USER_WATERMARKS_MAX ? n : WORKAREA_USER_WATERMARKS_MAX;
  pArea->UserWatermarks.pRecords = p;
  WatermarkOrderEntry *pOrder = nullptr;
  // The order is built from the capped counts, so it refers only to records the sheet shows.
  n = Wm_LoadWatermarkOrder(pszPrinter, pszDriver, pArea->SharedWatermarks.nCount, pArea->SharedWatermarks.pRecords,
                            pArea->UserWatermarks.nCount, pArea->UserWatermarks.pRecords, &pOrder);
  pArea->nOrderCount = n < WORKAREA_WATERMARK_ORDER_MAX ? n : WORKAREA_WATERMARK_ORDER_MAX;
  pArea->pOrder = pOrder;
}

void Wm_FreeSheetWatermarks(PageWorkArea *pArea) {
  if (!pArea) return;
  if (pArea->SharedWatermarks.pRecords) GlobalFree(pArea->SharedWatermarks.pRecords);
  if (pArea->UserWatermarks.pRecords) GlobalFree(pArea->UserWatermarks.pRecords);
  if (pArea->pOrder) GlobalFree(pArea->pOrder);
  // The pointers and counts are zeroed, so a second free does nothing.
  pArea->SharedWatermarks = {};
  pArea->UserWatermarks = {};
  pArea->pOrder = nullptr;
  pArea->nOrderCount = 0;
}

BOOL Wm_SaveSheetWatermarks(const PageWorkArea *pArea, LPCWSTR pszPrinter, LPCWSTR pszDriver, BOOL bShared) {
  if (!pArea) return FALSE;
  const WatermarkRecord empty = {};
  // A null list is passed as one empty record, because the save functions refuse a null pointer.
  auto records = [&](const WatermarkList &l) { return l.pRecords ? l.pRecords : &empty; };
  BOOL bOk = TRUE;
  if (bShared)
    bOk = Wm_SaveSharedWatermarks(pszPrinter, records(pArea->SharedWatermarks), pArea->SharedWatermarks.nCount);
  // The save call comes before && bOk, so it runs even after an earlier failure, and any failure
  // makes the result FALSE.
  bOk = Wm_SaveUserWatermarks(pszPrinter, pszDriver, records(pArea->UserWatermarks), pArea->UserWatermarks.nCount) && bOk;
  // Without an order, a count of 0 is saved, which clears the stored order.
  bOk = Wm_SaveWatermarkOrder(pszPrinter, pszDriver, pArea->pOrder, pArea->pOrder ? pArea->nOrderCount : 0) && bOk;
  return bOk;
}
