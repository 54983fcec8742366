// The user's stored credentials: when the property sheet saves its stores,
// the credentials of the working settings record go to three subkeys of the
// printer's per-user key ("\Authentication", "\AccountTrack",
// "\SecurePrint"), where the printer interface reads them at the start of a
// job; a sheet reads them back into its working record once. Passwords are
// stored and read only as the cipher bytes they already are.
#pragma once

#include <win/windows.h>

#include "escape_codes.h"
#include "oemdev.h"

// Fills the zero-filled record from the settings record's credentials
// (lengths kept within their fields, the names ended within theirs).
// Nothing when either pointer is null.
void Auth_BuildJobCredentials(JobCredentials *pCredentials, const OEMDEV *pOemDev);

// Writes "UserType", "UserName", "UserPass" (REG_BINARY of exactly the
// stored length, empty for 0) and "UserServerSetting" under
// "\Authentication"; every value is attempted after a failed one. 1 when all
// four were written. pszCompany null: this library's company name.
BOOL Auth_SaveAuthenticationValues(HANDLE hPrinter, LPCWSTR pszCompany, const JobCredentials *pCredentials);

// The three subkeys from the settings record: "\Authentication" as above,
// "DepartmentName" (ANSI REG_SZ) and "DepartmentPass" under "\AccountTrack",
// "Pass" under "\SecurePrint". 1 only when every value was written; a subkey
// that cannot be opened keeps its values. Nothing is shown.
BOOL Auth_SaveUserCredentials(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV *pOemDev);

// The three subkeys (each opened or created as for a save) read into the
// settings record's credential members, as the printer interface reads them
// for a job: user type, "UserName" (at most 80 characters), "UserPass",
// "UserServerSetting" (1 when absent), "DepartmentName" (at most 8 ANSI
// characters), "DepartmentPass" and the secure-print "Pass", each password
// with its stored length. A value that is missing, of another type or too
// large for its member reads as empty (0). Nothing is deciphered. 1 when all
// three subkeys were opened.
BOOL Auth_LoadUserCredentials(HANDLE hPrinter, LPCWSTR pszCompany, OEMDEV *pOemDev);
