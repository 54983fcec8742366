// The state of a document or printer property sheet: built whole in a heap
// of its own, checked on every call, with the page table, the page titles
// and the work areas the pages share.
#include <cstring>

#include "module_path.h"
#include "page_templates.h"
#include "sheets.h"

namespace {

// One size serves as the heap's initial size, as the allocation size, and as the cbState that
// Drv_CheckUiState compares, so a record with any other size fails every check.
constexpr size_t kStateSize = sizeof(UiState);

// The page table by sheet: template, TAVLIN_U procedure (reached through the
// trampoline). The Configure and Stamp/Composition pages are given by their
// plain templates; the table takes the variant the model shows.
struct PageEntry {
  // The plain template number; Drv_BuildPageTable passes it to Dev_GetSheetPageTemplate, which may
  // turn it into the model's variant.
  uint32_t dwTemplateId;
  DLGPROC pfnTrampoline;
};

// Each trampoline only names the TAVLIN_U export for its page; Drv_ForwardPageProc looks it up on
// every message and still does the sheet's own leave and apply work when the export is missing.
INT_PTR CALLBACK Drv_DocPaper1PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocPaper1Proc", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocPaper2PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocPaper2Proc", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocFinishingPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocFinishingProc_T2", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocCoverPagePageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocCoverPageProc", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocWOPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocWOProc", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocQualityPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocQualityProc", h, m, w, l);
}
INT_PTR CALLBACK Drv_DocOtherPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_DocOtherProc", h, m, w, l);
}
INT_PTR CALLBACK Drv_PrnDeviceOptionPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_PrnDeviceOptionProc", h, m, w, l);
}
INT_PTR CALLBACK Drv_PrnSettingsPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Drv_ForwardPageProc("Prc_PrnSettingsProc", h, m, w, l);
}

// The order here is the order of the tabs, since Drv_BuildPageTable fills PageRows by index and
// AddPages adds them in that order; entries past UI_MAX_PAGES are dropped.
const PageEntry kDocumentPages[] = {
    {100, Drv_DocPaper1PageProc},    {101, Drv_DocPaper2PageProc},  {110, Drv_DocFinishingPageProc},
    {112, Drv_DocCoverPagePageProc}, {190, Drv_DocWOPageProc},      {105, Drv_DocQualityPageProc},
    {187, Drv_DocOtherPageProc},
};
const PageEntry kPrinterPages[] = {
    {102, Drv_PrnDeviceOptionPageProc},
    {107, Drv_PrnSettingsPageProc},
};

// Titles by template: display-string section and key.
struct TitleEntry {
  uint32_t dwTemplateId;
  const char *pszSection;
  const char *pszKey;
};
// Matched against the template the row actually uses after the variant is chosen, so every variant
// needs its own entry; a template absent here leaves the row's title empty, and AddPages then sets
// no PSP_USETITLE.
const TitleEntry kTitles[] = {
    {100, "Property_1", "Prop_Basic"},          {101, "Property_2", "Prop_Layout"},
    {102, "Property_10", "Prop_Configure"},     {156, "Property_10", "Prop_Configure"},
    {177, "Property_10", "Prop_Configure"},  // the variant without the picture is titled as the others
    {104, "Property_4", "Prop_WatermarksForms"}, {190, "Property_4", "Prop_WatermarksForms"},
    {105, "Property_6", "Prop_Quality"},        {196, "Property_6", "Prop_Quality"},
    {2531, "Property_6", "Prop_Quality"},       {107, "Property_11", "Prop_Settings"},
    {157, "Property_11", "Prop_Settings"},      {109, "Property_12", "Prop_Finisher"},
    {110, "Property_12", "Prop_Finisher"},      {112, "Property_3", "Prop_CoverPage"},
    {113, "Property_3", "Prop_CoverPage"},      {2288, "Property_3", "Prop_CoverPage"},
    {161, "Property_13", "Prop_Initialize"},    {187, "Property_Other", "Prop_Other"},
};

// The process's executable is explorer.exe of the Windows directory.
BOOL HostIsExplorer() {
  // szExpected has 16 spare characters for the appended backslash and file name, 13 characters
  // plus the terminator.
  WCHAR szWindows[MAX_PATH], szExpected[MAX_PATH + 16], szHost[MAX_PATH];
  UINT cch = GetWindowsDirectoryW(szWindows, MAX_PATH);
  if (cch == 0 || cch >= MAX_PATH) return FALSE;
  wsprintfW(szExpected, u"%s\\explorer.exe", szWindows);
  DWORD cchHost = GetModuleFileNameW(nullptr, szHost, MAX_PATH);
  // A result equal to the buffer size means the path was cut, so a cut path never counts as a
  // match.
  if (cchHost == 0 || cchHost >= MAX_PATH) return FALSE;
  return lstrcmpiW(szHost, szExpected) == 0;
}

// The printer's own name (PRINTER_INFO_1 pName), cut to fit; FALSE when it
// cannot be had.
BOOL PrinterNameOf(HANDLE hPrinter, WCHAR (&szName)[UI_PRINTER_NAME_CCH]) {
  if (!hPrinter) return FALSE;
  DWORD cbNeeded = 0;
  GetPrinterW(hPrinter, 1, nullptr, 0, &cbNeeded);
  // A failed size query leaves cbNeeded 0, which this test also rejects.
  if (cbNeeded < sizeof(PRINTER_INFO_1W)) return FALSE;
  // GPTR gives fixed, zeroed memory, so the handle is used directly as the pointer.
  HGLOBAL hInfo = GlobalAlloc(GPTR, cbNeeded);
  if (!hInfo) return FALSE;
  BOOL bFound = FALSE;
  auto *pInfo = static_cast<PRINTER_INFO_1W *>(hInfo);
  if (GetPrinterW(hPrinter, 1, reinterpret_cast<BYTE *>(pInfo), cbNeeded, &cbNeeded) && pInfo->pName) {
    lstrcpynW(szName, pInfo->pName, UI_PRINTER_NAME_CCH);
    bFound = TRUE;
  }
  GlobalFree(hInfo);
  return bFound;
}

}  // namespace

// Both self pointers and the size must agree; a null state, or one whose marks Drv_DestroyUiState
// has cleared, fails.
BOOL Drv_CheckUiState(const UiState *pState) {
  return pState && pState->pSelf == pState && pState->pSelfEnd == pState && pState->cbState == kStateSize;
}

// The tests run in order, so DM_ADVANCED wins over DM_USER_DEFAULT. The Windows 2000 case treats
// an explorer call that passes the same buffer as input and output, with cbOut 0, as printer
// defaults.
int Drv_GetDocumentSheetKind(const DOCUMENTPROPERTYHEADER *pHeader) {
  const DWORD fMode = pHeader->fMode;
  if (fMode & DM_ADVANCED) return SHEET_KIND_DOCUMENT_ADVANCED;
  if (fMode & DM_USER_DEFAULT) return SHEET_KIND_PRINTER_DEFAULTS;
  if (Drv_GetWindowsVersionClass() == DRV_OS_WIN2000 && pHeader->pdmOut && pHeader->pdmOut == pHeader->pdmIn &&
      pHeader->cbOut == 0 && HostIsExplorer())
    return SHEET_KIND_PRINTER_DEFAULTS;
  return SHEET_KIND_DOCUMENT;
}

UiState *Drv_CreateUiState(const DOCUMENTPROPERTYHEADER *pDocHeader, const DEVICEPROPERTYHEADER *pDevHeader) {
  if (!pDocHeader && !pDevHeader) return nullptr;
  // The state gets a heap of its own so that one HeapDestroy frees it; each failure after this
  // point destroys the heap rather than freeing the block.
  HANDLE hHeap = HeapCreate(0, kStateSize, 0);
  if (!hHeap) return nullptr;
  auto *pState = static_cast<UiState *>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, kStateSize));
  if (!pState) {
    HeapDestroy(hHeap);
    return nullptr;
  }
  // The marks are set first, so Drv_CheckUiState passes on this state from here on.
  pState->pSelf = pState;
  pState->cbState = kStateSize;
  pState->pSelfEnd = pState;
  pState->hStateHeap = hHeap;

  LPCWSTR pszHeaderName = nullptr;
  if (pDocHeader) {
    pState->hPrinter = pDocHeader->hPrinter;
    pszHeaderName = pDocHeader->pszPrinterName;
    pState->nSheetKind = Drv_GetDocumentSheetKind(pDocHeader);
    pState->bCanChange = (pDocHeader->fMode & DM_NOPERMISSION) ? 0 : 1;
    pState->dwMode = pDocHeader->fMode;
  } else {
    pState->hPrinter = pDevHeader->hPrinter;
    pszHeaderName = pDevHeader->pszPrinterName;
    pState->nSheetKind = SHEET_KIND_PRINTER;
    pState->dwMode = 0;
    pState->bCanChange = (pDevHeader->Flags & DPS_NOPERMISSION) ? 0 : 1;
  }
  // When neither the header nor the handle gives a name, szPrinterName stays empty, because the
  // allocation was zeroed.
  if (pszHeaderName && *pszHeaderName) lstrcpynW(pState->szPrinterName, pszHeaderName, UI_PRINTER_NAME_CCH);
  else PrinterNameOf(pState->hPrinter, pState->szPrinterName);
  pState->wHostKind = pState->nSheetKind == SHEET_KIND_PRINTER ? 0x0100 : 0;

  const DEVMODEW *pIn = pDocHeader ? pDocHeader->pdmIn : nullptr;
  // Only a document sheet with an input DEVMODE merges from a buffer; the printer sheet merges
  // from the printer alone.
  DWORD dwFlags = DRV_MERGE_WHOLE_RECORD | (pIn ? DM_IN_BUFFER : 0);
  if (!Drv_MergeDevmode(&pState->WorkSettings, sizeof(JobSettings), pIn, pState->hPrinter, pState->szPrinterName,
                        dwFlags)) {
    HeapDestroy(hHeap);
    return nullptr;
  }
  // OrigSettings keeps the merged settings as they were before any page changes them; both
  // pointers point inside this same state.
  memcpy(&pState->OrigSettings, &pState->WorkSettings, sizeof(JobSettings));
  pState->pWorkSettings = &pState->WorkSettings;
  pState->pOrigSettings = &pState->OrigSettings;

  // Drv_BuildPageTable sets nPages itself and also fills the titles; this assignment stores the
  // same count.
  pState->nPages = Drv_BuildPageTable(pState);
  Drv_ClearSheetWorkAreas(pState);
  Drv_StoreExcelJobCtrl(pState);
  return pState;
}

void Drv_DestroyUiState(UiState *pState) {
  if (!Drv_CheckUiState(pState)) return;
  // The handle is read before the marks are cleared, because the record itself is freed with the
  // heap.
  HANDLE hHeap = pState->hStateHeap;
  // The state lives in its heap: clear its marks before the heap goes.
  pState->pSelf = pState->pSelfEnd = nullptr;
  HeapDestroy(hHeap);
}

// The printer sheet takes the two printer pages; every other kind takes the seven document pages.
int Drv_BuildPageTable(UiState *pState) {
  const PageEntry *pEntries = kDocumentPages;
  int nEntries = static_cast<int>(sizeof(kDocumentPages) / sizeof(kDocumentPages[0]));
  if (pState->nSheetKind == SHEET_KIND_PRINTER) {
    pEntries = kPrinterPages;
    nEntries = static_cast<int>(sizeof(kPrinterPages) / sizeof(kPrinterPages[0]));
  }
  if (nEntries > UI_MAX_PAGES) nEntries = UI_MAX_PAGES;
  // Queried once and then passed for every row, so all pages pick their variant the same way.
  const BOOL bPicture = Dev_HasPrinterPicture(g_Dui.hModule);
  for (int i = 0; i < nEntries; ++i) {
    UiPageRow &row = pState->PageRows[i];
    // Each row starts zeroed, so no title and no own module; LoadTemplateLibrary adds
    // UI_PAGE_OWN_MODULE and the module later.
    memset(&row, 0, sizeof(row));
    row.pfnDlgProc = pEntries[i].pfnTrampoline;
    row.dwTemplateId = uint32_t(Dev_GetSheetPageTemplate(g_Dui.pModel, int(pEntries[i].dwTemplateId), bPicture));
    row.dwFlags = UI_PAGE_HAS_HELP;
  }
  pState->nPages = nEntries;
  Drv_SetPageTitles(pState);
  return nEntries;
}

void Drv_SetPageTitles(UiState *pState) {
  // TAVLIN_U is loaded only for the titles and freed at the end; without the SetDispStringSingle
  // export the loop does not run and every title stays empty.
  HMODULE hUi = Mod_LoadSibling(g_Dui.hModule, u"TAVLIN_U.DLL");
  if (!hUi) return;
  auto pfn = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(hUi, "SetDispStringSingle"));
  for (int i = 0; pfn && i < pState->nPages && i < UI_MAX_PAGES; ++i) {
    UiPageRow &row = pState->PageRows[i];
    // The first entry with a matching template ends the search even when the lookup fails, which
    // leaves the title empty.
    for (const TitleEntry &t : kTitles) {
      if (t.dwTemplateId != row.dwTemplateId) continue;
      WCHAR szText[XDT_STRING_BUFFER] = {};
      if (pfn(g_Dui.hModule, t.pszSection, t.pszKey, szText) == 1)
        lstrcpynW(row.szTitle, szText, UI_PAGE_TITLE_CCH);  // cut to 47 characters
      break;
    }
  }
  FreeLibrary(hUi);
}

// Resets the areas the pages share for a new sheet; bPrinterDefaults is 1 only for the
// printer-defaults and printer kinds.
void Drv_ClearSheetWorkAreas(UiState *pState) {
  memset(&pState->SnapshotOemDev, 0, sizeof(pState->SnapshotOemDev));
  pState->bSubDialogOpen = 0;
  memset(&pState->DefaultOemDev, 0, sizeof(pState->DefaultOemDev));
  memset(&pState->CancelOemDev, 0, sizeof(pState->CancelOemDev));
  pState->dwSheetModeFlag = 0;
  memset(&pState->PageWorkArea, 0, sizeof(pState->PageWorkArea));
  pState->bPrinterDefaults =
      pState->nSheetKind == SHEET_KIND_PRINTER_DEFAULTS || pState->nSheetKind == SHEET_KIND_PRINTER ? 1 : 0;
}

// A stored per-user value wins. Otherwise the module's default is used and also written under the
// printer's HKEY_CURRENT_USER key, so that later reads find it. When the key path or the registry
// fails, only the in-state value is set.
void Drv_StoreExcelJobCtrl(UiState *pState) {
  int32_t nValue = 0;
  if (Drv_ReadExcelJobCtrl(pState->hPrinter, pState->szPrinterName, &nValue)) {
    pState->PageWorkArea.ExcelJobCtrl = nValue;
    return;
  }
  nValue = g_Dui.nExcelJobCtrlDefault;
  pState->PageWorkArea.ExcelJobCtrl = nValue;
  WCHAR szKey[DRV_USER_KEY_CCH];
  if (!Drv_GetUserKeyPath(pState->hPrinter, pState->szPrinterName, szKey)) return;
  HKEY hKey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, szKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD dwValue = static_cast<DWORD>(nValue);
  RegSetValueExW(hKey, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof(dwValue));
  RegCloseKey(hKey);
}
