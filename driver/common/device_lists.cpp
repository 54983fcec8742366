/*
 * Reads a device model's lists from an XDT device-description file: paper sizes, trays, media,
 * finishing, resolutions and other option lists. Each list is a GlobalAlloc'd array kept in a
 * DeviceModel field and closed by a row with an empty key. Two generic readers do most of the
 * work. ReadRecordList fills one row per fixed-size record of a section, and ReadItemList builds
 * value rows from items, with a per-list rule giving each value from the item's key. The global
 * InputTrayTable maps tray keys and per-feature aliases to tray ids. Dev_ReadAllInTrays resets it
 * from a compile-time copy and takes ids and device texts from the file; the tray-list readers and
 * the keyword parser look aliases up in it. Dev_ReadTrayMediaTypes needs InTrayList to be read
 * first.
 */
#include "device_lists.h"


#include <cstring>
#include <iterator>
#include <string>

#include "device_model.h"
#include "text_fields.h"
#include "xdt_sections.h"

// The input trays: key, tray id, device text, and the alias in the
// FCoverTray, BCoverTray, SeparatePageTray, OHPIntTray, PIFrontCover,
// PIBackCover and PerPageListPaperSrc sections.
// clang-format off
#define INPUT_TRAY_ROWS                                                                                                                            \
  {                                                                                                                                                \
    {"InTrayAuto",   7,     "", {"",              "",              "",             "",              "",         "",         ""}},                  \
    {"SAMEASBODY",   32767, "", {"FCover_Auto",   "BCover_Auto",   "SPage_Auto",   "",              "",         "",         "PPSTraySameAsBody"}}, \
    {"InTray1",      257,   "", {"FCover_Tray1",  "BCover_Tray1",  "SPage_Tray1",  "OHPInt_Tray1",  "",         "",         "PPSTray1"}},          \
    {"InTray2",      258,   "", {"FCover_Tray2",  "BCover_Tray2",  "SPage_Tray2",  "OHPInt_Tray2",  "",         "",         "PPSTray2"}},          \
    {"InTray3",      259,   "", {"FCover_Tray3",  "BCover_Tray3",  "SPage_Tray3",  "OHPInt_Tray3",  "",         "",         "PPSTray3"}},          \
    {"InTray4",      260,   "", {"FCover_Tray4",  "BCover_Tray4",  "SPage_Tray4",  "OHPInt_Tray4",  "",         "",         "PPSTray4"}},          \
    {"InTray5",      261,   "", {"FCover_Tray5",  "BCover_Tray5",  "SPage_Tray5",  "OHPInt_Tray5",  "",         "",         "PPSTray5"}},          \
    {"InTrayManual", 4,     "", {"FCover_Manual", "BCover_Manual", "SPage_Manual", "OHPInt_Manual", "",         "",         "PPSMANUAL"}},         \
    {"PITray1",      1001,  "", {"",              "",              "",             "",              "PIFTray1", "PIBTray1", "PPSPITray1"}},        \
    {"PITray2",      1002,  "", {"",              "",              "",             "",              "PIFTray2", "PIBTray2", "PPSPITray2"}},        \
    {"InTrayLCT",    1000,  "", {"FCover_LCT",    "BCover_LCT",    "",             "OHPInt_LCT",    "",         "",         "PPSLCT"}},            \
    {"",             0,     "", {}},                                                                                                               \
  }
// clang-format on

InputTrayEntry InputTrayTable[] = INPUT_TRAY_ROWS;

// Fixed values for the BindingEdge_MFP items, looked up by key in Dev_ReadBindingEdgesMfp. For
// example, "LeftBinding" gives 15, and a key not in the table gives 0. The empty row ends the
// lookup.
const OptionValueRow BindingEdgeMfpTable[] = {
    {OPTION_VALUE_ROW_SIZE, "AutoBinding", 14, 0, OPTION_ROW_ICON, {}},
    {OPTION_VALUE_ROW_SIZE, "LeftBinding", 15, 0, OPTION_ROW_ICON, {}},
    {OPTION_VALUE_ROW_SIZE, "RightBinding", 16, 0, OPTION_ROW_ICON, {}},
    {OPTION_VALUE_ROW_SIZE, "TopBinding", 17, 0, OPTION_ROW_ICON, {}},
    {},
};

namespace {

// A compile-time copy of the same rows. Dev_ResetInputTrayTable restores the live table from it,
// and the name lengths below are measured from it. The assert keeps both tables the same length,
// so the memcpy in the reset fits.
constexpr InputTrayEntry kInputTrayDefaults[] = INPUT_TRAY_ROWS;
static_assert(std::size(kInputTrayDefaults) == std::size(InputTrayTable));

// Section names of the tray features, in the table's column order.
constexpr const char *kTrayFeatureNames[TRAY_FEATURE_COUNT] = {
    "FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray", "PIFrontCover", "PIBackCover", "PerPageListPaperSrc",
};

// Byte sizes of one record in each section, passed to the element reads. Each must fit the stack
// buffer of kLargestRecord bytes in ReadRecordList.
constexpr DWORD kPaperSizeRecord = 620;
constexpr DWORD kOutPaperSizeRecord = 320;
constexpr DWORD kOptionRecord = 148;
constexpr DWORD kTrayRecord = 156;
constexpr DWORD kCollateRecord = 156;
constexpr DWORD kResolutionRecord = 32;
constexpr DWORD kTabPaperSizeRecord = 28;
constexpr DWORD kLargestRecord = kPaperSizeRecord;

// Records are read at arbitrary byte offsets, and memcpy reads the int32 without any alignment
// requirement.
int32_t GetInt32(const BYTE *pRecord, size_t offset) {
  int32_t nValue;
  memcpy(&nValue, pRecord + offset, sizeof(nValue));
  return nValue;
}

DWORD GetOffset(const BYTE *pRecord, size_t offset) { return static_cast<DWORD>(GetInt32(pRecord, offset)); }


template <class Row>
Row *AllocRows(DWORD cRows) {
  // GPTR memory comes back zeroed. Callers ask for one row more than there are entries, so the
  // last row keeps an empty key and ends every loop over the list. The count is widened to SIZE_T
  // before the multiply.
  return static_cast<Row *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cRows) * sizeof(Row)));
}

// Stores a freshly read list in its model field; a list read before is freed.
template <class Row>
void StoreList(Row *&pField, Row *pList) {
  // A failed read (null list) keeps the list the model already has, so a missing section does not
  // wipe a list read before.
  if (!pList) return;
  if (pField) GlobalFree(pField);
  pField = pList;
}

// Display text (when the record has one) and value of a record whose first
// 12 bytes have the item's layout.
template <class Row>
void FillTextAndValue(XdtFile *pFile, Row &row, const BYTE *pRecord, size_t valueOffset) {
  // Row types without szText skip the text read. Only the value is taken for them.
  if constexpr (requires { row.szText; })
    Xdt_ReadTextField(pFile, GetOffset(pRecord, 8), row.szText, std::size(row.szText));
  row.nValue = GetInt32(pRecord, valueOffset);
}

// Key, display text and value of such a record. szFullKey receives the whole key.
template <class Row>
void FillCommon(XdtFile *pFile, Row &row, const BYTE *pRecord, size_t valueOffset,
                char (&szFullKey)[XDT_STRING_BUFFER]) {
  // The whole key stays in szFullKey for comparisons the fill makes later. The row's szKey may be
  // shorter and receive a truncated copy.
  Xdt_ReadAnsiAt(pFile, GetOffset(pRecord, 0), szFullKey);
  Str_CopyAnsi(row.szKey, sizeof(row.szKey), szFullKey);
  FillTextAndValue(pFile, row, pRecord, valueOffset);
}

// The same for a row that keeps only the key's room of it: the key is read
// straight into the row.
template <class Row>
void FillCommon(XdtFile *pFile, Row &row, const BYTE *pRecord, size_t valueOffset) {
  Xdt_ReadAnsiField(pFile, GetOffset(pRecord, 0), row.szKey, sizeof(row.szKey));
  FillTextAndValue(pFile, row, pRecord, valueOffset);
}

// The recipe of every record-list reader: one row per entry of the item
// table, each with its size and icon; fill gives the rest from the record.
// A record that cannot be read leaves its row empty apart from size and icon.
template <class Row, class Fill>
Row *ReadRecordList(XdtFile *pFile, LPCSTR pszSection, DWORD cbRecord, uint32_t dwRowSize, int16_t nIcon,
                    BOOL bSizeInClosingRow, Fill fill) {
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, pszSection, &entries)) return nullptr;
  // A null result means the section is missing or the allocation failed. Either way StoreList
  // keeps the old list.
  Row *pRows = AllocRows<Row>(entries.cEntries + 1);
  if (!pRows) return nullptr;
  BYTE record[kLargestRecord];
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    Row &row = pRows[i];
    // Size and icon are set before the fill, so a fill may override them. Dev_ReadInTrays clears
    // the icon this way.
    row.dwSize = dwRowSize;
    row.nIcon = nIcon;
    // A loaded file's record is read where it stands: fill takes each field once.
    const DWORD dwRecord = Xdt_EntryOffset(pFile, entries, i);
    // When the file's content is loaded, the record is used in place. Otherwise it is read into
    // the stack buffer. A record unreadable both ways is skipped.
    if (const BYTE *pRecord = Xdt_ElementInPlace(pFile, dwRecord, cbRecord)) fill(row, pRecord, i);
    else if (Xdt_ReadElement(pFile, dwRecord, record, cbRecord)) fill(row, record, i);
  }
  // Only the closing row's size is set. Its key stays empty, so it still ends the list.
  if (bSizeInClosingRow) pRows[entries.cEntries].dwSize = dwRowSize;
  return pRows;
}

// Key, text and value of an OptionRecord (148 bytes) for the rows that carry
// a device text at record offset 16.
template <class Row>
Row *ReadOptionRecords(XdtFile *pFile, LPCSTR pszSection, uint32_t dwRowSize, int16_t nIcon) {
  // Value at record offset 12, device text in the 128 bytes from offset 16. This reader leaves the
  // closing row's size at zero.
  return ReadRecordList<Row>(pFile, pszSection, kOptionRecord, dwRowSize, nIcon, FALSE,
                             [pFile](Row &row, const BYTE *pRecord, DWORD) {
                               FillCommon(pFile, row, pRecord, 12);
                               Str_CopyFixed(row.szDeviceText, sizeof(row.szDeviceText), pRecord + 16, 128);
                             });
}

// The recipe of the item-list readers: one OptionValueRow per entry of the
// item table, its value given by the list's rule from the item's whole key.
template <class ValueRule>
OptionValueRow *ReadItemList(XdtFile *pFile, LPCSTR pszSection, ValueRule valueOf) {
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, pszSection, &entries)) return nullptr;
  // Rows are zeroed. An item that cannot be read keeps only its size and icon, and the closing
  // row's size stays zero.
  OptionValueRow *pRows = AllocRows<OptionValueRow>(entries.cEntries + 1);
  if (!pRows) return nullptr;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    OptionValueRow &row = pRows[i];
    row.dwSize = OPTION_VALUE_ROW_SIZE;
    row.nIcon = OPTION_ROW_ICON;
    XdtItem item;
    const DWORD dwItem = Xdt_EntryOffset(pFile, entries, i);
    if (const BYTE *pItem = Xdt_ElementInPlace(pFile, dwItem, sizeof(item))) memcpy(&item, pItem, sizeof(item));
    else if (!Xdt_ReadElement(pFile, dwItem, reinterpret_cast<BYTE *>(&item), sizeof(item))) continue;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    Str_CopyAnsi(row.szKey, sizeof(row.szKey), szKey);
    Xdt_ReadTextField(pFile, item.dwText, row.szText, std::size(row.szText));
    // The rule gets the whole key read from the file, not the row's possibly truncated copy.
    row.nValue = valueOf(static_cast<LPCSTR>(szKey));
  }
  return pRows;
}

// The value of the last decimal digit in a key; 0 without digits.
int32_t LastDigit(LPCSTR pszKey) {
  // The last digit wins: for example "Level3" gives 3 and "Level12" gives 2.
  int32_t nDigit = 0;
  for (; *pszKey; ++pszKey)
    if (*pszKey >= '0' && *pszKey <= '9') nDigit = *pszKey - '0';
  return nDigit;
}

// The column of a tray feature name, or -1.
int TrayFeatureColumn(LPCSTR pszFeature) {
  for (int i = 0; i < TRAY_FEATURE_COUNT; ++i)
    if (Xdt_NameEquals(pszFeature, kTrayFeatureNames[i])) return i;
  return -1;
}

// The model field of a tray feature's bit, or null for another bit.
OptionValueRow **TrayListField(DeviceModel *pModel, DWORD dwBit) {
  // The seven bits 1 to 64 map to the seven tray-feature lists. The bit alone chooses the field;
  // nothing ties it to the feature name the list is read from.
  switch (dwBit) {
    case 1:
      return &pModel->FCoverTrayList;
    case 2:
      return &pModel->BCoverTrayList;
    case 4:
      return &pModel->SeparatePageTrayList;
    case 8:
      return &pModel->OHPIntTrayList;
    case 16:
      return &pModel->PIFrontCoverList;
    case 32:
      return &pModel->PIBackCoverList;
    case 64:
      return &pModel->PerPageListPaperSrcList;
    default:
      return nullptr;
  }
}

// The lengths of the table's keys and aliases, as the compiler counts them:
// the file changes only the trays' device texts and ids, never a key or an
// alias, so a name of another length is passed over without a comparison.
struct TrayNameLengths {
  uint8_t key[std::size(kInputTrayDefaults)];
  uint8_t alias[std::size(kInputTrayDefaults)][TRAY_FEATURE_COUNT];
};

// Runs at compile time. An empty alias measures 0, which ParseTrayAlias takes to mean the tray has
// no alias in that column.
constexpr TrayNameLengths MeasureTrayNames() {
  TrayNameLengths lengths = {};
  for (size_t i = 0; i < std::size(kInputTrayDefaults); ++i) {
    lengths.key[i] = static_cast<uint8_t>(std::char_traits<char>::length(kInputTrayDefaults[i].szKey));
    for (size_t j = 0; j < TRAY_FEATURE_COUNT; ++j)
      lengths.alias[i][j] = static_cast<uint8_t>(std::char_traits<char>::length(kInputTrayDefaults[i].szAlias[j]));
  }
  return lengths;
}

constexpr TrayNameLengths kTrayNameLengths = MeasureTrayNames();

// The tray id of a tray feature's keyword: the tray whose alias in the
// feature's column it is. 0 when no tray has it.
int ParseTrayAlias(int nColumn, LPCSTR pszKey, int16_t *pnTrayId) {
  const size_t cchKey = strlen(pszKey);
  for (size_t i = 0; InputTrayTable[i].szKey[0]; ++i) {
    // The lengths come from the defaults, but the names are read from the live table. The two
    // agree because only device texts and ids change in it.
    const size_t cchAlias = kTrayNameLengths.alias[i][nColumn];
    if (cchAlias && Xdt_NameEqualsN(InputTrayTable[i].szAlias[nColumn], cchAlias, pszKey, cchKey)) {
      *pnTrayId = InputTrayTable[i].nTrayId;
      return 1;
    }
  }
  return 0;
}

// Whether the whole of pszKey ends with pszTail, ignoring case.
BOOL EndsWith(LPCSTR pszKey, size_t cchKey, LPCSTR pszTail, size_t cchTail) {
  // The length check keeps the tail pointer inside the key.
  return cchTail <= cchKey && Xdt_NameEquals(pszKey + (cchKey - cchTail), pszTail);
}

}  // namespace

void Dev_ResetInputTrayTable() { memcpy(InputTrayTable, kInputTrayDefaults, sizeof(InputTrayTable)); }

void Dev_ReadNmeDensity(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // Light gives 1 and Dark gives 3. Normal, like any other key, gives 2.
  StoreList(pModel->NmeDensityList, ReadItemList(pFile, "NME_Density", [](LPCSTR pszKey) -> int32_t {
              if (Xdt_NameEquals(pszKey, "NME_Density_Light")) return 1;
              if (Xdt_NameEquals(pszKey, "NME_Density_Dark")) return 3;
              return 2;  // "NME_Density_Normal" and any other key
            }));
}

void Dev_ReadPaperSizes(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // The record is 620 bytes. Each optional block (triples, pair, margins, areas, extents) is
  // copied only when its flag in the record is nonzero, so an absent block stays zero in the row.
  auto fill = [pFile, pModel](PaperSizeRow &row, const BYTE *pRecord, DWORD) {
    char szKey[XDT_STRING_BUFFER];
    // The whole key is kept for the "UserPaper" check below.
    FillCommon(pFile, row, pRecord, 16, szKey);
    memcpy(row.szTextCopy, row.szText, sizeof(row.szText));
    row.nWidth = GetInt32(pRecord, 24);
    row.nLength = GetInt32(pRecord, 28);
    row.bTriples = GetInt32(pRecord, 40);
    if (row.bTriples) memcpy(row.Triples, pRecord + 44, sizeof(row.Triples));
    row.bPair = GetInt32(pRecord, 124);
    if (row.bPair) memcpy(row.Pair, pRecord + 128, sizeof(row.Pair));
    row.bMargins = GetInt32(pRecord, 288);
    row.bAreas = GetInt32(pRecord, 292);
    row.bExtents = GetInt32(pRecord, 296);
    if (row.bMargins) memcpy(row.Margins, pRecord + 136, sizeof(row.Margins));
    if (row.bAreas) memcpy(row.Areas, pRecord + 152, sizeof(row.Areas));
    if (row.bExtents) memcpy(row.Extents, pRecord + 272, sizeof(row.Extents));
    Xdt_ReadTextField(pFile, GetOffset(pRecord, 308), row.szSecondText, std::size(row.szSecondText));
    memcpy(row.szSecondTextCopy, row.szSecondText, sizeof(row.szSecondText));
    Str_CopyFixed(row.szDeviceText, sizeof(row.szDeviceText), pRecord + 312, 128);
    memcpy(row.Values, pRecord + 440, sizeof(row.Values));
    Str_CopyFixed(row.szCounterpartName, sizeof(row.szCounterpartName), pRecord + 448, 32);
    memcpy(row.CounterpartValues, pRecord + 480, sizeof(row.CounterpartValues));
    Str_CopyFixed(row.szCounterpartText, sizeof(row.szCounterpartText), pRecord + 492, 128);
    // A row has a counterpart only when the name, all three counterpart values and the text are
    // present. Dev_FindCounterpartPaper searches only such rows.
    row.bCounterpart = row.szCounterpartName[0] != 0 && row.CounterpartValues[0] != 0 &&
                       row.CounterpartValues[1] != 0 && row.CounterpartValues[2] != 0 && row.szCounterpartText[0] != 0;

    // The model's copy of the row's values is taken from the row.
    if (Xdt_NameEquals(szKey, "UserPaper")) {
      // The order alternates: width, the int32 at offset 32, length, the int32 at offset 36. A
      // later "UserPaper" row overwrites an earlier one.
      pModel->UserPaperRowLimits[0] = row.nWidth;
      pModel->UserPaperRowLimits[1] = GetInt32(pRecord, 32);
      pModel->UserPaperRowLimits[2] = row.nLength;
      pModel->UserPaperRowLimits[3] = GetInt32(pRecord, 36);
      static_assert(sizeof(pModel->UserPaperRowMargins) == sizeof(row.Margins) &&
                    sizeof(pModel->UserPaperRowAreas) == sizeof(row.Areas) &&
                    sizeof(pModel->UserPaperRowExtents) == sizeof(row.Extents));
      // A block whose flag is off leaves the model's previous values in place.
      if (row.bMargins) memcpy(pModel->UserPaperRowMargins, row.Margins, sizeof(row.Margins));
      if (row.bAreas) memcpy(pModel->UserPaperRowAreas, row.Areas, sizeof(row.Areas));
      if (row.bExtents) memcpy(pModel->UserPaperRowExtents, row.Extents, sizeof(row.Extents));
    }
  };
  StoreList(pModel->PaperSizeList, ReadRecordList<PaperSizeRow>(pFile, "PaperSize", kPaperSizeRecord,
                                                                PAPER_SIZE_ROW_SIZE, OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadOutPaperSizes(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  auto fill = [pFile](OutPaperSizeRow &row, const BYTE *pRecord, DWORD) {
    // This row type has room for the whole key, so the key is read straight in without a separate
    // full-key buffer.
    FillCommon(pFile, row, pRecord, 16);
    memcpy(row.szTextCopy, row.szText, sizeof(row.szText));
    Xdt_ReadTextField(pFile, GetOffset(pRecord, 308), row.szSecondText, std::size(row.szSecondText));
    memcpy(row.szSecondTextCopy, row.szSecondText, sizeof(row.szSecondText));
    memcpy(row.Values, pRecord + 312, sizeof(row.Values));
  };
  StoreList(pModel->OutPaperSizeList,
            ReadRecordList<OutPaperSizeRow>(pFile, "OutPaperSize", kOutPaperSizeRecord, OUT_PAPER_SIZE_ROW_SIZE,
                                            OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadMediaTypes(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  auto fill = [pFile](OptionTextRow &row, const BYTE *pRecord, DWORD) {
    FillCommon(pFile, row, pRecord, 12);
    // Media types use the 156-byte tray record layout: value at 12, device text in the 128 bytes
    // from offset 28.
    Str_CopyFixed(row.szDeviceText, sizeof(row.szDeviceText), pRecord + 28, 128);
  };
  StoreList(pModel->MediaTypeList, ReadRecordList<OptionTextRow>(pFile, "MediaType", kTrayRecord, OPTION_TEXT_ROW_SIZE,
                                                                 OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadInTrays(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  auto fill = [pFile](InTrayRow &row, const BYTE *pRecord, DWORD) {
    Str_CopyFixed(row.szDeviceText, sizeof(row.szDeviceText), pRecord + 28, 128);
    // A record whose int32 at offset 24 is 0 keeps only its device text. Its key stays empty, and
    // the tray count in Dev_ReadTrayMediaTypes stops at the first empty key.
    if (GetInt32(pRecord, 24) == 0) {
      row.nIcon = 0;  // a row with only its device text
      return;
    }
    FillCommon(pFile, row, pRecord, 12);
  };
  StoreList(pModel->InTrayList,
            ReadRecordList<InTrayRow>(pFile, "InTray", kTrayRecord, IN_TRAY_ROW_SIZE, OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadAllInTrays(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // The table describes this file's trays only: a model built again (the
  // rendering library reloads its device data) starts from the built-in rows.
  Dev_ResetInputTrayTable();
  XdtEntries entries;
  // A file without ALL_InTray leaves the built-in rows as the reset wrote them.
  if (!Xdt_OpenEntries(pFile, "ALL_InTray", &entries)) return;
  BYTE record[kTrayRecord];
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    // Each record goes through Xdt_ReadElement into the local buffer, also for a loaded file.
    // Unreadable records and empty keys are skipped.
    if (!Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, kTrayRecord)) continue;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, GetOffset(record, 0), szKey);
    if (!szKey[0]) continue;
    const size_t cchKey = strlen(szKey);
    for (size_t t = 0; InputTrayTable[t].szKey[0]; ++t) {
      InputTrayEntry &tray = InputTrayTable[t];
      // The first tray row whose key matches takes the record. A key that matches no row is
      // ignored.
      if (!Xdt_NameEqualsN(tray.szKey, kTrayNameLengths.key[t], szKey, cchKey)) continue;
      Str_CopyFixed(tray.szDeviceText, sizeof(tray.szDeviceText), record + 28, 128);
      // The file's id from record offset 12, truncated to 16 bits.
      tray.nTrayId = static_cast<int16_t>(GetInt32(record, 12));
      break;
    }
  }
}

void Dev_ReadTrayMediaTypes(XdtFile *pFile, DeviceModel *pModel) {
  // Runs only after Dev_ReadInTrays, because the rows start as copies of InTrayList.
  if (!pModel || !pModel->InTrayList) return;
  DWORD dwHeader = 0;
  XdtDescriptor desc;
  if (!Xdt_OpenSection(pFile, "MediaTypeList_Tray", &dwHeader, &desc)) return;
  // The header starts zeroed, so if the read leaves it untouched, dwFirstItem is 0 and the chain
  // walk below does nothing.
  XdtSectionHeader header = {};
  Xdt_ReadSectionHeader(pFile, dwHeader, &header);

  DWORD cTrays = 0;
  while (pModel->InTrayList[cTrays].szKey[0]) ++cTrays;
  TrayMediaRow *pRows = AllocRows<TrayMediaRow>(cTrays + 1);
  if (!pRows) return;
  for (DWORD i = 0; i < cTrays; ++i) {
    const InTrayRow &tray = pModel->InTrayList[i];
    memcpy(pRows[i].szKey, tray.szKey, sizeof(tray.szKey));
    pRows[i].nValue = tray.nValue;
    pRows[i].bDisabled = tray.bDisabled;
    pRows[i].nIcon = tray.nIcon;
    pRows[i].dwSize = TRAY_MEDIA_ROW_SIZE;
  }
  // The extra zeroed row, with only its size set, closes the list.
  pRows[cTrays].dwSize = TRAY_MEDIA_ROW_SIZE;

  // The item chain: every item names a tray by ending in the tray's key.
  DWORD cItems = Xdt_BoundCount(pFile, 0, sizeof(XdtItem), desc.dwCount);
  DWORD dwItem = header.dwFirstItem;
  for (DWORD n = 0; n < cItems && dwItem != 0; ++n) {
    XdtItem item;
    if (!Xdt_ReadElement(pFile, dwItem, reinterpret_cast<BYTE *>(&item), sizeof(item))) break;
    dwItem = item.dwNext;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    size_t cchKey = strlen(szKey);
    if (cchKey == 0) continue;
    for (DWORD i = 0; i < cTrays; ++i) {
      TrayMediaRow &row = pRows[i];
      size_t cchRow = strlen(row.szKey);
      // The item key must be longer than the row key and end with it. With row key "InTray1", the
      // item "Plain_InTray1" matches, but "InTray1" alone does not. The first matching row in
      // order takes the item.
      if (cchRow == 0 || cchRow >= cchKey || !EndsWith(szKey, cchKey, row.szKey, cchRow)) continue;
      // The row's key becomes the item's key (truncated to the row), so a later item matches this
      // row only when it ends with the new, longer key.
      Str_CopyAnsi(row.szKey, sizeof(row.szKey), szKey);
      Xdt_ReadTextField(pFile, item.dwText, row.szText, std::size(row.szText));
      break;
    }
  }
  // If the allocation fails, the function has already returned and the old list is kept.
  StoreList(pModel->MediaTypeListTray, pRows);
}

void Dev_ReadOutputTrays(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->OutputTrayList,
              ReadOptionRecords<OptionWideTextRow>(pFile, "OutputTray", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadMediaWeights(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->MediaWeightList,
              ReadOptionRecords<OptionTextRow>(pFile, "MediaWeight", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadMediaColors(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->MediaColorList,
              ReadOptionRecords<OptionTextRow>(pFile, "MediaColor", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadResolutions(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // A resolution's value is its entry index, which replaces the value FillCommon read from offset
  // 12. The three resolution fields are int32 in the record, truncated to 16 bits.
  auto fill = [pFile](ResolutionRow &row, const BYTE *pRecord, DWORD i) {
    char szKey[XDT_STRING_BUFFER];
    FillCommon(pFile, row, pRecord, 12, szKey);
    row.nValue = static_cast<int32_t>(i);
    row.ResoH = static_cast<int16_t>(GetInt32(pRecord, 20));
    row.ResoV = static_cast<int16_t>(GetInt32(pRecord, 24));
    row.ResoHV = static_cast<int16_t>(GetInt32(pRecord, 28));
    // ResoBit is the number Xdt_KeyNumber reads from the whole key after its first five
    // characters. A key of five characters or fewer gives 0.
    row.ResoBit = strlen(szKey) > 5 ? static_cast<int16_t>(Xdt_KeyNumber(szKey + 5)) : 0;
  };
  StoreList(pModel->ResolutionList, ReadRecordList<ResolutionRow>(pFile, "Resolution", kResolutionRecord,
                                                                  RESOLUTION_ROW_SIZE, OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadCombinations(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->CombinationList, ReadOptionRecords<OptionTextRow>(pFile, "Combination", OPTION_TEXT_ROW_SIZE, 0));
}

void Dev_ReadFoldings(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->FoldingList, ReadOptionRecords<OptionTextRow>(pFile, "Folding", OPTION_TEXT_ROW_SIZE, 0));
}

void Dev_ReadHolePunches(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->HolePunchList,
              ReadOptionRecords<FinishPositionRow>(pFile, "HolePunch", FINISH_POSITION_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadOutputOrders(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->OutputOrderList,
              ReadOptionRecords<OptionTextRow>(pFile, "OutputOrder", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadPerPagePrintTypes(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->PerPageListPrintTypeList,
              ReadOptionRecords<OptionTextRow>(pFile, "PerPageListPrintType", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadMediaPrePunched(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->MediaPrePunchedList,
              ReadOptionRecords<OptionTextRow>(pFile, "MediaPrePunched", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadStaples(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->StapleList,
              ReadOptionRecords<FinishPositionRow>(pFile, "Staple", FINISH_POSITION_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadPerPageStaples(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->PerPageListStapleList,
              ReadOptionRecords<OptionTextRow>(pFile, "PerPageListStaple", OPTION_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadProfLocations(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->ProfLocationList,
              ReadOptionRecords<OptionWideTextRow>(pFile, "Prof_Location", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadOvlFormLocations(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->OvlFormLocationList, ReadOptionRecords<OptionWideTextRow>(
                                               pFile, "OvlForm_Location", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadOutputMethods(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->OutputMethodList,
              ReadOptionRecords<OptionWideTextRow>(pFile, "OutputMethod", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadTabPaperSizes(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // A 28-byte record: value at 12, then width, height and tab offset at 16, 20 and 24.
  auto fill = [pFile](TabPaperSizeRow &row, const BYTE *pRecord, DWORD) {
    FillCommon(pFile, row, pRecord, 12);
    row.nWidth = GetInt32(pRecord, 16);
    row.nHeight = GetInt32(pRecord, 20);
    row.nTabOffset = GetInt32(pRecord, 24);
  };
  StoreList(pModel->TabPaperPaperSizeList,
            ReadRecordList<TabPaperSizeRow>(pFile, "TabPaperPaperSize", kTabPaperSizeRecord, TAB_PAPER_SIZE_ROW_SIZE,
                                            OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadCollates(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  // A 156-byte record: value at 12, second value at 24, then two 64-byte texts at 28 and 92.
  auto fill = [pFile](CollateRow &row, const BYTE *pRecord, DWORD) {
    FillCommon(pFile, row, pRecord, 12);
    row.nSecondValue = GetInt32(pRecord, 24);
    Str_CopyFixed(row.szTextA, sizeof(row.szTextA), pRecord + 28, 64);
    Str_CopyFixed(row.szTextB, sizeof(row.szTextB), pRecord + 92, 64);
  };
  StoreList(pModel->CollateList, ReadRecordList<CollateRow>(pFile, "Collate", kCollateRecord, COLLATE_ROW_SIZE,
                                                            OPTION_ROW_ICON, TRUE, fill));
}

void Dev_ReadOhpInterleaves(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->OhpInterleaveList, ReadOptionRecords<OptionWideTextRow>(
                                             pFile, "OHP_Interleave", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadPaperArrangements(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel)
    StoreList(pModel->PaperArrangementList, ReadOptionRecords<OptionWideTextRow>(
                                                pFile, "PaperArrangement", OPTION_WIDE_TEXT_ROW_SIZE, OPTION_ROW_ICON));
}

void Dev_ReadSmoothingLevels(XdtFile *pFile, DeviceModel *pModel) {
  // Each smoothing item's value is the last digit of its key.
  if (pModel) StoreList(pModel->SmoothingOpList, ReadItemList(pFile, "Smoothing_op", LastDigit));
}

void Dev_ReadThinningLevels(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel) StoreList(pModel->ThinningOpList, ReadItemList(pFile, "Thinning_op", LastDigit));
}

void Dev_ReadBindingEdgesMfp(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  StoreList(pModel->BindingEdgeMfpList, ReadItemList(pFile, "BindingEdge_MFP", [](LPCSTR pszKey) -> int32_t {
              // Looks the item key up in BindingEdgeMfpTable and returns 0 when it is not there.
              for (const OptionValueRow *pRow = BindingEdgeMfpTable; pRow->szKey[0]; ++pRow)
                if (Xdt_NameEquals(pRow->szKey, pszKey)) return pRow->nValue;
              return 0;
            }));
}

void Dev_ReadTrayList(XdtFile *pFile, DeviceModel *pModel, LPCSTR pszFeature, DWORD dwBit) {
  if (!pModel || !pszFeature) return;
  OptionValueRow **ppField = TrayListField(pModel, dwBit);
  if (!ppField) return;
  // An unknown feature name gives -1, and every item of the list then gets tray id 0.
  const int nColumn = TrayFeatureColumn(pszFeature);  // the same for every item of the list
  StoreList(*ppField, ReadItemList(pFile, pszFeature, [nColumn](LPCSTR pszKey) -> int32_t {
    int16_t nTrayId = 0;
    // An item whose key is no tray's alias in this column also gets 0.
    if (nColumn >= 0) ParseTrayAlias(nColumn, pszKey, &nTrayId);
    return nTrayId;
  }));
}

int Dev_ParseTrayKeyword(LPCSTR pszFeature, LPCSTR pszKey, int16_t *pnTrayId) {
  // Returns 1 when a tray has pszKey as its alias for this feature. On 0, *pnTrayId is left
  // unchanged.
  if (!pszFeature || !pszKey || !pnTrayId) return 0;
  int nColumn = TrayFeatureColumn(pszFeature);
  if (nColumn < 0) return 0;
  return ParseTrayAlias(nColumn, pszKey, pnTrayId);
}

PaperSizeRow *Dev_FindPaperSize(const DeviceModel *pModel, int32_t nPaperId) {
  if (!pModel || !pModel->PaperSizeList) return nullptr;
  // A linear search by paper id. The first row with that id wins, and the search stops at the
  // first empty key.
  for (PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow)
    if (pRow->nValue == nPaperId) return pRow;
  return nullptr;
}

int32_t Dev_FindCounterpartPaper(const DeviceModel *pModel, int32_t nPaperId) {
  // Form ids, custom ids and the user-defined id have no counterpart and are returned unchanged.
  if ((nPaperId & PAPER_ID_FORM_BIT) || (nPaperId >= PAPER_ID_CUSTOM_FIRST && nPaperId <= PAPER_ID_CUSTOM_LAST) ||
      nPaperId == PAPER_ID_USER_DEFINED)
    return nPaperId;
  const PaperSizeRow *pPaper = Dev_FindPaperSize(pModel, nPaperId);
  if (!pPaper) return 0;
  // The search runs the other way round: it finds a row that names this paper's key as its
  // counterpart and returns that row's id. If no such row exists, the result is 0.
  for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow)
    if (pRow->bCounterpart && Xdt_NameEquals(pRow->szCounterpartName, pPaper->szKey)) return pRow->nValue;
  return 0;
}

int32_t Dev_GetEffectiveOutPaperSize(const DeviceModel *pModel, int32_t nDocPaperId, int32_t nOutPaperId) {
  // Only the low 16 bits choose the case. The default returns the full 32-bit id unchanged.
  switch (static_cast<int16_t>(nOutPaperId)) {
    case OUT_PAPER_SAME_AS_DOC_1:
    case OUT_PAPER_SAME_AS_DOC_2:
      return nDocPaperId;
    case OUT_PAPER_COUNTERPART: {
      int32_t nCounterpart = Dev_FindCounterpartPaper(pModel, nDocPaperId);
      // A paper without a counterpart (0) falls back to the document's own paper.
      return nCounterpart ? nCounterpart : nDocPaperId;
    }
    default:
      return nOutPaperId;
  }
}
