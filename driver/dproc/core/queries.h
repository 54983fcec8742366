// Printer, system and help queries that the pages and dialogs ask: the
// printer's local key, the stored default settings, administration rights,
// the system version, and help beside the library. The locale queries and
// the printer-name queries that the settings model shares live in the common
// library (ui_queries.h, user_key.h, system_queries.h).
#pragma once

#include <win/windows.h>
#include <win/winhelp.h>

#include "oemdev.h"
#include "page_context.h"  // Ui_ReadDefaultOemDev

#define UI_PRINTERS_KEY u"System\\CurrentControlSet\\Control\\Print\\Printers\\"

// The key path of a printer under HKEY_LOCAL_MACHINE: UI_PRINTERS_KEY and
// the name (at most 259 characters) with every backslash turned into a
// comma, as a printer connection is kept. FALSE for a null name or when the
// path does not fit in cchPath.
BOOL Ui_GetPrinterKeyPath(LPCWSTR pszPrinterName, LPWSTR pszPath, DWORD cchPath);

// 1 when the printer's key (Ui_GetPrinterKeyPath of PRINTER_INFO_2
// pPrinterName) does not exist (ERROR_FILE_NOT_FOUND): a printer connection.
// 0 when the key opens, and on any other failure.
BOOL Ui_IsPrinterKeyMissing(HANDLE hPrinter);

// 1 when the printer opens with PRINTER_ACCESS_ADMINISTER (the handle is
// closed at once).
BOOL Ui_HasPrinterAdminAccess(LPCWSTR pszPrinterName);

// 1 on an NT platform whose major version is above 5.
BOOL Ui_IsVistaOrLater();

#define UI_HTML_HELP_FILE u"TAVLIN__.CHM"
#define UI_WIN_HELP_FILE u"TAVLIN__.HLP"
// Help from the file beside the library. From Windows Vista on the HTML help
// file, where only HELP_CONTEXT shows something (topic dwData, HH_HELP_CONTEXT;
// 1 once asked); every other command shows nothing and gives 0. Before, the
// WinHelp file with the command as passed, and WinHelp's result. 0 when the
// file's path cannot be formed.
BOOL Ui_ShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR dwData);
