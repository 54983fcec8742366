// Message boxes with texts of the message table, and the composition of a
// message text with its values, checked against what the text asks for.
#include <win/strsafe.h>
#include <win/wcrt.h>

#include <cstring>

#include "core/dialog_helpers.h"
#include "core/ui_tables.h"

namespace {

// Every backslash followed by n becomes a blank and a line feed.
void ExpandLineBreaks(LPWSTR pszText) {
  for (WCHAR *p = pszText; p[0]; ++p)
    if (p[0] == u'\\' && p[1] == u'n') {
      p[0] = u' ';
      p[1] = u'\n';
      ++p;
    }
}

enum class ArgKind { Integer, Text };

// Whether the wsprintf conversions of pszFormat take at most two arguments,
// all of the given kind.
bool FormatTakes(LPCWSTR pszFormat, ArgKind kind) {
  int nConversions = 0;
  for (const WCHAR *p = pszFormat; *p; ++p) {
    if (*p != u'%') continue;
    ++p;
    if (*p == u'%') continue;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') ++p;
    while (*p >= u'0' && *p <= u'9') ++p;
    if (*p == u'.') {
      ++p;
      while (*p >= u'0' && *p <= u'9') ++p;
    }
    WCHAR size = 0;
    if (*p == u'l' || *p == u'w' || *p == u'h') size = *p++;
    const WCHAR type = *p;
    bool bFits;
    if (kind == ArgKind::Integer)
      bFits = type == u'd' || type == u'i' || type == u'u' || type == u'x' || type == u'X' || type == u'c';
    else
      bFits = type == u's' && size != u'h';
    if (!bFits || ++nConversions > 2) return false;
  }
  return true;
}

// A high surrogate left alone at the end of a cut text is dropped.
void DropCutSurrogate(LPWSTR pszText) {
  size_t cch = wcslen(pszText);
  if (cch && pszText[cch - 1] >= 0xD800 && pszText[cch - 1] <= 0xDBFF) pszText[cch - 1] = 0;
}

// The text of a message-table position (units from the table's start) into
// a 290-unit buffer: at most 289 units, within the table, line breaks
// expanded. Empty for a position outside the table.
void CopyMessageAt(int nPosition, LPWSTR pszText) {
  memset(pszText, 0, UI_MESSAGE_CCH * sizeof(WCHAR));
  constexpr int kTableUnits = MESSAGE_ENTRIES * MESSAGE_ENTRY_CCH;
  HGLOBAL hBlock = g_MessageStrTable.hBlocks[MSG_MESSAGE];
  if (nPosition < 0 || nPosition >= kTableUnits || !hBlock) return;
  const auto *pTable = static_cast<const WCHAR *>(GlobalLock(hBlock));
  if (!pTable) return;
  for (int i = 0; i < UI_MESSAGE_CCH - 1 && nPosition + i < kTableUnits && pTable[nPosition + i]; ++i)
    pszText[i] = pTable[nPosition + i];
  GlobalUnlock(hBlock);
  ExpandLineBreaks(pszText);
}

// The caption, text and composed-text buffers of one box.
struct MessageBuffers {
  WCHAR *pszCaption = nullptr, *pszText = nullptr, *pszShown = nullptr;
  MessageBuffers() {
    const SIZE_T cb = UI_MESSAGE_CCH * sizeof(WCHAR);
    pszCaption = static_cast<WCHAR *>(LocalAlloc(LPTR, cb));
    pszText = static_cast<WCHAR *>(LocalAlloc(LPTR, cb));
    pszShown = static_cast<WCHAR *>(LocalAlloc(LPTR, cb));
  }
  ~MessageBuffers() {
    for (WCHAR *p : {pszCaption, pszText, pszShown})
      if (p) LocalFree(p);
  }
  bool ok() const { return pszCaption && pszText && pszShown; }

  // The caption entry, and the text entry with the appended entry after it.
  void Read(int nCaption, int nText, int nAppend) {
    Ui_GetMessageStr(nCaption, pszCaption, UI_MESSAGE_CCH);
    Ui_GetMessageStr(nText, pszText, UI_MESSAGE_CCH);
    if (nAppend > 0) {
      WCHAR szAppend[UI_MESSAGE_CCH];
      Ui_GetMessageStr(nAppend, szAppend, UI_MESSAGE_CCH);
      StringCchCatW(pszText, UI_MESSAGE_CCH, szAppend);
      DropCutSurrogate(pszText);
    }
  }
};

// pszFormat into pszOut (cchOut units) with the values when it takes them,
// else as it stands.
template <typename T>
BOOL FormatChecked(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, ArgKind kind, T value1, T value2) {
  if (!pszOut || cchOut == 0) return FALSE;
  if (!pszFormat) {
    pszOut[0] = 0;
    return FALSE;
  }
  BOOL bFormatted = FormatTakes(pszFormat, kind);
  if (bFormatted) StringCchPrintfW(pszOut, cchOut, pszFormat, value1, value2);
  else StringCchCopyW(pszOut, cchOut, pszFormat);
  DropCutSurrogate(pszOut);
  return bFormatted;
}

}  // namespace

void Ui_GetMessageStr(int nEntry, LPWSTR pszBuffer, DWORD cch) {
  if (!pszBuffer || cch == 0) return;
  memset(pszBuffer, 0, cch * sizeof(WCHAR));
  if (cch > UI_MESSAGE_CCH) cch = UI_MESSAGE_CCH;
  Ui_CopyMessageEntry(MSG_MESSAGE, nEntry, pszBuffer, cch);
  ExpandLineBreaks(pszBuffer);
}

BOOL Ui_FormatMessageInts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, int nValue1, int nValue2) {
  return FormatChecked(pszOut, cchOut, pszFormat, ArgKind::Integer, nValue1, nValue2);
}

BOOL Ui_FormatMessageTexts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, LPCWSTR pszText1, LPCWSTR pszText2) {
  return FormatChecked(pszOut, cchOut, pszFormat, ArgKind::Text, pszText1, pszText2);
}

int Ui_MessageBoxStr(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, int nValue1, int nValue2) {
  MessageBuffers buffers;
  if (!buffers.ok()) return IDCANCEL;
  buffers.Read(nCaption, nText, nAppend);
  Ui_FormatMessageInts(buffers.pszShown, UI_MESSAGE_CCH, buffers.pszText, nValue1, nValue2);
  return MessageBoxW(hOwner, buffers.pszShown, buffers.pszCaption, uType);
}

int Ui_MessageBoxStrText(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, LPCWSTR pszText1,
                         LPCWSTR pszText2) {
  MessageBuffers buffers;
  if (!buffers.ok()) return IDCANCEL;
  buffers.Read(nCaption, nText, nAppend);
  Ui_FormatMessageTexts(buffers.pszShown, UI_MESSAGE_CCH, buffers.pszText, pszText1, pszText2);
  return MessageBoxW(hOwner, buffers.pszShown, buffers.pszCaption, uType);
}

int Ui_WarningBoxStrAt(HWND hOwner, int nCaptionPos, int nTextPos, LONG_PTR) {
  WCHAR szCaption[UI_MESSAGE_CCH], szText[UI_MESSAGE_CCH];
  CopyMessageAt(nCaptionPos, szCaption);
  CopyMessageAt(nTextPos, szText);
  if (!szCaption[0] || !szText[0]) return 0;
  MessageBoxW(hOwner, szText, szCaption, MB_ICONWARNING);
  return 1;
}
