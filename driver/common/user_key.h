// The per-user registry key of a printer: "Software\<company>\<driver>\<printer>"
// below the hive of the user the calling thread runs for, the company name
// that heads it, and the printer name as that key spells it.
//
// Callers form the key path (Reg_GetPrinterUserKeyPath, or their own with a
// normalised printer name), append their subkey ("\Authentication",
// "\InterSheetList%d" ...), open it with Reg_CreateUserKey and close the
// handle themselves.
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "xdt_reader.h"

#define REG_COMPANY_NAME_CCH 256
#define REG_DEFAULT_COMPANY_NAME u"ZERIDA PALUVEX"
#define REG_KEY_PATH_CCH 260

// The company name of this library's registry paths: the built-in default
// until Reg_LoadCompanyName replaces it.
extern WCHAR CompanyName[REG_COMPANY_NAME_CCH];

// Reads the VendorName row of the device description's RegistryKeySetting
// section: for each such row (the last one wins) the cchName units of
// pszName are cleared and the value, converted from the ANSI code page, is
// copied in, cut to cchName - 1 characters. Without a row pszName is left as
// it is. TRUE when a row was found.
BOOL Reg_ReadVendorName(XdtFile *pFile, LPWSTR pszName, DWORD cchName);

// CompanyName from the VendorName row (Reg_ReadVendorName, 256 units).
void Reg_LoadCompanyName(XdtFile *pFile);

// The string SID of a token's user into pszText. *pcchText is the capacity
// in UTF-16 units on entry and the text's length + 1 on return. Returns 0
// with the text copied, ERROR_INSUFFICIENT_BUFFER when the capacity is below
// length + 1 or pszText is null (a size query), ERROR_INVALID_PARAMETER for a
// null pcchText, or the error of the token query. Never 0 without the text.
DWORD Reg_GetTokenSidText(HANDLE hToken, LPWSTR pszText, DWORD *pcchText);

// Converts a SID to its string form with ConvertSidToStringSidW of
// "<system directory>\ADVAPI32.DLL", loaded for the call. pszWork is a
// 520-byte work block from LocalAlloc that the call releases in every case
// (null: the call uses its own). TRUE with *ppszText to be released with
// LocalFree; FALSE when the library, the function or the conversion fails.
// The last error is set in both cases (0 on success).
BOOL Reg_ConvertSidText(PSID pSid, LPWSTR *ppszText, LPWSTR pszWork);

// Creates or opens (KEY_ALL_ACCESS) pszSubKey below the calling thread's
// user: HKEY_USERS\<SID>\pszSubKey for the user of the thread's token, else
// of the process's token; HKEY_CURRENT_USER\pszSubKey when no SID can be had.
// A null or empty pszSubKey opens the SID's key itself. The first two
// arguments are not read. Returns the registry's result (0 success) or
// ERROR_INVALID_PARAMETER for a null phKey.
DWORD Reg_CreateUserKey(void *pReserved1, void *pReserved2, LPCWSTR pszSubKey, HKEY *phKey);

// The same key opened rather than created when bCreate is 0: an existing key
// is opened (KEY_ALL_ACCESS) and none is made; a missing key returns the
// registry's error. With a nonzero bCreate it is Reg_CreateUserKey.
DWORD Reg_OpenUserKey(BOOL bCreate, LPCWSTR pszSubKey, HKEY *phKey);

// The path "Software\<company>\<driver>\<printer>" of the printer's per-user
// key into pszPath (260 units), with the driver name of the printer's driver
// information and the printer name of its printer information as they come (a
// connection's name keeps its leading backslashes; a name that cannot be read
// is empty). 1 with the path; 0 when the handle or the buffer is missing, the
// driver name cannot be had, or the path would not fit. The second argument is
// not read.
BOOL Reg_GetPrinterUserKeyPath(HANDLE hPrinter, void *pReserved, LPWSTR pszPath);

// The printer's name (PRINTER_INFO_1), at most cchName - 1 characters and a
// terminator; 0 when it cannot be read.
BOOL Ui_GetPrinterName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName);

// Clears the 260 units of pszName and copies the name of the printer's driver
// (DRIVER_INFO_1, at most 259 characters); 0 when the spooler gives no driver
// information.
BOOL Ui_GetPrinterDriverName(HANDLE hPrinter, LPWSTR pszName);

// The printer name as the per-user key spells it, into pszOut: leading
// backslashes dropped; a "CSR|server\printer" name (client-side rendering)
// becomes "server\" and the "Printer Driver" value of the printer's
// client-side-rendering key; otherwise, with a prefix that the name does
// not already begin with (followed by a backslash, letters compared without
// regard to case), "prefix\name". The result must fit in 260 units, or in
// cchOut when that is smaller and not 0. Returns 0, ERROR_INVALID_PARAMETER
// (null name or output, a "CSR|" name without a backslash),
// ERROR_INSUFFICIENT_BUFFER (too long), or the registry's error.
DWORD Reg_GetPrinterKeyName(LPCWSTR pszName, LPCWSTR pszPrefix, LPWSTR pszOut, DWORD cchOut);
