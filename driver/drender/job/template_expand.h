// The template line expander: a template line of the command-template file
// (optionally quoted, with C-style escapes, placeholders
// %s{[API](KEY),LENGTH,ENCODING,CIPHER} and an optional /OMIT after the
// closing quote) turned into the bytes the printer receives and written with
// WriteOutput.
#pragma once

#include <win/windows.h>

struct PDEV;

#define TEMPLATE_TEXT_BUFFER 512   // unescaped line
#define TEMPLATE_VALUE_BUFFER 512  // one placeholder's value
#define TEMPLATE_LINE_BUFFER 1024  // the finished line

// 1 when the line was written or there was nothing to write (an empty text,
// or /OMIT with an empty value); 0 when it was not written (a null text, a
// placeholder that failed, a line that does not fit).
int Job_WriteTemplateLine(PDEV *pPdev, LPCSTR pszTemplate);

// Undoes the escapes of a template text into the destination, producing at
// most cchDest characters and no terminator (bytes after them are left as
// they are). Returns the number produced.
int Job_UnescapeTemplateText(LPCSTR pszTemplate, char *pDest, int cchDest);

// Expands the placeholder at pszText ('%') into the zero-filled value buffer
// of cbValue bytes. 1 produced (possibly empty), 0 failed. *pcbValue gets the
// value's length, *pnCipher 0 none, 1 DES, 2 AES.
int Job_ExpandPlaceholder(PDEV *pPdev, LPCSTR pszText, char *pValue, DWORD cbValue, DWORD *pcbValue, int *pnCipher);

// Copies an ANSI text into the value buffer (converted to UTF-8 with
// bUtf8), at most cbMax bytes, and turns every pair of backslashes into
// carriage return and line feed. 1. (A line's value then passes
// Job_CleanHeaderValue, which drops them: a value never breaks its line.)
int Job_EmitValueText(LPCSTR pszSource, BOOL bUtf8, char *pValue, DWORD cbMax);

// The header's writer of value text: makes the cbValue bytes of a value safe
// to stand inside a quoted PJL text, in place, and returns the new length
// (the bytes behind it are cleared). Control characters (C0, DEL and, in
// UTF-8, C1) are dropped and a double quote becomes an apostrophe. A UTF-8
// value (bUtf8) keeps its well-formed characters and gets '?' for each byte
// of a malformed one; in any other value every byte above 127 becomes '?',
// the header's text being UTF-8. The result is at most cbMax bytes, cut
// before a character that would not fit whole; a character cut short at the
// end of the value is dropped. Every placeholder's value passes it unless it
// is enciphered.
DWORD Job_CleanHeaderValue(char *pValue, DWORD cbValue, DWORD cbMax, BOOL bUtf8);
