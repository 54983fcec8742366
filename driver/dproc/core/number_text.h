// Numbers and texts of edit fields: fixed-point values with one, two or three
// decimals, the numeric filter of typed text, the UTF-8 form of ANSI texts,
// and small string helpers.
#pragma once

#include <win/windows.h>

// The value of a typed text times 100 (Ui_ParseFixed2) or 1000
// (Ui_ParseFixed3): blanks skipped, an optional "-" or "+", the whole digits,
// and after a point exactly two (three) positions, a digit counting as itself
// and any other character as 0; the terminator ends the reading, further
// digits are ignored. A text without digits gives 0; values beyond the int
// range stop at its ends. Never fails.
int Ui_ParseFixed2(LPCWSTR pszText);
int Ui_ParseFixed3(LPCWSTR pszText);

// A value scaled by 10, 100 or 1000 as "%d.%01d", "%d.%02d" or "%d.%03d" of
// its absolute value, "-" in front when negative, cut to cchBuffer units
// (terminator included).
void Ui_FormatFixed1(int nValue, LPWSTR pszBuffer, int cchBuffer);
void Ui_FormatFixed2(int nValue, LPWSTR pszBuffer, int cchBuffer);
void Ui_FormatFixed3(int nValue, LPWSTR pszBuffer, int cchBuffer);

// The characters of the longer of the two "%d" texts (a minus sign counts).
int Ui_MaxDigitCount(int a, int b);

// Cuts pszText at its first character that is not a digit (nor "-" with
// bAllowSign, nor "." with bAllowPoint), sets the cut text on the control and
// puts the caret at its end; a text without such a character is left alone.
void Ui_FilterNumericEdit(HWND hDlg, int nControlId, LPCWSTR pszText, BOOL bAllowSign, BOOL bAllowPoint);

// The ANSI text (cchSource characters of the ANSI code page; a negative
// count reads up to the terminator) as UTF-8 in pszOutput, at most
// cbOutput - 1 bytes of whole characters and a terminator. 1 with the text,
// also an empty one for an empty source; 0 for a null output, a size of 0, no
// memory or a failed conversion, the output then empty when it has room.
BOOL Ui_AnsiToUtf8(int cchSource, LPSTR pszOutput, int cbOutput, LPCSTR pszSource);

// A LocalAlloc copy of the text; null for null or without memory.
LPWSTR Ui_DupString(LPCWSTR pszText);
// A new LocalAlloc text pszFirst + pszSecond. The first text is taken over:
// it is freed (when given) whatever the result. Null when either is null or
// without memory.
LPWSTR Ui_AppendString(LPWSTR pszFirst, LPCWSTR pszSecond);

#define UI_SPLIT_NAME_CCH 260
#define UI_SPLIT_VALUE_CCH 96
// Clears pszName (260 units) and pszValue (96 units), then splits the text
// at its first comma: the part before it (at most 259 characters) and the
// part after it (at most 95). Without a comma both stay empty. The third
// argument is not read.
void Ui_SplitNameValue(LPCWSTR pszText, LPWSTR pszName, void *pReserved, LPWSTR pszValue);
