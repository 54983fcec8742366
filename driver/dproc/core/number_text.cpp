// Numbers and texts of edit fields: fixed-point parsing and formatting, the
// numeric filter, ANSI to UTF-8, and the small string helpers.
#include "core/number_text.h"

#include <win/strsafe.h>
#include <win/wcrt.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Blanks, a sign, the whole digits, a point and nPositions decimals.
int ParseFixed(LPCWSTR pszText, int nPositions, int64_t nScale) {
  if (!pszText) return 0;
  const WCHAR *p = pszText;
  while (*p == u' ' || *p == u'\t') ++p;
  int64_t nSign = 1;
  if (*p == u'-') {
    nSign = -1;
    ++p;
  } else if (*p == u'+') {
    ++p;
  }
  // Past this the whole part no longer changes the clamped result.
  constexpr int64_t kWholeLimit = int64_t(INT_MAX) + 1;
  int64_t nWhole = 0;
  for (; IsDigit(*p); ++p)
    if (nWhole < kWholeLimit) nWhole = nWhole * 10 + (*p - u'0');
  int64_t nFraction = 0;
  if (*p == u'.') {
    ++p;
    for (int i = 0; i < nPositions; ++i) {
      int nDigit = 0;
      if (*p) {
        if (IsDigit(*p)) nDigit = *p - u'0';
        ++p;
      }
      nFraction = nFraction * 10 + nDigit;
    }
  }
  int64_t nValue = nSign * (nWhole * nScale + nFraction);
  if (nValue > INT_MAX) return INT_MAX;
  if (nValue < INT_MIN) return INT_MIN;
  return static_cast<int>(nValue);
}

void FormatFixed(int nValue, LPWSTR pszBuffer, int cchBuffer, LPCWSTR pszFormat, int64_t nScale) {
  if (!pszBuffer || cchBuffer <= 0) return;
  const int64_t nAbs = nValue < 0 ? -int64_t(nValue) : nValue;
  // The parts of INT_MIN's magnitude still fit the conversions' 32 bits.
  StringCchPrintfW(pszBuffer, size_t(cchBuffer), pszFormat, nValue < 0 ? u"-" : u"", int(nAbs / nScale),
                   int(nAbs % nScale));
}

int DecimalLength(int n) {
  WCHAR sz[16];
  StringCchPrintfW(sz, 16, u"%d", n);
  return int(wcslen(sz));
}

// Bytes of the UTF-8 form of the code point that starts at pszText[i].
int Utf8Length(const WCHAR *pszText, int cch, int i) {
  const WCHAR c = pszText[i];
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cch && pszText[i + 1] >= 0xDC00 && pszText[i + 1] <= 0xDFFF) return 4;
  return 3;
}

}  // namespace

int Ui_ParseFixed2(LPCWSTR pszText) { return ParseFixed(pszText, 2, 100); }
int Ui_ParseFixed3(LPCWSTR pszText) { return ParseFixed(pszText, 3, 1000); }

void Ui_FormatFixed1(int nValue, LPWSTR pszBuffer, int cchBuffer) {
  FormatFixed(nValue, pszBuffer, cchBuffer, u"%s%d.%01d", 10);
}
void Ui_FormatFixed2(int nValue, LPWSTR pszBuffer, int cchBuffer) {
  FormatFixed(nValue, pszBuffer, cchBuffer, u"%s%d.%02d", 100);
}
void Ui_FormatFixed3(int nValue, LPWSTR pszBuffer, int cchBuffer) {
  FormatFixed(nValue, pszBuffer, cchBuffer, u"%s%d.%03d", 1000);
}

int Ui_MaxDigitCount(int a, int b) {
  const int nA = DecimalLength(a), nB = DecimalLength(b);
  return nA > nB ? nA : nB;
}

void Ui_FilterNumericEdit(HWND hDlg, int nControlId, LPCWSTR pszText, BOOL bAllowSign, BOOL bAllowPoint) {
  if (!pszText) return;
  size_t cch = 0;
  for (; pszText[cch]; ++cch) {
    const WCHAR c = pszText[cch];
    if (IsDigit(c) || (bAllowSign && c == u'-') || (bAllowPoint && c == u'.')) continue;
    break;
  }
  if (!pszText[cch]) return;
  const std::u16string cut(pszText, cch);
  SetDlgItemTextW(hDlg, nControlId, cut.c_str());
  SendDlgItemMessageW(hDlg, nControlId, EM_SETSEL, WPARAM(cch), LPARAM(cch));
}

BOOL Ui_AnsiToUtf8(int cchSource, LPSTR pszOutput, int cbOutput, LPCSTR pszSource) {
  if (!pszOutput || cbOutput <= 0) return FALSE;
  pszOutput[0] = 0;
  if (cchSource < 0) cchSource = pszSource ? int(strlen(pszSource)) : 0;
  if (cchSource == 0) return TRUE;
  if (!pszSource) return FALSE;
  const int cchWide = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszSource, cchSource, nullptr, 0);
  if (cchWide <= 0) return FALSE;
  auto *pszWide = static_cast<WCHAR *>(LocalAlloc(LPTR, size_t(cchWide) * sizeof(WCHAR)));
  if (!pszWide) return FALSE;
  BOOL bOk = FALSE;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszSource, cchSource, pszWide, cchWide) == cchWide) {
    // Whole characters up to cbOutput - 1 bytes: a cut never leaves half of
    // a UTF-8 sequence before the terminator.
    int cchTake = 0, cbTake = 0;
    while (cchTake < cchWide) {
      const int cb = Utf8Length(pszWide, cchWide, cchTake);
      if (cbTake + cb > cbOutput - 1) break;
      cbTake += cb;
      cchTake += cb == 4 ? 2 : 1;
    }
    const int cbWritten =
        cchTake ? WideCharToMultiByte(CP_UTF8, 0, pszWide, cchTake, pszOutput, cbOutput - 1, nullptr, nullptr) : 0;
    if (cbWritten >= 0 && (cchTake == 0 || cbWritten > 0)) {
      pszOutput[cbWritten] = 0;
      bOk = TRUE;
    } else {
      pszOutput[0] = 0;
    }
  }
  SecureZeroMemory(pszWide, size_t(cchWide) * sizeof(WCHAR));  // the text may be a password
  LocalFree(pszWide);
  return bOk;
}

LPWSTR Ui_DupString(LPCWSTR pszText) {
  if (!pszText) return nullptr;
  const size_t cb = (wcslen(pszText) + 1) * sizeof(WCHAR);
  auto *pszCopy = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, cb));
  if (pszCopy) memcpy(pszCopy, pszText, cb);
  return pszCopy;
}

LPWSTR Ui_AppendString(LPWSTR pszFirst, LPCWSTR pszSecond) {
  LPWSTR pszJoined = nullptr;
  if (pszFirst && pszSecond) {
    const size_t cchFirst = wcslen(pszFirst), cchSecond = wcslen(pszSecond);
    pszJoined = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (cchFirst + cchSecond + 1) * sizeof(WCHAR)));
    if (pszJoined) {
      memcpy(pszJoined, pszFirst, cchFirst * sizeof(WCHAR));
      memcpy(pszJoined + cchFirst, pszSecond, (cchSecond + 1) * sizeof(WCHAR));
    }
  }
  if (pszFirst) LocalFree(pszFirst);
  return pszJoined;
}

void Ui_SplitNameValue(LPCWSTR pszText, LPWSTR pszName, void *, LPWSTR pszValue) {
  if (pszName) memset(pszName, 0, UI_SPLIT_NAME_CCH * sizeof(WCHAR));
  if (pszValue) memset(pszValue, 0, UI_SPLIT_VALUE_CCH * sizeof(WCHAR));
  if (!pszText) return;
  const WCHAR *pComma = pszText;
  while (*pComma && *pComma != u',') ++pComma;
  if (!*pComma) return;
  if (pszName) {
    size_t cch = size_t(pComma - pszText);
    if (cch > UI_SPLIT_NAME_CCH - 1) cch = UI_SPLIT_NAME_CCH - 1;
    memcpy(pszName, pszText, cch * sizeof(WCHAR));
  }
  if (pszValue) lstrcpynW(pszValue, pComma + 1, UI_SPLIT_VALUE_CCH);
}
