// The section loaders: display strings, option texts, ordered and profile
// lists, message blocks, ranges, the built-in watermarks and faces. Every
// write stays inside its field, entry or list.
#include <cstring>

#include "text_fields.h"
#include "ui_tables.h"
#include "xdt_sections.h"

namespace {

constexpr DWORD kRowTextOffset = offsetof(OptionValueRow, szText);
constexpr DWORD kRowKeyOffset = offsetof(OptionValueRow, szKey);

// The key of a row of cbRow-byte rows, terminated.
void RowKey(const BYTE *pRow, char (&szKey)[OPTION_KEY_SIZE + 1]) {
  memcpy(szKey, pRow + kRowKeyOffset, OPTION_KEY_SIZE);
  szKey[OPTION_KEY_SIZE] = 0;
}

// An item's text into a field of cchField units at a possibly unaligned place.
void ReadTextInto(XdtFile *pFile, DWORD dwText, BYTE *pField, DWORD cchField) {
  WCHAR szText[XDT_STRING_BUFFER] = {};
  Xdt_ReadTextField(pFile, dwText, szText, cchField < XDT_STRING_BUFFER ? cchField : XDT_STRING_BUFFER);
  memcpy(pField, szText, cchField * sizeof(WCHAR));
}

DWORD CountRows(const BYTE *pList, DWORD cbRow) {
  DWORD n = 0;
  for (;; ++n) {
    char szKey[OPTION_KEY_SIZE + 1];
    RowKey(pList + n * cbRow, szKey);
    if (!szKey[0]) return n;
  }
}

BYTE *FindRow(BYTE *pList, DWORD cbRow, LPCSTR pszKey) {
  for (BYTE *p = pList;; p += cbRow) {
    char szKey[OPTION_KEY_SIZE + 1];
    RowKey(p, szKey);
    if (!szKey[0]) return nullptr;
    if (Xdt_NameEquals(szKey, pszKey)) return p;
  }
}

BOOL IsEndRow(const DispStringRow &row) { return row.nControlIds[0] == 0 && row.szKey[0] == 0; }

}  // namespace

BOOL Ui_ForEachItem(XdtFile *pFile, LPCSTR pszSection, UiItemProc pfnItem, void *pContext) {
  const DWORD dwHeader = Xdt_FindSection(pFile, pszSection);
  XdtSectionHeader header = {};
  if (dwHeader == 0 || Xdt_Read(pFile, &header, sizeof header, dwHeader) != sizeof header) return FALSE;
  const DWORD cbFile = Xdt_FileSize(pFile);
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
  struct Context {
    XdtFile *pFile;
    DispStringRow *pTable;
  } ctx = {pFile, pTable};
  return Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        for (DispStringRow *pRow = c.pTable; pRow && !IsEndRow(*pRow); ++pRow) {
          char szKey[sizeof pRow->szKey + 1];
          Str_CopyFixed(szKey, sizeof szKey, pRow->szKey, sizeof pRow->szKey);
          if (!Xdt_NameEquals(szKey, pszKey)) continue;
          Xdt_ReadTextField(c.pFile, dwText, pRow->szText, DISP_STRING_CCH);
          return;
        }
      },
      &ctx);
}

int Ui_LoadOptionTexts(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow, DWORD cchText) {
  struct Context {
    XdtFile *pFile;
    BYTE *pList;
    DWORD cbRow, cchText;
  } ctx = {pFile, static_cast<BYTE *>(pList), cbRow, cchText};
  if (!pList || cbRow < kRowTextOffset + cchText * sizeof(WCHAR)) return Xdt_FindSection(pFile, pszSection) != 0;
  return Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        if (BYTE *pRow = FindRow(c.pList, c.cbRow, pszKey)) ReadTextInto(c.pFile, dwText, pRow + kRowTextOffset, c.cchText);
      },
      &ctx);
}

int Ui_LoadOrderedOptionList(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow) {
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  if (!pList || cbRow < sizeof(OptionValueRow)) return 1;
  auto *pRows = static_cast<BYTE *>(pList);
  const DWORD n = CountRows(pRows, cbRow);
  auto *pNew = static_cast<BYTE *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(n + 1) * cbRow));
  if (!pNew) return 1;  // the section stays unread
  struct Context {
    XdtFile *pFile;
    BYTE *pRows, *pNew;
    DWORD cbRow, n, cVisited, cAppended;
  } ctx = {pFile, pRows, pNew, cbRow, n, 0, 0};
  // The first m = min(n, items) items name the rows in their order; an item
  // without a row adds nothing.
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        if (c.cVisited >= c.n) return;
        ++c.cVisited;
        const BYTE *pRow = FindRow(c.pRows, c.cbRow, pszKey);
        if (!pRow) return;
        BYTE *pCopy = c.pNew + c.cAppended++ * c.cbRow;
        memcpy(pCopy, pRow, c.cbRow);
        ReadTextInto(c.pFile, dwText, pCopy + kRowTextOffset, DISP_STRING_CCH);
      },
      &ctx);
  memcpy(pRows, pNew, static_cast<size_t>(ctx.cVisited + 1) * cbRow);
  GlobalFree(pNew);
  return 1;
}

int Ui_LoadMessageSection(XdtFile *pFile, LPCSTR pszSection, HGLOBAL hBlock) {
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  auto *pEntries = hBlock ? static_cast<WCHAR *>(GlobalLock(hBlock)) : nullptr;
  if (!pEntries) return 1;
  struct Context {
    XdtFile *pFile;
    WCHAR *pEntries;
  } ctx = {pFile, pEntries};
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        const int32_t nEntry = Xdt_KeyNumber(pszKey);
        if (nEntry < 0 || nEntry >= MESSAGE_ENTRIES) return;  // no such entry: ignored
        Xdt_ReadTextField(c.pFile, dwText, c.pEntries + nEntry * MESSAGE_ENTRY_CCH, MESSAGE_ENTRY_CCH);
      },
      &ctx);
  GlobalUnlock(hBlock);
  return 1;
}

int Ui_LoadValueRange(XdtFile *pFile, LPCSTR pszSection, int32_t *pnMin, int32_t *pnMax) {
  const DWORD dwHeader = Xdt_FindSection(pFile, pszSection);
  if (dwHeader == 0) return 0;
  XdtRangeValues values = {};
  if (Xdt_ReadRange(pFile, dwHeader + XDT_SECTION_RANGE, &values)) {
    *pnMin = values.nMin;
    *pnMax = values.nMax;
  }
  return 1;
}

int Ui_LoadProfileList(XdtFile *pFile, LPCSTR pszSection, OptionValueRow *pList, DWORD cRows,
                       int32_t (*pfnValue)(LPCSTR pszKey, DWORD i)) {
  if (Xdt_FindSection(pFile, pszSection) == 0 || cRows == 0) return 0;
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
        row.nValue = c.pfnValue ? c.pfnValue(row.szKey, c.i) : static_cast<int32_t>(c.i);
        row.nIcon = OPTION_ROW_ICON;
        Xdt_ReadTextField(c.pFile, dwText, row.szText, DISP_STRING_CCH);
        ++c.i;
      },
      &ctx);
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
  constexpr DWORD kRows = sizeof(g_TextDestinationList) / sizeof(OptionValueRow);
  static_assert(sizeof(g_ImgDestinationList) == sizeof(g_TextDestinationList) &&
                sizeof(g_GraphDestinationList) == sizeof(g_TextDestinationList));
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  auto *pCompiled = static_cast<OptionValueRow *>(GlobalAlloc(GPTR, sizeof(OptionValueRow) * kRows));
  if (!pCompiled) return 1;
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
        if (c.i + 1 >= kRows) return;  // the end row stays
        OptionValueRow &row = c.pList[c.i++];
        for (DWORD k = 0; k < 2 && k < kRows; ++k) {
          const OptionValueRow &from = c.pCompiled[k];
          char szKey[OPTION_KEY_SIZE + 1];
          RowKey(reinterpret_cast<const BYTE *>(&from), szKey);
          if (!szKey[0] || !Xdt_NameEquals(szKey, pszKey)) continue;
          row.dwSize = OPTION_VALUE_ROW_SIZE;
          memcpy(row.szKey, from.szKey, sizeof row.szKey);
          row.nValue = from.nValue;
          row.nIcon = OPTION_ROW_ICON;
          Xdt_ReadTextField(c.pFile, dwText, row.szText, DISP_STRING_CCH);
          if (!row.szText[0]) memcpy(row.szText, from.szText, sizeof row.szText);
          return;
        }
      },
      &ctx);
  GlobalFree(pCompiled);
  return 1;
}

void Ui_LoadWatermarkFonts(XdtFile *pFile) {
  char szDefault[XDT_STRING_BUFFER] = {};
  Xdt_GetDefaultKey(pFile, "WM_Font", szDefault, sizeof szDefault);
  struct Context {
    XdtFile *pFile;
    LPCSTR pszDefault;
    int nItems;
  } ctx = {pFile, szDefault, 0};
  UiWatermarkTable saved = g_UiWatermarks;
  memset(g_UiWatermarks.szFonts, 0, sizeof g_UiWatermarks.szFonts);
  g_UiWatermarks.nFonts = 0;
  const BOOL bSection = Ui_ForEachItem(
      pFile, "WM_Font",
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        WCHAR szText[UI_NAME_CCH];
        Xdt_ReadTextField(c.pFile, dwText, szText, UI_NAME_CCH);
        if (c.nItems++ < UI_WATERMARK_FONTS) {
          memcpy(g_UiWatermarks.szFonts[g_UiWatermarks.nFonts++], szText, sizeof szText);
        }
        if (c.pszDefault[0] && Xdt_NameEquals(pszKey, c.pszDefault) && szText[0])
          memcpy(g_UiTexts.szDefaultWatermarkFont, szText, sizeof szText);
      },
      &ctx);
  if (!bSection) g_UiWatermarks = saved;
}

void Ui_LoadWatermarks(XdtFile *pFile, const DeviceModel *pModel) {
#pragma pack(push, 1)
  struct ItemRecord {
    uint32_t dwKey, dwReserved1, dwText, dwReserved2, dwReserved3, dwTitle, dwReserved4, dwReserved5, dwString,
        dwReserved6, dwReserved7, dwFontName;
    int16_t nStyle, nReserved8;
    uint16_t wSize, wReserved9;
    uint32_t crColor;
    int16_t nAngle, nReserved10;
    int32_t x, y;
    uint16_t wFrame;
    BYTE reserved[6];
  };
#pragma pack(pop)
  static_assert(sizeof(ItemRecord) == 80 && offsetof(ItemRecord, dwTitle) == 20 &&
                offsetof(ItemRecord, dwString) == 32 && offsetof(ItemRecord, dwFontName) == 44 &&
                offsetof(ItemRecord, nStyle) == 48 && offsetof(ItemRecord, wSize) == 52 &&
                offsetof(ItemRecord, crColor) == 56 && offsetof(ItemRecord, nAngle) == 60 &&
                offsetof(ItemRecord, x) == 64 && offsetof(ItemRecord, wFrame) == 72);
  XdtEntries entries = {};
  if (Xdt_OpenEntries(pFile, "Watermark", &entries)) {
    memset(g_UiWatermarks.Records, 0, sizeof g_UiWatermarks.Records);
    g_UiWatermarks.nCount = 0;
    for (DWORD i = 0; i < entries.cEntries; ++i) {
      ItemRecord item;
      if (!Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), &item, sizeof item)) continue;
      char szKey[XDT_STRING_BUFFER];
      Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
      if (Xdt_NameEquals(szKey, "WM_None")) {
        Xdt_ReadTextField(pFile, item.dwText, g_UiTexts.szWatermarkNone, DISP_STRING_CCH);
        continue;
      }
      if (g_UiWatermarks.nCount >= UI_BUILTIN_WATERMARKS) continue;  // the table holds 20
      WatermarkRecord &r = g_UiWatermarks.Records[g_UiWatermarks.nCount++];
      Str_CopyAnsi(r.szKey, sizeof r.szKey, szKey);
      // Records of 449 bytes lie at odd addresses: texts are copied in bytewise.
      BYTE *const pRecord = reinterpret_cast<BYTE *>(&r);
      ReadTextInto(pFile, item.dwTitle, pRecord + offsetof(WatermarkRecord, szWmkTitle), 32);
      ReadTextInto(pFile, item.dwString, pRecord + offsetof(WatermarkRecord, szWmkStr), 129);
      ReadTextInto(pFile, item.dwFontName, pRecord + offsetof(WatermarkRecord, szFontName), 32);
      WatermarkRecord fields = {};
      fields.nStyle = item.nStyle;
      fields.wSize = item.wSize;
      fields.crColor = item.crColor;
      fields.nAngle = item.nAngle;
      fields.ptWmkPos.x = item.x;
      fields.ptWmkPos.y = item.y;
      fields.wFrame = item.wFrame;
      memcpy(pRecord + offsetof(WatermarkRecord, nStyle), reinterpret_cast<const BYTE *>(&fields) + offsetof(WatermarkRecord, nStyle),
             sizeof fields - offsetof(WatermarkRecord, nStyle));
    }
  }
  if (pModel && !pModel->ColorDevice) {
    const COLORREF crGrey = UI_GREY_COLOR;
    for (int i = 0; i < g_UiWatermarks.nCount; ++i)
      memcpy(reinterpret_cast<BYTE *>(&g_UiWatermarks.Records[i]) + offsetof(WatermarkRecord, crColor), &crGrey,
             sizeof crGrey);
    g_UiWatermarks.crDefaultColor = UI_GREY_COLOR;
  }
}
