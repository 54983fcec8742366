// The Initialize page's dialogs: Attestation Setting (158), Email Setting
// (159) and Department Setting (160). Each edits the sheet's working record
// while it is open; Cancel puts back the whole record as it was when the
// dialog opened. Passwords are kept enciphered with the printer's key and
// shown deciphered in masked edits.
#pragma once

#include <win/windows.h>

#include "page_context.h"

#define IDENTITY_TEMPLATE_ATTESTATION 158
#define IDENTITY_TEMPLATE_EMAIL 159
#define IDENTITY_TEMPLATE_DEPARTMENT 160

// The bytes a notification address holds (the record's field less its
// terminator).
#define IDENTITY_ADDRESS_BYTES 128
// The bytes the job header gives the address, in UTF-8: an address that
// takes more is refused, as the printer would get it cut.
#define IDENTITY_ADDRESS_UTF8_BYTES 128

INT_PTR CALLBACK Dlg_UserAuthenticationSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_EmailAddressSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_AccountTrackSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Enciphers the ANSI text of an edit (read into a buffer of cbField bytes,
// cut without splitting a double-byte character) with the printer's key
// into the field: a cipher replaces the field's bytes; without one the field
// is cleared. Returns the cipher length (0 without a cipher), which the
// caller stores as the field's length. No plain text is left in memory.
int Identity_StorePassword(HWND hDlg, int nEdit, HANDLE hPrinter, BYTE *pField, int cbField);
// The deciphered text of a field (cipher length cbCipher) as the edit's text.
void Identity_ShowPassword(HWND hDlg, int nEdit, HANDLE hPrinter, const BYTE *pField, int cbField, int cbCipher);

// The notification address check of the pages and the Email Setting
// dialog: with notification on an empty address gives message 3 followed by
// 110, an address that fails the check message 221, one longer in UTF-8
// than the job header's field message 222 with its length and the field's
// (caption 1, warning); each moves the focus to the address edit and
// returns FALSE.
BOOL Identity_CheckAddress(HWND hOwner, int nEdit, BOOL bNotify, const char *pszAddress);
