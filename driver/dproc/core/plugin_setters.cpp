// The setters that keep a hosting core driver's own option items in step
// with the plug-in's pages, the apply callback, and the printer memory the
// core driver's item holds.
#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstring>

#include "device_options.h"
#include "dproc.h"
#include "sheet_state.h"
#include "xdt_reader.h"

namespace {

// The host of a plug-in sheet: its items and the objects an update needs.
struct PluginHostObjects {
  PluginSheetState *pPrimary;
  POPTITEM pItems;
  DWORD cItems;
};

// Null items for the printer interface's own sheet, a secondary state
// without its primary, or a host without items.
PluginHostObjects HostOf(const PageContext *pPage) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  PluginHostObjects host = {f.pPrimary, nullptr, 0};
  if (f.pPrimary) host.pItems = Ui_PluginGetItems(f, &host.cItems);
  return host;
}

POPTITEM FindPubItem(const PluginHostObjects &host, BYTE byDmPubId) {
  for (DWORD i = 0; host.pItems && i < host.cItems; ++i)
    if (host.pItems[i].DMPubID == byDmPubId) return &host.pItems[i];
  return nullptr;
}

// Shows the item as changed, lets `change` set it, asks the core driver to
// update its settings from it and hides it again: the items stay hidden in
// the core driver's own tree.
template <typename Change>
void UpdateItem(const PluginHostObjects &host, POPTITEM pItem, DWORD dwMode, Change change) {
  if (!pItem) return;
  pItem->Flags = (pItem->Flags & ~OPTIF_HIDE) | OPTIF_CHANGED;
  change(*pItem);
  IPrintOemDriverUI *pDriverUi = host.pPrimary->pDriverUi;
  if (pDriverUi && pDriverUi->lpVtbl && pDriverUi->lpVtbl->DrvUpdateUISetting) {
    const OEMUIPSPARAM *pParam = host.pPrimary->pUiParam;
    pDriverUi->lpVtbl->DrvUpdateUISetting(pDriverUi, pParam ? pParam->poemuiobj : nullptr, pItem, 0, dwMode);
  }
  pItem->Flags |= OPTIF_HIDE;
}

void SetSel(const PluginHostObjects &host, POPTITEM pItem, LONG lSel, DWORD dwMode) {
  UpdateItem(host, pItem, dwMode, [lSel](OPTITEM &item) { item.Sel = lSel; });
}

// Every printer-memory item gets the selection.
void SetFreeMemItems(const PluginHostObjects &host, LONG lSel, DWORD dwMode) {
  for (DWORD i = 0; host.pItems && i < host.cItems; ++i) {
    POPTITEM pItem = Ui_PluginFindNamedItem(host.pItems + i, 1, PLUGIN_ITEM_FREE_MEMORY);
    if (pItem) SetSel(host, pItem, lSel, dwMode);
  }
}

// The printer memory for an "OpMemory" value index.
LONG FreeMemForMemoryIndex(int32_t nIndex) {
  if (nIndex == 0) return 11534;
  if (nIndex >= 1 && nIndex <= 8) return 12582;
  return 0;
}

// The installable options the core driver offers, by the start of the item
// names (strings of the image library) and the option keys.
struct InstallableOption {
  UINT uNameId;
  const char *pszOptionKey;
};
constexpr InstallableOption kInstallableOptions[] = {
    {9002, "OpMemory"},  {9062, "OpMemoryCard1"}, {9950, "OpInTray1"},    {9951, "OpInTray2"},
    {9952, "OpInTray3"}, {9953, "OpInTray4"},     {9955, "OpInTray5"},    {9004, "OpDuplex"},
    {9005, "OpManualFeed"}, {9006, "OpHDD"},
};
constexpr size_t kMemoryOption = 0;

const DeviceOptionRow *FindOptionRow(const char *pszKey) {
  for (const DeviceOptionRow *pRow = g_pDeviceOptionTable; pRow && pRow->szKey[0]; ++pRow)
    if (Xdt_NameEquals(pRow->szKey, pszKey)) return pRow;
  return nullptr;
}

// The key of the option's current value in the block; null when the index
// lies outside the option's values.
const char *CurrentValueKey(const DeviceOptionRow *pRow, const DevOption *pDevOption) {
  if (pRow->nIndex < 0 || pRow->nIndex >= DEVOPTION_MAX_OPTIONS || !pRow->pValues) return nullptr;
  const int32_t nValue = pDevOption->nOptionValue[pRow->nIndex];
  if (nValue < 0) return nullptr;
  for (int32_t i = 0; pRow->pValues[i].szKey[0]; ++i)
    if (i == nValue) return pRow->pValues[i].szKey;
  return nullptr;
}

bool NameBeginsWith(LPCWSTR pszName, LPCWSTR pszPrefix) {
  const size_t cch = wcslen(pszPrefix);
  return cch && wcsncmp(pszName, pszPrefix, cch) == 0;
}

}  // namespace

void Ui_PluginApplyNow(const PageContext *pPage, int) {
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  if (!f.pPrimary) return;
  PluginApplyRecord record = {};
  record.HostValue1 = f.pPrimary->HostValue1;
  record.pUiParam = f.pPrimary->pUiParam;
  record.HostValue2 = f.pPrimary->HostValue2;
  if (f.pSecondary) {
    record.pDevOption = &f.pSecondary->DevOption;
    record.pHostArea = f.pSecondary->HostArea;
  }
  OEMCUIPPARAM *pCuiParam = f.pPrimary->pCuiParam;
  if (pCuiParam && pCuiParam->OEMCUIPCallback) {
    CPSUICBPARAM param;
    memset(&param, 0, sizeof(param));
    param.Reason = CPSUICB_REASON_APPLYNOW;
    param.UserData = reinterpret_cast<ULONG_PTR>(&record);
    pCuiParam->OEMCUIPCallback(&param, pCuiParam);
  }
  if (Ui_GetSheetModeFlag(pPage)) {
    if (f.pSecondary)
      f.pSecondary->bApplied = 1;
    else
      f.pPrimary->bApplied = 1;
  }
}

void Ui_PluginSetItemSel(const PageContext *pPage, BYTE byDmPubId, LONG lSel) {
  PluginHostObjects host = HostOf(pPage);
  SetSel(host, FindPubItem(host, byDmPubId), lSel, OEMCUIP_DOCPROP);
}

void Ui_PluginSelectItemValue(const PageContext *pPage, BYTE byDmPubId, LPCWSTR pValue) {
  PluginHostObjects host = HostOf(pPage);
  POPTITEM pItem = FindPubItem(host, byDmPubId);
  if (!pItem) return;
  LONG lSel = 0;
  const OPTTYPE *pType = pItem->pOptType;
  for (WORD i = 0; pType && pType->pOptParam && i < pType->Count; ++i) {
    LPCWSTR pData = pType->pOptParam[i].pData;
    const bool bDataText = pData && !IS_INTRESOURCE(pData);
    const bool bValueText = pValue && !IS_INTRESOURCE(pValue);
    const bool bMatch = bDataText ? bValueText && wcscmp(pData, pValue) == 0
                                  : !bValueText && LOWORD(reinterpret_cast<ULONG_PTR>(pData)) ==
                                                       reinterpret_cast<ULONG_PTR>(pValue);
    if (bMatch) {
      lSel = i;
      break;
    }
  }
  SetSel(host, pItem, lSel, OEMCUIP_DOCPROP);
}

void Ui_PluginSetNupItemSel(const PageContext *pPage, void *, LONG lSel) {
  PluginHostObjects host = HostOf(pPage);
  SetSel(host, Ui_PluginFindNamedItem(host.pItems, host.cItems, PLUGIN_ITEM_PAGES_PER_SHEET), lSel,
         OEMCUIP_DOCPROP);
}

void Ui_PluginSetNamedItemSel(const PageContext *pPage, WORD wNameId, LONG lSel) {
  PluginHostObjects host = HostOf(pPage);
  SetSel(host, Ui_PluginFindNamedItem(host.pItems, host.cItems, wNameId), lSel, OEMCUIP_DOCPROP);
}

void Ui_PluginSelectLastForm(const PageContext *pPage) {
  PluginHostObjects host = HostOf(pPage);
  POPTITEM pItem = FindPubItem(host, DMPUB_FORMNAME);
  if (!pItem || !pItem->pOptType || !pItem->pOptType->Count) return;
  SetSel(host, pItem, pItem->pOptType->Count - 1, OEMCUIP_DOCPROP);
}

void Ui_PluginSetCollateCheck(const PageContext *pPage, void *, BOOL bChecked) {
  PluginHostObjects host = HostOf(pPage);
  UpdateItem(host, FindPubItem(host, DMPUB_COPIES_COLLATE), OEMCUIP_DOCPROP, [bChecked](OPTITEM &item) {
    item.Flags = bChecked ? item.Flags | OPTIF_ECB_CHECKED : item.Flags & ~OPTIF_ECB_CHECKED;
  });
}

void Ui_PluginSyncInstallableOptions(const PageContext *pPage, const DevOption *pDevOption) {
  PluginHostObjects host = HostOf(pPage);
  if (!host.pItems || !pDevOption) return;
  constexpr size_t kCount = sizeof(kInstallableOptions) / sizeof(kInstallableOptions[0]);
  const DeviceOptionRow *pRows[kCount];
  WCHAR szNames[kCount][64];
  for (size_t n = 0; n < kCount; ++n) {
    pRows[n] = FindOptionRow(kInstallableOptions[n].pszOptionKey);
    szNames[n][0] = 0;
    if (g_UiModule.hImgRes) LoadStringW(g_UiModule.hImgRes, kInstallableOptions[n].uNameId, szNames[n], 64);
  }
  for (DWORD i = 0; i < host.cItems; ++i) {
    POPTITEM pItem = &host.pItems[i];
    if (pItem->Level != 2 || !pItem->pName || IS_INTRESOURCE(pItem->pName) || !pItem->pName[0]) continue;
    for (size_t n = 0; n < kCount; ++n) {
      if (!pRows[n] || !NameBeginsWith(pItem->pName, szNames[n])) continue;
      if (n == kMemoryOption) {
        const int32_t nIndex =
            pRows[n]->nIndex >= 0 && pRows[n]->nIndex < DEVOPTION_MAX_OPTIONS ? pDevOption->nOptionValue[pRows[n]->nIndex]
                                                                              : 0;
        SetSel(host, pItem, nIndex, OEMCUIP_PRNPROP);
        SetFreeMemItems(host, FreeMemForMemoryIndex(nIndex), OEMCUIP_PRNPROP);
      } else {
        const char *pszValue = CurrentValueKey(pRows[n], pDevOption);
        SetSel(host, pItem, pszValue && _strnicmp(pszValue, "Ena", 3) == 0 ? 1 : 0, OEMCUIP_PRNPROP);
      }
      break;
    }
  }
}

void Ui_PluginSaveFreeMem(const PageContext *pPage) {
  PluginHostObjects host = HostOf(pPage);
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  for (DWORD i = 0; host.pItems && i < host.cItems; ++i) {
    if (!Ui_PluginFindNamedItem(host.pItems + i, 1, PLUGIN_ITEM_FREE_MEMORY)) continue;
    DWORD dwValue = static_cast<DWORD>(host.pItems[i].Sel);
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(UI_FREE_MEM_VALUE), REG_DWORD, reinterpret_cast<BYTE *>(&dwValue),
                    sizeof(dwValue));
  }
}
