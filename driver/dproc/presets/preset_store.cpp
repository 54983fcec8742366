// Presets built from settings, settings files and settings texts; the default
// preset of a printer and the sheet's preset list.
#include "presets/preset_store.h"

#include <win/winspool.h>

#include <cstring>
#include <memory>

#include "dialogs/layout_dialogs.h"
#include "dproc.h"
#include "overlay/form_lists.h"
#include "queries.h"
#include "text_fields.h"
#include "ui_tables.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

// 16u << 20 is 16,777,216 bytes, which is 8,388,608 characters.
constexpr DWORD kMaxDefaultEasySet = 16u << 20;  // a larger "DefaultEasySet" is damaged

using Doc = SettingTextPtr;

// Falls back to the built-in version text when the global one's first character is zero.
LPCWSTR DriverVersion() { return g_UiVersions.szDriver[0] ? g_UiVersions.szDriver : kUiVersionDefaults.szDriver; }

void FillHeader(PresetHeader *pHeader, LPCWSTR pszName, LPCWSTR pszComment, const BYTE *pRestoreMask, int nFixed,
                int nIconShown, int nIconIndex, HANDLE hPrinter) {
  // The header is zeroed first, so string tails and unset fields are 0. The magic and version are
  // the ones HeaderIsValid accepts, without which Es_AppendPreset rejects the node.
  memset(pHeader, 0, sizeof *pHeader);
  memcpy(pHeader->magic, "QDES", 4);
  pHeader->versionnum = 1;
  Str_CopyWide(pHeader->szName, ES_NAME_CCH, pszName);
  Str_CopyWide(pHeader->szComment, ES_COMMENT_CCH, pszComment ? pszComment : u"");
  Str_CopyWide(pHeader->szModel, 32, Dev_GetDriverName(hPrinter));
  Str_CopyWide(pHeader->szVersion, 16, DriverVersion());
  Str_CopyWide(pHeader->szSystem, 32, u"Windows NT x64");
  Str_CopyWide(pHeader->szLanguage, 8, Dev_GetLanguageTag());
  // A null mask takes the all-zero module mask.
  memcpy(pHeader->RestoreMask, pRestoreMask ? pRestoreMask : g_EsDefaultRestoreMask, 8);
  pHeader->nFixed = static_cast<int16_t>(nFixed);
  pHeader->nIconShown = static_cast<int16_t>(nIconShown);
  pHeader->nIconIndex = static_cast<int16_t>(nIconIndex);
}

// The body is the serialised text. The node holds its own copy, and the text is freed at once.
// Returns null when serialisation or allocation fails.
PresetNode *NodeFromDoc(const PresetHeader &header, const SettingText *pDoc) {
  DWORD cbText = 0;
  LPWSTR pText = Stx_Serialize(pDoc, &cbText);
  if (!pText) return nullptr;
  PresetNode *pNode = Es_NewPresetNode(&header, pText, cbText);
  Stx_FreeText(pText);
  return pNode;
}

// The header of a document's [DriverInfo] and [EasySetName] over a zeroed
// header with its magic; flags 0 and the default restore mask.
BOOL ReadHeader(SettingText *pDoc, PresetHeader *pHeader) {
  // The header is zeroed and given its magic before the read, because the transfer fills only what
  // the document carries.
  memset(pHeader, 0, sizeof *pHeader);
  memcpy(pHeader->magic, "QDES", 4);
  if (!Es_XferHeader(0, pDoc, nullptr, pHeader, nullptr)) return FALSE;
  // The mask and flags are reset whatever the document holds, so every preset built through here
  // starts with the defaults.
  memcpy(pHeader->RestoreMask, g_EsDefaultRestoreMask, 8);
  pHeader->nFixed = pHeader->nIconShown = pHeader->nIconIndex = 0;
  return TRUE;
}

LPCWSTR DefaultPresetName() { return g_UiTexts.szDefaultPresetName[0] ? g_UiTexts.szDefaultPresetName : u"Default"; }

// The sheet's overlay form list as settings entries (GlobalAlloc, at least
// one entry); null without memory.
OverlayListEntry *SheetOverlayEntries(const PageWorkArea *pArea, uint32_t *pnEntries) {
  *pnEntries = 0;
  // Entries are counted first to size the block, which always has at least one entry so
  // GlobalAlloc never gets 0. For example, three device forms with two listed give two entries.
  uint32_t nCount = 0;
  // Es_OverlayListIsFormFiles picks one source, and only that kind of list contributes entries.
  const BOOL bFiles = Es_OverlayListIsFormFiles();
  if (bFiles && pArea->pFormFiles) nCount = static_cast<uint32_t>(Ovl_CountFormFiles(pArea->pFormFiles));
  if (!bFiles && pArea->pDeviceForms)
    for (const DeviceFormNode *p = pArea->pDeviceForms->pFirst; p; p = p->pNext) nCount += p->bListed ? 1 : 0;
  auto *pEntries = static_cast<OverlayListEntry *>(GlobalAlloc(GPTR, (nCount ? nCount : 1) * sizeof(OverlayListEntry)));
  if (!pEntries) return nullptr;
  uint32_t n = 0;
  if (bFiles && pArea->pFormFiles) {
    for (const FormFileNode *p = pArea->pFormFiles->pFirst; p && n < nCount; p = p->pNext, ++n)
      Str_CopyWide(pEntries[n].szPath, 520, p->pszPath ? p->pszPath : u"");
  } else if (pArea->pDeviceForms) {
    for (const DeviceFormNode *p = pArea->pDeviceForms->pFirst; p && n < nCount; p = p->pNext) {
      if (!p->bListed) continue;
      Str_CopyAnsi(pEntries[n].Device.szName, sizeof pEntries[n].Device.szName, p->szName);
      Str_CopyAnsi(pEntries[n].Device.szComment, sizeof pEntries[n].Device.szComment, p->szComment);
      pEntries[n].Device.nLocation = p->nLocation;
      ++n;
    }
  }
  *pnEntries = n;
  return pEntries;
}

}  // namespace

// ---- building records

PresetNode *Es_BuildPresetFromSettings(LPCWSTR pszName, LPCWSTR pszComment, const BYTE *pRestoreMask, int nFixed,
                                       int nIconShown, int nIconIndex, HANDLE hPrinter, const OEMDEV *pOemDev,
                                       const PageContext *pPage) {
  if (!pOemDev) return nullptr;
  Doc doc(Stx_CreateDocument());
  if (!doc) return nullptr;
  auto bundle = std::make_unique<SettingsBundle>();
  // The bundle is zeroed, so pointers the sheet-less path never sets stay null.
  memset(static_cast<void *>(bundle.get()), 0, sizeof(SettingsBundle));
  FillHeader(&bundle->Header, pszName, pszComment, pRestoreMask, nFixed, nIconShown, nIconIndex, hPrinter);
  auto record = std::make_unique<OEMDEV>();
  // The transfer works on its own copy, so the caller's OEMDEV is not changed.
  memcpy(static_cast<void *>(record.get()), pOemDev, sizeof(OEMDEV));
  bundle->pOemDev = record.get();

  InterSheetListData *ownLists[ES_INTERSHEET_LISTS] = {};
  const PageWorkArea *pArea = pPage ? Ui_GetPageWorkArea(pPage) : nullptr;
  if (pArea) {
    // The sheet's lists are lent, never freed here.
    for (int i = 0; i < ES_INTERSHEET_LISTS; ++i) bundle->pInterSheet[i] = pArea->pPageLists[i];
    bundle->pSharedWm = pArea->SharedWatermarks.pRecords;
    bundle->nSharedWm = pArea->SharedWatermarks.pRecords ? static_cast<uint32_t>(pArea->SharedWatermarks.nCount) : 0;
    bundle->pUserWm = pArea->UserWatermarks.pRecords;
    bundle->nUserWm = pArea->UserWatermarks.pRecords ? static_cast<uint32_t>(pArea->UserWatermarks.nCount) : 0;
    bundle->pWmOrder = pArea->pOrder;
    bundle->nWmOrder = pArea->pOrder ? static_cast<uint32_t>(pArea->nOrderCount) : 0;
    for (int k = 0; k < 3; ++k)
      bundle->Profiles[k] = {pArea->Profiles[PROFILES_RESIDENT_RGB + k].pEntries,
                             pArea->Profiles[PROFILES_RESIDENT_RGB + k].nCount};
    bundle->pOverlay = SheetOverlayEntries(pArea, &bundle->nOverlay);
    // Without overlay memory the build ends here. The unique_ptrs free the bundle and record, and
    // no document is written.
    if (!bundle->pOverlay) return nullptr;
  } else {
    // Without a page, the built-in watermark table and freshly defaulted per-page lists (numbered
    // from 1) are used, and those lists are owned here.
    bundle->pSharedWm = const_cast<WatermarkRecord *>(DefaultWatermarkTable);
    bundle->nSharedWm = static_cast<uint32_t>(Wm_CountTable(DefaultWatermarkTable));
    for (int i = 0; i < ES_INTERSHEET_LISTS; ++i) {
      ownLists[i] = static_cast<InterSheetListData *>(LocalAlloc(LPTR, sizeof(InterSheetListData)));
      if (ownLists[i]) Dlg_DefaultInterSheetList(ownLists[i], i + 1);
      bundle->pInterSheet[i] = ownLists[i];
    }
  }
  // Direction 1 writes the bundle into the document, as Es_RestampPreset's header transfer does.
  const int nOk = Es_XferPresetBody(1, doc.get(), bundle.get());
  // The module's own lists and the overlay copy are freed whether or not the transfer succeeded.
  for (InterSheetListData *p : ownLists) Reg_FreeInterSheetList(p);
  if (bundle->pOverlay) GlobalFree(bundle->pOverlay);
  if (!nOk) return nullptr;
  return NodeFromDoc(bundle->Header, doc.get());
}

PresetNode *Es_BuildPresetFromText(const SettingText *pDoc) {
  if (!pDoc) return nullptr;
  PresetHeader header;
  // The cast is needed only because ReadHeader takes a non-const document.
  if (!ReadHeader(const_cast<SettingText *>(pDoc), &header)) return nullptr;
  return NodeFromDoc(header, pDoc);
}

PresetNode *Es_BuildPresetFromFile(LPCWSTR pszPath, LPCWSTR pszNewName, LPCWSTR pszNewComment) {
  if (!pszPath) return nullptr;
  Doc doc(Stx_ReadFile(pszPath));
  if (!doc) return nullptr;
  PresetHeader header;
  if (!ReadHeader(doc.get(), &header)) return nullptr;
  if (pszNewName) Str_CopyWide(header.szName, ES_NAME_CCH, pszNewName);
  if (pszNewComment) Str_CopyWide(header.szComment, ES_COMMENT_CCH, pszNewComment);
  // The header is written back, so the body's sections carry the new name and comment.
  if (!Es_XferHeader(1, doc.get(), nullptr, &header, nullptr)) return nullptr;
  return NodeFromDoc(header, doc.get());
}

PresetNode *Es_RestampPreset(PresetNode *pNode) {
  if (!pNode) return nullptr;
  // The body is parsed as cbBody / 2 characters.
  Doc doc(Stx_ParseText(pNode->pBody, pNode->Header.cbBody / sizeof(WCHAR)));
  if (!doc) return nullptr;
  PresetHeader header = pNode->Header;
  if (!Es_XferHeader(1, doc.get(), nullptr, &header, nullptr)) return nullptr;
  PresetNode *pNew = NodeFromDoc(header, doc.get());
  if (!pNew) return nullptr;
  pNew->bDefault = pNode->bDefault;
  pNew->bPrivate = pNode->bPrivate;
  // The old node is freed only after the new one exists. Every earlier failure returns null and
  // leaves the old node intact.
  Es_FreePresetNode(pNode);
  return pNew;
}

int Es_ReadPresetFileHeader(LPCWSTR pszPath, PresetHeader *pHeader) {
  if (!pszPath) return 0;
  Doc doc(Stx_ReadFile(pszPath));
  if (!doc) return 0;
  // A text without the preset's own sections has no header to read.
  if (!Stx_HasSection(doc.get(), u"DriverInfo") || !Stx_HasSection(doc.get(), u"EasySetName")) return 0;
  PresetHeader header;
  if (!ReadHeader(doc.get(), &header)) return 0;
  // pHeader may be null when only the test is wanted.
  if (pHeader) *pHeader = header;
  return 1;
}

// ---- the default preset

PresetNode *Es_LoadDefaultEasySet(HANDLE hPrinter) {
  if (!hPrinter) return nullptr;
  DWORD dwType = 0, cbNeeded = 0;
  BYTE probe = 0;
  // A zero-size probe must report ERROR_MORE_DATA. A missing value, or a size under one character
  // or over 16 MiB, gives null.
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(ES_DEFAULT_EASYSET_VALUE), &dwType, &probe, 0, &cbNeeded) !=
          ERROR_MORE_DATA ||
      cbNeeded < sizeof(WCHAR) || cbNeeded > kMaxDefaultEasySet)
    return nullptr;
  // The buffer holds one character more than the value; for example, cbNeeded 9 gives 5
  // characters.
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[cbNeeded / sizeof(WCHAR) + 1]);
  if (!text) return nullptr;
  DWORD cbRead = 0;
  // A read reporting more bytes than were sized for is rejected.
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(ES_DEFAULT_EASYSET_VALUE), &dwType,
                      reinterpret_cast<LPBYTE>(text.get()), cbNeeded, &cbRead) != ERROR_SUCCESS ||
      cbRead > cbNeeded)
    return nullptr;
  // An odd trailing byte is dropped; for example, cbRead 9 parses 4 characters.
  Doc doc(Stx_ParseText(text.get(), cbRead / sizeof(WCHAR)));
  if (!doc) return nullptr;
  PresetHeader header;
  // The default name and fixed flag 1 are then written into the document, so the body and header
  // agree.
  FillHeader(&header, DefaultPresetName(), u"", g_EsDefaultRestoreMask, 1, 0, 0, hPrinter);
  if (!Es_XferHeader(1, doc.get(), nullptr, &header, nullptr)) return nullptr;
  return NodeFromDoc(header, doc.get());
}

PresetNode *Es_BuildDefaultPreset(HANDLE hPrinter) {
  PresetNode *pNode = Es_LoadDefaultEasySet(hPrinter);
  if (!pNode) {
    auto record = std::make_unique<OEMDEV>();
    // If no stored default settings can be read, the built-in default OEMDEV is used instead.
    if (!Ui_ReadDefaultOemDev(hPrinter, record.get()))
      memcpy(static_cast<void *>(record.get()), &Ui_DefaultOemDev(), sizeof(OEMDEV));
    pNode = Es_BuildPresetFromSettings(DefaultPresetName(), u"", g_EsDefaultRestoreMask, 1, 0, 0, hPrinter,
                                       record.get(), nullptr);
  }
  // The flag makes SaveStore skip this node, so the default preset is never written to a store.
  if (pNode) pNode->bDefault = 1;
  return pNode;
}

// ---- the list

namespace {

PresetList *LoadList(HANDLE hPrinter) {
  PresetList *pList = Es_NewPresetList();
  if (!pList) return nullptr;
  // The default preset is appended first as a shared node; failing that, no list is returned.
  PresetNode *pDefault = Es_BuildDefaultPreset(hPrinter);
  if (!pDefault || !Es_AppendPreset(pList, pDefault, 0)) {
    Es_FreePresetNode(pDefault);
    Es_DestroyPresetList(pList);
    return nullptr;
  }
  // Store load results are ignored, so a missing or damaged store simply adds no presets.
  Es_LoadSharedPresets(hPrinter, pList);
  WCHAR szPrinter[UI_PRINTER_NAME_CCH] = {}, szDriver[260] = {};
  // The private store and the order need the printer and driver names for the key path. Without
  // them the list holds only the default and shared presets, unsorted.
  if (Ui_GetPrinterName(hPrinter, szPrinter, UI_PRINTER_NAME_CCH) && Ui_GetPrinterDriverName(hPrinter, szDriver)) {
    Es_LoadPrivatePresets(CompanyName, szPrinter, szDriver, pList);
    PresetOrderTable order;
    // The table needs no initialising, because Es_LoadPresetOrder sets nCount to 0 before any
    // failure.
    Es_LoadPresetOrder(CompanyName, szPrinter, szDriver, &order);
    Es_SortPresetList(&order, pList);
  }
  return pList;
}

}  // namespace

PresetList *Es_LoadPrinterPresetList(HANDLE hPrinter) { return hPrinter ? LoadList(hPrinter) : nullptr; }

PresetList *Es_LoadPresetList(const PageContext *pPage) {
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  // Only this sheet path also rejects INVALID_HANDLE_VALUE.
  if (!pPage || !hPrinter || hPrinter == INVALID_HANDLE_VALUE) return nullptr;
  PresetList *pList = LoadList(hPrinter);
  // The current preset is chosen with verification, so one whose settings no longer match is not
  // made current.
  if (pList) Es_SelectCurrentPreset(pPage, pList, 1);
  return pList;
}
