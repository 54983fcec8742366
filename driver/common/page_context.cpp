#include "page_context.h"

#include "ui_queries.h"

SheetState *Ui_GetSettingsState(const PageContext *pPage) {
  if (!pPage || !pPage->pSheet) return nullptr;
  SheetState *pState = pPage->pSheet;
  switch (pState->byKind) {
    case SHEET_KIND_SETTINGS:
      return pState;
    case SHEET_KIND_SECONDARY:
      return pState->pSecondary;
    default:
      return nullptr;
  }
}

OEMDEV *Ui_GetOemDev(const PageContext *pPage) {
  SheetState *pState = Ui_GetSettingsState(pPage);
  return pState ? pState->pOemDev : nullptr;
}

HANDLE Ui_GetPrinterHandle(const PageContext *pPage) {
  SheetState *pState = Ui_GetSettingsState(pPage);
  return pState ? pState->hPrinter : INVALID_HANDLE_VALUE;
}

PageWorkArea *Ui_GetPageWorkArea(const PageContext *pPage) {
  SheetState *pState = Ui_GetSettingsState(pPage);
  return pState ? &pState->WorkArea : nullptr;
}

int Ui_PluginIsEmfEnabled(const SheetState *pState) {
  if (!pState || !pState->pHostItems) return 1;
  for (DWORD i = 0; i < pState->cHostItems; ++i)
    if (pState->pHostItems[i].dwNameId == HOST_ITEM_EMF_FEATURES && pState->pHostItems[i].lSel == 1) return 0;
  return 1;
}

int Ui_PluginCheckEmfNupLayout(SheetState *pState) {
  if (!pState || !pState->pOemDev) return 0;
  OEMDEV *pRecord = pState->pOemDev;
  if (pRecord->nNup != 7 && pRecord->nNup != 8 && pRecord->nNup != 9) return 0;
  const DeviceModel *pModel = g_pDeviceModel;
  BOOL bReplace = !pModel || !pModel->Poster;
  if (!bReplace && Ui_GetOsVersionClass() >= 1 && !Ui_PluginIsEmfEnabled(pState)) bReplace = TRUE;
  if (!bReplace && Ui_IsRawOnlyPrinter(pState->hPrinter)) bReplace = TRUE;
  if (!bReplace || pRecord->nNup == g_DefaultOemDev.nNup) return 0;
  pRecord->nNup = g_DefaultOemDev.nNup;
  return 1;
}
