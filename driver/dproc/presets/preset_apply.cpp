// A sheet's stored lists (loaded once, written back on apply), presets
// applied to the sheet under their restore masks, and the settings' record
// of the preset they equal.
#include <win/commctrl.h>
#include <win/prsht.h>

#include <cstring>
#include <memory>

#include "auth/credential_store.h"
#include "dialogs/layout_dialogs.h"
#include "dialogs/resident_profiles.h"
#include "dproc.h"
#include "normalizers.h"
#include "overlay/form_lists.h"
#include "presets/preset_store.h"
#include "queries.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

using Doc = SettingTextPtr;

// The sheet's printer, its name and its driver's name.
struct SheetPrinter {
  HANDLE h = nullptr;
  WCHAR szName[UI_PRINTER_NAME_CCH] = {};
  WCHAR szDriver[260] = {};
  // True only when a handle exists and both names were read; loading and saving the sheet's stores
  // return early without it.
  bool bNames = false;

  explicit SheetPrinter(const PageContext *pPage) {
    h = Ui_GetPrinterHandle(pPage);
    // An invalid handle is folded into null, so later code only has to test h against null.
    if (h == INVALID_HANDLE_VALUE) h = nullptr;
    bNames = h && Ui_GetPrinterName(h, szName, UI_PRINTER_NAME_CCH) && Ui_GetPrinterDriverName(h, szDriver);
  }
};

// A watermark array with room for nCapacity records and the terminating
// empty slot, holding the first n records of pSource (fonts checked).
WatermarkRecord *NewWatermarkArray(const WatermarkRecord *pSource, int n, int nCapacity) {
  // GPTR memory is zeroed, so slot nCapacity and every slot past the copied records stay empty,
  // ending the array.
  auto *p = static_cast<WatermarkRecord *>(GlobalAlloc(GPTR, (size_t(nCapacity) + 1) * sizeof(WatermarkRecord)));
  if (!p) return nullptr;
  // Copying stops at nCapacity even when n is larger, and each copied record's font passes through
  // Odm_ValidateWatermarkFont.
  for (int i = 0; i < n && i < nCapacity; ++i) {
    memcpy(&p[i], &pSource[i], sizeof(WatermarkRecord));
    Odm_ValidateWatermarkFont(&p[i]);
  }
  return p;
}

// A sheet's list replaced by a new array of at most nCapacity records.
void ReplaceWatermarks(WatermarkList *pList, const WatermarkRecord *pSource, uint32_t n, int nCapacity) {
  // For example, 40 records with a capacity of 32 keep only the first 32.
  const int nCount = int(n) < nCapacity ? int(n) : nCapacity;
  // A null source gives an empty array with a count of 0; if the allocation fails, the return
  // below leaves the old list untouched.
  WatermarkRecord *p = NewWatermarkArray(pSource, pSource ? nCount : 0, nCapacity);
  if (!p) return;
  // The old array is freed only after the new one exists.
  if (pList->pRecords) GlobalFree(pList->pRecords);
  pList->pRecords = p;
  pList->nCount = pSource ? nCount : 0;
}

// A linear search by title; a list with no array has no titles.
BOOL HasTitle(const WatermarkList &list, const WCHAR *pszTitle) {
  for (int i = 0; list.pRecords && i < list.nCount; ++i)
    if (Wm_TitleIs(&list.pRecords[i], pszTitle)) return TRUE;
  return FALSE;
}

// The watermark order rebuilt from a preset's entries: those whose
// watermark exists, then the shared and the private watermarks they miss.
void RebuildOrder(PageWorkArea *pArea, const WatermarkOrderEntry *pEntries, uint32_t nEntries) {
  // The order is built in a fresh zeroed array of the maximum size and swapped in at the end, so a
  // failed allocation keeps the old order.
  auto *pOrder = static_cast<WatermarkOrderEntry *>(
      GlobalAlloc(GPTR, WORKAREA_WATERMARK_ORDER_MAX * sizeof(WatermarkOrderEntry)));
  if (!pOrder) return;
  int n = 0;
  // Preset entries keep their stored order, each name cut to end within 32 characters. An entry is
  // kept only if its list still has that title: nonzero nKind means the shared list, zero means
  // the private one.
  for (uint32_t i = 0; pEntries && i < nEntries && n < WORKAREA_WATERMARK_ORDER_MAX; ++i) {
    WatermarkOrderEntry e;
    memcpy(&e, &pEntries[i], sizeof e);
    e.szName[31] = 0;
    if (HasTitle(e.nKind ? pArea->SharedWatermarks : pArea->UserWatermarks, e.szName)) pOrder[n++] = e;
  }
  const int nTotal = pArea->SharedWatermarks.nCount + pArea->UserWatermarks.nCount;
  // Watermarks the preset did not name are appended only when fewer entries survived than the two
  // lists hold: shared ones first as kind 1, then private ones as kind 0.
  if (n < nTotal) {
    for (int pass = 0; pass < 2; ++pass) {
      const WatermarkList &list = pass == 0 ? pArea->SharedWatermarks : pArea->UserWatermarks;
      const int nKind = pass == 0 ? 1 : 0;
      for (int i = 0; list.pRecords && i < list.nCount && n < WORKAREA_WATERMARK_ORDER_MAX; ++i) {
        WCHAR szTitle[WM_TITLE_CCH];
        Wm_GetTitle(&list.pRecords[i], szTitle);
        bool bNamed = false;
        // A watermark already in the order with the same kind and the same whole title buffer is
        // skipped, so an appended watermark appears only once.
        for (int k = 0; k < n && !bNamed; ++k)
          bNamed = (pOrder[k].nKind != 0) == (nKind != 0) && memcmp(pOrder[k].szName, szTitle, sizeof szTitle) == 0;
        if (bNamed) continue;
        pOrder[n].nKind = nKind;
        memcpy(pOrder[n].szName, szTitle, sizeof szTitle);
        ++n;
      }
    }
  }
  // The count is set together with the pointer, so the order never shows more entries than the new
  // array holds.
  if (pArea->pOrder) GlobalFree(pArea->pOrder);
  pArea->pOrder = pOrder;
  pArea->nOrderCount = n;
}

// A deep copy: the struct is copied whole, then its entries get their own allocation, so the copy
// stays valid after the source bundle is freed.
InterSheetListData *CopyPageList(const InterSheetListData *pSource) {
  auto *p = static_cast<InterSheetListData *>(LocalAlloc(LPTR, sizeof(InterSheetListData)));
  if (!p) return nullptr;
  memcpy(static_cast<void *>(p), pSource, sizeof *p);
  p->pEntries = nullptr;
  const uint32_t n = pSource->nEntryCount;
  // A count without an entry array gives an empty copy. If the entries cannot be allocated, the
  // struct is freed and null comes back.
  if (n && pSource->pEntries) {
    p->pEntries = static_cast<InterSheetPageEntry *>(LocalAlloc(LPTR, size_t(n) * sizeof(InterSheetPageEntry)));
    if (!p->pEntries) {
      LocalFree(p);
      return nullptr;
    }
    memcpy(static_cast<void *>(p->pEntries), pSource->pEntries, size_t(n) * sizeof(InterSheetPageEntry));
  } else {
    p->nEntryCount = 0;
  }
  return p;
}

// The overlay form list refilled from a preset's entries.
void RefillForms(PageWorkArea *pArea, const OverlayListEntry *pEntries, uint32_t nEntries) {
  // The selection is dropped and the list marked changed before either kind of list is emptied, so
  // a missing list still loses its selection.
  pArea->pSelectedForm = nullptr;
  pArea->bFormsChanged = 1;
  if (Es_OverlayListIsFormFiles()) {
    FormFileList *pList = pArea->pFormFiles;
    if (!pList) return;
    while (pList->pFirst) Ovl_RemoveFormFile(pList, pList->pFirst);
    // After every file node is removed, each non-empty path of the preset is added in order.
    for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
      WCHAR szPath[520];
      Str_CopyWide(szPath, 520, pEntries[i].szPath);
      if (szPath[0]) Ovl_AddFormFile(szPath, pList);
    }
    return;
  }
  DeviceFormList *pList = pArea->pDeviceForms;
  if (!pList) return;
  while (pList->pFirst) Ovl_RemoveDeviceForm(pList, pList->pFirst);
  for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
    // Names are cut to 16 characters plus the terminator. Empty names and nodes the list does not
    // add are skipped; each added node takes the preset's comment and is marked as listed.
    char szName[17];
    Str_CopyAnsi(szName, sizeof szName, pEntries[i].Device.szName);
    if (!szName[0]) continue;
    DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, szName, pEntries[i].Device.nLocation);
    if (!pNode) continue;
    Str_CopyAnsi(pNode->szComment, sizeof pNode->szComment, pEntries[i].Device.szComment);
    pNode->bListed = 1;
  }
}

// The settings a key missing from a preset takes: the sheet's default
// settings, else the printer's stored defaults, else the built-in ones.
void DefaultSettings(const PageContext *pPage, HANDLE hPrinter, OEMDEV *pDefault) {
  // The order of fallbacks: the sheet's default settings (only when a page is given), then the
  // printer's stored defaults, then the built-in ones.
  if (const OEMDEV *p = pPage ? Ui_LoadDefaultOemDev(pPage) : nullptr) {
    memcpy(static_cast<void *>(pDefault), p, sizeof(OEMDEV));
    return;
  }
  if (!Ui_ReadDefaultOemDev(hPrinter, pDefault))
    memcpy(static_cast<void *>(pDefault), &Ui_DefaultOemDev(), sizeof(OEMDEV));
}

// Members the preset's body leaves out take the default settings' values.
void FillMissingKeys(const PageContext *pPage, HANDLE hPrinter, const PresetNode *pNode, const BYTE *pMask,
                     OEMDEV *pOemDev) {
  // The body is parsed as WCHAR text whose length is cbBody divided by sizeof(WCHAR); a body that
  // cannot be parsed leaves pOemDev unchanged.
  Doc doc(Stx_ParseText(pNode->pBody, pNode->Header.cbBody / sizeof(WCHAR)));
  if (!doc) return;
  auto def = std::make_unique<OEMDEV>();
  DefaultSettings(pPage, hPrinter, def.get());
  // Es_FillMissingOemDevKeys gets the parsed body, the defaults, the target settings and the mask
  // that limits which groups it fills.
  Es_FillMissingOemDevKeys(doc.get(), def.get(), pOemDev, pMask);
}

// Es_PresetMatchesSettings uses this on both sides of its comparison, so the applied and the
// current settings are normalized the same way.
void Normalize(const PageContext *pPage, OEMDEV *pOemDev) {
  Odm_NormalizeForDevice(pPage, pOemDev);
  Odm_ResyncWatermark(pPage, pOemDev);
  Es_NormalizeListPositions(pPage, pOemDev);
}

// PSM_CHANGED goes to the property sheet, the page's parent, so the sheet can enable Apply;
// nothing is sent without a page window.
void TellChanged(HWND hPage) {
  if (hPage) SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

}  // namespace

// ---- the sheet's stored lists

void Es_LoadSheetStores(const PageContext *pPage) {
  // Each store below is loaded only while its slot is still empty, so repeated calls keep what the
  // user edited since.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  SheetPrinter printer(pPage);
  if (!pArea || !printer.bNames) return;
  // 1. The overlay forms.
  if (!pArea->pFormFiles) {
    if (Es_OverlayListIsFormFiles()) {
      pArea->pFormFiles = Ovl_OpenFormFileList(printer.szName, printer.szDriver);
      // A form-file list that opens but holds no forms turns overlay off in the settings.
      if (pArea->pFormFiles && !pArea->pFormFiles->pFirst && pOemDev && pOemDev->bOverlay) pOemDev->bOverlay = 0;
    } else {
      pArea->pDeviceForms = Ovl_OpenDeviceFormList(printer.szName, printer.szDriver);
      // An empty device-form list turns overlay off, clears the PostScript form name and calls
      // Ui_PluginApplyNow at once.
      if (pArea->pDeviceForms && !pArea->pDeviceForms->pFirst && pOemDev && pOemDev->bOverlay) {
        pOemDev->bOverlay = 0;
        memset(pOemDev->szOvlFname_PS, 0, sizeof pOemDev->szOvlFname_PS);
        Ui_PluginApplyNow(pPage, 0);
      }
    }
  }
  // 2, 3. The shared and private watermarks, 4. their order.
  if (!pArea->SharedWatermarks.pRecords) {
    WatermarkRecord *p = nullptr;
    // The loader allocates its own array; the records are copied into the sheet's array, at most
    // the shared maximum, and the loader's array is freed.
    const int n = Wm_LoadSharedWatermarks(printer.h, &p);
    if (p) {
      ReplaceWatermarks(&pArea->SharedWatermarks, p, uint32_t(n), WORKAREA_SHARED_WATERMARKS_MAX);
      GlobalFree(p);
    }
  }
  if (!pArea->UserWatermarks.pRecords) {
    WatermarkRecord *p = nullptr;
    const int n = Wm_LoadUserWatermarks(printer.szName, printer.szDriver, &p);
    // A user without private watermarks still gets the sheet's (empty) list.
    const WatermarkRecord empty = {};
    // With nothing loaded, a zero record with a count of 0 still gives an allocated empty array,
    // and that non-null pRecords marks the store as loaded.
    ReplaceWatermarks(&pArea->UserWatermarks, p ? p : &empty, p ? uint32_t(n) : 0, WORKAREA_USER_WATERMARKS_MAX);
    if (p) GlobalFree(p);
  }
  if (!pArea->pOrder) {
    WatermarkOrderEntry *p = nullptr;
    // The stored order is read against the lists loaded just above, so this step must follow them.
    const int n = Wm_LoadWatermarkOrder(printer.szName, printer.szDriver, pArea->SharedWatermarks.nCount,
                                        pArea->SharedWatermarks.pRecords, pArea->UserWatermarks.nCount,
                                        pArea->UserWatermarks.pRecords, &p);
    auto *pOrder = static_cast<WatermarkOrderEntry *>(
        GlobalAlloc(GPTR, WORKAREA_WATERMARK_ORDER_MAX * sizeof(WatermarkOrderEntry)));
    if (pOrder) {
      // Counts above the maximum are cut; a zero or negative count gives an allocated empty order.
      // If the allocation fails, pOrder stays null and the next call tries again.
      const int nKept = n < WORKAREA_WATERMARK_ORDER_MAX ? n : WORKAREA_WATERMARK_ORDER_MAX;
      if (p && nKept > 0) memcpy(pOrder, p, size_t(nKept) * sizeof(WatermarkOrderEntry));
      pArea->pOrder = pOrder;
      pArea->nOrderCount = nKept > 0 ? nKept : 0;
    }
    if (p) GlobalFree(p);
  }
  // 5. The per-page lists.
  for (int n = 1; n <= WORKAREA_PAGE_LISTS; ++n) {
    if (pArea->pPageLists[n - 1]) continue;
    // List n (1-based) goes into slot n - 1, and a list without a name gets the defaults for its
    // number. A failed load leaves the slot null to be tried again.
    InterSheetListData *pList = Reg_LoadInterSheetList(nullptr, nullptr, nullptr, printer.szName, printer.szDriver, n);
    if (pList && !pList->szListName[0]) Dlg_DefaultInterSheetList(pList, n);
    pArea->pPageLists[n - 1] = pList;
  }
  // 6. The resident colour-profile caches.
  Dlg_EnsureResidentProfiles(printer.h, pArea);
  // 7. Once per sheet, the user's stored credentials into the settings (the
  // passwords as the cipher bytes they are stored as).
  if (!pArea->bCredentialsLoaded && pOemDev) {
    // The bCredentialsLoaded flag limits this to one load per sheet, while the stores above are
    // guarded by their own null slots.
    Auth_LoadUserCredentials(printer.h, CompanyName, pOemDev);
    pArea->bCredentialsLoaded = 1;
  }
}

// Only stores that are loaded get written. Returns 0 without a work area or the printer's names,
// otherwise what saving the credentials returns (0 with no settings).
int Es_SaveSheetStores(const PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  SheetPrinter printer(pPage);
  if (!pArea || !printer.bNames) return 0;
  if (Es_OverlayListIsFormFiles()) {
    if (pArea->pFormFiles) Ovl_SaveFormFileList(pArea->pFormFiles);
  } else if (pArea->pDeviceForms) {
    Ovl_SaveDeviceFormList(pArea->pDeviceForms);
  }
  // Shared watermarks are not written for a document's own settings when Ui_IsPrinterKeyMissing
  // reports no key for the printer.
  if (pArea->SharedWatermarks.pRecords && !(Ui_IsDocumentSheet(pPage) && Ui_IsPrinterKeyMissing(printer.h)))
    Wm_SaveSharedWatermarks(printer.szName, pArea->SharedWatermarks.pRecords, pArea->SharedWatermarks.nCount);
  if (pArea->UserWatermarks.pRecords)
    Wm_SaveUserWatermarks(printer.szName, printer.szDriver, pArea->UserWatermarks.pRecords,
                          pArea->UserWatermarks.nCount);
  if (pArea->pOrder) Wm_SaveWatermarkOrder(printer.szName, printer.szDriver, pArea->pOrder, pArea->nOrderCount);
  for (int n = 1; n <= WORKAREA_PAGE_LISTS; ++n)
    if (pArea->pPageLists[n - 1])
      Reg_SaveInterSheetList(nullptr, printer.szName, printer.szDriver, n, pArea->pPageLists[n - 1]);
  // Only the resident profile lists are saved, the PROFILE_KINDS lists from PROFILES_RESIDENT_RGB
  // on, each under its kind index k.
  for (int k = 0; k < PROFILE_KINDS; ++k) {
    const ProfileList &list = pArea->Profiles[PROFILES_RESIDENT_RGB + k];
    if (list.pEntries) Dlg_SaveResidentProfiles(k, printer.h, list.pEntries, list.nCount);
  }
  return pOemDev ? Auth_SaveUserCredentials(printer.h, CompanyName, pOemDev) : 0;
}

// The preset list, the form-file pointer, the selection and the page lists are nulled after
// freeing, so Es_LoadSheetStores would load those slots again.
void Es_FreeSheetStores(const PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return;
  if (pArea->pPresetList) {
    Es_DestroyPresetList(pArea->pPresetList);
    pArea->pPresetList = nullptr;
  }
  if (Es_OverlayListIsFormFiles()) {
    if (pArea->pFormFiles) Ovl_CloseFormFileList(pArea->pFormFiles);
  } else if (pArea->pDeviceForms) {
    Ovl_CloseDeviceFormList(pArea->pDeviceForms);
  }
  pArea->pFormFiles = nullptr;
  pArea->pSelectedForm = nullptr;
  Wm_FreeSheetWatermarks(pArea);
  // The work area's pointers sit at four-byte offsets: reached by index.
  for (int i = 0; i < WORKAREA_PAGE_LISTS; ++i) {
    // Each slot is freed whether or not it was loaded, then set to null.
    Reg_FreeInterSheetList(pArea->pPageLists[i]);
    pArea->pPageLists[i] = nullptr;
  }
  for (int k = 0; k < PROFILE_KINDS; ++k) Dlg_FreeProfileList(&pArea->Profiles[PROFILES_RESIDENT_RGB + k]);
}

// ---- applying presets

int Es_ApplyPreset(const PresetNode *pNode, const PageContext *pPage) {
  // Settings, lists and preset state are changed only after the body has been read, so a failed
  // read returns 0 with the sheet untouched.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  SheetPrinter printer(pPage);
  if (!pNode || !pArea || !pOemDev) return 0;
  // The preset's own restore mask decides which groups are taken; each RM_ index selects one byte
  // of it.
  const BYTE *pMask = pNode->Header.RestoreMask;
  // 1. The body under the mask into the working settings, read into a copy:
  // a preset that cannot be read leaves them as they were.
  auto read = std::make_unique<OEMDEV>();
  memcpy(static_cast<void *>(read.get()), pOemDev, sizeof(OEMDEV));
  FillMissingKeys(pPage, printer.h, pNode, pMask, read.get());
  // The body is read into the copy, and a bundle of the lists the preset holds comes back; null
  // means the read failed and nothing has been changed.
  SettingsBundle *pBundle = Es_LoadPresetBundle(printer.h, &pNode->Header, pNode->pBody, pNode->Header.cbBody, read.get());
  if (!pBundle) return 0;
  memcpy(static_cast<void *>(pOemDev), read.get(), sizeof(OEMDEV));
  // 2. The per-page lists.
  if (pMask[RM_INTERSHEET]) {
    for (int i = 0; i < ES_INTERSHEET_LISTS; ++i) {
      if (!pBundle->pInterSheet[i]) continue;
      Reg_FreeInterSheetList(pArea->pPageLists[i]);
      // Each list the bundle holds replaces the sheet's list with a deep copy, because the bundle
      // is freed at the end; if the copy fails, the slot is left null. Lists the bundle lacks stay
      // as they were.
      pArea->pPageLists[i] = CopyPageList(pBundle->pInterSheet[i]);
    }
  }
  // 3. The overlay forms.
  if (pMask[RM_OVERLAY]) RefillForms(pArea, pBundle->pOverlay, pBundle->nOverlay);
  // 4. The watermarks and their order.
  if (pMask[RM_WATERMARK]) {
    // Shared watermarks need their own mask byte, a loaded list, the printer's names and
    // administrator access. Private ones need only a loaded list.
    if (pMask[RM_SHARED_WATERMARK] && pArea->SharedWatermarks.pRecords && printer.bNames &&
        Ui_HasPrinterAdminAccess(printer.szName))
      ReplaceWatermarks(&pArea->SharedWatermarks, pBundle->pSharedWm, pBundle->nSharedWm, WORKAREA_SHARED_WATERMARKS_MAX);
    if (pArea->UserWatermarks.pRecords)
      ReplaceWatermarks(&pArea->UserWatermarks, pBundle->pUserWm, pBundle->nUserWm, WORKAREA_USER_WATERMARKS_MAX);
    // The order is rebuilt after both lists change, because it checks its names against them.
    if (pArea->pOrder) RebuildOrder(pArea, pBundle->pWmOrder, pBundle->nWmOrder);
  }
  // 5. The preset state.
  memset(pOemDev->szEasySetName, 0, sizeof pOemDev->szEasySetName);
  // The default preset records state 0 with no name and takes its output method from the sheet's
  // default settings, when they load.
  if (pNode->bDefault) {
    pOemDev->nEasySetState = 0;
    if (const OEMDEV *pDefault = Ui_LoadDefaultOemDev(pPage)) pOemDev->nOutputMethod = pDefault->nOutputMethod;
  } else {
    // Any other preset records state 1 for shared or 2 for private, together with its name; state
    // 3 is set by Es_SyncPresetState when no preset is current.
    pOemDev->nEasySetState = pNode->bPrivate ? 2 : 1;
    Str_CopyWide(pOemDev->szEasySetName, ES_NAME_CCH, pNode->Header.szName);
  }
  // 6, 7. Normalised, and the public part refreshed.
  Normalize(pPage, pOemDev);
  // The public DEVMODE is refreshed from the normalized settings, with the printer's name only
  // when it was read.
  if (DEVMODEW *pPublic = Ui_GetPublicDevMode(pPage))
    Prc_UpdateCmnDModeArea(pPublic, pOemDev, nullptr, 0, printer.bNames ? printer.szName : nullptr);
  // The bundle is freed only on this success path; the sheet keeps its own copies made above.
  Es_FreeBundleLists(pBundle);
  GlobalFree(pBundle);
  return 1;
}

// Settings only, with no lists: the same fill-then-read on a copy as Es_ApplyPreset. Returns 0
// with pOemDev unchanged when the body cannot be parsed or read.
int Es_ApplyPresetSettings(const PageContext *pPage, const PresetNode *pNode, OEMDEV *pOemDev) {
  if (!pNode || !pOemDev) return 0;
  Doc doc(Stx_ParseText(pNode->pBody, pNode->Header.cbBody / sizeof(WCHAR)));
  if (!doc) return 0;
  SheetPrinter printer(pPage);
  auto def = std::make_unique<OEMDEV>(), read = std::make_unique<OEMDEV>();
  DefaultSettings(pPage, printer.h, def.get());
  memcpy(static_cast<void *>(read.get()), pOemDev, sizeof(OEMDEV));
  Es_FillMissingOemDevKeys(doc.get(), def.get(), read.get(), pNode->Header.RestoreMask);
  // Es_XferOemDev reads the parsed body into the copy under the preset's mask; a zero result
  // abandons the copy.
  if (!Es_XferOemDev(0, doc.get(), 0, read.get(), pNode->Header.RestoreMask)) return 0;
  memcpy(static_cast<void *>(pOemDev), read.get(), sizeof(OEMDEV));
  Normalize(pPage, pOemDev);
  return 1;
}

// Both copies start from the current settings. One gets the preset applied, which also normalizes
// it, and the other is only normalized.
int Es_PresetMatchesSettings(const PageContext *pPage, const PresetNode *pNode) {
  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  if (!pNode || !pOemDev) return 0;
  auto applied = std::make_unique<OEMDEV>(), current = std::make_unique<OEMDEV>();
  memcpy(static_cast<void *>(applied.get()), pOemDev, sizeof(OEMDEV));
  memcpy(static_cast<void *>(current.get()), pOemDev, sizeof(OEMDEV));
  if (!Es_ApplyPresetSettings(pPage, pNode, applied.get())) return 0;
  Normalize(pPage, current.get());
  // The whole OEMDEV is compared byte for byte, so one differing byte anywhere counts as a
  // mismatch; a preset whose body cannot be read never matches.
  return memcmp(applied.get(), current.get(), sizeof(OEMDEV)) == 0 ? 1 : 0;
}

// State 0 picks the first default node in the list, and states 1 and 2 look up the stored name as
// shared or private. Any other state, 3 included, leaves no preset current.
void Es_SelectCurrentPreset(const PageContext *pPage, PresetList *pList, int bVerify) {
  if (!pList) return;
  pList->pCurrent = nullptr;
  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  if (!pOemDev) return;
  WCHAR szName[ES_NAME_CCH] = {};
  Str_CopyWide(szName, ES_NAME_CCH, pOemDev->szEasySetName);
  switch (pOemDev->nEasySetState) {
    case 0:
      for (PresetNode *p = pList->pFirst; p && !pList->pCurrent; p = p->pNext)
        if (p->bDefault) pList->pCurrent = p;
      break;
    case 1:
    case 2:
      // An empty stored name finds nothing, so the list keeps no current preset.
      if (szName[0]) pList->pCurrent = Es_FindPreset(pList, szName, pOemDev->nEasySetState == 2);
      break;
    default:
      break;
  }
  // A preset that still gives these settings is shown as current; it is not
  // applied again, so opening a sheet changes neither the settings nor the
  // lists the user edited since.
  if (bVerify && pList->pCurrent && !Es_PresetMatchesSettings(pPage, pList->pCurrent)) pList->pCurrent = nullptr;
}

// Writes the current preset's state and name into the settings, or state 3 with no name when none
// is current. The sheet is told of a change only when something actually differs.
void Es_SyncPresetState(HWND hPage, PresetList *pList, OEMDEV *pOemDev) {
  if (!pList || !pOemDev) return;
  if (const PresetNode *p = pList->pCurrent) {
    const uint8_t nState = p->bDefault ? 0 : p->bPrivate ? 2 : 1;
    WCHAR szName[ES_NAME_CCH] = {}, szNow[ES_NAME_CCH] = {};
    if (!p->bDefault) Str_CopyWide(szName, ES_NAME_CCH, p->Header.szName);
    Str_CopyWide(szNow, ES_NAME_CCH, pOemDev->szEasySetName);
    // Both names sit in zero-filled buffers before the whole-buffer comparison, so a default
    // preset matches an empty stored name.
    if (pOemDev->nEasySetState == nState && memcmp(szName, szNow, sizeof szName) == 0) return;
    pOemDev->nEasySetState = nState;
    memset(pOemDev->szEasySetName, 0, sizeof pOemDev->szEasySetName);
    Str_CopyWide(pOemDev->szEasySetName, ES_NAME_CCH, szName);
    TellChanged(hPage);
    return;
  }
  // When the state is already 3, nothing is written and no change is reported, so repeated calls
  // stay quiet.
  if (pOemDev->nEasySetState == 3) return;
  pOemDev->nEasySetState = 3;
  memset(pOemDev->szEasySetName, 0, sizeof pOemDev->szEasySetName);
  TellChanged(hPage);
}

// Counts the forms of whichever list the sheet uses and the watermarks of both loaded lists, then
// the three-argument Es_NormalizeListPositions fixes the stored positions.
int Es_NormalizeListPositions(const PageContext *pPage, OEMDEV *pOemDev) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pOemDev) return 0;
  uint32_t nForms = 0;
  if (Es_OverlayListIsFormFiles()) {
    if (pArea->pFormFiles) nForms = static_cast<uint32_t>(Ovl_CountFormFiles(pArea->pFormFiles));
  } else if (pArea->pDeviceForms) {
    for (const DeviceFormNode *p = pArea->pDeviceForms->pFirst; p; p = p->pNext) ++nForms;
  }
  const uint32_t nWatermarks = uint32_t(pArea->SharedWatermarks.pRecords ? pArea->SharedWatermarks.nCount : 0) +
                               uint32_t(pArea->UserWatermarks.pRecords ? pArea->UserWatermarks.nCount : 0);
  const uint16_t wPos = pOemDev->wWmkListPos;
  Es_NormalizeListPositions(pOemDev, nForms, nWatermarks);
  // Compares the watermark position held before normalizing: position 5 with 5 watermarks gives 1,
  // position 4 gives 0.
  return wPos >= nWatermarks ? 1 : 0;
}

// Builds a work area holding only the printer's shared watermarks, and Odm_ResyncWatermarkToLists
// matches the settings against it.
void Es_ResyncFirstWatermark(HANDLE hPrinter, OEMDEV *pOemDev) {
  if (!hPrinter || !pOemDev) return;
  auto area = std::make_unique<PageWorkArea>();
  WatermarkRecord *p = nullptr;
  const int n = Wm_LoadSharedWatermarks(hPrinter, &p);
  if (p) {
    ReplaceWatermarks(&area->SharedWatermarks, p, uint32_t(n), WORKAREA_SHARED_WATERMARKS_MAX);
    GlobalFree(p);
  }
  // No user's own watermarks or order: the shared ones in their stored order.
  RebuildOrder(area.get(), nullptr, 0);
  Odm_ResyncWatermarkToLists(area.get(), pOemDev);
  // A position past the shared count falls back to 0; for example, position 3 with 2 shared
  // watermarks becomes 0, and so does any position when there are none.
  if (pOemDev->wWmkListPos >= uint32_t(area->SharedWatermarks.nCount)) pOemDev->wWmkListPos = 0;
  Wm_FreeSheetWatermarks(area.get());
}

// The node stays unchanged: a copy of it carries a mask with every byte set, so every group is
// read whatever the preset restores.
SettingsBundle *Es_LoadPresetForSummary(HANDLE hPrinter, const PresetNode *pNode, OEMDEV *pOemDev) {
  if (!pNode || !pOemDev) return nullptr;
  PresetHeader header = pNode->Header;
  memset(header.RestoreMask, 1, sizeof header.RestoreMask);
  PresetNode probe = *pNode;
  probe.Header = header;
  // With no page, the defaults come from the printer's stored ones or from the built-in ones.
  FillMissingKeys(nullptr, hPrinter, &probe, header.RestoreMask, pOemDev);
  return Es_LoadPresetBundle(hPrinter, &header, pNode->pBody, pNode->Header.cbBody, pOemDev);
}
