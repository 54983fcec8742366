/*
 * Builds the device-option tables and the media-type pick lists from the XDT file, and reads or
 * sets option values by key. Dev_LoadDeviceOptions reads the DeviceOption section into a table of
 * rows. Each row owns a GlobalAlloc'd value list built by Dev_LoadOptionValues, and the default
 * position of each option's value goes into g_DefaultDevOption. Tables and lists both end at a row
 * whose key is empty. An option's current value is the position of one of its value rows, kept in
 * the DevOption nOptionValue slot with the option's index. Dev_IsDeviceOptionValue and
 * Dev_SetDeviceOptionValue read and write those positions by key. A table from
 * Dev_LoadDeviceOptions or Dev_CopyDeviceOptions is released with Dev_FreeDeviceOptions.
 */
#include "device_options.h"


#include <cstring>
#include <iterator>

#include "device_model.h"
#include "text_fields.h"
#include "xdt_sections.h"

// The table Dev_SetDeviceOptionValue searches, whatever table its caller passes.
DeviceOptionRow *g_pDeviceOptionTable = nullptr;

namespace {

// Dev_LoadDeviceOptions takes the key's offset from byte 0 and the text's offset from byte 8 of
// each record.
constexpr DWORD kDeviceOptionRecord = 28;  // key, reserved, display text, 16 bytes not read


// GPTR hands back zeroed memory, so every row not filled in keeps an empty key and serves as a
// list's end. The byte count is computed in SIZE_T.
template <class Row>
Row *AllocRows(DWORD cRows) {
  return static_cast<Row *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cRows) * sizeof(Row)));
}

// Number of rows before the first empty key; a null list counts as zero.
template <class Row>
DWORD CountRows(const Row *pList) {
  DWORD cRows = 0;
  if (pList)
    while (pList[cRows].szKey[0]) ++cRows;
  return cRows;
}

// A row named by an item of a section, with the item's text; FALSE (and the
// row left as it is) when the item has no text.
BOOL FillNamedRow(OptionValueRow *pRow, XdtFile *pFile, LPCSTR pszSection, LPCSTR pszKey, int32_t nValue) {
  WCHAR szText[MEDIA_TYPE_TEXT_CHARS];
  if (!Dev_GetSectionItemText(pFile, pszSection, pszKey, szText)) return FALSE;
  OptionValueRow source = {};
  Str_CopyAnsi(source.szKey, sizeof(source.szKey), pszKey);
  source.nValue = nValue;
  Dev_CopyOptionRow(pRow, &source, szText);
  return TRUE;
}

// One media-type list: a row per source row, then the section's Unknown row.
template <class Row>
void FillMediaList(OptionValueRow *pDest, const Row *pSource, XdtFile *pFile, LPCSTR pszSection, LPCSTR pszUnknown,
                   int32_t nUnknownValue) {
  DWORD cRows = CountRows(pSource);
  for (DWORD i = 0; i < cRows; ++i)
    Dev_CopyOptionRow(&pDest[i], reinterpret_cast<const OptionValueRow *>(&pSource[i]), pSource[i].szText);
  FillNamedRow(&pDest[cRows], pFile, pszSection, pszUnknown, nUnknownValue);
}

void FreeTable(DeviceOptionRow *pTable, DWORD cRows) {
  for (DWORD i = 0; i < cRows; ++i)
    if (pTable[i].pValues) GlobalFree(pTable[i].pValues);
  GlobalFree(pTable);
}

void ClearOptionDefaults() {
  g_DefaultDevOption.nOptionCount = 0;
  memset(g_DefaultDevOption.nOptionValue, 0, sizeof(g_DefaultDevOption.nOptionValue));
}

}  // namespace

// The buffer is cleared first, so on any FALSE it holds an empty string. Only the first item whose
// key matches is read, and the result is TRUE only if its text is non-empty. A zero next-offset
// ends the chain.
BOOL Dev_GetSectionItemText(XdtFile *pFile, LPCSTR pszSection, LPCSTR pszKey, WCHAR (&szText)[MEDIA_TYPE_TEXT_CHARS]) {
  memset(szText, 0, sizeof(szText));
  DWORD dwHeader = 0;
  XdtDescriptor desc;
  if (!pszKey || !Xdt_OpenSection(pFile, pszSection, &dwHeader, &desc) || desc.dwCount == 0) return FALSE;
  XdtSectionHeader header = {};
  Xdt_ReadSectionHeader(pFile, dwHeader, &header);
  // Walk the item chain; the count is bounded by the items the file can hold.
  DWORD cItems = Xdt_BoundCount(pFile, 0, sizeof(XdtItem), desc.dwCount);
  DWORD dwItem = header.dwFirstItem;
  for (DWORD n = 0; n < cItems && dwItem != 0; ++n) {
    XdtItem item;
    if (!Xdt_ReadElement(pFile, dwItem, &item, sizeof(item))) break;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    if (Xdt_NameEquals(szKey, pszKey)) {
      Xdt_ReadTextField(pFile, item.dwText, szText, MEDIA_TYPE_TEXT_CHARS);
      return szText[0] != 0;
    }
    dwItem = item.dwNext;
  }
  return FALSE;
}

// Every field not set here stays zero.
void Dev_CopyOptionRow(OptionValueRow *pDest, const OptionValueRow *pSource, LPCWSTR pszText) {
  memset(pDest, 0, sizeof(*pDest));
  pDest->dwSize = OPTION_VALUE_ROW_SIZE;
  pDest->nIcon = OPTION_ROW_ICON;
  pDest->bDisabled = 0;
  // The source may be a row of any list type: its leading fields are read as
  // bytes at the places every row type keeps them.
  const BYTE *pBytes = reinterpret_cast<const BYTE *>(pSource);
  Str_CopyAnsi(pDest->szKey, sizeof(pDest->szKey),
           reinterpret_cast<const char *>(pBytes + offsetof(OptionValueRow, szKey)));
  memcpy(&pDest->nValue, pBytes + offsetof(OptionValueRow, nValue), sizeof(pDest->nValue));
  Str_CopyWide(pDest->szText, std::size(pDest->szText), pszText);
}

// Clears three candidate rows plus a terminator. Rows are packed: an orientation without text is
// skipped and the later ones move up. For example, with no Portrait text, Landscape (2) becomes
// row 0 and Unknown (-1) becomes row 1.
void Dev_BuildOrientationList(XdtFile *pFile, const DeviceModel *, OptionValueRow *pRows) {
  constexpr struct {
    const char *pszKey;
    int32_t nValue;
  } kOrientations[] = {
      {"MediaTypeList_Portrait", 1}, {"MediaTypeList_Landscape", 2}, {"MediaTypeList_Orient_Unknown", -1}};
  memset(pRows, 0, 4 * sizeof(OptionValueRow));
  DWORD n = 0;
  for (const auto &orientation : kOrientations)
    if (FillNamedRow(&pRows[n], pFile, "MediaTypeList_Orient", orientation.pszKey, orientation.nValue)) ++n;
}

// Each list gets two rows more than its model list: one for the Unknown row and one for the
// terminator. For 3 paper sizes, 5 rows are allocated: rows 0 to 2 are copies, row 3 is Unknown
// and row 4 stays empty. If the Unknown item has no text, row 3 stays empty as well and the list
// ends there.
MediaTypeListSet *Dev_BuildMediaTypeLists(XdtFile *pFile, const DeviceModel *pModel) {
  if (!pFile || !pModel) return nullptr;
  auto *pSet = static_cast<MediaTypeListSet *>(GlobalAlloc(GPTR, sizeof(MediaTypeListSet)));
  if (!pSet) return nullptr;
  pSet->SizeList = AllocRows<OptionValueRow>(CountRows(pModel->PaperSizeList) + 2);
  pSet->OrientList = AllocRows<OptionValueRow>(4);
  pSet->TypeList = AllocRows<OptionValueRow>(CountRows(pModel->MediaTypeList) + 2);
  pSet->WeightList = AllocRows<OptionValueRow>(CountRows(pModel->MediaWeightList) + 2);
  pSet->ColorList = AllocRows<OptionValueRow>(CountRows(pModel->MediaColorList) + 2);
  pSet->HoleList = AllocRows<OptionValueRow>(CountRows(pModel->MediaPrePunchedList) + 2);
  if (!pSet->SizeList || !pSet->OrientList || !pSet->TypeList || !pSet->WeightList || !pSet->ColorList ||
      !pSet->HoleList) {
    // Frees whichever lists were allocated; Dev_FreeMediaTypeLists skips null ones.
    Dev_FreeMediaTypeLists(pSet);
    return nullptr;
  }
  FillMediaList(pSet->SizeList, pModel->PaperSizeList, pFile, "MediaTypeList_Size", "MediaTypeList_Size_Unknown", -1);
  Dev_BuildOrientationList(pFile, pModel, pSet->OrientList);
  FillMediaList(pSet->TypeList, pModel->MediaTypeList, pFile, "MediaTypeList_Type", "MediaTypeList_Type_Unknown", -1);
  FillMediaList(pSet->WeightList, pModel->MediaWeightList, pFile, "MediaTypeList_Weight",
                "MediaTypeList_Weight_Unknown", -1);
  FillMediaList(pSet->ColorList, pModel->MediaColorList, pFile, "MediaTypeList_Color", "MediaTypeList_Color_Unknown",
                -1);
  // Unlike the other lists, the hole list's Unknown row carries 255.
  FillMediaList(pSet->HoleList, pModel->MediaPrePunchedList, pFile, "MediaTypeList_Hole", "MediaTypeList_Hole_Unknown",
                255);
  return pSet;
}

// Accepts null and partly built sets.
void Dev_FreeMediaTypeLists(MediaTypeListSet *pSet) {
  if (!pSet) return;
  OptionValueRow *lists[] = {pSet->SizeList,   pSet->OrientList, pSet->TypeList,
                             pSet->WeightList, pSet->ColorList,  pSet->HoleList};
  for (OptionValueRow *pList : lists)
    if (pList) GlobalFree(pList);
  GlobalFree(pSet);
}

// Each kept entry's nValue is its position after drops, not its entry index. With entries A,
// DevUserAuthentic_InterSV and B and the interim setting off, A gets 0 and B gets 1. *pnDefault is
// written only when the section's default key matches a kept row, so the caller's value stays
// otherwise, including when the default is the dropped entry. An entry whose item cannot be read
// still takes a position, with an empty key and text.
OptionValueRow *Dev_LoadOptionValues(XdtFile *pFile, const DeviceModel *pModel, LPCSTR pszOptionKey,
                                     int32_t *pnDefault) {
  XdtEntries entries;
  // An empty key names no section.
  if (!pszOptionKey || !pszOptionKey[0] || !Xdt_OpenEntries(pFile, pszOptionKey, &entries)) return nullptr;

  char szDefault[XDT_STRING_BUFFER];
  szDefault[0] = 0;
  XdtItem item;
  if (Xdt_ReadElement(pFile, entries.desc.dwDefault, &item, sizeof(item))) Xdt_ReadAnsiAt(pFile, item.dwKey, szDefault);

  // One extra row for the terminator; p never exceeds cEntries.
  OptionValueRow *pRows = AllocRows<OptionValueRow>(entries.cEntries + 1);
  if (!pRows) return nullptr;
  // Without interim-server authentication the model does not offer that value.
  BOOL bDropInterim =
      !(pModel && pModel->InterimAuthenticSetting) && Xdt_NameEquals(pszOptionKey, "DevUserAuthentication");
  DWORD p = 0;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    char szKey[XDT_STRING_BUFFER];
    szKey[0] = 0;  // no item: an empty key
    BOOL bItem = Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), &item, sizeof(item));
    if (bItem) Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    if (bDropInterim && Xdt_NameEquals(szKey, "DevUserAuthentic_InterSV")) continue;
    OptionValueRow &row = pRows[p];
    row.dwSize = OPTION_VALUE_ROW_SIZE;
    row.nValue = static_cast<int32_t>(p);
    row.nIcon = OPTION_ROW_ICON;
    if (bItem) {
      Str_CopyAnsi(row.szKey, sizeof(row.szKey), szKey);
      Xdt_ReadTextField(pFile, item.dwText, row.szText, std::size(row.szText));
      if (pnDefault && szDefault[0] && Xdt_NameEquals(szKey, szDefault)) *pnDefault = static_cast<int32_t>(p);
    }
    ++p;
  }
  // The terminator's key stays empty from the zeroed allocation.
  pRows[p].dwSize = OPTION_VALUE_ROW_SIZE;
  return pRows;
}

DeviceOptionRow *Dev_LoadDeviceOptions(XdtFile *pFile, const DeviceModel *pModel) {
  // Defaults are cleared first, so options without a matching default key keep position 0.
  ClearOptionDefaults();
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, "DeviceOption", &entries)) return nullptr;
  DeviceOptionRow *pTable = AllocRows<DeviceOptionRow>(entries.cEntries + 1);
  if (!pTable) return nullptr;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    DeviceOptionRow &row = pTable[i];
    row.dwSize = DEVICE_OPTION_ROW_SIZE;
    row.nIndex = static_cast<int32_t>(i);
    BYTE record[kDeviceOptionRecord];
    // A record that cannot be read leaves the row's key empty. Dev_LoadOptionValues then returns
    // null for that key, and the whole load fails.
    if (Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, sizeof(record))) {
      DWORD dwKey, dwText;
      memcpy(&dwKey, record, sizeof(dwKey));
      memcpy(&dwText, record + 8, sizeof(dwText));
      char szKey[XDT_STRING_BUFFER];
      Xdt_ReadAnsiAt(pFile, dwKey, szKey);
      Str_CopyAnsi(row.szKey, sizeof(row.szKey), szKey);
      Xdt_ReadTextField(pFile, dwText, row.szText, std::size(row.szText));
    }
    // Only the first 64 options have a slot in the device-option block.
    int32_t *pnDefault = i < DEVOPTION_MAX_OPTIONS ? &g_DefaultDevOption.nOptionValue[i] : nullptr;
    row.pValues = Dev_LoadOptionValues(pFile, pModel, row.szKey, pnDefault);
    if (!row.pValues) {
      // Only rows before i own value lists at this point.
      FreeTable(pTable, i);
      ClearOptionDefaults();  // no table: no defaults of its options either
      return nullptr;
    }
  }
  pTable[entries.cEntries].dwSize = DEVICE_OPTION_ROW_SIZE;
  // The count is capped at the block size. With 70 options the count is 64; options 64 to 69 still
  // get value lists but no default slot.
  g_DefaultDevOption.nOptionCount =
      static_cast<int32_t>(entries.cEntries < DEVOPTION_MAX_OPTIONS ? entries.cEntries : DEVOPTION_MAX_OPTIONS);
  return pTable;
}

// The load leaves no row with an empty key but the terminator, so this walk counts every owning
// row.
void Dev_FreeDeviceOptions(DeviceOptionRow *pTable) {
  if (!pTable) return;
  DWORD cRows = 0;
  while (pTable[cRows].szKey[0]) ++cRows;
  FreeTable(pTable, cRows);
}

DeviceOptionRow *Dev_CopyDeviceOptions(const DeviceOptionRow *pSource) {
  if (!pSource) return nullptr;
  auto *pTable = static_cast<DeviceOptionRow *>(Dev_CopyGlobalBlock(pSource));
  if (!pTable) return nullptr;
  // The row count comes from the copied block's size, terminator included.
  const DWORD cRows = static_cast<DWORD>(GlobalSize(pTable) / sizeof(DeviceOptionRow));
  // No value list is the copy's own until it is copied.
  for (DWORD i = 0; i < cRows; ++i) pTable[i].pValues = nullptr;
  // If a copy fails, FreeTable releases only the lists already copied. The source's lists are
  // never freed here, because every pointer was cleared first.
  for (DWORD i = 0; i < cRows; ++i) {
    const OptionValueRow *pValues = pSource[i].pValues;
    if (!pValues) continue;
    pTable[i].pValues = static_cast<OptionValueRow *>(Dev_CopyGlobalBlock(pValues));
    if (!pTable[i].pValues) {
      FreeTable(pTable, cRows);
      return nullptr;
    }
  }
  return pTable;
}

// Adopts a table built elsewhere without copying it, and sets the default block from the given
// values. The returned pointer is pTable itself.
DeviceOptionRow *Dev_TakeDeviceOptions(DeviceOptionRow *pTable, int32_t nOptionCount,
                                       const int32_t (&nOptionValue)[DEVOPTION_MAX_OPTIONS]) {
  g_DefaultDevOption.nOptionCount = nOptionCount;
  memcpy(g_DefaultDevOption.nOptionValue, nOptionValue, sizeof(g_DefaultDevOption.nOptionValue));
  return pTable;
}

// The locale's paper key is looked up among the PaperSize records, comparing the key at offset 0
// and taking the value at offset 16. Without a match, or without a key, the value of the section's
// default record is taken. If the PaperSize section does not open, nPaper stays 0 and the trays
// keep their size.
void Dev_ApplyLocaleDefaults(XdtFile *pFile, LPCSTR pszPaperKey) {
  // The locale's paper, else the section's default paper.
  int32_t nPaper = 0;
  XdtEntries papers;
  if (Xdt_OpenEntries(pFile, "PaperSize", &papers)) {
    BOOL bFound = FALSE;
    if (pszPaperKey && pszPaperKey[0]) {
      for (DWORD i = 0; i < papers.cEntries && !bFound; ++i) {
        DWORD dwRecord = Xdt_EntryOffset(pFile, papers, i);
        char szKey[XDT_STRING_BUFFER];
        Xdt_ReadAnsiAt(pFile, static_cast<DWORD>(Xdt_RecordInt32(pFile, dwRecord, 0)), szKey);
        if (szKey[0] && Xdt_NameEquals(szKey, pszPaperKey)) {
          nPaper = Xdt_RecordInt32(pFile, dwRecord, 16);
          bFound = TRUE;
        }
      }
    }
    if (!bFound) nPaper = Xdt_RecordInt32(pFile, papers.desc.dwDefault, 16);
  }
  int32_t nMediaType = Xdt_SectionDefaultValue(pFile, "MediaType");
  int32_t nWeight = Xdt_SectionDefaultValue(pFile, "MediaWeight");
  int32_t nColor = Xdt_SectionDefaultValue(pFile, "MediaColor");
  int32_t nHole = Xdt_SectionDefaultValue(pFile, "MediaPrePunched");

  // A zero default leaves the tray entries' value.
  for (TrayMediaEntry &entry : g_DefaultDevOption.TrayMedia) {
    if (nPaper) entry.nSize = static_cast<int16_t>(nPaper);
    if (nMediaType) entry.nMediaType = static_cast<int16_t>(nMediaType);
    if (nWeight) entry.nWeight = static_cast<int16_t>(nWeight);
    if (nColor) entry.nColor = static_cast<int16_t>(nColor);
    if (nHole) entry.nHole = static_cast<uint8_t>(nHole);
  }

  // These three apply whenever the section exists, even with a zero default, unlike the tray
  // fields.
  BOOL bSection = FALSE;
  int32_t nValue = Xdt_SectionDefaultValue(pFile, "AutoAcquisition", &bSection);
  if (bSection) g_DefaultDevOption.bAutoAcquisition = static_cast<int16_t>(nValue);
  nValue = Xdt_SectionDefaultValue(pFile, "EMFSpool", &bSection);
  if (bSection) g_DefaultDevOption.bEMFSpool = static_cast<int16_t>(nValue);
  nValue = Xdt_SectionDefaultValue(pFile, "EncryptionKey", &bSection);
  if (bSection) g_DefaultDevOption.bEncryptionKey = static_cast<int16_t>(nValue);
}

// Only the first option row whose key matches and whose current position equals the value's
// position yields TRUE. For example, value B is row 1 of option 2's list, so the result is TRUE
// only if nOptionValue[2] is 1.
BOOL Dev_IsDeviceOptionValue(const DevOption *pOption, const DeviceOptionRow *pTable, LPCSTR pszOptionKey,
                             LPCSTR pszValueKey) {
  if (!pOption || !pTable || !pszOptionKey || !pszValueKey) return FALSE;
  // Options past the block's 64 slots have no current value.
  for (DWORD i = 0; pTable[i].szKey[0] && i < DEVOPTION_MAX_OPTIONS; ++i) {
    const DeviceOptionRow &row = pTable[i];
    if (strcmp(row.szKey, pszOptionKey) != 0 || !row.pValues) continue;
    for (DWORD j = 0; row.pValues[j].szKey[0]; ++j)
      if (strcmp(row.pValues[j].szKey, pszValueKey) == 0 && static_cast<int32_t>(j) == pOption->nOptionValue[i])
        return TRUE;
  }
  return FALSE;
}

// Stores the matching value's position in the option's slot and returns 1 if anything was stored.
// With duplicate value keys the last position wins, and each option row with the key is set.
int Dev_SetDeviceOptionValue(DevOption *pOption, const DeviceOptionRow *, LPCSTR pszOptionKey, LPCSTR pszValueKey) {
  const DeviceOptionRow *pTable = g_pDeviceOptionTable;
  if (!pOption || !pTable || !pszOptionKey || !pszValueKey) return 0;
  int nStored = 0;
  for (DWORD i = 0; pTable[i].szKey[0] && i < DEVOPTION_MAX_OPTIONS; ++i) {
    const DeviceOptionRow &row = pTable[i];
    if (strcmp(row.szKey, pszOptionKey) != 0 || !row.pValues) continue;
    for (DWORD j = 0; row.pValues[j].szKey[0]; ++j) {
      if (strcmp(row.pValues[j].szKey, pszValueKey) != 0) continue;
      pOption->nOptionValue[i] = static_cast<int32_t>(j);
      nStored = 1;
    }
  }
  return nStored;
}
