// Unit fields of the length dialogs: conversions, limits, texts, range
// labels and the range message.
#include "core/unit_fields.h"

#include <win/strsafe.h>
#include <win/wcrt.h>

#include <climits>
#include <cstring>

#include "core/dialog_helpers.h"
#include "core/number_text.h"
#include "core/ui_tables.h"

namespace {

int Clamp(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

int Length(LPCWSTR pszText) { return int(wcslen(pszText)); }

// The scale of a form's units (1, 10, 100, 1000).
int FormScale(int nForm) {
  switch (nForm) {
    case UNIT_TEXT_TENTHS: return 10;
    case UNIT_TEXT_HUNDREDTHS: return 100;
    case UNIT_TEXT_THOUSANDTHS: return 1000;
    default: return 1;
  }
}

// One limit of a range label: integer part, then the fraction of the
// absolute value with the form's digits.
void FormatLabelLimit(int nValue, int nForm, LPWSTR pszText, int cchText) {
  const int nScale = FormScale(nForm);
  if (nScale == 1) {
    StringCchPrintfW(pszText, size_t(cchText), u"%d", nValue);
    return;
  }
  const long long fraction = nValue < 0 ? -(long long)(nValue % nScale) : nValue % nScale;
  const LPCWSTR pszFormat = nScale == 10 ? u"%d.%d" : nScale == 100 ? u"%d.%02d" : u"%d.%03d";
  StringCchPrintfW(pszText, size_t(cchText), pszFormat, nValue / nScale, int(fraction));
}

}  // namespace

int Ui_PaperTenthMmToInch(int nTenthMm, int k) { return Clamp(((long long)nTenthMm * k + 127) / 254); }

int Ui_PaperInchToTenthMm(int nInch, int k) {
  if (k == 1000) return Clamp(((long long)nInch * 254 + 500) / 1000);
  return Clamp(((long long)nInch * 254 + 50) / 100);
}

int Ui_PaperInchMinimum(int nMinTenthMm, int k) { return Clamp(((long long)nMinTenthMm * k + 253) / 254); }
int Ui_PaperInchMaximum(int nMaxTenthMm, int k) { return Clamp((long long)nMaxTenthMm * k / 254); }
void Ui_FinishInchRange(int nMinTenthMm, int nMaxTenthMm, int *pnMinInch, int *pnMaxInch) {
  const long long lo = nMinTenthMm, hi = nMaxTenthMm;
  const long long a = lo < 0 ? -lo : lo, b = hi < 0 ? -hi : hi;
  if (a == b) {
    const long long up = (a * 1000 + 253) / 254, down = a * 1000 / 254;
    const int d = Clamp(up < down ? up : down);
    if (pnMinInch) *pnMinInch = -d;
    if (pnMaxInch) *pnMaxInch = d;
    return;
  }
  if (pnMinInch) *pnMinInch = Ui_PaperInchMinimum(nMinTenthMm, 1000);
  if (pnMaxInch) *pnMaxInch = Ui_PaperInchMaximum(nMaxTenthMm, 1000);
}

int Ui_PaperTenthToWholeMm(int nTenthMm) { return Clamp(((long long)nTenthMm + 5) / 10); }

int Ui_PaperWholeMmToTenth(int nWholeMm, int nMinTenthMm, int nMaxTenthMm) {
  const long long f = (long long)nWholeMm * 10;
  if (nWholeMm == Ui_PaperTenthToWholeMm(nMaxTenthMm) && f > nMaxTenthMm) return nMaxTenthMm;
  if (nWholeMm == Ui_PaperTenthToWholeMm(nMinTenthMm) && f < nMinTenthMm) return nMinTenthMm;
  return Clamp(f);
}

int Ui_FormatPaperMmLimit(int nLimitTenthMm, BOOL bMaximum, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return 0;
  const int nRounded = Ui_PaperTenthToWholeMm(nLimitTenthMm);
  const long long rounded10 = (long long)nRounded * 10;
  const bool bOutside = bMaximum ? rounded10 > nLimitTenthMm : rounded10 < nLimitTenthMm;
  if (bOutside) {
    const int nFraction = nLimitTenthMm < 0 ? -(nLimitTenthMm % 10) : nLimitTenthMm % 10;
    StringCchPrintfW(pszText, size_t(cchText), u"%d(%d.%d)", nRounded, nLimitTenthMm / 10, nFraction);
  } else {
    StringCchPrintfW(pszText, size_t(cchText), u"%d", nRounded);
  }
  return Length(pszText);
}

int Ui_BindingMmToInch(int nMm) { return Clamp(((long long)nMm * 1000 + 127) / 254); }
int Ui_BindingInchToMm(int nInch) { return Clamp((((long long)nInch * 254 + 50) / 100 + 5) / 10); }
int Ui_BindingInchMinimum(int nMinMm) { return Clamp(((long long)nMinMm * 1000 + 253) / 254); }
int Ui_BindingInchMaximum(int nMaxMm) { return Clamp((long long)nMaxMm * 1000 / 254); }

int Ui_ShiftTenthMmToInch(int nTenthMm) { return Clamp(((long long)nTenthMm * 100 + 127) / 254); }
int Ui_ShiftInchToTenthMm(int nInch) { return Clamp(((long long)nInch * 254 + 50) / 100); }

void Ui_ShiftInchLimits(int nMinTenthMm, int nMaxTenthMm, int *pnMinInch, int *pnMaxInch) {
  const long long nMin = nMinTenthMm, nMax = nMaxTenthMm;
  const long long nMagnitude = nMax < 0 ? -nMax : nMax;
  if ((nMin < 0 ? -nMin : nMin) == nMagnitude) {
    const long long m = nMagnitude * 100 / 254;
    *pnMinInch = Clamp(-m);
    *pnMaxInch = Clamp(m);
    return;
  }
  *pnMinInch = Clamp((nMin * 100 + 253) / 254);
  *pnMaxInch = Clamp(nMax * 100 / 254);
}

int Ui_FormatUnitValue(int nValue, int nForm, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return 0;
  switch (nForm) {
    case UNIT_TEXT_TENTHS: Ui_FormatFixed1(nValue, pszText, cchText); break;
    case UNIT_TEXT_HUNDREDTHS: Ui_FormatFixed2(nValue, pszText, cchText); break;
    case UNIT_TEXT_THOUSANDTHS: Ui_FormatFixed3(nValue, pszText, cchText); break;
    default: StringCchPrintfW(pszText, size_t(cchText), u"%d", nValue); break;
  }
  return Length(pszText);
}

int Ui_ParseUnitValue(LPCWSTR pszText, int nForm) {
  if (!pszText) return 0;
  switch (nForm) {
    case UNIT_TEXT_TENTHS: return Ui_ParseFixed2(pszText) / 10;
    case UNIT_TEXT_HUNDREDTHS: return Ui_ParseFixed2(pszText);
    case UNIT_TEXT_THOUSANDTHS: return Ui_ParseFixed3(pszText);
    default: return Ui_ParseFixed2(pszText) / 100;
  }
}

int Ui_UnitTextLimit(int nMin, int nMax, int nForm) {
  WCHAR szMin[32], szMax[32];
  const int cchMin = Ui_FormatUnitValue(nMin, nForm, szMin, 32);
  const int cchMax = Ui_FormatUnitValue(nMax, nForm, szMax, 32);
  return cchMin > cchMax ? cchMin : cchMax;
}

int Ui_FormatUnitRangeLabel(LPCWSTR pszUnit, int nMin, int nMax, int nForm, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return 0;
  WCHAR szMin[32], szMax[32];
  FormatLabelLimit(nMin, nForm, szMin, 32);
  FormatLabelLimit(nMax, nForm, szMax, 32);
  StringCchPrintfW(pszText, size_t(cchText), u"%s [%s...%s]", pszUnit ? pszUnit : u"", szMin, szMax);
  return Length(pszText);
}

void Ui_ComposeRangeFormat(int nFieldEntry, LPWSTR pszText, DWORD cchText) {
  if (!pszText || cchText == 0) return;
  memset(pszText, 0, cchText * sizeof(WCHAR));
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_MESSAGE, 2, szEntry, MESSAGE_ENTRY_CCH);
  for (WCHAR *p = szEntry; *p; ++p)
    if (*p == u'\\') {
      *p = u'\n';
      if (p[1]) *++p = u' ';
    }
  StringCchCopyW(pszText, cchText, szEntry);
  StringCchCatW(pszText, cchText, u"\n\n");
  Ui_CopyMessageEntry(MSG_MESSAGE, nFieldEntry, szEntry, MESSAGE_ENTRY_CCH);
  StringCchCatW(pszText, cchText, szEntry);
}

int Ui_ShowRangeMessageTexts(HWND hDlg, int nFieldEntry, LPCWSTR pszMin, LPCWSTR pszMax) {
  auto *pszFormat = static_cast<WCHAR *>(LocalAlloc(LPTR, UI_RANGE_MESSAGE_CCH * sizeof(WCHAR)));
  auto *pszShown = static_cast<WCHAR *>(LocalAlloc(LPTR, UI_RANGE_MESSAGE_CCH * sizeof(WCHAR)));
  int nResult = IDCANCEL;
  if (pszFormat && pszShown) {
    WCHAR szCaption[MESSAGE_ENTRY_CCH];
    Ui_CopyMessageEntry(MSG_MESSAGE, 1, szCaption, MESSAGE_ENTRY_CCH);
    Ui_ComposeRangeFormat(nFieldEntry, pszFormat, UI_RANGE_MESSAGE_CCH);
    Ui_FormatMessageTexts(pszShown, UI_RANGE_MESSAGE_CCH, pszFormat, pszMin ? pszMin : u"", pszMax ? pszMax : u"");
    nResult = MessageBoxW(hDlg, pszShown, szCaption, MB_ICONWARNING);
  }
  if (pszFormat) LocalFree(pszFormat);
  if (pszShown) LocalFree(pszShown);
  return nResult;
}
