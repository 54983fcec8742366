// The keyed settings text of presets and settings files: sections of
// "key=value" lines, kept verbatim, with typed integer and quoted-string values.
#pragma once

#include <win/windows.h>

#include <memory>
#include <string>

enum SettingLineKind { SLK_COMMENT = 0, SLK_KEYVALUE = 1, SLK_KEYLESS = 2 };

// Longest section name taken from a header line, and longest key or value.
#define STX_MAX_SECTION_NAME 255
#define STX_MAX_KEY 1023
#define STX_MAX_VALUE 1023

struct SettingLine {
  SettingLine *pPrev;
  SettingLine *pNext;
  SettingLineKind kind;
  std::u16string text;  // verbatim, without its line end
  std::u16string key;   // trimmed of blanks
  std::u16string value; // trimmed of blanks
};

struct SettingSection {
  SettingSection *pPrev;
  SettingSection *pNext;
  std::u16string name;  // empty: the lines before the first header
  SettingLine *pFirst;
  SettingLine *pLast;
};

struct SettingText {
  SettingSection *pFirst;
  SettingSection *pLast;
};

// Every operation reports failure by its result and the thread's last error.
SettingText *Stx_CreateDocument();
SettingText *Stx_ParseText(LPCWSTR pText, size_t cch);
SettingText *Stx_ReadFile(LPCWSTR pszPath);
// The text of the document, UTF-16 without terminator; freed with Stx_FreeText.
LPWSTR Stx_Serialize(const SettingText *pDoc, DWORD *pcbText);
void Stx_FreeText(LPWSTR pText);
BOOL Stx_WriteFile(const SettingText *pDoc, LPCWSTR pszPath);
void Stx_FreeDocument(SettingText *pDoc);

// Whether the document has a section of that name (exact comparison).
BOOL Stx_HasSection(const SettingText *pDoc, LPCWSTR pszSection);
BOOL Stx_GetRaw(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pBuf,
                DWORD cchBuf);
BOOL Stx_SetRaw(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue);
BOOL Stx_SetInt(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 nValue);
BOOL Stx_GetInt(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 *pnValue);
BOOL Stx_SetString(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText);
BOOL Stx_SetStringA(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText);
BOOL Stx_GetString(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf);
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
