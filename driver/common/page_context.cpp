// The page context and its sheet-state accessors, and the two plug-in
// queries that the settings normalisers ask.
#include "page_context.h"

#include <win/winddiui.h>

#include <cstring>

#include "ui_queries.h"

namespace {

// The context of a window that has none stored yet.
PageContext g_FallbackPage;
UiState g_FallbackState;

// The host's records of a plug-in state.
OEMUIPSPARAM *UiParam(const SheetStateForms &f) { return f.pPrimary ? f.pPrimary->pUiParam : nullptr; }
OEMCUIPPARAM *CuiParam(const SheetStateForms &f) { return f.pPrimary ? f.pPrimary->pCuiParam : nullptr; }

// Whether a plug-in state's host flags are known; *pdwFlags gets them.
bool PluginFlags(const SheetStateForms &f, DWORD *pdwFlags) {
  const OEMUIPSPARAM *pParam = UiParam(f);
  if (!pParam) return false;
  *pdwFlags = pParam->dwFlags;
  return true;
}

OEMDEV *RecordOf(const SheetStateForms &f) {
  if (f.pUi) return f.pUi->pWorkSettings ? &f.pUi->pWorkSettings->DriverDM.OemDev : nullptr;
  if (f.pSecondary) return &f.pSecondary->Settings;
  const OEMUIPSPARAM *pParam = UiParam(f);
  return pParam ? static_cast<OEMDEV *>(pParam->pOEMDM) : nullptr;
}

HANDLE PrinterOf(const SheetStateForms &f) {
  if (f.pUi) return f.pUi->hPrinter;
  if (f.pSecondary) return f.pSecondary->hPrinter;
  const OEMUIPSPARAM *pParam = UiParam(f);
  return pParam ? pParam->hPrinter : INVALID_HANDLE_VALUE;
}

}  // namespace

PageContext *Ui_GetPageContext(HWND hwnd) {
  if (auto *pPage = reinterpret_cast<PageContext *>(GetWindowLongPtrW(hwnd, DWLP_USER))) return pPage;
  // Zero again on every call: nothing a caller wrote reaches the next one.
  memset(&g_FallbackState, 0, sizeof(g_FallbackState));
  memset(&g_FallbackPage, 0, sizeof(g_FallbackPage));
  g_FallbackPage.lParam = reinterpret_cast<LPARAM>(&g_FallbackState);
  return &g_FallbackPage;
}

SheetStateForms Ui_ResolveSheetState(const void *pSheetState) {
  SheetStateForms f = {};
  const BYTE *pBytes = static_cast<const BYTE *>(pSheetState);
  if (!pBytes) return f;
  if (pBytes[0] == SHEET_FORM_UI) {
    f.pUi = const_cast<UiState *>(static_cast<const UiState *>(pSheetState));
  } else if (pBytes[1] == PLUGIN_STATE_PRIMARY) {
    f.pPrimary = const_cast<PluginSheetState *>(static_cast<const PluginSheetState *>(pSheetState));
  } else if (pBytes[1] == PLUGIN_STATE_SECONDARY) {
    f.pSecondary =
        const_cast<PluginSheetStateSecondary *>(static_cast<const PluginSheetStateSecondary *>(pSheetState));
    f.pPrimary = f.pSecondary->pPrimary;
  }
  return f;
}

SheetStateForms Ui_ResolvePageContext(const PageContext *pPage) {
  return Ui_ResolveSheetState(pPage ? reinterpret_cast<const void *>(pPage->lParam) : nullptr);
}

OEMDEV *Ui_GetOemDev(const PageContext *pPage) { return RecordOf(Ui_ResolvePageContext(pPage)); }

DEVMODEW *Ui_GetPublicDevMode(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->pWorkSettings ? &f.pUi->pWorkSettings->DriverDM.dmPublic : nullptr;
  const OEMCUIPPARAM *pParam = CuiParam(f);
  return pParam ? pParam->pPublicDM : nullptr;
}

DevOption *Ui_GetDevOption(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->pWorkSettings ? &f.pUi->pWorkSettings->DevDM.Option : nullptr;
  if (f.pSecondary) return &f.pSecondary->DevOption;
  return f.pPrimary ? &f.pPrimary->DevOption : nullptr;
}

HANDLE Ui_GetPrinterHandle(const PageContext *pPage) { return PrinterOf(Ui_ResolvePageContext(pPage)); }

DWORD Ui_GetPluginFlags(const PageContext *pPage) {
  DWORD dwFlags = 0;
  return PluginFlags(Ui_ResolvePageContext(pPage), &dwFlags) ? dwFlags : 0;
}

BOOL Ui_CanChangeDocSettings(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->bCanChange;
  DWORD dwFlags = 0;
  return PluginFlags(f, &dwFlags) && !(dwFlags & DM_NOPERMISSION);
}

BOOL Ui_CanChangePrinterSettings(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->bCanChange;
  DWORD dwFlags = 0;
  return PluginFlags(f, &dwFlags) && !(dwFlags & DPS_NOPERMISSION);
}

BOOL Ui_IsDocumentSheet(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->nSheetKind == SHEET_KIND_DOCUMENT || f.pUi->nSheetKind == SHEET_KIND_DOCUMENT_ADVANCED;
  DWORD dwFlags = 0;
  return PluginFlags(f, &dwFlags) && ((dwFlags & DM_ADVANCED) || !(dwFlags & DM_USER_DEFAULT));
}

DWORD Ui_GetSheetModeFlag(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->dwSheetModeFlag;
  if (f.pSecondary) return static_cast<DWORD>(f.pSecondary->nSheetModeFlag);
  return f.pPrimary ? static_cast<DWORD>(f.pPrimary->nSheetModeFlag) : 0;
}

PageWorkArea *Ui_GetPageWorkArea(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return &f.pUi->PageWorkArea;
  if (f.pSecondary) return &f.pSecondary->PageWorkArea;
  return f.pPrimary ? &f.pPrimary->PageWorkArea : nullptr;
}

OEMDEV *Ui_GetCancelBackup(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return &f.pUi->CancelOemDev;
  return f.pPrimary ? &f.pPrimary->CancelOemDev : nullptr;
}

AcquiredDeviceState *Ui_GetAcquiredDeviceState(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return &f.pUi->AcquiredDevice;
  return f.pPrimary ? &f.pPrimary->AcquiredDevice : nullptr;
}

OEMDEV *Ui_GetSnapshotOemDev(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return &f.pUi->SnapshotOemDev;
  if (f.pSecondary) return &f.pSecondary->SnapshotOemDev;
  return f.pPrimary ? &f.pPrimary->SnapshotOemDev : nullptr;
}

BOOL Ui_IsSubDialogOpen(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (f.pUi) return f.pUi->bSubDialogOpen;
  if (f.pSecondary) return f.pSecondary->bSubDialogOpen;
  return f.pPrimary ? f.pPrimary->bSubDialogOpen : 0;
}

void Ui_SetSubDialogOpen(const PageContext *pPage, int bOpen) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  int32_t *pFlag = f.pUi          ? &f.pUi->bSubDialogOpen
                   : f.pSecondary ? &f.pSecondary->bSubDialogOpen
                   : f.pPrimary   ? &f.pPrimary->bSubDialogOpen
                                  : nullptr;
  if (!pFlag) return;
  *pFlag = bOpen;
  if (!bOpen) return;
  OEMDEV *pSnapshot = Ui_GetSnapshotOemDev(pPage);
  const OEMDEV *pRecord = RecordOf(f);
  if (pSnapshot && pRecord && pSnapshot != pRecord) memcpy(pSnapshot, pRecord, sizeof(OEMDEV));
}

POPTITEM Ui_PluginGetItems(const SheetStateForms &forms, DWORD *pcItems) {
  const OEMCUIPPARAM *pParam = CuiParam(forms);
  POPTITEM pItems = pParam && pParam->cDrvOptItems ? pParam->pDrvOptItems : nullptr;
  if (pcItems) *pcItems = pItems ? pParam->cDrvOptItems : 0;
  return pItems;
}

POPTITEM Ui_PluginFindNamedItem(POPTITEM pItems, DWORD cItems, WORD wId) {
  for (DWORD i = 0; pItems && i < cItems; ++i)
    if (IS_INTRESOURCE(pItems[i].pName) && LOWORD(reinterpret_cast<ULONG_PTR>(pItems[i].pName)) == wId)
      return &pItems[i];
  return nullptr;
}

int Ui_PluginIsEmfEnabled(const void *pSheetState) {
  DWORD cItems = 0;
  POPTITEM pItems = Ui_PluginGetItems(Ui_ResolveSheetState(pSheetState), &cItems);
  const OPTITEM *pItem = Ui_PluginFindNamedItem(pItems, cItems, PLUGIN_ITEM_EMF_FEATURES);
  return pItem && pItem->Sel == 1 ? 0 : 1;
}

int Ui_PluginCheckEmfNupLayout(void *pSheetState) {
  SheetStateForms f = Ui_ResolveSheetState(pSheetState);
  OEMDEV *pRecord = RecordOf(f);
  if (!pRecord) return 0;
  if (pRecord->nNup != 7 && pRecord->nNup != 8 && pRecord->nNup != 9) return 0;
  const DeviceModel *pModel = g_pDeviceModel;
  BOOL bReplace = !pModel || !pModel->Poster;
  if (!bReplace && Ui_GetOsVersionClass() >= 1 && !Ui_PluginIsEmfEnabled(pSheetState)) bReplace = TRUE;
  if (!bReplace && Ui_IsRawOnlyPrinter(PrinterOf(f))) bReplace = TRUE;
  if (!bReplace || pRecord->nNup == g_DefaultOemDev.nNup) return 0;
  pRecord->nNup = g_DefaultOemDev.nNup;
  return 1;
}

BOOL Ui_ReadDefaultOemDev(HANDLE hPrinter, OEMDEV *pOemDev) {
  if (!hPrinter) return FALSE;
  auto *pStored = static_cast<BYTE *>(LocalAlloc(LPTR, ODM_RECORD_SIZE));
  if (!pStored) return FALSE;
  DWORD dwType = 0, cbStored = 0;
  // A longer value does not fit the buffer (ERROR_MORE_DATA).
  const BOOL bUsable = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DefaultOEMDEV"), &dwType, pStored,
                                       ODM_RECORD_SIZE, &cbStored) == ERROR_SUCCESS &&
                       cbStored == ODM_RECORD_SIZE && Odm_IsAcceptedBlock(pStored, cbStored);
  if (bUsable && pOemDev) memcpy(pOemDev, pStored, ODM_RECORD_SIZE);
  LocalFree(pStored);
  return bUsable;
}

OEMDEV *Ui_LoadSheetDefaultOemDev(const PageContext *pPage, const OEMDEV &(*pfnBuiltIn)()) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  OEMDEV *pBuffer = f.pUi ? &f.pUi->DefaultOemDev : f.pPrimary ? &f.pPrimary->DefaultOemDev : nullptr;
  if (!pBuffer) return nullptr;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  if (Ui_ReadDefaultOemDev(hPrinter, pBuffer)) return pBuffer;
  Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
  memcpy(pBuffer, &pfnBuiltIn(), sizeof(OEMDEV));
  if (Odm_IsMonoDriver(hPrinter, nullptr)) pBuffer->nColorMode = 1;
  return pBuffer;
}
