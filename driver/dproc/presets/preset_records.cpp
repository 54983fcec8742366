// Presets in memory and in their stores: nodes and the sheet's list, the
// shared and private stores (a byte string of records cut into chunks) and
// the listing order, all written through the journal so that an interrupted
// save leaves the old store or the new one whole.
#include <win/strsafe.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include <cstring>
#include <vector>

#include "core/number_text.h"
#include "core/value_journal.h"
#include "presets/preset_store.h"

namespace {

// The four bytes every valid record header must open with; HeaderIsValid compares against them,
// and a header that opens with any other four is treated as damaged.
constexpr char kMagic[4] = {'Q', 'D', 'E', 'S'};

// Both LoadStore and SaveStore use this one spec, so the chunk value names, the ES_MAX_CHUNKS
// limit, the ES_CHUNK_SIZE size and the binary value type always agree between reading and writing
// a store.
JournalListSpec DataSpec() {
  return {ES_DATA_COUNT_VALUE, ES_DATA_VALUE, u"EasySetDataCntOld", u"EasySetDataOld%04d", 1, ES_MAX_CHUNKS,
          ES_CHUNK_SIZE, FALSE, REG_BINARY, JOURNAL_PREFIX};
}

// Order values: "%d,name" with its terminator, read into 96 characters.
constexpr DWORD kOrderValueCch = 96;
constexpr DWORD kOrderMaxStored = 1000;  // a larger stored count is damaged
// Each order value is a string of at most 96 characters (192 bytes). Reading accepts up to 1000
// values, but Es_LoadPresetOrder keeps at most ES_MAX_PRESETS of them and Es_SavePresetOrder
// writes at most that many.
JournalListSpec OrderSpec() {
  return {ES_ORDER_COUNT_VALUE, ES_ORDER_VALUE, u"EasySetOrderCntOld", u"EasySetOrderOld%02d", 1, kOrderMaxStored,
          kOrderValueCch * sizeof(WCHAR), FALSE, REG_SZ, JOURNAL_SKIP};
}

// The per-user key of the printer below HKEY_CURRENT_USER; null when it
// cannot be opened (or created).
HKEY OpenUserKey(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, BOOL bCreate) {
  // All three names are required because each one becomes a level of the key path.
  if (!pszCompany || !pszPrinter || !pszDriver) return nullptr;
  while (*pszPrinter == u'\\') ++pszPrinter;
  // Leading backslashes are skipped first, so a network name such as "\\server\queue" gives
  // Software\<company>\<driver>\server\queue. When the path would not fit in 1023 characters,
  // StringCchPrintfW fails and null is returned rather than a truncated path.
  WCHAR szPath[1024];
  if (FAILED(StringCchPrintfW(szPath, 1024, u"Software\\%s\\%s\\%s", pszCompany, pszDriver, pszPrinter)))
    return nullptr;
  HKEY hKey = nullptr;
  // Only the create branch makes missing levels. Opening fails when the key is absent, so the
  // loaders return 0 without leaving an empty key behind.
  const LONG err = bCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
                           : RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_ALL_ACCESS, &hKey);
  return err == ERROR_SUCCESS ? hKey : nullptr;
}

BOOL HeaderIsValid(const PresetHeader &h) { return memcmp(h.magic, kMagic, 4) == 0 && h.versionnum == 1; }

BOOL SameName(const WCHAR *a, const WCHAR *b) {
  for (int i = 0; i < ES_NAME_CCH; ++i) {
    if (a[i] != b[i]) return FALSE;
    if (!a[i]) return TRUE;
  }
  return TRUE;
}

// Walks a store's byte string into the list; bytes that do not make a
// preset are kept as the list's unread bytes of that store.
int WalkRecords(const std::vector<BYTE> &bytes, PresetList *pList, int bPrivate) {
  std::vector<BYTE> unread;
  int nLoaded = 0;
  size_t off = 0;
  // Records lie back to back, each a PresetHeader followed by exactly cbBody bytes, so off
  // advances by sizeof header + cbBody.
  while (off < bytes.size()) {
    const size_t nLeft = bytes.size() - off;
    PresetHeader h;
    if (nLeft < sizeof h) break;
    memcpy(&h, bytes.data() + off, sizeof h);
    const uint32_t cbBody = h.cbBody;
    // The length is compared with what remains after the header. For example, with 200 bytes left
    // after the header and cbBody 500, the walk stops and everything from this header on is kept
    // unread.
    if (cbBody > nLeft - sizeof h) break;  // runs past the bytes read
    const size_t cbRecord = sizeof h + cbBody;
    // A header with the wrong magic or version, but a length that fits, is copied whole into
    // unread and stepped over, so later records are still read.
    if (!HeaderIsValid(h)) {
      // A damaged record whose length keeps it inside: skipped, kept.
      unread.insert(unread.end(), bytes.begin() + off, bytes.begin() + off + cbRecord);
      off += cbRecord;
      continue;
    }
    PresetNode *pNode = Es_NewPresetNode(&h, bytes.data() + off + sizeof h, cbBody);
    // A node that cannot be appended was never linked, so it is freed here and the walk ends.
    if (!pNode) break;  // out of memory: the rest is kept unread
    if (!Es_AppendPreset(pList, pNode, bPrivate)) {
      Es_FreePresetNode(pNode);
      break;
    }
    ++nLoaded;
    off += cbRecord;
  }
  // The tail from where the walk stopped is added to the unread bytes. That tail may start at a
  // short header, an overrunning length or a failed allocation. SaveStore can then write back
  // every byte this walk did not turn into a preset.
  unread.insert(unread.end(), bytes.begin() + off, bytes.end());
  BYTE *&pUnread = pList->pUnread[bPrivate ? 1 : 0];
  DWORD &cbUnread = pList->cbUnread[bPrivate ? 1 : 0];
  // The list's earlier unread bytes of this store are replaced, not added to, even when nothing
  // loads. If the copy cannot be allocated, the unread bytes are dropped and cbUnread stays 0.
  if (pUnread) GlobalFree(pUnread);
  pUnread = nullptr;
  cbUnread = 0;
  if (!unread.empty()) {
    pUnread = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, unread.size()));
    if (pUnread) {
      memcpy(pUnread, unread.data(), unread.size());
      cbUnread = DWORD(unread.size());
    }
  }
  // Presets with the same name are all appended, so the count includes duplicates.
  return nLoaded;
}

int LoadStore(const ValueStore &s, PresetList *pList, int bPrivate) {
  JournalValues chunks;
  // When the journal cannot read the chunks, nothing is walked, so the list and its unread bytes
  // of this store stay as they were and 0 is returned.
  if (!Jnl_LoadList(s, DataSpec(), &chunks)) return 0;
  std::vector<BYTE> bytes;
  // The chunks are joined in order into one byte string because a record may straddle a chunk
  // boundary.
  for (const auto &c : chunks) bytes.insert(bytes.end(), c.begin(), c.end());
  return WalkRecords(bytes, pList, bPrivate);
}

int SaveStore(const ValueStore &s, const PresetList *pList, int bPrivate) {
  std::vector<BYTE> bytes;
  for (const PresetNode *p = pList->pFirst; p; p = p->pNext) {
    // Only nodes of the requested store are written. The default preset is never written, because
    // LoadList rebuilds it through Es_BuildDefaultPreset on every load.
    if (p->bDefault || (p->bPrivate != 0) != (bPrivate != 0)) continue;
    PresetHeader h = p->Header;
    const BYTE *pb = reinterpret_cast<const BYTE *>(&h);
    bytes.insert(bytes.end(), pb, pb + sizeof h);
    const BYTE *pBody = reinterpret_cast<const BYTE *>(p->pBody);
    if (h.cbBody) bytes.insert(bytes.end(), pBody, pBody + h.cbBody);
  }
  // The unread bytes follow all presets, so damaged or unknown records survive a rewrite and are
  // met again after the presets on the next load.
  const int k = bPrivate ? 1 : 0;
  if (pList->pUnread[k] && pList->cbUnread[k])
    bytes.insert(bytes.end(), pList->pUnread[k], pList->pUnread[k] + pList->cbUnread[k]);
  JournalValues chunks;
  // For example, 40000 bytes become chunks of 16384, 16384 and 7232 bytes. An empty list with no
  // unread bytes gives no chunks at all.
  for (size_t off = 0; off < bytes.size(); off += ES_CHUNK_SIZE) {
    const size_t cb = bytes.size() - off < ES_CHUNK_SIZE ? bytes.size() - off : ES_CHUNK_SIZE;
    chunks.emplace_back(bytes.begin() + off, bytes.begin() + off + cb);
  }
  // More than 4096 chunks (over 64 MiB) returns 0 before Jnl_SaveList is called, so the old store
  // is left untouched.
  if (chunks.size() > ES_MAX_CHUNKS) return 0;
  return Jnl_SaveList(s, DataSpec(), chunks) ? 1 : 0;
}

// The leading number of an order value: blanks, a sign, digits.
int ParseFlag(const WCHAR *p) {
  while (*p == u' ' || *p == u'\t') ++p;
  bool bNegative = false;
  if (*p == u'+' || *p == u'-') bNegative = *p++ == u'-';
  long long v = 0;
  while (*p >= u'0' && *p <= u'9' && v < 0x7FFFFFFF) v = v * 10 + (*p++ - u'0');
  // For example, " -1,Name" gives -1 and "x,Name" gives 0. Es_LoadPresetOrder only tests the
  // result for nonzero.
  return int(bNegative ? -v : v);
}

}  // namespace

// This all-zero mask is used wherever a preset is built without a mask of its own.
const BYTE g_EsDefaultRestoreMask[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// ---- nodes

PresetNode *Es_NewPresetNode(const PresetHeader *pHeader, const void *pBody, DWORD cbBody) {
  // A body pointer is needed only when cbBody is nonzero. cbBody 0 with a null body makes a node
  // with an empty body.
  if (!pHeader || (cbBody && !pBody)) return nullptr;
  // Node, body and one extra WCHAR share a single block. GPTR zero-fills it, so the body is
  // followed by a zero character and the links and flags start at 0. For example, cbBody 10
  // allocates sizeof(PresetNode) + 12 bytes.
  const size_t cb = sizeof(PresetNode) + size_t(cbBody) + sizeof(WCHAR);
  auto *pNode = static_cast<PresetNode *>(GlobalAlloc(GPTR, cb));
  if (!pNode) return nullptr;
  memcpy(&pNode->Header, pHeader, sizeof(PresetHeader));
  // The header's cbBody is overwritten with the actual count, so it always matches the bytes
  // copied after the node.
  pNode->Header.cbBody = cbBody;
  pNode->pBody = reinterpret_cast<WCHAR *>(pNode + 1);
  if (cbBody) memcpy(pNode->pBody, pBody, cbBody);
  return pNode;
}

void Es_FreePresetNode(PresetNode *pNode) {
  // A single GlobalFree releases node and body together, since they share one block.
  if (pNode) GlobalFree(pNode);
}

PresetNode *Es_ClonePreset(const PresetNode *pNode) {
  if (!pNode) return nullptr;
  PresetNode *pNew = Es_NewPresetNode(&pNode->Header, pNode->pBody, pNode->Header.cbBody);
  if (pNew) {
    // The flags are copied because Es_NewPresetNode leaves them 0. The links stay null, so the
    // clone is unlinked.
    pNew->bDefault = pNode->bDefault;
    pNew->bPrivate = pNode->bPrivate;
  }
  return pNew;
}

// ---- the list

int Es_AppendPreset(PresetList *pList, PresetNode *pNode, int bPrivate) {
  // A rejected node is neither linked nor freed. Its owner keeps it.
  if (!pList || !pNode || !HeaderIsValid(pNode->Header)) return 0;
  // The private flag is taken from the argument, overriding whatever the node carried.
  pNode->bPrivate = bPrivate ? 1 : 0;
  pNode->pNext = nullptr;
  pNode->pPrev = pList->pLast;
  if (pList->pLast) pList->pLast->pNext = pNode;
  else pList->pFirst = pNode;
  pList->pLast = pNode;
  return 1;
}

void Es_UnlinkPreset(PresetList *pList, PresetNode *pNode) {
  if (!pList || !pNode) return;
  // A node without pPrev becomes the head's replacement only when pFirst really points to it, so
  // an already unlinked node leaves the list alone.
  if (pNode->pPrev) pNode->pPrev->pNext = pNode->pNext;
  else if (pList->pFirst == pNode) pList->pFirst = pNode->pNext;
  if (pNode->pNext) pNode->pNext->pPrev = pNode->pPrev;
  else if (pList->pLast == pNode) pList->pLast = pNode->pPrev;
  if (pList->pCurrent == pNode) pList->pCurrent = nullptr;
  // The node's links are cleared, so unlinking it a second time leaves the list unchanged.
  pNode->pPrev = pNode->pNext = nullptr;
}

PresetNode *Es_FindPreset(const PresetList *pList, LPCWSTR pszName, int bPrivate) {
  if (!pList || !pszName) return nullptr;
  // The search name is cut to 31 characters as stored names are, so a 40-character name matches a
  // node holding its first 31.
  WCHAR szName[ES_NAME_CCH] = {};
  lstrcpynW(szName, pszName, ES_NAME_CCH);
  for (PresetNode *p = pList->pFirst; p; p = p->pNext) {
    WCHAR szNode[ES_NAME_CCH];
    memcpy(szNode, p->Header.szName, sizeof szNode);
    // The terminator is forced in a local copy because a stored header's name may lack one.
    szNode[ES_NAME_CCH - 1] = 0;
    // The first match in list order wins, so a later preset with the same name and store is never
    // found here.
    if ((p->bPrivate != 0) == (bPrivate != 0) && SameName(szNode, szName)) return p;
  }
  return nullptr;
}

int Es_CountPresets(const PresetList *pList, int bPrivate) {
  int n = 0;
  // A null list counts as 0.
  for (const PresetNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext)
    if ((p->bPrivate != 0) == (bPrivate != 0)) ++n;
  return n;
}

void Es_FreePresetList(PresetList *pList) {
  if (!pList) return;
  for (PresetNode *p = pList->pFirst; p;) {
    PresetNode *pNext = p->pNext;
    Es_FreePresetNode(p);
    p = pNext;
  }
  // The tooltip state is untouched, and the list stays usable for new appends.
  pList->pFirst = pList->pLast = pList->pCurrent = nullptr;
  for (int k = 0; k < 2; ++k) {
    if (pList->pUnread[k]) GlobalFree(pList->pUnread[k]);
    pList->pUnread[k] = nullptr;
    pList->cbUnread[k] = 0;
  }
}

void Es_DestroyPresetList(PresetList *pList) {
  if (!pList) return;
  Es_FreePresetList(pList);
  GlobalFree(pList);
}

PresetList *Es_NewPresetList() {
  auto *pList = static_cast<PresetList *>(GlobalAlloc(GPTR, sizeof(PresetList)));
  // GPTR zeroes every field, so the list starts empty with no unread bytes; only nLastIndex is set
  // to -1.
  if (pList) pList->Tips.nLastIndex = -1;
  return pList;
}

// ---- the stores

int Es_LoadSharedPresets(HANDLE hPrinter, PresetList *pList) {
  if (!hPrinter || !pList) return 0;
  ValueStore s;
  s.hPrinter = hPrinter;
  // Presets from this store get private flag 0.
  return LoadStore(s, pList, 0);
}

int Es_LoadPrivatePresets(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, PresetList *pList) {
  if (!pList) return 0;
  ValueStore s;
  // The key is opened without creating, so a user without the key gets 0 and no key is made.
  s.hKey = OpenUserKey(pszCompany, pszPrinter, pszDriver, FALSE);
  if (!s.hKey) return 0;
  const int n = LoadStore(s, pList, 1);
  RegCloseKey(s.hKey);
  return n;
}

int Es_ReadPresetStoreBytes(const BYTE *pBytes, size_t cb, PresetList *pList, int bPrivate) {
  if (!pList) return 0;
  // A null pBytes is read as empty whatever cb says, which still clears the list's unread bytes of
  // that store.
  const std::vector<BYTE> bytes(pBytes, pBytes + (pBytes ? cb : 0));
  return WalkRecords(bytes, pList, bPrivate);
}

int Es_SaveSharedPresets(const PresetList *pList, HANDLE hPrinter) {
  if (!pList || !hPrinter) return 0;
  ValueStore s;
  s.hPrinter = hPrinter;
  return SaveStore(s, pList, 0);
}

int Es_SaveSharedPresetsByName(const PresetList *pList, LPCWSTR pszPrinterName) {
  if (!pList || !pszPrinterName) return 0;
  // Writing printer data needs administer access. When OpenPrinterW refuses it, 0 is returned and
  // nothing is written.
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &defaults)) return 0;
  const int nOk = Es_SaveSharedPresets(pList, hPrinter);
  ClosePrinter(hPrinter);
  return nOk;
}

int Es_SavePrivatePresets(const PresetList *pList, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
  if (!pList) return 0;
  ValueStore s;
  // Here the key is created, so a user's first save does not fail.
  s.hKey = OpenUserKey(pszCompany, pszPrinter, pszDriver, TRUE);
  if (!s.hKey) return 0;
  const int nOk = SaveStore(s, pList, 1);
  RegCloseKey(s.hKey);
  return nOk;
}

// ---- the order

int Es_LoadPresetOrder(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, PresetOrderTable *pTable) {
  if (!pTable) return 0;
  // nCount is reset first, so every failure path leaves an empty table.
  pTable->nCount = 0;
  ValueStore s;
  s.hKey = OpenUserKey(pszCompany, pszPrinter, pszDriver, FALSE);
  if (!s.hKey) return 0;
  JournalValues values;
  const BOOL bRead = Jnl_LoadList(s, OrderSpec(), &values);
  RegCloseKey(s.hKey);
  if (!bRead) return 0;
  for (const auto &v : values) {
    // Values beyond the table's capacity are ignored.
    if (pTable->nCount >= ES_MAX_PRESETS) break;
    WCHAR szText[kOrderValueCch + 1] = {};
    // At most 96 characters are copied into a zeroed buffer of 97, so the text is terminated even
    // when the stored value is not.
    memcpy(szText, v.data(), v.size() < kOrderValueCch * sizeof(WCHAR) ? v.size() : kOrderValueCch * sizeof(WCHAR));
    WCHAR szFlag[UI_SPLIT_NAME_CCH], szName[UI_SPLIT_VALUE_CCH];
    Ui_SplitNameValue(szText, szFlag, nullptr, szName);
    bool bComma = false;
    // A value without a comma is not in the "<flag>,<name>" form and is skipped.
    for (const WCHAR *p = szText; *p; ++p) bComma = bComma || *p == u',';
    if (!bComma) continue;
    PresetOrderEntry &e = pTable->Entries[pTable->nCount++];
    // Any nonzero leading number marks a private entry.
    e.bPrivate = ParseFlag(szFlag) != 0 ? 1 : 0;
    memset(e.szName, 0, sizeof e.szName);
    lstrcpynW(e.szName, szName, ES_NAME_CCH);
  }
  return pTable->nCount;
}

void Es_SortPresetList(const PresetOrderTable *pTable, PresetList *pList) {
  if (!pTable || !pList) return;
  PresetNode *pSortedFirst = nullptr, *pSortedLast = nullptr;
  auto Take = [&](PresetNode *p) {
    PresetNode *pCurrent = pList->pCurrent;
    // Es_UnlinkPreset clears pCurrent when it unlinks the current node, so pCurrent is saved and
    // restored around the unlink to survive sorting.
    Es_UnlinkPreset(pList, p);
    pList->pCurrent = pCurrent;
    // After the unlink, p's pNext is null, so the sorted chain's tail is always terminated.
    p->pPrev = pSortedLast;
    if (pSortedLast) pSortedLast->pNext = p;
    else pSortedFirst = p;
    pSortedLast = p;
  };
  const int nCount = pTable->nCount < ES_MAX_PRESETS ? pTable->nCount : ES_MAX_PRESETS;
  for (int i = 0; i < nCount; ++i) {
    const PresetOrderEntry &e = pTable->Entries[i];
    // Lookups search only nodes not taken yet. So a name listed twice takes a second node of that
    // name if there is one, and an entry naming no node is skipped.
    if (PresetNode *p = Es_FindPreset(pList, e.szName, e.bPrivate)) Take(p);
  }
  // The nodes no entry named follow in their current order.
  while (pList->pFirst) Take(pList->pFirst);
  // The original chain is empty by now, and its head and tail are pointed at the rebuilt chain.
  pList->pFirst = pSortedFirst;
  pList->pLast = pSortedLast;
}

int Es_SavePresetOrder(const PresetList *pList, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
  if (!pList) return 0;
  JournalValues values;
  // Every node is written in list order, the default preset with flag 0, capped at ES_MAX_PRESETS.
  for (const PresetNode *p = pList->pFirst; p && values.size() < ES_MAX_PRESETS; p = p->pNext) {
    WCHAR szName[ES_NAME_CCH];
    memcpy(szName, p->Header.szName, sizeof szName);
    szName[ES_NAME_CCH - 1] = 0;
    WCHAR szValue[kOrderValueCch] = {};
    // For example, a private preset "Office" becomes "1,Office". The largest value, 2 + 31
    // characters, fits in 96.
    StringCchPrintfW(szValue, kOrderValueCch, u"%d,%s", p->bPrivate ? 1 : 0, szName);
    const BYTE *pb = reinterpret_cast<const BYTE *>(szValue);
    // The terminator is stored too, so "1,Office" (8 characters) takes 18 bytes.
    values.emplace_back(pb, pb + (size_t(lstrlenW(szValue)) + 1) * sizeof(WCHAR));
  }
  ValueStore s;
  s.hKey = OpenUserKey(pszCompany, pszPrinter, pszDriver, TRUE);
  // The values are built before the key is opened; a key that cannot be opened or created returns
  // 0 with nothing written.
  if (!s.hKey) return 0;
  const BOOL bOk = Jnl_SaveList(s, OrderSpec(), values);
  RegCloseKey(s.hKey);
  return bOk ? 1 : 0;
}
