// The property-sheet entries of compstui: the document sheet and the printer
// sheet by reason (INIT, GET_INFO_HEADER, DESTROY, SET_RESULT), the printers
// folder's printer properties, the page trampolines' common body, and what
// OK does: the document sheet copies the settings back to its caller, the
// printer sheet stores them in the printer.
#include <cstring>
#include <memory>

#include "acquisition.h"
#include "module_path.h"
#include "private_devmode.h"
#include "sheets.h"

namespace {

constexpr LONG kDevModeSize = sizeof(DriverDevMode);
// compstui's resources: the printer icon, and the "Properties" title.
constexpr ULONG_PTR kPrinterIconId = 64062;
constexpr ULONG_PTR kPropertiesTitleId = 64717;
constexpr WORD kHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
// Handles of LoadLibrary at or below this are failures (16-bit rule).
constexpr ULONG_PTR kLoadFailureLimit = 32;

constexpr size_t kOemDevOffset = offsetof(DriverDevMode, OemDev);
constexpr size_t kSignatureOffset = offsetof(DriverDevMode, dwSignature);
constexpr size_t kSignatureUnit = 8;

WCHAR g_szEmptyTitle[1] = {0};

typedef LONG (*PFN_CommonPropertySheetUIW)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                           LPDWORD pResult);

// The sheet's state kept in compstui's UserData, when it passes its check.
UiState *StateOf(PPROPSHEETUI_INFO pInfo) {
  auto *pState = reinterpret_cast<UiState *>(pInfo->UserData);
  return Drv_CheckUiState(pState) ? pState : nullptr;
}

// TAVLIN_S for the sheet's rows; kept until DESTROY through the first row.
void LoadTemplateLibrary(UiState *pState) {
  HMODULE hTemplates = Mod_LoadSibling(g_Dui.hModule, u"TAVLIN_S.DLL");
  if (reinterpret_cast<ULONG_PTR>(hTemplates) <= kLoadFailureLimit) return;
  for (int i = 0; i < pState->nPages && i < UI_MAX_PAGES; ++i) {
    pState->PageRows[i].dwFlags |= UI_PAGE_OWN_MODULE;
    pState->PageRows[i].hModule = hTemplates;
  }
  if (pState->nPages <= 0) FreeLibrary(hTemplates);
}

void FreeTemplateLibrary(UiState *pState) {
  if (pState->nPages > 0 && (pState->PageRows[0].dwFlags & UI_PAGE_OWN_MODULE) && pState->PageRows[0].hModule)
    FreeLibrary(pState->PageRows[0].hModule);
}

// A sheet that INIT gives up: its template library and its state go, and
// compstui hears -1 (it calls nothing more).
LONG AbandonSheet(PPROPSHEETUI_INFO pInfo, UiState *pState) {
  FreeTemplateLibrary(pState);
  Drv_DestroyUiState(pState);
  pInfo->UserData = 0;
  return -1;
}

// One property page per row through compstui's callback; FALSE when a page
// cannot be made or compstui refuses it.
BOOL AddPages(UiState *pState) {
  for (int i = 0; i < pState->nPages && i < UI_MAX_PAGES; ++i) {
    const UiPageRow &row = pState->PageRows[i];
    PROPSHEETPAGEW page;
    memset(&page, 0, sizeof(page));
    page.dwSize = sizeof(PROPSHEETPAGEW);
    if (row.dwFlags & UI_PAGE_HAS_HELP) page.dwFlags |= PSP_HASHELP;
    page.hInstance = (row.dwFlags & UI_PAGE_OWN_MODULE) ? row.hModule : nullptr;
    page.pszTemplate = MAKEINTRESOURCEW(LOWORD(row.dwTemplateId));
    page.pfnDlgProc = row.pfnDlgProc;
    page.lParam = reinterpret_cast<LPARAM>(pState);
    if (row.szTitle[0]) {
      page.dwFlags |= PSP_USETITLE;
      page.pszTitle = row.szTitle;
    }
    HPROPSHEETPAGE hPage = CreatePropertySheetPageW(&page);
    if (!hPage) return FALSE;
    LONG_PTR hAdded = pState->pfnComPropSheet(pState->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                              reinterpret_cast<LPARAM>(hPage), 0);
    if (!hAdded) {
      DestroyPropertySheetPage(hPage);
      return FALSE;
    }
    pState->CompstuiPages[i] = reinterpret_cast<HANDLE>(hAdded);
  }
  return TRUE;
}

// The end of INIT shared by both sheets: compstui's callback, the pages.
LONG FinishInit(PPROPSHEETUI_INFO pInfo, UiState *pState) {
  pState->pfnComPropSheet = pInfo->pfnComPropSheet;
  pState->hComPropSheet = pInfo->hComPropSheet;
  if (!AddPages(pState)) return AbandonSheet(pInfo, pState);
  pInfo->Result = 0;
  return 1;
}

// INIT's common start: the template library, and the device values when
// automatic acquisition is on. The document sheets take what the device
// answered; the printer sheet takes it only when something changed, and then
// stores it in the printer with the device's encryption key. A device that
// cannot be asked leaves the acquired values clear and the settings as they
// were.
void PrepareSheet(UiState *pState, BOOL bPrinterSheet) {
  LoadTemplateLibrary(pState);
  memset(&pState->AcquiredDevice, 0, sizeof(pState->AcquiredDevice));
  JobSettings *pWork = pState->pWorkSettings;
  if (!pWork || !pWork->DevDM.Option.bAutoAcquisition) return;
  HMODULE hDevice = Drv_LoadDeviceLibrary();
  if (!hDevice) return;
  DevOption copy;
  memcpy(&copy, &pWork->DevDM.Option, sizeof copy);
  BOOL bOptionsChanged = FALSE, bTraysChanged = FALSE;
  const int nResult = Drv_AcquireDeviceOptions(TRUE, hDevice, pState->szPrinterName, Drv_GetUiLibrary(), &copy,
                                               &bOptionsChanged, &bTraysChanged);
  FreeLibrary(hDevice);
  if (nResult != ACQ_OK) return;
  AcquiredDeviceState &acquired = pState->AcquiredDevice;
  acquired.bValid = 1;
  int32_t nCount = 0;
  memcpy(&nCount, &copy.nOptionCount, sizeof nCount);
  if (nCount < 0) nCount = 0;
  if (nCount > DEVOPTION_MAX_OPTIONS) nCount = DEVOPTION_MAX_OPTIONS;
  acquired.nCount = nCount;
  memcpy(acquired.nOptionValue, copy.nOptionValue, nCount * sizeof(int32_t));
  memcpy(acquired.TrayMedia, copy.TrayMedia, sizeof acquired.TrayMedia);
  if (!bPrinterSheet) {
    memcpy(&pWork->DevDM.Option, &copy, sizeof copy);
    return;
  }
  if (bOptionsChanged || bTraysChanged) {
    memcpy(&pWork->DevDM.Option, &copy, sizeof copy);
    Drv_UpdatePublicDevmode(pWork, pState->hPrinter, pState->szPrinterName);
    Odm_WritePrivateDevMode(pWork, pState->hPrinter, pState->szPrinterName);
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(pState->szPrinterName));
  }
  if (g_Dui.pModel && g_Dui.pModel->EncryptionKey) Drv_ReadDeviceEncryptionKey(pState->hPrinter, pWork);
}

void FillInfoHeader(LPARAM lParam, LPWSTR pTitle) {
  auto *pHeader = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
  if (!pHeader) return;
  pHeader->Flags = kHeaderFlags;
  pHeader->pTitle = pTitle;
  pHeader->hInst = g_Dui.hModule;
  pHeader->IconID = kPrinterIconId;
}

LONG DestroySheet(PPROPSHEETUI_INFO pInfo) {
  UiState *pState = StateOf(pInfo);
  if (!pState) return -1;
  FreeTemplateLibrary(pState);
  Drv_DestroyUiState(pState);
  pInfo->UserData = 0;
  return 1;
}

// How many bytes of the caller's output DEVMODE may be written: cbOut, or
// for the explorer case (no size, the input buffer given as output) the
// input DEVMODE's own size. The output's own fields are never trusted.
DWORD OutputLimit(const DOCUMENTPROPERTYHEADER *pHeader) {
  if (pHeader->cbOut) return pHeader->cbOut;
  if (pHeader->pdmOut == pHeader->pdmIn && pHeader->pdmIn)
    return static_cast<DWORD>(pHeader->pdmIn->dmSize) + pHeader->pdmIn->dmDriverExtra;
  return 0;
}

// The working settings copied back to the caller's DEVMODE: the public part,
// the private record with a new checksum and the signature, each as far as
// the caller's buffer holds it.
void CopySettingsBack(UiState *pState, const DOCUMENTPROPERTYHEADER *pHeader) {
  JobSettings *pWork = pState->pWorkSettings;
  Drv_UpdatePublicDevmode(pWork, pState->hPrinter, pState->szPrinterName);
  const DWORD cbLimit = OutputLimit(pHeader);
  BYTE *pOut = reinterpret_cast<BYTE *>(pHeader->pdmOut);
  const BYTE *pSource = reinterpret_cast<const BYTE *>(pWork);
  memcpy(pOut, pSource, cbLimit < sizeof(DEVMODEW) ? cbLimit : sizeof(DEVMODEW));
  if (cbLimit >= kOemDevOffset + sizeof(OEMDEV)) {
    memcpy(pOut + kOemDevOffset, pSource + kOemDevOffset, sizeof(OEMDEV));
    Odm_StoreChecksum(reinterpret_cast<OEMDEV *>(pOut + kOemDevOffset));
  }
  if (cbLimit >= kSignatureOffset + kSignatureUnit)
    memcpy(pOut + kSignatureOffset, pSource + kSignatureOffset, kSignatureUnit);
}

// The printer sheet's OK: the public fields, the printer-wide part, the news
// to every window and the directory service's update.
void StorePrinterSettings(UiState *pState) {
  JobSettings *pWork = pState->pWorkSettings;
  Drv_UpdatePublicDevmode(pWork, pState->hPrinter, pState->szPrinterName);
  Odm_WritePrivateDevMode(pWork, pState->hPrinter, pState->szPrinterName);
  SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(pState->szPrinterName));
  PRINTER_INFO_7W publish = {nullptr, DSPRINT_UPDATE};
  SetPrinterW(pState->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
}

// The printer's first-time set-up when it is not marked as done.
void SetUpPrinterOnce(UiState *pState, const DEVICEPROPERTYHEADER *pHeader) {
  WCHAR szName[DRV_PRINTER_NAME_CCH] = {};
  if (!Drv_QueryPrinterName(pState->hPrinter, szName) && pHeader->pszPrinterName)
    lstrcpynW(szName, pHeader->pszPrinterName, DRV_PRINTER_NAME_CCH);
  if (!szName[0] || Drv_IsPrinterInitialized(szName)) return;
  if (Drv_InitializePrinter(szName, nullptr)) Drv_SetPrinterInitialized(szName);
}

constexpr char16_t kInitializedValue[] = u"InitializeData";
constexpr char16_t kPermissionValue[] = u"Permission";

}  // namespace

INT_PTR Drv_ForwardPageProc(LPCSTR pszProcName, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto pfn = reinterpret_cast<DLGPROC>(Drv_GetUiProc(pszProcName));
  if (uMsg == WM_INITDIALOG) {
    // Every page carries its template number as its window identifier.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    if (const auto *pPage = reinterpret_cast<const PROPSHEETPAGEW *>(lParam))
      SetWindowLongPtrW(hDlg, GWLP_ID, LOWORD(reinterpret_cast<ULONG_PTR>(pPage->pszTemplate)));
    return pfn ? pfn(hDlg, uMsg, wParam, lParam) : TRUE;
  }
  if (uMsg != WM_NOTIFY) return pfn ? pfn(hDlg, uMsg, wParam, lParam) : TRUE;
  // Before WM_INITDIALOG the page has no record yet: the procedure alone.
  // A page whose procedure is missing answers TRUE, and the sheet's own
  // work on leaving and applying still happens, so that OK keeps its effect.
  const auto *pPage = reinterpret_cast<const PROPSHEETPAGEW *>(GetWindowLongPtrW(hDlg, DWLP_USER));
  INT_PTR result = pfn ? pfn(hDlg, uMsg, wParam, lParam) : TRUE;
  auto *pState = pPage ? reinterpret_cast<UiState *>(pPage->lParam) : nullptr;
  const auto *pHeader = reinterpret_cast<const NMHDR *>(lParam);
  if (!pHeader || !Drv_CheckUiState(pState)) return result;
  switch (pHeader->code) {
    case PSN_KILLACTIVE:
      Drv_UpdatePublicDevmode(pState->pWorkSettings, pState->hPrinter, pState->szPrinterName);
      break;
    case PSN_APPLY:
      if (pState->nPages > 0 && pState->pfnComPropSheet)
        pState->pfnComPropSheet(pState->hComPropSheet, CPSFUNC_SET_RESULT,
                                reinterpret_cast<LPARAM>(pState->CompstuiPages[0]), CPSUI_OK);
      break;
    default:
      break;
  }
  return result;
}

LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) {
    auto *pHeader = reinterpret_cast<DOCUMENTPROPERTYHEADER *>(lParam);
    if (!pHeader) return -1;
    pHeader->cbOut = kDevModeSize;
    if (pHeader->fMode == 0) return kDevModeSize;
    return Drv_DocumentPropertiesNoUi(pHeader);
  }
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto *pHeader = reinterpret_cast<const DOCUMENTPROPERTYHEADER *>(lParam);
      UiState *pState = pHeader ? Drv_CreateUiState(pHeader, nullptr) : nullptr;
      pPSUIInfo->UserData = reinterpret_cast<ULONG_PTR>(pState);
      if (!Drv_CheckUiState(pState)) return -1;
      PrepareSheet(pState, FALSE);
      return FinishInit(pPSUIInfo, pState);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (!StateOf(pPSUIInfo)) return -1;
      FillInfoHeader(lParam, g_szEmptyTitle);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      return DestroySheet(pPSUIInfo);
    case PROPSHEETUI_REASON_SET_RESULT: {
      UiState *pState = StateOf(pPSUIInfo);
      auto *pResult = reinterpret_cast<const SETRESULT_INFO *>(lParam);
      if (!pState || !pResult) return -1;
      auto *pHeader = reinterpret_cast<const DOCUMENTPROPERTYHEADER *>(pPSUIInfo->lParamInit);
      if (pHeader && pHeader->pdmOut && pResult->Result == CPSUI_OK && (pHeader->fMode & (DM_UPDATE | DM_COPY)))
        CopySettingsBack(pState, pHeader);
      pPSUIInfo->Result = pResult->Result;
      return 1;
    }
    default:
      return -1;
  }
}

LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) return -1;
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto *pHeader = reinterpret_cast<const DEVICEPROPERTYHEADER *>(lParam);
      if (!pHeader) return -1;
      UiState *pState = Drv_CreateUiState(nullptr, pHeader);
      pPSUIInfo->UserData = reinterpret_cast<ULONG_PTR>(pState);
      if (!pState) return -1;
      Drv_EnsurePrinterDefaultDevmode(pState);
      SetUpPrinterOnce(pState, pHeader);
      if (!Drv_CheckUiState(pState)) return -1;
      PrepareSheet(pState, TRUE);
      return FinishInit(pPSUIInfo, pState);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (!StateOf(pPSUIInfo)) return -1;
      FillInfoHeader(lParam, reinterpret_cast<LPWSTR>(kPropertiesTitleId));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      return DestroySheet(pPSUIInfo);
    case PROPSHEETUI_REASON_SET_RESULT: {
      UiState *pState = StateOf(pPSUIInfo);
      auto *pResult = reinterpret_cast<const SETRESULT_INFO *>(lParam);
      if (!pState || !pResult) return -1;
      if (pResult->Result == CPSUI_OK) StorePrinterSettings(pState);
      pPSUIInfo->Result = pResult->Result;
      return 1;
    }
    default:
      return -1;
  }
}

BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header;
  memset(&header, 0, sizeof(header));
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  DWORD dwOne = 1;
  if (SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kPermissionValue), REG_DWORD, reinterpret_cast<BYTE *>(&dwOne),
                      sizeof(dwOne)) != ERROR_SUCCESS)
    header.Flags |= DPS_NOPERMISSION;
  HMODULE hSheets = LoadLibraryW(u"COMPSTUI.DLL");
  if (!hSheets) return FALSE;
  auto pfn = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(hSheets, "CommonPropertySheetUIW"));
  DWORD dwResult = CPSUI_CANCEL;
  if (pfn) pfn(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &dwResult);
  FreeLibrary(hSheets);
  return pfn && dwResult != CPSUI_CANCEL ? TRUE : FALSE;
}

LONG Drv_ShowDocumentSheet(HWND hWnd, DOCUMENTPROPERTYHEADER *pHeader) {
  HMODULE hSheets = LoadLibraryW(u"COMPSTUI.DLL");
  if (!hSheets) return -1;
  auto pfn = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(hSheets, "CommonPropertySheetUIW"));
  if (!pfn) {
    FreeLibrary(hSheets);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  DWORD dwResult = CPSUI_CANCEL;
  LONG lShown = pfn(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(pHeader), &dwResult);
  DWORD dwError = GetLastError();
  FreeLibrary(hSheets);
  SetLastError(dwError);
  if (lShown < 0) return -1;
  return dwResult == CPSUI_OK ? IDOK : IDCANCEL;
}

void Drv_EnsurePrinterDefaultDevmode(UiState *pState) {
  const DWORD dwLevel = Drv_GetWindowsVersionClass() == DRV_OS_NT4 || Drv_GetWindowsVersionClass() == DRV_OS_WIN95 ||
                                Drv_GetWindowsVersionClass() == DRV_OS_WIN98
                            ? 2
                            : 8;
  DWORD cbNeeded = 0;
  GetPrinterW(pState->hPrinter, dwLevel, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return;
  HGLOBAL hInfo = GlobalAlloc(GPTR, cbNeeded);
  if (!hInfo) return;
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> info(hInfo, GlobalFree);
  BYTE *pInfo = static_cast<BYTE *>(info.get());
  if (!GetPrinterW(pState->hPrinter, dwLevel, pInfo, cbNeeded, &cbNeeded)) return;
  auto *pDevMode = reinterpret_cast<DEVMODEW *>(&pState->WorkSettings.DriverDM);
  if (dwLevel == 8) {
    auto *p8 = reinterpret_cast<PRINTER_INFO_8W *>(pInfo);
    if (p8->pDevMode) return;
    p8->pDevMode = pDevMode;
  } else {
    auto *p2 = reinterpret_cast<PRINTER_INFO_2W *>(pInfo);
    if (p2->pDevMode) return;
    p2->pDevMode = pDevMode;
  }
  SetPrinterW(pState->hPrinter, dwLevel, pInfo, 0);
}

int Drv_IsPrinterInitialized(LPCWSTR pszPrinterName) {
  FullAccessPrinter printer(pszPrinterName);
  if (!printer.h) return 1;
  DWORD dwType = 0, dwValue = 0, cbValue = 0;
  DWORD dwError = GetPrinterDataW(printer.h, const_cast<LPWSTR>(kInitializedValue), &dwType,
                                  reinterpret_cast<BYTE *>(&dwValue), sizeof(dwValue), &cbValue);
  if (dwError == ERROR_FILE_NOT_FOUND) {
    DWORD dwZero = 0;
    if (SetPrinterDataW(printer.h, const_cast<LPWSTR>(kInitializedValue), REG_DWORD,
                        reinterpret_cast<BYTE *>(&dwZero), sizeof(dwZero)) != ERROR_SUCCESS)
      return 1;
    dwError = GetPrinterDataW(printer.h, const_cast<LPWSTR>(kInitializedValue), &dwType,
                              reinterpret_cast<BYTE *>(&dwValue), sizeof(dwValue), &cbValue);
    return dwError == ERROR_SUCCESS ? 0 : 1;
  }
  if (dwError != ERROR_SUCCESS) return 1;
  return dwValue != 0 ? 1 : 0;
}

int Drv_SetPrinterInitialized(LPCWSTR pszPrinterName) {
  FullAccessPrinter printer(pszPrinterName);
  if (!printer.h) return 0;
  DWORD dwOne = 1;
  return SetPrinterDataW(printer.h, const_cast<LPWSTR>(kInitializedValue), REG_DWORD,
                         reinterpret_cast<BYTE *>(&dwOne), sizeof(dwOne)) == ERROR_SUCCESS
             ? 1
             : 0;
}

