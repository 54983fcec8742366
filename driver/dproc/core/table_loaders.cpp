// The section loaders: display strings, option texts, ordered and profile
// lists, message blocks, ranges, the built-in watermarks and faces. Every
// write stays inside its field, entry or list.
#include <cstring>

#include "text_fields.h"
#include "ui_tables.h"
#include "xdt_sections.h"

namespace {

// The row helpers reach keys and texts through these offsets for any cbRow. A larger row type
// works here only if it starts with OptionValueRow's layout.
constexpr DWORD kRowTextOffset = offsetof(OptionValueRow, szText);
constexpr DWORD kRowKeyOffset = offsetof(OptionValueRow, szKey);

// The key of a row of cbRow-byte rows, terminated.
void RowKey(const BYTE *pRow, char (&szKey)[OPTION_KEY_SIZE + 1]) {
  // The key field may fill all OPTION_KEY_SIZE bytes with no terminator, so it is copied out and
  // terminated before it is compared.
  memcpy(szKey, pRow + kRowKeyOffset, OPTION_KEY_SIZE);
  szKey[OPTION_KEY_SIZE] = 0;
}

// An item's text into a field of cchField units at a possibly unaligned place.
void ReadTextInto(XdtFile *pFile, DWORD dwText, BYTE *pField, DWORD cchField) {
  // The text is read into an aligned, zeroed buffer first. The whole field of cchField units is
  // then copied bytewise, so the units after the text are written as zeros.
  WCHAR szText[XDT_STRING_BUFFER] = {};
  Xdt_ReadTextField(pFile, dwText, szText, cchField < XDT_STRING_BUFFER ? cchField : XDT_STRING_BUFFER);
  memcpy(pField, szText, cchField * sizeof(WCHAR));
}

// The list must end with a row whose key is empty. The count excludes that row, so a list of three
// rows and a terminator gives 3.
DWORD CountRows(const BYTE *pList, DWORD cbRow) {
  DWORD n = 0;
  for (;; ++n) {
    char szKey[OPTION_KEY_SIZE + 1];
    RowKey(pList + n * cbRow, szKey);
    if (!szKey[0]) return n;
  }
}

// Keys are compared with Xdt_NameEquals. With duplicate keys the first row wins, and null comes
// back at the terminator.
BYTE *FindRow(BYTE *pList, DWORD cbRow, LPCSTR pszKey) {
  for (BYTE *p = pList;; p += cbRow) {
    char szKey[OPTION_KEY_SIZE + 1];
    RowKey(p, szKey);
    if (!szKey[0]) return nullptr;
    if (Xdt_NameEquals(szKey, pszKey)) return p;
  }
}

}  // namespace

int Ui_LoadOptionTexts(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow, DWORD cchText) {
  struct Context {
    XdtFile *pFile;
    BYTE *pList;
    DWORD cbRow, cchText;
  } ctx = {pFile, static_cast<BYTE *>(pList), cbRow, cchText};
  // With no list, or with rows too small to hold a text of cchText units after kRowTextOffset,
  // nothing is written. The result then only tells whether the section exists.
  if (!pList || cbRow < kRowTextOffset + cchText * sizeof(WCHAR)) return Xdt_FindSection(pFile, pszSection) != 0;
  return Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        // Items whose key names no row are skipped. A row named by several items ends with the
        // text of the last one.
        if (BYTE *pRow = FindRow(c.pList, c.cbRow, pszKey)) ReadTextInto(c.pFile, dwText, pRow + kRowTextOffset, c.cchText);
      },
      &ctx);
}

int Ui_LoadOrderedOptionList(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow) {
  // A missing section returns 0 and leaves the list as it was.
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  if (!pList || cbRow < sizeof(OptionValueRow)) return 1;
  auto *pRows = static_cast<BYTE *>(pList);
  const DWORD n = CountRows(pRows, cbRow);
  // GPTR zero-fills the buffer, and it holds n + 1 rows, so every row left unwritten already reads
  // as a terminator.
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
        // Items after the first n are ignored, so at most n rows are appended and the zeroed last
        // row always survives.
        if (c.cVisited >= c.n) return;
        ++c.cVisited;
        const BYTE *pRow = FindRow(c.pRows, c.cbRow, pszKey);
        if (!pRow) return;
        BYTE *pCopy = c.pNew + c.cAppended++ * c.cbRow;
        memcpy(pCopy, pRow, c.cbRow);
        ReadTextInto(c.pFile, dwText, pCopy + kRowTextOffset, DISP_STRING_CCH);
      },
      &ctx);
  // cVisited + 1 rows are copied back. If n = 5, three items are visited and two match rows, then
  // rows 0-1 are the matches and rows 2-3 are zero. Original rows from index 4 stay, but they lie
  // behind a terminator and are no longer reached.
  memcpy(pRows, pNew, static_cast<size_t>(ctx.cVisited + 1) * cbRow);
  GlobalFree(pNew);
  return 1;
}

int Ui_LoadMessageSection(XdtFile *pFile, LPCSTR pszSection, HGLOBAL hBlock) {
  if (Xdt_FindSection(pFile, pszSection) == 0) return 0;
  auto *pEntries = hBlock ? static_cast<WCHAR *>(GlobalLock(hBlock)) : nullptr;
  // A found section still reports 1 when there is no block or it cannot be locked.
  if (!pEntries) return 1;
  struct Context {
    XdtFile *pFile;
    WCHAR *pEntries;
  } ctx = {pFile, pEntries};
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        // The key's number picks the entry. Entry k starts k * MESSAGE_ENTRY_CCH units into the
        // block, so key number 3 writes from unit 3 * MESSAGE_ENTRY_CCH.
        const int32_t nEntry = Xdt_KeyNumber(pszKey);
        if (nEntry < 0 || nEntry >= MESSAGE_ENTRIES) return;  // no such entry: ignored
        Xdt_ReadTextField(c.pFile, dwText, c.pEntries + nEntry * MESSAGE_ENTRY_CCH, MESSAGE_ENTRY_CCH);
      },
      &ctx);
  // This unlock pairs with the GlobalLock above and is reached only when the lock succeeded.
  GlobalUnlock(hBlock);
  return 1;
}

int Ui_LoadValueRange(XdtFile *pFile, LPCSTR pszSection, int32_t *pnMin, int32_t *pnMax) {
  const DWORD dwHeader = Xdt_FindSection(pFile, pszSection);
  if (dwHeader == 0) return 0;
  XdtRangeValues values = {};
  // When the range cannot be read, *pnMin and *pnMax keep their values, yet the result is 1
  // because the section exists.
  if (Xdt_ReadRange(pFile, dwHeader + XDT_SECTION_RANGE, &values)) {
    *pnMin = values.nMin;
    *pnMax = values.nMax;
  }
  return 1;
}

void Ui_LoadWatermarkFonts(XdtFile *pFile) {
  char szDefault[XDT_STRING_BUFFER] = {};
  // The file names a default item for "WM_Font". The matching item's text becomes the default
  // watermark font.
  Xdt_GetDefaultKey(pFile, "WM_Font", szDefault, sizeof szDefault);
  struct Context {
    XdtFile *pFile;
    LPCSTR pszDefault;
    int nItems;
  } ctx = {pFile, szDefault, 0};
  // The font list is cleared before the walk so that items fill it from slot 0. The saved copy is
  // restored when the section is missing, so the old list survives.
  UiWatermarkTable saved = g_UiWatermarks;
  memset(g_UiWatermarks.szFonts, 0, sizeof g_UiWatermarks.szFonts);
  g_UiWatermarks.nFonts = 0;
  const BOOL bSection = Ui_ForEachItem(
      pFile, "WM_Font",
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        WCHAR szText[UI_NAME_CCH] = {};  // copied whole: no stack bytes after the text
        Xdt_ReadTextField(c.pFile, dwText, szText, UI_NAME_CCH);
        // nItems counts every item, but only the first UI_WATERMARK_FONTS are stored. Later items
        // can still set the default font.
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
  // Packed record of one watermark item as the file stores it: 80 bytes with fixed offsets. The
  // static_assert fails the build if a field moves.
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
    // Records are cleared only when the section opens. Without it, the earlier records stay and
    // only the grey pass below can change them.
    memset(g_UiWatermarks.Records, 0, sizeof g_UiWatermarks.Records);
    g_UiWatermarks.nCount = 0;
    for (DWORD i = 0; i < entries.cEntries; ++i) {
      ItemRecord item;
      // An unreadable element is skipped and takes no slot.
      if (!Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), &item, sizeof item)) continue;
      char szKey[XDT_STRING_BUFFER];
      Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
      // The "WM_None" item supplies the text for no watermark and takes no record slot.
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
      // The numbers are set in an aligned, zeroed record. The bytes from nStyle to the record's
      // end are then copied in one piece, so the odd-placed record is never written through typed
      // members.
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
  // For a monochrome model, each loaded record's colour and the default colour become
  // UI_GREY_COLOR. This also happens when the "Watermark" section was missing. The colour is
  // written bytewise for the same alignment reason.
  if (pModel && !pModel->ColorDevice) {
    const COLORREF crGrey = UI_GREY_COLOR;
    for (int i = 0; i < g_UiWatermarks.nCount; ++i)
      memcpy(reinterpret_cast<BYTE *>(&g_UiWatermarks.Records[i]) + offsetof(WatermarkRecord, crColor), &crGrey,
             sizeof crGrey);
    g_UiWatermarks.crDefaultColor = UI_GREY_COLOR;
  }
}
