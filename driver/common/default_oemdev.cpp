/*
 * Fills the built-in default settings record g_DefaultOemDev, and the per-page defaults beside it,
 * from the default entries of an open device description. Odm_BuildDefaultOemDev walks the
 * sections group by group (papers, finishing, per-page, binding, trays, colour, stamps, quality,
 * fonts). Each step writes its members only when its section or default key is found, so members
 * of absent sections keep what the record already held. Small helpers read fixed-size records by
 * byte offset, look a default key up in option-row tables, or read range defaults.
 * BuildDefaultSettings chooses the locale paper key, builds the record and then replaces the
 * device-option table. The cover-list choice lives in two file-level flags: Odm_SetCoverDefaults
 * sets them and the two list getters read them.
 */
#include "default_oemdev.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "device_data_copy.h"
#include "device_options.h"
#include "module_path.h"
#include "option_tables.h"
#include "system_queries.h"
#include "text_fields.h"
#include "xdt_sections.h"

// Zero until Odm_BuildDefaultOemDev runs; only that function writes it. A member whose section is
// absent keeps its earlier value, which is 0 on the first build.
PerPageDefaults g_PerPageDefaults = {};

namespace {

// Which cover lists are chosen, kept as flags rather than as pointers to the
// lists: nothing beside the default record needs fixing up when a library
// loads.
bool g_bFrontCoverDriverList = false;
bool g_bBackCoverDriverList = false;

// Byte sizes of the elements Xdt_ReadElement reads from each section. Every offset read below
// stays inside its record; for example the resolution record's last field at offset 28 ends
// exactly at byte 32.
constexpr DWORD kPaperSizeRecord = 620;
constexpr DWORD kResolutionRecord = 32;
constexpr DWORD kWatermarkRecord = 80;
constexpr DWORD kFontSubstituteRecord = 64;
constexpr DWORD kDefaultKeyBuffer = 128;

// memcpy reads a value at any offset without an aligned or typed pointer into the byte buffer, in
// host byte order; GetInt32(record, 24) takes bytes 24 to 27.
int32_t GetInt32(const BYTE *pRecord, size_t offset) {
  int32_t nValue;
  memcpy(&nValue, pRecord + offset, sizeof(nValue));
  return nValue;
}

int16_t GetInt16(const BYTE *pRecord, size_t offset) {
  int16_t nValue;
  memcpy(&nValue, pRecord + offset, sizeof(nValue));
  return nValue;
}

// The key of the section's default item; FALSE when the section or the key is
// missing (a key of 127 characters or more counts as missing).
BOOL DefaultKey(XdtFile *pFile, LPCSTR pszSection, char (&szKey)[kDefaultKeyBuffer]) {
  return Xdt_GetDefaultKey(pFile, pszSection, szKey, sizeof(szKey));
}

// Members of the packed record are assigned through their own expressions:
// they may sit at odd offsets, so no pointer or reference to them is taken.

// Stores the value of a section's default record (record offset 12) when the
// section exists.
#define DEFAULT_VALUE(section, member)                                   \
  do {                                                                   \
    BOOL bSection_ = FALSE;                                              \
    int32_t nValue_ = Xdt_SectionDefaultValue(pFile, section, &bSection_); \
    if (bSection_) member = static_cast<decltype(member)>(nValue_);       \
  } while (0)

// Stores a section's range default when the section exists.
#define RANGE_DEFAULT(section, member)                                          \
  do {                                                                          \
    int32_t nValue_ = 0;                                                        \
    if (Dev_GetRangeDefault(pFile, section, &nValue_)) member = static_cast<decltype(member)>(nValue_); \
  } while (0)

// Stores a tray id found from a section's default key.
#define DEFAULT_TRAY(feature, member)                                                      \
  do {                                                                                     \
    int16_t nTray_ = 0;                                                                    \
    if (Dev_GetDefaultTrayId(pFile, feature, &nTray_)) member = nTray_;                    \
  } while (0)

// Stores the low byte or the int16 of the value of the row a section's
// default key names.
#define DEFAULT_OPTION_BYTE(section, list, member)                                      \
  do {                                                                                  \
    uint8_t byValue_ = 0;                                                               \
    if (Dev_GetDefaultOptionByte(pFile, section, list, &byValue_)) member = byValue_;   \
  } while (0)
// Like the other macros here, this expands into code that uses a local variable named pFile at the
// call site. Passing nullptr for the text leaves any profile name alone.
#define DEFAULT_OPTION_WORD(section, list, member)                                            \
  do {                                                                                        \
    int16_t nValue_ = 0;                                                                      \
    if (Dev_GetDefaultOptionWord(pFile, section, list, &nValue_, nullptr)) member = nValue_;  \
  } while (0)

// Copies a text into a UTF-16 field of the packed record, cut to its width.
void CopyTextInto(void *pField, size_t cchField, const WCHAR *pszText) {
  // The text passes through a zeroed local buffer, so the part of the field after the text is
  // written as zeros. At most XDT_STRING_BUFFER characters are copied, and the memcpy is capped at
  // the buffer's byte size.
  WCHAR szText[XDT_STRING_BUFFER] = {};
  Str_CopyWide(szText, cchField < XDT_STRING_BUFFER ? cchField : XDT_STRING_BUFFER, pszText);
  memcpy(pField, szText, cchField * sizeof(WCHAR) <= sizeof(szText) ? cchField * sizeof(WCHAR) : sizeof(szText));
}

// Keeps only the low 16 bits and does not saturate: 70000 becomes 4464, whereas
// TenthsOfMillimetres16 would give 32767.
int16_t Narrow16(int32_t v) { return static_cast<int16_t>(v); }

// Millimetres as 0.1 mm in 16 bits, stopping at their ends.
int16_t TenthsOfMillimetres16(int32_t nMillimetres) {
  // The product is formed in 64 bits, so no int32 input overflows before the clamp: 5 gives 50,
  // 4000 gives 32767 and -4000 gives -32768.
  return static_cast<int16_t>(std::clamp<int64_t>(int64_t{nMillimetres} * 10, INT16_MIN, INT16_MAX));
}

// The user-defined sizes of one dimension from a range default in 0.1 mm.
#define USER_PAPER_DEFAULT(section, dim)                                                            \
  do {                                                                                              \
    int32_t v_ = 0;                                                                                 \
    if (!Dev_GetRangeDefault(pFile, section, &v_)) break;                                           \
    r->sizInUserDefPaperMM.dim = r->sizOutUserDefPaperMM.dim = Narrow16(v_);                        \
    r->sizInUserDefPaperIN.dim = r->sizOutUserDefPaperIN.dim =                                      \
        pModel->PaperSizeFigureMFP ? Odm_TenthMmToThousandthInch(v_) : Odm_TenthMmToHundredthInch(v_); \
  } while (0)

// Finds the entry whose key equals the section's default key and records its index. Matching goes
// on past a hit, so when several entries match, the last one wins. Without a default key or the
// section, nothing is written.
void ApplyWatermarkDefault(XdtFile *pFile, const DeviceModel *pModel, OEMDEV *pRecord) {
  char szDefault[kDefaultKeyBuffer];
  XdtEntries entries;
  if (!DefaultKey(pFile, "Watermark", szDefault) || !Xdt_OpenEntries(pFile, "Watermark", &entries)) return;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    BYTE record[kWatermarkRecord];
    Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, sizeof(record));
    char szKey[XDT_STRING_BUFFER];
    // The int32 at record offset 0 is the file offset of the entry's key string.
    Xdt_ReadAnsiAt(pFile, static_cast<DWORD>(GetInt32(record, 0)), szKey);
    if (!Xdt_NameEquals(szKey, szDefault)) continue;
    pRecord->wWmkListPos = static_cast<uint16_t>(i);
    // For "WM_None" only the list position is set; WmkInfo keeps whatever it held before.
    if (Xdt_NameEquals(szKey, "WM_None")) continue;
    WatermarkRecord &wmk = pRecord->WmkInfo;  // byte-aligned: its members are reached through it
    // Each row pairs the record offset of a string's file offset with a UTF-16 destination field
    // and its width in characters.
    const struct {
      DWORD dwField;
      void *pDest;
      size_t cchDest;
    } texts[] = {{20, wmk.szWmkTitle, std::size(wmk.szWmkTitle)},
                 {32, wmk.szWmkStr, std::size(wmk.szWmkStr)},
                 {44, wmk.szFontName, std::size(wmk.szFontName)}};
    for (const auto &text : texts) {
      WCHAR szText[XDT_STRING_BUFFER] = {};
      DWORD dwText = static_cast<DWORD>(GetInt32(record, text.dwField));
      // A zero offset means the entry has no text; szText stays empty, so the field is written
      // with zeros.
      if (dwText) Xdt_ReadWString(pFile, dwText, szText);
      CopyTextInto(text.pDest, text.cchDest, szText);
    }
    wmk.nStyle = GetInt16(record, 48);
    wmk.wSize = static_cast<uint16_t>(GetInt16(record, 52));
    // Devices without colour get the fixed value 0x808080 whatever the record holds.
    wmk.crColor = pModel->ColorDevice ? static_cast<uint32_t>(GetInt32(record, 56)) : 0x808080u;
    wmk.nAngle = GetInt16(record, 60);
    wmk.ptWmkPos.x = GetInt32(record, 64);
    wmk.ptWmkPos.y = GetInt32(record, 68);
    wmk.wFrame = static_cast<uint16_t>(GetInt16(record, 72));
  }
}

// Unlike the watermark, the default key comes from offset 0 of the section's default record, and
// the first matching entry ends the search. Without the section, or with no match, nothing is
// written.
void ApplyResolutionDefault(XdtFile *pFile, OEMDEV *pRecord) {
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, "Resolution", &entries)) return;
  char szDefault[XDT_STRING_BUFFER];
  Xdt_ReadAnsiAt(pFile, static_cast<DWORD>(Xdt_RecordInt32(pFile, entries.desc.dwDefault, 0)), szDefault);
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    BYTE record[kResolutionRecord];
    Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, sizeof(record));
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, static_cast<DWORD>(GetInt32(record, 0)), szKey);
    if (!Xdt_NameEquals(szKey, szDefault)) continue;
    // The index is kept in one byte, so an entry past index 255 would wrap.
    pRecord->byResolution = static_cast<uint8_t>(i);
    pRecord->nResoH = Narrow16(GetInt32(record, 20));
    pRecord->nResoV = Narrow16(GetInt32(record, 24));
    pRecord->nResoHV = Narrow16(GetInt32(record, 28));
    // The number is parsed from the sixth character of the key onward; a key of five characters or
    // fewer gives 0.
    pRecord->nResoBit = Narrow16(strlen(szKey) > 5 ? Xdt_KeyNumber(szKey + 5) : 0);
    return;
  }
}

// Zeros all four substitution arrays and the row count, so no row of an earlier build survives
// into a shorter table.
void ClearFontTable(OEMDEV *pRecord) {
  memset(pRecord->SubTTFontName, 0, sizeof(pRecord->SubTTFontName));
  memset(pRecord->bySubPrnFontIndex, 0, sizeof(pRecord->bySubPrnFontIndex));
  memset(pRecord->SubPrnFontName, 0, sizeof(pRecord->SubPrnFontName));
  memset(pRecord->SubTTFontNameNumber, 0, sizeof(pRecord->SubTTFontNameNumber));
  pRecord->SubFontEntryNum = 0;
}

void WriteTemplateFontRows(const DeviceModel *pModel, int32_t nBuildFlag, OEMDEV *pRecord) {
  ClearFontTable(pRecord);
  // The Latin row count is used only when Dlg_ColorSetting is 2 and nBuildFlag is nonzero. Rows 0
  // to cRows-1 of g_OdmTemplateFontRows are read, so that table is indexed up to the larger of the
  // two counts.
  UINT cRows = (pModel->Dlg_ColorSetting == 2 && nBuildFlag) ? ODM_LATIN_FONT_ROWS : ODM_TEMPLATE_FONT_ROWS;
  for (UINT i = 0; i < cRows; ++i)
    Odm_SetFontSubstitute(pRecord, i, g_OdmTemplateFontRows[i].pszTrueTypeFace, g_OdmTemplateFontRows[i].pszDeviceFont,
                          g_OdmTemplateFontRows[i].byDeviceFontIndex);
  pRecord->SubFontEntryNum = static_cast<uint16_t>(cRows);
  Odm_UpdateFontNameNumbers(pRecord);
}

// A model with BindingEdge sets the binding from the orientation the record already holds: 2 for
// landscape, else 0. Otherwise a value outside 14..17 is reset to 14 (3 becomes 14), and then a
// BindingEdge_MFP default key found in BindingEdgeMfpTable overrides it.
void ApplyBindingDefault(XdtFile *pFile, const DeviceModel *pModel, OEMDEV *pRecord) {
  if (pModel->BindingEdge) {
    if (pRecord->nBinding > 7) pRecord->nBinding = 0;
    pRecord->nBinding = pRecord->nOrientation == DMORIENT_LANDSCAPE ? 2 : 0;
    return;
  }
  if (pRecord->nBinding < 14 || pRecord->nBinding > 17) pRecord->nBinding = 14;
  char szKey[kDefaultKeyBuffer];
  if (!DefaultKey(pFile, "BindingEdge_MFP", szKey)) return;
  OptionValueRow row;
  if (Opt_FindRow(BindingEdgeMfpTable, sizeof(OptionValueRow), szKey, &row))
    pRecord->nBinding = static_cast<uint8_t>(row.nValue);
}

// Font-list exports of the font library.
typedef BOOL (*PFN_InitXLFontData)(int);
typedef void (*PFN_TermXLFontData)();
typedef int16_t (*PFN_GetXLFontCount)();
typedef BOOL (*PFN_GetXLFontData)(UINT, int16_t *, void *, DWORD, int16_t *);

}  // namespace

// A null pszKey skips the search. Entries with an empty key never match, and when nothing matches,
// the section's default record is used. The paper id comes from offset 16. TRUE whenever the
// section opens.
BOOL Dev_ReadPaperSizeRecord(XdtFile *pFile, const DeviceModel *, LPCSTR pszKey, int32_t *pnPaperId,
                             BYTE *pRecord620) {
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, "PaperSize", &entries)) return FALSE;
  BYTE record[kPaperSizeRecord];
  BOOL bFound = FALSE;
  for (DWORD i = 0; pszKey && i < entries.cEntries && !bFound; ++i) {
    Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, sizeof(record));
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, static_cast<DWORD>(GetInt32(record, 0)), szKey);
    bFound = szKey[0] && Xdt_NameEquals(szKey, pszKey);
  }
  // On a match, the loop stops right after reading the matching element, so record still holds it;
  // otherwise the buffer is overwritten with the default record.
  if (!bFound) Xdt_ReadElement(pFile, entries.desc.dwDefault, record, sizeof(record));
  if (pnPaperId) *pnPaperId = GetInt32(record, 16);
  if (pRecord620) memcpy(pRecord620, record, sizeof(record));
  return TRUE;
}

// Short-circuit: the tray keyword is parsed only when a default key was found.
BOOL Dev_GetDefaultTrayId(XdtFile *pFile, LPCSTR pszFeature, int16_t *pnTrayId) {
  char szKey[kDefaultKeyBuffer];
  return DefaultKey(pFile, pszFeature, szKey) && Dev_ParseTrayKeyword(pszFeature, szKey, pnTrayId);
}

// Only the low byte of the row value is kept: 0x1FF is stored as 0xFF.
BOOL Dev_GetDefaultOptionByte(XdtFile *pFile, LPCSTR pszSection, const OptionValueRow *pList, uint8_t *pbyValue) {
  char szKey[kDefaultKeyBuffer];
  if (!DefaultKey(pFile, pszSection, szKey)) return FALSE;
  OptionValueRow row;
  if (!Opt_FindRow(pList, sizeof(OptionValueRow), szKey, &row)) return FALSE;
  *pbyValue = static_cast<uint8_t>(row.nValue);
  return TRUE;
}

// The value is truncated to 16 bits. pszText, when given, must hold 41 wide characters: 40 plus
// the terminator.
BOOL Dev_GetDefaultOptionWord(XdtFile *pFile, LPCSTR pszSection, const OptionValueRow *pList, int16_t *pnValue,
                              WCHAR *pszText) {
  char szKey[kDefaultKeyBuffer];
  if (!DefaultKey(pFile, pszSection, szKey)) return FALSE;
  OptionValueRow row;
  if (!Opt_FindRow(pList, sizeof(OptionValueRow), szKey, &row)) return FALSE;
  *pnValue = Narrow16(row.nValue);
  // Before the device description's texts are loaded a row may have none;
  // the record's profile name is then kept rather than cleared.
  if (pszText && row.szText[0]) Str_CopyWide(pszText, 41, row.szText);
  return TRUE;
}

// Rows are stepped by sizeof(OptionWideTextRow), wider than the OptionValueRow they are read into.
// A section name other than the two handled ones returns TRUE after writing nothing.
// "Prof_Location" gives all five profile source types the same value.
BOOL Dev_ApplyDefaultLocation(XdtFile *pFile, LPCSTR pszSection, const OptionWideTextRow *pRows, OEMDEV *pRecord) {
  char szKey[kDefaultKeyBuffer];
  if (!DefaultKey(pFile, pszSection, szKey)) return FALSE;
  OptionValueRow row;
  if (!Opt_FindRow(pRows, sizeof(OptionWideTextRow), szKey, &row)) return FALSE;
  if (Xdt_NameEquals(pszSection, "OvlForm_Location")) {
    pRecord->dwOvlSrcType = row.nValue;
  } else if (Xdt_NameEquals(pszSection, "Prof_Location")) {
    pRecord->SimProfile.dwSrcType = row.nValue;
    pRecord->DestProfile.dwSrcType = row.nValue;
    pRecord->CharRGBSc.dwSrcType = row.nValue;
    pRecord->ImageRGBSc.dwSrcType = row.nValue;
    pRecord->GraphRGBSc.dwSrcType = row.nValue;
  }
  return TRUE;
}

// The output is zeroed first, so a missing section yields 0 as well as FALSE.
BOOL Dev_GetRangeDefault(XdtFile *pFile, LPCSTR pszSection, int32_t *pnDefault) {
  XdtRangeValues range;
  *pnDefault = 0;
  if (!Dev_ReadRange(pFile, pszSection, &range)) return FALSE;
  *pnDefault = range.nDefault;
  return TRUE;
}

// The library is loaded from beside hModule. A null name, a failed load, a missing export or a
// failed init returns before the table is touched, leaving the rows already there. On success the
// table ends up holding only the rows built here.
void Dev_LoadFontSubstitutes(HMODULE hModule, XdtFile *pFile, LPCWSTR pszFontLibrary, OEMDEV *pRecord) {
  HMODULE hFonts = pszFontLibrary ? Mod_LoadSibling(hModule, pszFontLibrary) : nullptr;
  if (!hFonts) return;
  auto pfnInit = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(hFonts, "InitXLFontData"));
  auto pfnTerm = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(hFonts, "TermXLFontData"));
  auto pfnCount = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(hFonts, "GetXLFontCount"));
  auto pfnData = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(hFonts, "GetXLFontData"));
  if (!pfnInit || !pfnTerm || !pfnCount || !pfnData || !pfnInit(0)) {
    FreeLibrary(hFonts);
    return;
  }
  int16_t cFonts = pfnCount();
  // Cleared only once the library is ready, so every failure path above keeps the existing rows.
  ClearFontTable(pRecord);

  // The library's families, each name in the ANSI code page, read once for
  // all the rows that look them up.
  struct Family {
    int16_t nFamily;
    char szAnsi[33];
  };
  std::vector<Family> families;
  // A negative count reserves nothing, and the loop below does not run.
  families.reserve(cFonts > 0 ? size_t(cFonts) : 0);
  for (int16_t f = 0; f < cFonts; ++f) {
    int16_t nFamily = 0, nKind = 0;
    WCHAR szName[33] = {};  // the library's 64-byte name, a face name in UTF-16
    // An index the library rejects is skipped. 64 bytes are 32 WCHARs, so szName[32] stays as the
    // terminator.
    if (!pfnData(static_cast<UINT>(f), &nFamily, szName, 64, &nKind)) continue;
    Family &family = families.emplace_back(Family{nFamily, {}});
    // Only 32 bytes are offered to the conversion; szAnsi[32] stays zero from the brace
    // initialiser, so the name is terminated even when cut.
    WideCharToMultiByte(CP_ACP, 0, szName, -1, family.szAnsi, 32, nullptr, nullptr);
  }

  XdtEntries entries;
  UINT cRows = 0;
  if (Xdt_OpenEntries(pFile, "XLFontSubList", &entries)) {
    // At most ODM_FONT_ROWS rows are kept, whatever the section's entry count.
    for (DWORD i = 0; i < entries.cEntries && cRows < ODM_FONT_ROWS; ++i) {
      // One byte longer than the record and zeroed, so the record's bytes are followed by a zero.
      char record[kFontSubstituteRecord + 1] = {};
      Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), record, kFontSubstituteRecord);
      char szTrueType[33], szDevice[33];
      // The first 32 bytes hold the TrueType face and the next 32 the device font, each cut into a
      // 33-byte buffer.
      Str_CopyFixed(szTrueType, sizeof(szTrueType), record, 32);
      Str_CopyFixed(szDevice, sizeof(szDevice), record + 32, 32);
      // A row is kept only when its device font names a family the library reported, with that
      // family's number as the font index. Unmatched rows are dropped without using up an index,
      // so the kept rows stay contiguous.
      for (const Family &family : families) {
        if (!Xdt_NameEquals(family.szAnsi, szDevice)) continue;
        Odm_SetFontSubstitute(pRecord, cRows++, szTrueType, szDevice, static_cast<uint8_t>(family.nFamily));
        break;
      }
    }
  }
  // Without an "XLFontSubList" section, the count is 0 and the cleared table stays empty.
  pRecord->SubFontEntryNum = static_cast<uint16_t>(cRows);
  Odm_UpdateFontNameNumbers(pRecord);
  // Term runs while the library is still loaded, before FreeLibrary.
  pfnTerm();
  FreeLibrary(hFonts);
}

// Fills PTInfoEach from the model's tray rows in order, skipping the auto tray. It stops at the
// first row with an empty key or when all entries are used, and entries past the last one filled
// are left as they were. Each entry copies media values from nMediaType and PTInfoAuto, so those
// are set first.
void Odm_FillTrayMediaDefaults(const DeviceModel *pModel, OEMDEV *pRecord) {
  if (!pModel || !pModel->InTrayList) return;
  int16_t nAutoTray = 7;
  // 7 stays as the auto-tray id whenever the parse does not write one.
  Dev_ParseTrayKeyword("InTray", "InTrayAuto", &nAutoTray);
  UINT iEntry = 0;
  for (const InTrayRow *pRow = pModel->InTrayList; pRow->szKey[0] && iEntry < std::size(pRecord->PTInfoEach); ++pRow) {
    if (pRow->nValue == nAutoTray) continue;
    TrayPaperInfo &entry = pRecord->PTInfoEach[iEntry++];
    Str_CopyAnsi(entry.szKey, sizeof(entry.szKey), pRow->szKey);
    entry.nValue = pRow->nValue;
    entry.nPaperType2 = pRecord->nMediaType;
    entry.nPaperWeight = pRecord->PTInfoAuto.nPaperWeight;
    entry.nPaperColor = pRecord->PTInfoAuto.nPaperColor;
    entry.nPaperPrePunched = pRecord->PTInfoAuto.nPaperPrePunched;
  }
}

// Cover mode 1 when the model prints that cover, else 4; the same choice selects the driver or the
// printer option list for the getters below.
void Odm_SetCoverDefaults(const DeviceModel *pModel, OEMDEV *pRecord) {
  pRecord->nFrontCoverMode = pModel->FCoverPrint ? 1 : 4;
  pRecord->nBackCoverMode = pModel->BCoverPrint ? 1 : 4;
  g_bFrontCoverDriverList = pModel->FCoverPrint != 0;
  g_bBackCoverDriverList = pModel->BCoverPrint != 0;
}

// Until Odm_SetCoverDefaults runs, the flag is false and the printer's list is returned.
const OptionValueRow *Odm_FrontCoverOpList() {
  return g_bFrontCoverDriverList ? g_FrontCoverDriverList : g_FrontCoverPrinterList;
}

const OptionValueRow *Odm_BackCoverOpList() {
  return g_bBackCoverDriverList ? g_BackCoverDriverList : g_BackCoverPrinterList;
}

// Writes straight into g_DefaultOemDev without resetting it first. The order of the steps matters:
// the output size may copy the document size, bBindingSame compares both binding shifts,
// sizServerPaper copies the user paper size, the tray entries copy the media defaults, and the
// font library rebuilds the template rows.
void Odm_BuildDefaultOemDev(XdtFile *pFile, DeviceModel *pModel, int32_t nBuildFlag, LPCSTR pszLocalePaperKey,
                            HMODULE hModule, LPCWSTR pszFontLibrary) {
  if (!pFile || !pModel) return;
  OEMDEV *r = &g_DefaultOemDev;

  // Papers, trays and media.
  BYTE paper[kPaperSizeRecord];
  int32_t nPaperId = 0;
  if (Dev_ReadPaperSizeRecord(pFile, pModel, pszLocalePaperKey, &nPaperId, paper)) {
    r->nPaperSize = Narrow16(nPaperId);
    // Offsets 24 and 28 hold the paper's two dimensions and 136 to 148 its four margins, each
    // truncated to 16 bits.
    r->sizPaper = {Narrow16(GetInt32(paper, 24)), Narrow16(GetInt32(paper, 28))};
    r->rcMargin = {Narrow16(GetInt32(paper, 136)), Narrow16(GetInt32(paper, 140)), Narrow16(GetInt32(paper, 144)),
                   Narrow16(GetInt32(paper, 148))};
  }
  XdtEntries outPapers;
  if (Xdt_OpenEntries(pFile, "OutPaperSize", &outPapers)) {
    DWORD dwDefault = outPapers.desc.dwDefault;
    r->nOutPaperSize = Narrow16(Xdt_RecordInt32(pFile, dwDefault, 16));
    // "Same as document" copies sizPaper, which therefore has to be set above.
    if (r->nOutPaperSize == OUT_PAPER_SAME_AS_DOC_2)
      r->sizOutPaper = r->sizPaper;
    else
      r->sizOutPaper = {Narrow16(Xdt_RecordInt32(pFile, dwDefault, 24)), Narrow16(Xdt_RecordInt32(pFile, dwDefault, 28))};
  }
  BOOL bSection = FALSE;
  int32_t nMediaType = Xdt_SectionDefaultValue(pFile, "MediaType", &bSection);
  // The media type goes both to the record and to the auto tray's entry, from which
  // Odm_FillTrayMediaDefaults later copies it.
  if (bSection) r->nMediaType = r->PTInfoAuto.nPaperType2 = Narrow16(nMediaType);
  DEFAULT_VALUE("MediaWeight", r->PTInfoAuto.nPaperWeight);
  DEFAULT_VALUE("MediaColor", r->PTInfoAuto.nPaperColor);
  DEFAULT_VALUE("MediaPrePunched", r->PTInfoAuto.nPaperPrePunched);
  DEFAULT_VALUE("InTray", r->nDefaultSource);
  RANGE_DEFAULT("Copies", r->nCopies);
  DEFAULT_VALUE("Collate", r->bCollate);
  // Stores the range default unchanged in both millimetre sizes, and in both inch sizes converted
  // to thousandths of an inch when PaperSizeFigureMFP is set, else to hundredths. A missing
  // section leaves all four alone.
  USER_PAPER_DEFAULT("UserPaper_Width", cx);
  USER_PAPER_DEFAULT("UserPaper_Length", cy);
  DEFAULT_VALUE("PaperOption1", r->bPaperOption1);
  DEFAULT_VALUE("PaperOption2", r->bPaperOption2);

  // Finishing and output.
  DEFAULT_VALUE("Staple", r->nStapleMode);
  DEFAULT_VALUE("HolePunch", r->nPunchNum);
  DEFAULT_VALUE("Folding", r->nFoldingMode);
  DEFAULT_VALUE("Combination", r->nLayoutMode);
  DEFAULT_VALUE("OutputTray", r->nOutBin);
  DEFAULT_VALUE("OutputOrder", r->nOutputMode);

  // Per-page settings of the document pages.
  DEFAULT_VALUE("PerPageListStaple", g_PerPageDefaults.nStaple);
  DEFAULT_TRAY("PerPageListPaperSrc", g_PerPageDefaults.nPaperSource);
  DEFAULT_VALUE("PerPageListPrintType", g_PerPageDefaults.nPrintType);
  RANGE_DEFAULT("PPSInsertPage", g_PerPageDefaults.nInsertPage);

  // Binding margins and image shift (the image shift ranges are in millimetres).
  int32_t v = 0;
  // The raw range default is kept along with its conversion to thousandths of an inch. v is reused
  // by every range read below, but each use is guarded by a TRUE return.
  if (Dev_GetRangeDefault(pFile, "BindShift_Front", &v)) {
    r->nBindingUp = Narrow16(v);
    r->nBindingUp_Inch = Narrow16(Odm_TenthMmToThousandthInch(v));
  }
  if (Dev_GetRangeDefault(pFile, "BindShift_Back", &v)) {
    r->nBindingDown = Narrow16(v);
    r->nBindingDown_Inch = Narrow16(Odm_TenthMmToThousandthInch(v));
  }
  // Image shift ranges are in millimetres; the record keeps 0.1 mm in 16
  // bits, and a default beyond them stops at their end.
#define IMAGE_SHIFT_DEFAULT(section, member, inchMember)                  \
  if (Dev_GetRangeDefault(pFile, section, &v)) {                          \
    const int16_t nTenths = TenthsOfMillimetres16(v);                     \
    r->member = nTenths;                                                  \
    r->inchMember = Narrow16(Odm_TenthMmToHundredthInch(nTenths));        \
  }
  // A default of 5 mm is stored as 50, and the inch member is converted from the clamped 50. A
  // default of 4000 mm is stored as 32767.
  IMAGE_SHIFT_DEFAULT("ImgShiftPrn_FrontH", nFrontImgShiftX, nFrontImgShiftX_Inch)
  IMAGE_SHIFT_DEFAULT("ImgShiftPrn_FrontV", nFrontImgShiftY, nFrontImgShiftY_Inch)
  IMAGE_SHIFT_DEFAULT("ImgShiftPrn_BackH", nBackImgShiftX, nBackImgShiftX_Inch)
  IMAGE_SHIFT_DEFAULT("ImgShiftPrn_BackV", nBackImgShiftY, nBackImgShiftY_Inch)
#undef IMAGE_SHIFT_DEFAULT
  RANGE_DEFAULT("DivideFinish", r->nPageLoopNum);
  DEFAULT_VALUE("OHP_Interleave", r->nOHPMode);

  // Trays of covers, separator sheets and transparency interleaves.
  DEFAULT_TRAY("FCoverTray", r->nFrontCoverTray);
  DEFAULT_TRAY("BCoverTray", r->nBackCoverTray);
  DEFAULT_TRAY("SeparatePageTray", r->CoverPrinter.nSeparatorTray);
  DEFAULT_TRAY("OHPIntTray", r->nOHPTray);
  Dev_ApplyDefaultLocation(pFile, "OvlForm_Location", pModel->OvlFormLocationList, r);
  ApplyWatermarkDefault(pFile, pModel, r);
  RANGE_DEFAULT("NME_StartNumber", r->nNumberingStartNum);

  // Colour.
  DEFAULT_OPTION_BYTE("ColorSetting", g_ColorSettingList, r->nColorMatch);
  DEFAULT_OPTION_BYTE("Text_RGBColorMatch", g_TextRgbColorMatchList, r->ColorChar.nColorChg);
  DEFAULT_OPTION_BYTE("Text_Halftone", g_TextHalftoneList, r->ColorChar.nScreen);
  DEFAULT_OPTION_BYTE("Text_RGBGray", g_TextRgbGrayList, r->ColorChar.nMkBlack);
  DEFAULT_OPTION_BYTE("Img_RGBColorMatch", g_ImgRgbColorMatchList, r->ColorImage.nColorChg);
  DEFAULT_OPTION_BYTE("Img_Halftone", g_ImgHalftoneList, r->ColorImage.nScreen);
  DEFAULT_OPTION_BYTE("Img_RGBGray", g_ImgRgbGrayList, r->ColorImage.nMkBlack);
  char szKey[kDefaultKeyBuffer];
  // 1 only for the key "Graph_MatchImage"; any other key gives 0, and a missing section leaves the
  // member alone.
  if (DefaultKey(pFile, "Graphics", szKey)) r->nColorGraphics = Xdt_NameEquals(szKey, "Graph_MatchImage") ? 1 : 0;
  DEFAULT_OPTION_BYTE("Graph_RGBColorMatch", g_GraphRgbColorMatchList, r->ColorGraphics.nColorChg);
  DEFAULT_OPTION_BYTE("Graph_Halftone", g_GraphHalftoneList, r->ColorGraphics.nScreen);
  DEFAULT_OPTION_BYTE("Graph_RGBGray", g_GraphRgbGrayList, r->ColorGraphics.nMkBlack);
  ApplyResolutionDefault(pFile, r);
  DEFAULT_OPTION_WORD("RGBProf", g_RgbProfList, r->nCommonRGBColor);
  // Member pointers let one loop write the three value and profile pairs. nBuildFlag chooses the
  // short lists over the full ones.
  const struct {
    LPCSTR pszSection;
    const OptionValueRow *pList;
    int16_t OEMDEV::*pnValue;
    ColorProfileEntry OEMDEV::*pProfile;
  } profiles[] = {
      {"Text_RGBProf", nBuildFlag ? g_TextRgbProfList : g_TextRgbProfFullList, &OEMDEV::nCharRGBColor,
       &OEMDEV::CharRGBSc},
      {"Img_RGBProf", nBuildFlag ? g_ImgRgbProfList : g_ImgRgbProfFullList, &OEMDEV::nImageRGBColor,
       &OEMDEV::ImageRGBSc},
      {"Graph_RGBProf", nBuildFlag ? g_GraphRgbProfList : g_GraphRgbProfFullList, &OEMDEV::nGraphicsRGBColor,
       &OEMDEV::GraphRGBSc},
  };
  for (const auto &profile : profiles) {
    int16_t nValue = 0;
    WCHAR szName[41] = {};
    if (!Dev_GetDefaultOptionWord(pFile, profile.pszSection, profile.pList, &nValue, szName)) continue;
    r->*profile.pnValue = nValue;
    // The profile name is replaced only when the row has text, so a row without text keeps the
    // name already in the record.
    if (szName[0]) CopyTextInto((r->*profile.pProfile).szProfileName, std::size(szName), szName);
  }
  Dev_ApplyDefaultLocation(pFile, "Prof_Location", pModel->ProfLocationList, r);
  DEFAULT_OPTION_WORD("Text_Destination", g_TextDestinationList, r->nCharDestColor);
  DEFAULT_OPTION_WORD("Img_Destination", g_ImgDestinationList, r->nImageDestColor);
  DEFAULT_OPTION_WORD("Graph_Destination", g_GraphDestinationList, r->nGraphDestColor);
  DEFAULT_OPTION_WORD("SimulationProf", g_SimulationProfList, r->nSimProfileMode);
  DEFAULT_OPTION_WORD("DestinationProf", g_DestinationProfList, r->nDestProfileMode);
  // dwProfSrcType is taken from the location rows only when nBuildFlag is zero; the five
  // per-profile source types were set above in either case.
  if (!nBuildFlag && DefaultKey(pFile, "Prof_Location", szKey))
    if (OptionValueRow row; Opt_FindRow(pModel->ProfLocationList, sizeof(OptionWideTextRow), szKey, &row))
      r->dwProfSrcType = row.nValue;
  // TRUE only for the key "MatchPaperColorON"; any other key stores FALSE.
  if (DefaultKey(pFile, "MatchPaperColor", szKey)) r->bMatchPaperColor = Xdt_NameEquals(szKey, "MatchPaperColorON");
  DEFAULT_OPTION_WORD("Simu_CMYKGray", g_SimuCmykGrayList, r->nSimCMYKGray);
  DEFAULT_OPTION_BYTE("NME_Density", pModel->NmeDensityList, r->nNumberingDensity);
  DEFAULT_OPTION_BYTE("Smoothing_op", pModel->SmoothingOpList, r->nSmoothing);
  DEFAULT_OPTION_BYTE("Thinning_op", pModel->ThinningOpList, r->nThinning);
  DEFAULT_OPTION_BYTE("EdgeType_op", g_EdgeTypeOpList, r->nEdgeType);

  // Stamps and copy-protect pattern.
  if (pModel->CopyProtect_DlgType == 3 && DefaultKey(pFile, "CPE_StringTYPE3_op", szKey)) {
    OptionValueRow row;
    const BYTE *pRowBytes = nullptr;
    if (Opt_FindRow(g_CpeStringList, OPTION_ROW146_SIZE, szKey, &row, &pRowBytes)) {
      BOOL bRegistered = pRowBytes[offsetof(OptionValueRow146, bRegistered)] != 0;
      r->nStampType = bRegistered ? 1 : 0;
      if (bRegistered)
        r->nRecordStamp = static_cast<uint8_t>(row.nValue);
      else
        r->nFixedStamp = static_cast<uint8_t>(row.nValue);
    }
  }
  if (DefaultKey(pFile, "CPE_CP_Pattern", szKey))
    if (OptionValueRow row; Opt_FindRow(g_CpeCpPatternList, OPTION_ROW146_SIZE, szKey, &row))
      r->nBackPattern = static_cast<uint8_t>(row.nValue);

  // Quality.
  RANGE_DEFAULT("Dnst_Density", r->nMonoDensity);
  RANGE_DEFAULT("ColAdj_Brightness", r->nMonoBrightness);
  RANGE_DEFAULT("ColAdj_Contrast", r->nMonoContrast);
  DEFAULT_VALUE("Img_Edge", r->byImgEdge);
  DEFAULT_VALUE("Text_Edge", r->byTextEdge);
  DEFAULT_VALUE("Graph_Edge", r->byGraphEdge);
  DEFAULT_VALUE("EdgeType", r->bEdgeType);

  // From here on, the substitution table holds the template's rows, until a font library rebuilds
  // it.
  WriteTemplateFontRows(pModel, nBuildFlag, r);

  // The per-user value decides whether the Excel job control applies; its
  // default is off whatever the section says.
  pModel->ExcelJobCtrlDefault = 1;
  DEFAULT_VALUE("ExcelJobCtrl", pModel->ExcelJobCtrlDefault);
  pModel->ExcelJobCtrlDefault = 0;

  DEFAULT_VALUE("RectOutMode", r->bRectOutMode);
  // Reads nOrientation as the record already holds it; this function does not set it.
  ApplyBindingDefault(pFile, pModel, r);
  // Compared after both BindShift defaults have been applied.
  r->bBindingSame = r->nBindingUp == r->nBindingDown;
  r->nFontDownLoad = nBuildFlag ? 1 : 0;
  // Copies the user paper size set by USER_PAPER_DEFAULT above.
  r->sizServerPaper = r->sizInUserDefPaperMM;

  // Runs after the template rows are written, so a null or failing library leaves those rows in
  // place.
  Dev_LoadFontSubstitutes(hModule, pFile, pszFontLibrary, r);
  // Runs after the media defaults, which each tray entry copies.
  Odm_FillTrayMediaDefaults(pModel, r);
  Odm_SetCoverDefaults(pModel, r);
}

// With cbKey 0 nothing is written. Otherwise the key is emptied first, so no matching row leaves
// "". Country codes 1 and 2 look for paper id 1, all others for 9, and the first row with that id
// wins.
void Ui_GetLocaleDefaultPaperKey(const DeviceModel *pModel, char *pszKey, DWORD cbKey) {
  if (cbKey == 0) return;
  pszKey[0] = 0;
  if (!pModel || !pModel->PaperSizeList) return;
  int nCountry = Ui_GetUserCountryCode();
  int32_t nWanted = (nCountry == 1 || nCountry == 2) ? 1 : 9;
  for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow) {
    if (pRow->nValue != nWanted) continue;
    Str_CopyAnsi(pszKey, cbKey, pRow->szKey);
    return;
  }
}

namespace {

// Order: the locale paper key, then the record built with nBuildFlag 1, then the locale defaults
// with the same key. Last, the old device-option table is freed and replaced, by the copied table
// when pCopy is given, else by one read from the file.
void BuildDefaultSettings(XdtFile *pFile, DeviceModel *pModel, HMODULE hModule, LPCWSTR pszFontLibrary,
                          const DeviceDataCopy *pCopy) {
  char szPaperKey[OPTION_KEY_SIZE];
  Ui_GetLocaleDefaultPaperKey(pModel, szPaperKey, sizeof(szPaperKey));
  Odm_BuildDefaultOemDev(pFile, pModel, 1, szPaperKey, hModule, pszFontLibrary);
  Dev_ApplyLocaleDefaults(pFile, szPaperKey);
  Dev_FreeDeviceOptions(g_pDeviceOptionTable);
  g_pDeviceOptionTable = pCopy ? Dev_TakeCopiedDeviceOptions(*pCopy) : Dev_LoadDeviceOptions(pFile, pModel);
}

}  // namespace

void Ui_BuildDefaultSettings(XdtFile *pFile, DeviceModel *pModel, HMODULE hModule) {
  BuildDefaultSettings(pFile, pModel, hModule, UI_FONT_LIBRARY_NAME, nullptr);
}

void Ui_BuildDefaultSettingsWithoutFonts(XdtFile *pFile, DeviceModel *pModel, HMODULE hModule,
                                         const DeviceDataCopy *pCopy) {
  // A null font library makes Dev_LoadFontSubstitutes return at once, so the substitution table
  // keeps the template's rows.
  BuildDefaultSettings(pFile, pModel, hModule, nullptr, pCopy);
}
