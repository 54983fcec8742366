// Inter-sheet lists: named lists of per-page settings (pages with their own
// print type, paper source, stapling, hole punching and tab paper with a tab
// text) and the tab-paper geometry that goes with them. A user keeps up to ten
// per printer, numbered 1 to 10, in the printer's per-user registry key:
//
//   Software\<company>\<driver>\<printer key name>\InterSheetList<n>
//     InterSheetListName   REG_SZ, at most 16 characters
//     ISPageListNum        REG_DWORD, number of valid entries
//     ISPageListData1 ...  REG_BINARY, one InterSheetPageEntry each
//     TabSettingData       REG_BINARY, the list's TabSettingData
#pragma once

#include <win/windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The text printed on a tab sheet.
struct InterSheetTabText {
  WCHAR szText[193];
  uint32_t nTabPos;
  uint32_t nOrient;
  uint32_t nPositionV;
  uint32_t nPositionH;
  WCHAR szFontName[32];
  uint32_t nStyle;
  uint32_t dwSize;
  uint32_t nRealTabPos;
};

// One entry of a list: the pages it applies to and their settings. 574 bytes,
// stored as it is in the registry and handed whole to the rendering library.
struct InterSheetPageEntry {
  WCHAR szPageNumber[33];
  int32_t nPrintType;
  int32_t nPaperSource;  // tray id
  int16_t nStaple;
  int16_t nHolePunch;
  int32_t fgStapleEnd;
  int32_t fgUseTabPaper;
  InterSheetTabText TabText;
  uint32_t nIndex;
  BYTE reserved[6];
};

// Tab-paper geometry of a list, 36 bytes.
struct TabSettingData {
  int32_t nPaperSize;
  SIZE sizPaper;
  int32_t ofsHorzTab;
  int32_t nNumberOfTab;
  int32_t nSpaceAbove;
  int32_t nSpaceBelow;
  int32_t nGap;
  int32_t nTextPosition;
};

// A list in memory. Its first 82 bytes are also the header of the block the
// printer interface hands the rendering library.
struct InterSheetListData {
  WCHAR szListName[17];
  uint32_t nEntryCount;
  InterSheetPageEntry *pEntries;  // nEntryCount entries; null when the count is 0
  TabSettingData TabSetting;
};

#pragma pack(pop)

static_assert(sizeof(InterSheetTabText) == 478);
static_assert(sizeof(InterSheetPageEntry) == 574);
static_assert(offsetof(InterSheetPageEntry, nPrintType) == 66 && offsetof(InterSheetPageEntry, nPaperSource) == 70);
static_assert(offsetof(InterSheetPageEntry, nStaple) == 74 && offsetof(InterSheetPageEntry, nHolePunch) == 76);
static_assert(offsetof(InterSheetPageEntry, fgStapleEnd) == 78 && offsetof(InterSheetPageEntry, fgUseTabPaper) == 82);
static_assert(offsetof(InterSheetPageEntry, TabText) == 86);
static_assert(offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, nTabPos) == 472);
static_assert(offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, nPositionH) == 484);
static_assert(offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, szFontName) == 488);
static_assert(offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, nStyle) == 552);
static_assert(offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, nRealTabPos) == 560);
static_assert(offsetof(InterSheetPageEntry, nIndex) == 564 && offsetof(InterSheetPageEntry, reserved) == 568);
static_assert(sizeof(TabSettingData) == 36 && offsetof(TabSettingData, nTextPosition) == 32);
static_assert(offsetof(InterSheetListData, nEntryCount) == 34 && offsetof(InterSheetListData, pEntries) == 38);
static_assert(offsetof(InterSheetListData, TabSetting) == 46 && sizeof(InterSheetListData) == 82);

// The key of list nList of the printer (created when missing), below the
// calling thread's user's hive; null when the printer name cannot be
// normalised or the key cannot be opened. The maker name is not read: the
// library's company name is used. The first two arguments are not read.
HKEY Reg_OpenInterSheetListKey(void *pReserved1, void *pReserved2, LPCWSTR pszMaker, LPCWSTR pszPrinter,
                               LPCWSTR pszDriver, int nList);

// Loads list nList into a new record that the caller frees with
// Reg_FreeInterSheetList. A key that cannot be opened gives an empty record;
// the entries end at the first one missing or not of 574 bytes, and there are
// never more than the key has values. Null only when memory runs out.
InterSheetListData *Reg_LoadInterSheetList(void *pReserved1, void *pReserved2, LPCWSTR pszMaker, LPCWSTR pszPrinter,
                                           LPCWSTR pszDriver, int nList);

// Writes the name, the entries, the entry count and the tab settings of a
// list, stopping at the first write that fails. TRUE when every value was
// written. Entries of a longer list saved before under the same number stay;
// the count tells how many are valid.
BOOL Reg_SaveInterSheetList(void *pReserved, LPCWSTR pszPrinter, LPCWSTR pszDriver, int nList,
                            const InterSheetListData *pList);

// Frees a loaded record and its entries; null is allowed.
void Reg_FreeInterSheetList(InterSheetListData *pList);
