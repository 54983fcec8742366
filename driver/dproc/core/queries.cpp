// Printer, system and help queries of the pages and dialogs: the printer's
// local key, the stored default settings, administration rights, the system
// version and help.
#include "core/queries.h"

#include <win/htmlhelp.h>
#include <win/strsafe.h>
#include <win/wcrt.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include <cstring>

#include "dproc.h"
#include "module_path.h"
#include "ui_queries.h"

namespace {

// kPrinterNameCch also caps the name that goes into the key path: a longer printer name is cut,
// not rejected.
constexpr DWORD kPrinterNameCch = 260;  // 259 characters and the terminator
constexpr DWORD kKeyPathCch = 512;

}  // namespace

BOOL Ui_GetPrinterKeyPath(LPCWSTR pszPrinterName, LPWSTR pszPath, DWORD cchPath) {
  if (!pszPrinterName || !pszPath || cchPath == 0) return FALSE;
  WCHAR szName[kPrinterNameCch];
  // lstrcpynW copies at most kPrinterNameCch - 1 characters and always terminates, so a
  // 300-character name keeps only its first 259.
  lstrcpynW(szName, pszPrinterName, kPrinterNameCch);
  // A backslash would be read as a key separator in the path, so each one is replaced in place;
  // "\\host\queue" becomes ",,host,queue".
  for (WCHAR *p = szName; *p; ++p)
    if (*p == u'\\') *p = u',';
  if (FAILED(StringCchPrintfW(pszPath, cchPath, u"%s%s", UI_PRINTERS_KEY, szName))) {
    // StringCchPrintfW fails on a path too long for cchPath, and the output is cleared so the
    // caller never gets a partial path.
    pszPath[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL Ui_IsPrinterKeyMissing(HANDLE hPrinter) {
  BYTE *pBlock = Ui_QueryPrinterInfo2(hPrinter);
  if (!pBlock) return FALSE;
  PRINTER_INFO_2W info;
  // The copy's string pointers still refer to the block, so the key path is formed from
  // pPrinterName before LocalFree releases it.
  memcpy(&info, pBlock, sizeof(info));
  WCHAR szPath[kKeyPathCch];
  const BOOL bPath = Ui_GetPrinterKeyPath(info.pPrinterName, szPath, kKeyPathCch);
  LocalFree(pBlock);
  if (!bPath) return FALSE;
  HKEY hKey = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, szPath, 0, KEY_READ, &hKey);
  if (status == ERROR_SUCCESS) RegCloseKey(hKey);
  // Only a definite absence counts: a denied or otherwise failed open gives FALSE, and an open key
  // is closed at once.
  return status == ERROR_FILE_NOT_FOUND;
}

BOOL Ui_HasPrinterAdminAccess(LPCWSTR pszPrinterName) {
  if (!pszPrinterName) return FALSE;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE hPrinter = nullptr;
  // Any failure to open, for lack of rights or for a bad name, is taken as no administration
  // access.
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &defaults)) return FALSE;
  ClosePrinter(hPrinter);
  return TRUE;
}

BOOL Ui_IsVistaOrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // Without a valid dwOSVersionInfoSize the call fails and gives FALSE. Version 5.1 gives FALSE
  // and 6.0 gives TRUE.
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5;
}

BOOL Ui_ShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR dwData) {
  const BOOL bVista = Ui_IsVistaOrLater();
  // The control-to-help tables serve WinHelp only: the HTML help shows no
  // pop-ups for controls.
  if (bVista && uCommand != HELP_CONTEXT) return FALSE;
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(g_UiModule.hModule, bVista ? UI_HTML_HELP_FILE : UI_WIN_HELP_FILE, szPath, MAX_PATH))
    return FALSE;
  if (!bVista) return WinHelpW(hWnd, szPath, uCommand, dwData);
  HtmlHelpW(hWnd, szPath, HH_HELP_CONTEXT, dwData);
  return TRUE;
}
