// ANSI texts of the pages' edits read into the settings record's fixed
// fields and shown from them, cut without splitting a double-byte character
// of the ANSI code page, and the e-mail address check of the pages and
// dialogs that take a notification address.
#pragma once

#include <win/windows.h>

// The length to which an ANSI text is cut so that it holds at most cbMax
// bytes without splitting a double-byte character of the code page.
int Page_CutAnsiLength(const char *pszText, int cbText, int cbMax, UINT uCodePage);

// The control's text in the ANSI code page into a field of cbField bytes: at
// most cbField - 1 bytes, cut without splitting a double-byte character, the
// rest of the field zero. Returns the bytes kept.
int Page_ReadAnsiField(HWND hDlg, int nId, char *pField, int cbField);
// The first cbField bytes of an ANSI field (terminated or not) as the
// control's text.
void Page_ShowAnsiField(HWND hDlg, int nId, const char *pField, int cbField);

// An edit whose ANSI text is longer than cbMax bytes is cut to cbMax bytes,
// or to one fewer when the last kept byte would begin a double-byte
// character, and its selection is put back. TRUE when the text was cut.
BOOL Page_CutEditToAnsiBytes(HWND hDlg, int nId, int cbMax);

// An e-mail address: empty, or holding exactly one "@" that is neither its
// first nor its last byte. A double-byte character of the code page (lead
// and trail byte) counts as one character and is never an at sign, whatever
// its trail byte; a lead byte at the very end stands alone.
BOOL Page_IsValidMailAddress(const char *pszAddress, UINT uCodePage);

// The bytes a terminated text of the code page takes in UTF-8.
int Page_AnsiUtf8Length(const char *pszText, UINT uCodePage);

// The ANSI code page's text of a wide text into a field of cbField bytes, as
// Page_ReadAnsiField stores it; and back (at most cchOut - 1 units).
int Page_WideToAnsiField(LPCWSTR pszText, char *pField, int cbField);
void Page_AnsiFieldToWide(const char *pField, int cbField, LPWSTR pszOut, int cchOut);
