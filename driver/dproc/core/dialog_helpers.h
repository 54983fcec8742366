// Services every page and dialog uses: modal dialogs from the template
// library, message boxes with texts of the message table, and the
// format-checked composition of those texts.
#pragma once

#include <win/windows.h>

// ---- modal dialogs

// The bytes a converted copy of dialog template nTemplate of hInstance needs
// (twice the resource's size); 0 when the template is missing or cannot be
// loaded. With a buffer of at least that size, the buffer receives the
// template converted to the default GUI font (face and point size; weight,
// italic and character set too for the extended form) when the template
// carries a font (DS_SETFONT); the items follow at the first DWORD boundary
// after the new face name. A template that cannot be read within its
// resource, or whose converted form would not fit, is copied as it stands.
// Without a buffer, or with a smaller one, only the size is returned.
DWORD Ui_LoadDialogTemplate(HINSTANCE hInstance, int nTemplate, BYTE *pBuffer, DWORD cbBuffer);

// ---- message texts

#define UI_MESSAGE_CCH 290  // one entry of the message table, terminator included

// Clears cch units of pszBuffer (at most 290 are used), copies at most
// cch - 1 units of message entry nEntry, and turns every backslash followed
// by n into a blank and a line feed. Nothing for a null buffer or a count of
// 0; an entry outside the table is empty.
void Ui_GetMessageStr(int nEntry, LPWSTR pszBuffer, DWORD cch);

// The message text pszFormat composed with two integers (Ui_FormatMessageInts)
// or two texts (Ui_FormatMessageTexts) as wsprintf does, cut within cchOut
// units. A text whose conversions do not take exactly what is given (at most
// two integer conversions d i u x X c, or two %s; no '*' widths, no other
// conversions) is copied as it stands. 1 when the text was formatted, 0 when
// it was copied unformatted or the output is missing.
BOOL Ui_FormatMessageInts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, int nValue1, int nValue2);
BOOL Ui_FormatMessageTexts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, LPCWSTR pszText1, LPCWSTR pszText2);

// A message box (MessageBoxW type uType) whose caption is entry nCaption and
// whose text is entry nText, followed by entry nAppend when nAppend is above
// 0, composed with the two values; the box's result, or IDCANCEL (2) without
// a box when its buffers cannot be had.
int Ui_MessageBoxStr(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, int nValue1, int nValue2);
int Ui_MessageBoxStrText(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, LPCWSTR pszText1,
                         LPCWSTR pszText2);

// A warning box (MB_ICONWARNING) whose caption and text start at the given
// positions, counted in units from the start of the message table (entry n
// starts at n x 290); 1 when shown, 0 when either text is empty. The last
// argument is not read.
int Ui_WarningBoxStrAt(HWND hOwner, int nCaptionPos, int nTextPos, LONG_PTR reserved);
