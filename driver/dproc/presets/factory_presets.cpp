// The factory presets: preset files named by the device description, installed
// once per printer as fixed shared presets, one of them also giving the
// printer's first default document settings.
#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc.h"
#include "module_path.h"
#include "normalizers.h"
#include "presets/preset_store.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "watermark/store.h"
#include "xdt_sections.h"

namespace {

using Doc = SettingTextPtr;

// Deleter that lets a unique_ptr close the description file with Xdt_Close when it goes out of
// scope on any return path.
struct XdtCloser {
  void operator()(XdtFile *p) const { Xdt_Close(p); }
};

// Passed where Es_XferOemDev takes a group mask (the slot that gets a preset's RestoreMask below),
// with all eight entries set to 1.
const BYTE kAllGroups[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// One row per EasySet item: the item's key, plus the name and comment read from that item's
// EasySetName_<key> section.
struct FactoryPresetNameRow {
  char key[260];
  WCHAR name[ES_NAME_CCH];
  WCHAR comment[ES_COMMENT_CCH];
};

// One entry of an item list: its key, its text (left empty when the element has no text offset)
// and whether it is the section's default.
struct FactoryItem {
  char key[XDT_STRING_BUFFER];
  WCHAR text[XDT_STRING_BUFFER];
  bool bDefault;
};

// The items of an item list, in order, with the section's default marked.
std::vector<FactoryItem> ReadItems(XdtFile *pFile, const char *pszSection) {
  std::vector<FactoryItem> items;
  XdtEntries entries;
  if (!Xdt_OpenEntries(pFile, pszSection, &entries)) return items;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    const DWORD dwItem = Xdt_EntryOffset(pFile, entries, i);
    XdtItem item;
    // An element that cannot be read is skipped, so the result can hold fewer items than cEntries.
    if (!Xdt_ReadElement(pFile, dwItem, &item, sizeof item)) continue;
    FactoryItem f = {};
    Xdt_ReadAnsiAt(pFile, item.dwKey, f.key);
    if (item.dwText) Xdt_ReadWString(pFile, item.dwText, f.text);
    // The default is found by comparing the element's offset with the offset the section's
    // descriptor names as default.
    f.bDefault = dwItem == entries.desc.dwDefault;
    items.push_back(f);
  }
  return items;
}

// A comment of the device description: \n a line break, \\ a backslash, \r
// and a backslash before anything else dropped.
void UnescapeComment(const WCHAR *pszText, WCHAR *pszOut, size_t cchOut) {
  size_t n = 0;
  // Keeps one slot free for the terminator, so text beyond cchOut - 1 characters is cut off
  // silently; cchOut must be at least 1 because the terminator is always written.
  auto Put = [&](WCHAR c) {
    if (n + 1 < cchOut) pszOut[n++] = c;
  };
  for (const WCHAR *p = pszText; *p; ++p) {
    if (*p != u'\\') {
      Put(*p);
      continue;
    }
    const WCHAR c = p[1];
    // A lone backslash at the very end ends the text.
    if (!c) break;
    ++p;
    // Example: the text a\nb becomes a, CR, LF, b, and a\qb becomes ab.
    if (c == u'n') {
      Put(u'\r');
      Put(u'\n');
    } else if (c == u'\\') {
      Put(u'\\');
    }
  }
  pszOut[n] = 0;
}

// Builds the rows in the same order as items. Only fields whose key matches name or comment are
// used; if either appears twice, the later one wins.
std::vector<FactoryPresetNameRow> BuildNameTable(XdtFile *pFile, const std::vector<FactoryItem> &items) {
  std::vector<FactoryPresetNameRow> rows;
  for (const FactoryItem &item : items) {
    FactoryPresetNameRow row = {};
    Str_CopyAnsi(row.key, sizeof row.key, item.key);
    const std::string section = std::string("EasySetName_") + item.key;
    for (const FactoryItem &field : ReadItems(pFile, section.c_str())) {
      if (Xdt_NameEquals(field.key, "name")) Str_CopyWide(row.name, ES_NAME_CCH, field.text);
      if (Xdt_NameEquals(field.key, "comment")) UnescapeComment(field.text, row.comment, ES_COMMENT_CCH);
    }
    rows.push_back(row);
  }
  return rows;
}

const FactoryPresetNameRow *FindRow(const std::vector<FactoryPresetNameRow> &rows, const char *pszKey) {
  for (const FactoryPresetNameRow &row : rows)
    if (_strnicmp(row.key, pszKey, 259) == 0) return &row;
  return nullptr;
}

// Whether a preset file made for szModel fits the printer's driver.
bool ModelFits(const WCHAR *pszModel, const WCHAR *pszDriver, bool bMono) {
  const size_t cchDriver = size_t(lstrlenW(pszDriver));
  // For a colour driver, the model must equal the driver name exactly, case included.
  if (!bMono) return lstrcmpW(pszModel, pszDriver) == 0;
  if (cchDriver < 5) return false;
  // For a monochrome driver, the last five characters of the driver name are left out and the rest
  // must begin the model. Example: a 12-character driver name compares its first 7 characters.
  return memcmp(pszModel, pszDriver, (cchDriver - 5) * sizeof(WCHAR)) == 0;
}

// The settings localised to the installed language: the watermark's texts
// from the built-in table, the font substitutions from the built-in list.
void Localize(OEMDEV *pOemDev) {
  char szKey[32];
  // The key is copied into a local buffer and terminated, so a key that fills all 32 bytes is
  // still read safely.
  memcpy(szKey, pOemDev->WmkInfo.szKey, sizeof szKey);
  szKey[31] = 0;
  // An empty key skips the watermark lookup. Otherwise only the first built-in record whose key
  // matches, ignoring case, supplies title, text and font.
  for (int i = 0; szKey[0] && i < WM_BUILTIN_COUNT; ++i) {
    const WatermarkRecord &r = DefaultWatermarkTable[i];
    if (_strnicmp(r.szKey, szKey, 31) != 0) continue;
    WCHAR szTitle[WM_TITLE_CCH], szText[WM_TEXT_CCH], szFont[WM_FONT_CCH];
    Wm_GetTitle(&r, szTitle);
    Wm_GetText(&r, szText);
    Wm_GetFontName(&r, szFont);
    Wm_SetTitle(&pOemDev->WmkInfo, szTitle);
    Wm_SetText(&pOemDev->WmkInfo, szText);
    Wm_SetFontName(&pOemDev->WmkInfo, szFont);
    break;
  }
  const OEMDEV &builtIn = Ui_DefaultOemDev();
  // Both lists are capped at 27 entries before they are matched against each other.
  const int nBuiltIn = builtIn.SubFontEntryNum < 27 ? builtIn.SubFontEntryNum : 27;
  const int nEntries = pOemDev->SubFontEntryNum < 27 ? pOemDev->SubFontEntryNum : 27;
  std::vector<int> kept;  // rows of the built-in list, in the record's order
  // Each substitution in the record keeps the first built-in row whose TrueType name matches,
  // ignoring case, within 31 characters. Entries with no match are dropped, and the record's order
  // is kept.
  for (int i = 0; i < nEntries; ++i)
    for (int k = 0; k < nBuiltIn; ++k)
      if (_strnicmp(pOemDev->SubTTFontName[i], builtIn.SubTTFontName[k], 31) == 0) {
        kept.push_back(k);
        break;
      }
  // All four arrays are cleared first, so every slot past the kept entries ends up zero.
  memset(pOemDev->SubTTFontName, 0, sizeof pOemDev->SubTTFontName);
  memset(pOemDev->bySubPrnFontIndex, 0, sizeof pOemDev->bySubPrnFontIndex);
  memset(pOemDev->SubPrnFontName, 0, sizeof pOemDev->SubPrnFontName);
  memset(pOemDev->SubTTFontNameNumber, 0, sizeof pOemDev->SubTTFontNameNumber);
  for (size_t j = 0; j < kept.size(); ++j) {
    const int k = kept[j];
    memcpy(pOemDev->SubTTFontName[j], builtIn.SubTTFontName[k], 32);
    pOemDev->bySubPrnFontIndex[j] = builtIn.bySubPrnFontIndex[k];
    memcpy(pOemDev->SubPrnFontName[j], builtIn.SubPrnFontName[k], 32);
    memcpy(&pOemDev->SubTTFontNameNumber[j], &builtIn.SubTTFontNameNumber[k], sizeof(int32_t));
  }
  pOemDev->SubFontEntryNum = static_cast<uint16_t>(kept.size());
}

// The factory preset of one file: header (with the name table's name and
// comment where the file has none), [OEMDEV] over the built-in defaults.
PresetNode *BuildFactoryPreset(LPCWSTR pszPath, const std::vector<FactoryPresetNameRow> &rows, const char *pszKey) {
  // Returns nullptr if the file cannot be read or any transfer fails. Otherwise the caller owns
  // the node built from the regenerated text.
  Doc doc(Stx_ReadFile(pszPath));
  if (!doc) return nullptr;
  const FactoryPresetNameRow *pRow = FindRow(rows, pszKey);
  PresetHeader header = {};
  memcpy(header.magic, "QDES", 4);
  if (!Es_XferHeader(0, doc.get(), nullptr, &header, nullptr)) return nullptr;
  bool bRowUsed = false;
  // The name table fills only fields the file left empty, and only with non-empty text.
  if (pRow && !header.szName[0] && pRow->name[0]) {
    Str_CopyWide(header.szName, ES_NAME_CCH, pRow->name);
    bRowUsed = true;
  }
  if (pRow && !header.szComment[0] && pRow->comment[0]) {
    Str_CopyWide(header.szComment, ES_COMMENT_CCH, pRow->comment);
    bRowUsed = true;
  }
  // These are reset here. The installer sets nFixed on the node afterwards.
  header.nFixed = header.nIconShown = header.nIconIndex = 0;
  memcpy(header.RestoreMask, g_EsDefaultRestoreMask, 8);
  auto record = std::make_unique<OEMDEV>();
  // The record starts from the built-in defaults, so settings the file leaves out keep those
  // values.
  memcpy(static_cast<void *>(record.get()), &Ui_DefaultOemDev(), sizeof(OEMDEV));
  if (!Es_XferOemDev(0, doc.get(), 0, record.get(), kAllGroups)) return nullptr;
  // Only when the name table supplied text is the header tagged with the current language and the
  // record localized.
  if (bRowUsed) {
    Str_CopyWide(header.szLanguage, 8, Dev_GetLanguageTag());
    Localize(record.get());
  }
  // The header and record are written into a fresh document, and the node is built from that text
  // rather than from the file's own text.
  Doc out(Stx_CreateDocument());
  if (!out || !Es_XferHeader(1, out.get(), nullptr, &header, nullptr) ||
      !Es_XferOemDev(1, out.get(), 0, record.get(), kAllGroups))
    return nullptr;
  return Es_BuildPresetFromText(out.get());
}

BOOL MarkerSet(HANDLE hPrinter) {
  // True only when the value reads successfully, is exactly a DWORD in size and is non-zero.
  DWORD dwType = 0, dwValue = 0, cb = 0;
  return GetPrinterDataW(hPrinter, const_cast<LPWSTR>(ES_INSTALLED_VALUE), &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                         sizeof dwValue, &cb) == ERROR_SUCCESS &&
         cb == sizeof dwValue && dwValue != 0;
}

}  // namespace

// Parses the node's body (cbBody bytes, halved to give characters) over the built-in defaults,
// using the node's own RestoreMask as the group mask. It then stores the result as the printer's
// binary first-settings value. Returns 1 only when that write succeeds.
int Es_WriteFirstPresetOemDev(HANDLE hPrinter, const PresetNode *pNode) {
  if (!hPrinter || !pNode) return 0;
  Doc doc(Stx_ParseText(pNode->pBody, pNode->Header.cbBody / sizeof(WCHAR)));
  if (!doc) return 0;
  auto record = std::make_unique<OEMDEV>();
  memcpy(static_cast<void *>(record.get()), &Ui_DefaultOemDev(), sizeof(OEMDEV));
  if (!Es_XferOemDev(0, doc.get(), 0, record.get(), pNode->Header.RestoreMask)) return 0;
  // A monochrome driver's settings print in monochrome, whatever the file says.
  if (Odm_IsMonoDriver(hPrinter, nullptr)) record->nColorMode = 1;
  // The watermark as a sheet shows it after it applies the preset: the
  // settings then equal their preset on every page, and choosing the preset
  // again gives them back unchanged.
  Es_ResyncFirstWatermark(hPrinter, record.get());
  // Marks the record as set from the preset, whose name it carries. The name buffer is zeroed
  // first so no old characters remain after the new name.
  record->nEasySetState = 1;
  memset(record->szEasySetName, 0, sizeof record->szEasySetName);
  Str_CopyWide(record->szEasySetName, ES_NAME_CCH, pNode->Header.szName);
  // This is the last change made to the record before it is written.
  Odm_StoreChecksum(record.get());
  return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(ES_FIRST_OEMDEV_VALUE), REG_BINARY,
                         reinterpret_cast<LPBYTE>(record.get()), sizeof(OEMDEV)) == ERROR_SUCCESS;
}

// Returns 1 at once if the installed marker is already set. The marker is written only after the
// shared presets save successfully, so a failed run leaves it unset and a later call tries again.
int Es_InstallFactoryPresets(HANDLE hPrinter, LPCWSTR pszXdtPath) {
  if (!hPrinter || !pszXdtPath) return 0;
  if (MarkerSet(hPrinter)) return 1;
  WCHAR szDriver[UI_DRIVER_NAME_CCH] = {};
  Str_CopyWide(szDriver, UI_DRIVER_NAME_CCH, Dev_GetDriverName(hPrinter));
  WCHAR szLanguage[UI_LANGUAGE_TAG_CCH] = {};
  Str_CopyWide(szLanguage, UI_LANGUAGE_TAG_CCH, Dev_GetLanguageTag());
  const bool bMono = Odm_IsMonoDriver(hPrinter, nullptr) != FALSE;

  // The preset files lie in the description's directory.
  std::u16string directory(pszXdtPath);
  // Keeps everything up to and including the last backslash, so C:\drv\x.XDT gives C:\drv\. With
  // no backslash the directory is empty and each item's text is used as given.
  directory.resize(directory.find_last_of(u'\\') == std::u16string::npos ? 0 : directory.find_last_of(u'\\') + 1);
  std::unique_ptr<XdtFile, XdtCloser> file(Xdt_Open(pszXdtPath));
  if (!file) return 0;
  const std::vector<FactoryItem> items = ReadItems(file.get(), "EasySet");
  const std::vector<FactoryPresetNameRow> rows = BuildNameTable(file.get(), items);

  // The shared presets the printer has already stay, but for older factory
  // presets that a new one of the same name replaces.
  PresetList *pList = Es_NewPresetList();
  if (!pList) return 0;
  Es_LoadSharedPresets(hPrinter, pList);
  std::vector<std::u16string> installed;
  for (const FactoryItem &item : items) {
    const std::u16string path = directory + item.text;
    // Items with no file text, or whose full path reaches MAX_PATH characters, are skipped.
    if (!item.text[0] || path.size() >= MAX_PATH) continue;
    const WCHAR *szPath = path.c_str();
    PresetHeader header;
    if (!Es_ReadPresetFileHeader(szPath, &header)) continue;
    WCHAR szFileLanguage[8], szModel[32];
    Str_CopyWide(szFileLanguage, 8, header.szLanguage);
    Str_CopyWide(szModel, 32, header.szModel);
    // A file is used only at version 1, when its language is empty or matches the printer's
    // ignoring case, and when its model fits the driver.
    if (header.versionnum != 1 || (szFileLanguage[0] && lstrcmpiW(szFileLanguage, szLanguage) != 0) ||
        !ModelFits(szModel, szDriver, bMono))
      continue;
    PresetNode *pNode = BuildFactoryPreset(szPath, rows, item.key);
    if (!pNode) continue;
    // Every installed node is fixed, not default, and uses the default restore mask, whatever its
    // file said.
    pNode->bDefault = 0;
    memcpy(pNode->Header.RestoreMask, g_EsDefaultRestoreMask, 8);
    pNode->Header.nFixed = 1;
    WCHAR szName[ES_NAME_CCH];
    Str_CopyWide(szName, ES_NAME_CCH, pNode->Header.szName);
    bool bDrop = false;
    // A name already installed earlier in this run drops the later file, so the first file listed
    // keeps the name.
    for (const std::u16string &name : installed) bDrop = bDrop || name == szName;
    if (PresetNode *pOld = bDrop ? nullptr : Es_FindPreset(pList, szName, 0)) {
      if (pOld->Header.nFixed) {
        // An older factory preset of this name: the new one takes its place.
        pNode->pPrev = pOld->pPrev;
        pNode->pNext = pOld->pNext;
        if (pOld->pPrev) pOld->pPrev->pNext = pNode;
        else pList->pFirst = pNode;
        if (pOld->pNext) pOld->pNext->pPrev = pNode;
        else pList->pLast = pNode;
        Es_FreePresetNode(pOld);
        installed.emplace_back(szName);
        // The first settings are written as soon as the default item is placed, even if the save
        // below later fails.
        if (item.bDefault) Es_WriteFirstPresetOemDev(hPrinter, pNode);
        continue;
      }
      bDrop = true;  // an administrator's own shared preset keeps the name
    }
    // A node that is dropped or that cannot be appended is freed here, because the list did not
    // take it.
    if (bDrop || !Es_AppendPreset(pList, pNode, 0)) {
      Es_FreePresetNode(pNode);
      continue;
    }
    installed.emplace_back(szName);
    if (item.bDefault) Es_WriteFirstPresetOemDev(hPrinter, pNode);
  }
  int nResult = 0;
  if (Es_SaveSharedPresets(pList, hPrinter)) {
    DWORD dwOne = 1;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(ES_INSTALLED_VALUE), REG_DWORD, reinterpret_cast<LPBYTE>(&dwOne),
                    sizeof dwOne);
    nResult = 1;
  }
  Es_DestroyPresetList(pList);
  return nResult;
}

int SetEasySetPresetByHandle(HANDLE hPrinter) {
  Ui_EnsureUiLoaded();
  if (!hPrinter) return 0;
  if (MarkerSet(hPrinter)) return 1;
  WCHAR szXdt[MAX_PATH];
  // Looks for the description file in the same directory as the UI module. Returns 0 if that path
  // cannot be formed.
  if (!Mod_GetSiblingPath(g_UiModule.hModule, u"TAVLIN_D.XDT", szXdt, MAX_PATH)) return 0;
  return Es_InstallFactoryPresets(hPrinter, szXdt);
}

int SetEasySetPreset(LPCWSTR pszPrinterName) {
  Ui_EnsureUiLoaded();
  if (!pszPrinterName) return 0;
  // Administer access is requested because installing writes printer data with SetPrinterDataW.
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &defaults)) return 0;
  const int nResult = SetEasySetPresetByHandle(hPrinter);
  // The handle is closed whatever the result.
  ClosePrinter(hPrinter);
  return nResult;
}
