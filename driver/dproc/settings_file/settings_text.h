// The keyed settings text of presets and settings files: sections of
// "key=value" lines, kept verbatim, with typed integer and quoted-string values.
#pragma once

#include <win/windows.h>

#include <memory>
#include <string>
#include <vector>

enum SettingLineKind { SLK_COMMENT = 0, SLK_KEYVALUE = 1, SLK_KEYLESS = 2 };

// Longest section name taken from a header line, and longest key or value.
#define STX_MAX_SECTION_NAME 255
#define STX_MAX_KEY 1023
#define STX_MAX_VALUE 1023

// A document: its sections in order, each holding its lines, every line kept
// verbatim with its kind, key and value. The text is kept once, in UTF-8 (a
// text read from UTF-16 in the same form, unpaired surrogates included), and
// sections and lines are places in it: a document read from a file takes
// little more memory than the file.
struct SettingText;

// A document's sections and lines as copies, in order, for looking at it.
struct SettingLineView {
  SettingLineKind kind;
  std::u16string text;   // verbatim, without its line end
  std::u16string key;    // trimmed of blanks
  std::u16string value;  // trimmed of blanks
};
struct SettingSectionView {
  std::u16string name;  // empty: the lines before the first header
  std::vector<SettingLineView> lines;
};
std::vector<SettingSectionView> Stx_Outline(const SettingText *pDoc);

// The largest settings file read, in bytes: well above the largest export
// (ten per-page lists of 999 entries with every text at its longest in
// three-byte characters make about 12 MB; a real export is far smaller).
#define STX_MAX_FILE_SIZE (32u << 20)

// Every operation reports failure by its result and the thread's last error.
SettingText *Stx_CreateDocument();
SettingText *Stx_ParseText(LPCWSTR pText, size_t cch);
// A settings file: a regular file of at most STX_MAX_FILE_SIZE bytes, UTF-8
// with or without byte-order mark, every line (the last one included) ended
// by CR LF. Anything else is refused (ERROR_INVALID_DATA, or the cause) and
// named by Stx_FileProblem.
SettingText *Stx_ReadFile(LPCWSTR pszPath);
// The same checks and parse over a file's bytes.
SettingText *Stx_ParseFileBytes(const char *pBytes, size_t cb);

// What was wrong with the last settings file refused on this thread, as one
// English sentence ("Its lines end in LF only, not CR LF."); empty when none
// was refused since the last clear. The first problem noted is kept.
const char *Stx_FileProblem();
void Stx_NoteFileProblem(const std::string &sentence);
void Stx_ClearFileProblem();
// The text of the document, UTF-16 without terminator; freed with Stx_FreeText.
LPWSTR Stx_Serialize(const SettingText *pDoc, DWORD *pcbText);
void Stx_FreeText(LPWSTR pText);
BOOL Stx_WriteFile(const SettingText *pDoc, LPCWSTR pszPath);
void Stx_FreeDocument(SettingText *pDoc);

// Whether the document has a section of that name (exact comparison).
BOOL Stx_HasSection(const SettingText *pDoc, LPCWSTR pszSection);
// Whether the document's first line begins with U+FEFF: a file's second
// byte-order mark, which makes that line no header.
BOOL Stx_BeginsWithMark(const SettingText *pDoc);
BOOL Stx_GetRaw(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pBuf,
                DWORD cchBuf);
BOOL Stx_SetRaw(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue);
BOOL Stx_SetInt(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 nValue);
BOOL Stx_GetInt(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 *pnValue);
BOOL Stx_SetString(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText);
BOOL Stx_SetStringA(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText);
BOOL Stx_GetString(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf);
// The same, but a text longer than cchBuf - 1 units is refused
// (ERROR_INSUFFICIENT_BUFFER, the buffer unchanged) instead of cut.
BOOL Stx_GetStringWhole(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf);
// Whether the section holds the key with a non-empty value.
BOOL Stx_HasValue(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey);
BOOL Stx_GetStringA(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPSTR pBuf, DWORD cbBuf);

// The decimal reading of integer values: blanks, an optional sign, digits up
// to the first other character; anything else gives 0. Out-of-range values
// are clamped to the 32-bit range.
INT32 Stx_ParseDecimal(LPCWSTR pszText);

// A document owned by a scope.
struct SettingTextCloser {
  void operator()(SettingText *pDoc) const { Stx_FreeDocument(pDoc); }
};
using SettingTextPtr = std::unique_ptr<SettingText, SettingTextCloser>;
