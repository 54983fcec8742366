// The small spooler entry points: job admission, colour profiles, driver
// upgrade and printer events.
#include "duicore.h"

namespace {

// The first-time set-up of a new printer: default watermarks, first presets,
// key material, the device's options and the stored printer-wide settings.
// Not built yet: it reports success without doing anything, and the caller
// leaves the printer unmarked ("InitializeData" is not written) so that the
// set-up runs when the printer sheet first opens.
BOOL Drv_InitializePrinter(LPCWSTR) { return TRUE; }

}  // namespace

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
    case PRINTER_EVENT_INITIALIZE:
      return Drv_InitializePrinter(pPrinterName);
    case PRINTER_EVENT_DELETE:
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
