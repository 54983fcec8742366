/*
 * Item-section loaders built on Ui_ForEachItem, which follows a section's item chain and hands
 * each item's key and text offset to a callback. Each loader packs its state into a local Context
 * and passes a capture-free lambda as the function pointer. DispRowIndex hashes a display-string
 * table once, so each item finds its row without scanning the table. The list loaders rebuild
 * option lists in place and stop one row short, so the zeroed last row still ends the list.
 */
#include "section_loaders.h"

#include <cstring>
#include <vector>

#include "option_tables.h"
#include "text_fields.h"
#include "xdt_sections.h"

namespace {

// A row with a zero first control id and an empty key marks the end of a table.
BOOL IsEndRow(const DispStringRow &row) { return row.nControlIds[0] == 0 && row.szKey[0] == 0; }

// A table's rows by their keys (letters folded), the first row of a key only:
// each item of a section finds its row without a walk along the table. An
// open-addressed table of the keys' hashes; a slot compares the row's key.
class DispRowIndex {
 public:
  explicit DispRowIndex(DispStringRow *pTable) {
    size_t cRows = 0;
    // A null table counts zero rows and yields an index that finds nothing.
    for (DispStringRow *pRow = pTable; pRow && !IsEndRow(*pRow); ++pRow) ++cRows;
    size_t cSlots = 16;
    while (cSlots < 2 * cRows) cSlots *= 2;
    slots_.assign(cSlots, Slot{0, nullptr});
    for (size_t i = 0; i < cRows; ++i) {
      // The key field need not be terminated, so it is copied into a buffer one byte longer than
      // the field.
      char szKey[sizeof pTable[i].szKey + 1];
      Str_CopyFixed(szKey, sizeof szKey, pTable[i].szKey, sizeof pTable[i].szKey);
      Slot *pSlot = Find(szKey);
      // For a duplicate key, Find returns the slot already taken, so the first row keeps the slot.
      if (!pSlot->pRow) *pSlot = Slot{Hash(szKey), &pTable[i]};
    }
  }

  // The first row of the key, or null.
  DispStringRow *Row(LPCSTR pszKey) { return Find(pszKey)->pRow; }

 private:
  struct Slot {
    uint32_t hash;
    DispStringRow *pRow;  // null: an empty slot
  };

  static uint32_t Hash(LPCSTR psz) {
    // This is 32-bit FNV-1a over the key with only A to Z folded to lower case, so keys that
    // differ only in letter case hash alike.
    uint32_t hash = 2166136261u;
    for (; *psz; ++psz) {
      const char c = (*psz >= 'A' && *psz <= 'Z') ? static_cast<char>(*psz - 'A' + 'a') : *psz;
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
  }

  // The slot of the key's row, else the empty slot where it would go.
  Slot *Find(LPCSTR pszKey) {
    const uint32_t hash = Hash(pszKey);
    const size_t mask = slots_.size() - 1;
    // Linear probing through the power-of-two mask. An empty slot ends the search, and the empty
    // slots kept by the constructor guarantee that one is found.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot &slot = slots_[i];
      if (!slot.pRow) return &slot;
      // Slots whose hash differs are skipped without the string compare.
      if (slot.hash != hash) continue;
      char szKey[sizeof slot.pRow->szKey + 1];
      Str_CopyFixed(szKey, sizeof szKey, slot.pRow->szKey, sizeof slot.pRow->szKey);
      if (Xdt_NameEquals(szKey, pszKey)) return &slot;
    }
  }

  std::vector<Slot> slots_;
};

}  // namespace

BOOL Ui_ForEachItem(XdtFile *pFile, LPCSTR pszSection, UiItemProc pfnItem, void *pContext) {
  const DWORD dwHeader = Xdt_FindSection(pFile, pszSection);
  XdtSectionHeader header = {};
  // A section offset of 0 means the section is missing. A short header read also fails the walk.
  if (dwHeader == 0 || Xdt_Read(pFile, &header, sizeof header, dwHeader) != sizeof header) return FALSE;
  const DWORD cbFile = Xdt_FileSize(pFile);
  // cbFile is checked first so that cbFile - sizeof(XdtItem) cannot wrap around. Every item read
  // then lies wholly inside the file.
  for (DWORD dwItem = header.dwFirstItem; dwItem != 0 && cbFile >= sizeof(XdtItem) &&
                                         dwItem <= cbFile - sizeof(XdtItem);) {
    XdtItem item = {};
    if (Xdt_Read(pFile, &item, sizeof item, dwItem) != sizeof item) break;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    pfnItem(szKey, item.dwText, pContext);
    // Items follow one another: a link back or in place ends a damaged chain.
    if (item.dwNext <= dwItem) break;
    dwItem = item.dwNext;
  }
  return TRUE;
}

int Ui_LoadDispStrings(XdtFile *pFile, LPCSTR pszSection, DispStringRow *pTable) {
  // A missing section returns 0 before the index is built, and the table is left untouched.
  if (Xdt_FindSection(pFile, pszSection) == 0) return FALSE;
  DispRowIndex index(pTable);
  struct Context {
    XdtFile *pFile;
    DispRowIndex &index;
  } ctx = {pFile, index};
  return Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        // Items whose key has no row are skipped. Texts are cut to DISP_STRING_CCH.
        if (DispStringRow *pRow = c.index.Row(pszKey)) Xdt_ReadTextField(c.pFile, dwText, pRow->szText, DISP_STRING_CCH);
      },
      &ctx);
}

int Ui_LoadProfileList(XdtFile *pFile, LPCSTR pszSection, OptionValueRow *pList, DWORD cRows,
                       int32_t (*pfnValue)(LPCSTR pszKey, DWORD i)) {
  // Checking cRows == 0 here keeps cRows - 1 from wrapping around below.
  if (Xdt_FindSection(pFile, pszSection) == 0 || cRows == 0) return 0;
  // The whole list is zeroed first, so rows past the last item, and always the final row, stay
  // zero.
  memset(pList, 0, cRows * sizeof(OptionValueRow));
  struct Context {
    XdtFile *pFile;
    OptionValueRow *pList;
    DWORD cMax, i;
    int32_t (*pfnValue)(LPCSTR, DWORD);
  } ctx = {pFile, pList, cRows - 1, 0, pfnValue};
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        if (c.i >= c.cMax) return;  // the list's end row stays
        OptionValueRow &row = c.pList[c.i];
        row.dwSize = OPTION_VALUE_ROW_SIZE;
        Str_CopyAnsi(row.szKey, sizeof row.szKey, pszKey);
        // pfnValue receives the row's cut copy of the key, not the item's own text.
        row.nValue = c.pfnValue ? c.pfnValue(row.szKey, c.i) : static_cast<int32_t>(c.i);
        row.nIcon = OPTION_ROW_ICON;
        Xdt_ReadTextField(c.pFile, dwText, row.szText, DISP_STRING_CCH);
        ++c.i;
      },
      &ctx);
  // Once the section was found, the result is 1 whatever the walk returned.
  return 1;
}

int Ui_LoadDestinationProfiles(XdtFile *pFile, int nObjectKind) {
  LPCSTR pszSection;
  OptionValueRow *pList;
  switch (nObjectKind) {
    case 1: pszSection = "Text_Destination", pList = g_TextDestinationList; break;
    case 2: pszSection = "Img_Destination", pList = g_ImgDestinationList; break;
    case 4: pszSection = "Graph_Destination", pList = g_GraphDestinationList; break;
    default: return 0;
  }
  // All three lists share the Text list's size, which the static_assert below enforces, so one row
  // count serves every kind.
  constexpr DWORD kRows = sizeof(g_TextDestinationList) / sizeof(OptionValueRow);
  static_assert(sizeof(g_ImgDestinationList) == sizeof(g_TextDestinationList) &&
                sizeof(g_GraphDestinationList) == sizeof(g_TextDestinationList));
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  // The compiled-in rows are saved before the list is zeroed and refilled in place. GPTR gives a
  // zero-filled block.
  auto *pCompiled = static_cast<OptionValueRow *>(GlobalAlloc(GPTR, sizeof(OptionValueRow) * kRows));
  if (!pCompiled) return 0;
  memcpy(pCompiled, pList, sizeof(OptionValueRow) * kRows);
  memset(pList, 0, sizeof(OptionValueRow) * kRows);
  struct Context {
    XdtFile *pFile;
    OptionValueRow *pList, *pCompiled;
    DWORD i;
  } ctx = {pFile, pList, pCompiled, 0};
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        // At most kRows - 1 rows are filled, so the last row stays zero.
        if (c.i + 1 >= kRows) return;  // the end row stays
        // The row index moves on even when no compiled row matches. An unknown key therefore
        // leaves a zero row, and that row ends the list.
        OptionValueRow &row = c.pList[c.i++];
        // Only the first two compiled-in rows are candidates for a match.
        for (DWORD k = 0; k < 2 && k < kRows; ++k) {
          const OptionValueRow &from = c.pCompiled[k];
          char szKey[OPTION_KEY_SIZE + 1];
          Str_CopyFixed(szKey, sizeof szKey, from.szKey, sizeof from.szKey);
          if (!szKey[0] || !Xdt_NameEquals(szKey, pszKey)) continue;
          row.dwSize = OPTION_VALUE_ROW_SIZE;
          memcpy(row.szKey, from.szKey, sizeof row.szKey);
          row.nValue = from.nValue;
          row.nIcon = OPTION_ROW_ICON;
          Xdt_ReadTextField(c.pFile, dwText, row.szText, DISP_STRING_CCH);
          // An item with an empty text keeps the compiled-in row's text.
          if (!row.szText[0]) memcpy(row.szText, from.szText, sizeof row.szText);
          return;
        }
      },
      &ctx);
  GlobalFree(pCompiled);
  return 1;
}

void Ui_LoadRgbProfiles(XdtFile *pFile, LPCSTR pszSection, OptionValueRow *pDevice, DWORD cDevice,
                        OptionValueRow *pFull, DWORD cFull, BOOL bClearWhenMissing, UiProfileValueProc pfnValue) {
  // A result of 0 means the section is missing or cDevice is zero. In that case the full list is
  // never loaded.
  if (!Ui_LoadProfileList(pFile, pszSection, pDevice, cDevice, pfnValue)) {
    if (bClearWhenMissing) {
      memset(pDevice, 0, cDevice * sizeof(OptionValueRow));
      memset(pFull, 0, cFull * sizeof(OptionValueRow));
    }
    return;
  }
  Ui_LoadProfileList(pFile, pszSection, pFull, cFull, pfnValue);
  // This zeroes rows 2 through cDevice - 1 and keeps rows 0 and 1. With cDevice = 5, rows 2, 3 and
  // 4 are cleared. With cDevice = 3, row 2 is already the end row, so the device list never holds
  // more than two items.
  if (cDevice > 3) memset(pDevice + 3 - 1, 0, (cDevice - 2) * sizeof(OptionValueRow));
}
