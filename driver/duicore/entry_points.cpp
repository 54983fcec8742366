// The small spooler entry points: job admission, colour profiles, driver
// upgrade and printer events.
#include "acquisition.h"
#include "sheets.h"

BOOL DevQueryPrint(HANDLE, LPDEVMODEW, DWORD *pResID) {
  if (pResID) *pResID = 0;
  return TRUE;
}

BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }

BOOL DrvQueryColorProfile(HANDLE, PDEVMODEW, ULONG, VOID *, ULONG *, FLONG *) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  if (Level == 1 && pDriverUpgradeInfo) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD, LPARAM) {
  switch (DriverEvent) {
    case PRINTER_EVENT_ADD_CONNECTION:
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_CACHE_REFRESH:
    case PRINTER_EVENT_CACHE_DELETE:
      return TRUE;
    case PRINTER_EVENT_INITIALIZE: {
      // The printer is marked only when its set-up completed; otherwise it
      // runs again when the printer sheet opens. The spooler hears success.
      const DWORD dwError = GetLastError();
      if (pPrinterName && Drv_InitializePrinter(pPrinterName, nullptr)) Drv_SetPrinterInitialized(pPrinterName);
      SetLastError(dwError);
      return TRUE;
    }
    case PRINTER_EVENT_DELETE:
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
