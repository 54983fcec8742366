// The exports with which the printer interface installs the built-in
// watermarks when it first sets up a printer.
#include <win/winspool.h>

#include "dproc.h"
#include "watermark/store.h"

BOOL Prc_RegDefWMarkW(LPCWSTR pszPrinter) {
  Ui_EnsureUiLoaded();
  if (!pszPrinter) return FALSE;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, &defaults)) return FALSE;
  Wm_InstallDefaultWatermarks(hPrinter);
  return ClosePrinter(hPrinter);
}

BOOL Prc_RegDefWMarkA(LPCSTR pszPrinter) {
  Ui_EnsureUiLoaded();
  if (!pszPrinter) return FALSE;
  WCHAR szName[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, pszPrinter, -1, szName, MAX_PATH) <= 0) return FALSE;
  return Prc_RegDefWMarkW(szName);
}
