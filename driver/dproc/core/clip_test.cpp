// The text-fit diagnostic of the pages and dialogs: control and item texts
// measured in the control's font, one line each to the debugger output.
#include "clip_test.h"

#include <win/wcrt.h>
#include <win/wingdi.h>
#include <win/winspool.h>
#include <win/winuser.h>

namespace {

constexpr int kMargins[] = {0, 10, 0, 18, 18, 18, 23, 23};  // by kind
constexpr size_t kLineCch = 1024;

bool IsItemKind(int nKind) { return nKind == CLIP_KIND_COMBO_ITEM || nKind == CLIP_KIND_LIST_ITEM; }

// The text as the control shows it: a single '&' marks the mnemonic and is
// not drawn, "&&" draws one '&'.
void StripMnemonics(const WCHAR *pszText, WCHAR *pszOut) {
  size_t o = 0;
  for (size_t i = 0; pszText[i];) {
    if (pszText[i] == u'&') {
      if (pszText[i + 1] == u'&') pszOut[o++] = u'&', i += 2;
      else ++i;
      continue;
    }
    pszOut[o++] = pszText[i++];
  }
  pszOut[o] = 0;
}

int TextWidth(HWND hDlg, HWND hControl, LPCWSTR pszText) {
  HDC hdc = GetDC(hDlg);
  if (!hdc) return 0;
  HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hControl, WM_GETFONT, 0, 0));
  HGDIOBJ hOld = hFont ? SelectObject(hdc, hFont) : nullptr;
  SIZE size = {0, 0};
  int cch = 0;
  while (pszText[cch]) ++cch;
  if (!GetTextExtentPoint32W(hdc, pszText, cch, &size)) size.cx = 0;
  if (hOld) SelectObject(hdc, hOld);
  ReleaseDC(hDlg, hdc);
  return size.cx;
}

int ControlWidth(HWND hControl) {
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(hControl, &rc);
  return rc.right - rc.left;
}

// Every item of a combo or list box, each read whole and measured at most
// CLIP_TEXT_CCH characters long.
void ReportItems(HWND hDlg, int nControlId, LPCWSTR pszName, int nAddedMargin, int nMode, int nKind, UINT uCount,
                 UINT uTextLen, UINT uText) {
  HWND hControl = GetDlgItem(hDlg, nControlId);
  if (!hControl || !IsWindowVisible(hControl)) return;
  const LRESULT nItems = SendMessageW(hControl, uCount, 0, 0);
  const int nWidth = ControlWidth(hControl);
  for (LRESULT i = 0; i < nItems; ++i) {
    const LRESULT cch = SendMessageW(hControl, uTextLen, static_cast<WPARAM>(i), 0);
    if (cch < 0) continue;
    LPWSTR pszItem = static_cast<LPWSTR>(LocalAlloc(LPTR, (static_cast<size_t>(cch) + 1) * sizeof(WCHAR)));
    if (!pszItem) return;
    SendMessageW(hControl, uText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pszItem));
    pszItem[cch] = 0;
    if (cch > CLIP_TEXT_CCH) pszItem[CLIP_TEXT_CCH] = 0;
    Ui_ClipTestReport(nKind, pszName, nWidth, TextWidth(hDlg, hControl, pszItem), kMargins[nKind], nAddedMargin,
                      pszItem, nMode);
    LocalFree(pszItem);
  }
}

}  // namespace

int Ui_ClipTestMargin(int nKind) {
  return nKind >= 1 && nKind < static_cast<int>(sizeof(kMargins) / sizeof(kMargins[0])) ? kMargins[nKind] : 0;
}

int Ui_ClipTestDisplayWidth(int nControlWidth, int nMargin, int nAddedMargin) {
  const int64_t w = int64_t{nControlWidth} - nMargin - nAddedMargin;
  int64_t d = w * 95 / 100;  // the integer part of w x 0.95
  if (d > w - 4) d = w - 4;
  if (d < INT32_MIN) d = INT32_MIN;
  return static_cast<int>(d);
}

int Ui_IsClipTestActive(void *, HANDLE hPrinter) {
  if (!(GetKeyState(VK_LSHIFT) & 0x8000) || !(GetKeyState(VK_LCONTROL) & 0x8000) || !(GetKeyState(VK_LMENU) & 0x8000))
    return 0;
  DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"ClipTest"), &dwType, reinterpret_cast<BYTE *>(&dwValue),
                      sizeof(dwValue), &cbNeeded) != ERROR_SUCCESS)
    return 0;
  return static_cast<int>(dwValue);
}

void Ui_ClipTestBanner(LPCWSTR pszName, BOOL bStart) {
  WCHAR szLine[kLineCch];
  _snwprintf(szLine, kLineCch,
             bStart ? u"********** %s Start  ********************\n" : u"********** %s Finish ********************\n",
             pszName ? pszName : u"");
  OutputDebugStringW(szLine);
}

void Ui_ClipTestControlText(HWND hDlg, int nControlId, int nKind, LONG_PTR, int nMode) {
  if (nKind < CLIP_KIND_BUTTON || nKind > CLIP_KIND_GROUP) return;
  HWND hControl = GetDlgItem(hDlg, nControlId);
  if (!hControl || !IsWindowVisible(hControl)) return;
  WCHAR szText[CLIP_TEXT_CCH + 1] = {};
  GetWindowTextW(hControl, szText, CLIP_TEXT_CCH + 1);
  WCHAR szShown[CLIP_TEXT_CCH + 1];
  StripMnemonics(szText, szShown);
  Ui_ClipTestReport(nKind, nullptr, ControlWidth(hControl), TextWidth(hDlg, hControl, szShown), kMargins[nKind], 0,
                    szShown, nMode);
}

void Ui_ClipTestComboItems(HWND hDlg, int nControlId, LPCWSTR pszName, int nAddedMargin, int nMode) {
  ReportItems(hDlg, nControlId, pszName, nAddedMargin, nMode, CLIP_KIND_COMBO_ITEM, CB_GETCOUNT, CB_GETLBTEXTLEN,
              CB_GETLBTEXT);
}

void Ui_ClipTestListItems(HWND hDlg, int nControlId, LPCWSTR pszName, int nAddedMargin, int nMode) {
  ReportItems(hDlg, nControlId, pszName, nAddedMargin, nMode, CLIP_KIND_LIST_ITEM, LB_GETCOUNT, LB_GETTEXTLEN,
              LB_GETTEXT);
}

void Ui_ClipTestReport(int nKind, LPCWSTR pszName, int nControlWidth, int nTextWidth, int nMargin, int nAddedMargin,
                       LPCWSTR pszText, int nMode) {
  const int nDisplay = Ui_ClipTestDisplayWidth(nControlWidth, nMargin, nAddedMargin);
  const bool bMisfit = nTextWidth > nDisplay;
  if ((nMode == CLIP_MODE_MISFITS_SHORT || nMode == CLIP_MODE_MISFITS_LONG) && !bMisfit) return;
  const bool bLong = nMode == CLIP_MODE_ALL_LONG || nMode == CLIP_MODE_MISFITS_LONG;
  LPCWSTR pszStatus = bMisfit ? u"Check!!" : u"Ok     ";
  if (!pszText) pszText = u"";
  if (!pszName) pszName = u"";
  WCHAR szLine[kLineCch];
  if (IsItemKind(nKind)) {
    if (bLong)
      _snwprintf(szLine, kLineCch,
                 u"%s   %s -- \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#\n",
                 pszStatus, pszName, pszText, nDisplay, nTextWidth, nControlWidth, nMargin, nAddedMargin);
    else
      _snwprintf(szLine, kLineCch, u"%s   %s -- \"%s\"\n", pszStatus, pszName, pszText);
  } else {
    if (bLong)
      _snwprintf(szLine, kLineCch,
                 u"%s \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#\n",
                 pszStatus, pszText, nDisplay, nTextWidth, nControlWidth, nMargin, nAddedMargin);
    else
      _snwprintf(szLine, kLineCch, u"%s \"%s\"\n", pszStatus, pszText);
  }
  OutputDebugStringW(szLine);
}
