// The paper view's caption: the document and output paper names with their
// sizes, the arrow between them and the number of copies; and the paper
// names, sizes and decimal texts it is written from.
#include <cstring>

#include "custom_paper.h"
#include "paper_metrics.h"
#include "paper_view.h"
#include "preview_draw.h"
#include "ui_queries.h"

#include <win/winnls.h>

namespace {

constexpr int kCaptionCch = 512;

bool IsCustomId(int nPaperId) {
  return (nPaperId & PAPER_ID_FORM_BIT) || (nPaperId >= PAPER_ID_CUSTOM_FIRST && nPaperId <= PAPER_ID_CUSTOM_LAST);
}

bool IsSizedId(int nPaperId) { return nPaperId == PAPER_ID_USER_DEFINED || IsCustomId(nPaperId); }

// The row of a paper id in one of the page's paper lists, or null.
const PaperSizeOptionRow *FindListRow(const PaperSizeOptionRow *pList, int nCount, int nPaperId) {
  if (!pList) return nullptr;
  for (int i = 0; i < nCount && pList[i].Row.szKey[0]; ++i)
    if (pList[i].nPaperId == nPaperId) return &pList[i];
  return nullptr;
}

void CopyName(LPWSTR pszName, const WCHAR *pszSource, size_t cchSource) {
  size_t n = 0;
  while (n < cchSource && n < PAPER_NAME_CCH - 1 && pszSource[n]) ++n;
  memcpy(pszName, pszSource, n * sizeof(WCHAR));
  pszName[n] = 0;
}

// One length of a custom paper in the model's inch units, rounded so that
// the range limits stay inside the range.
int CustomInches(const DeviceModel *pModel, int nPaperId, int v, bool bWidth, int nUnits) {
  int r = 127;
  if (pModel && !(nPaperId & PAPER_ID_FORM_BIT)) {
    const int nMin = bWidth ? pModel->UserPaperWidthMin : pModel->UserPaperLengthMin;
    const int nMax = bWidth ? pModel->UserPaperWidthMax : pModel->UserPaperLengthMax;
    if (v == nMin) r = 253;
    else if (v == nMax) r = 0;
  }
  return (v * nUnits + r) / 254;
}

// "NAME" for a standard paper, "NAME (WxHmm)" or "NAME (WxH")" for a
// user-defined or custom one.
void ComposeLine(const PaperViewState &v, LPWSTR pszLine, LPCWSTR pszName, int nPaperId, BYTE byUnit, int32_t nWidth,
                 int32_t nLength, const OdmSize32 &inches) {
  if (!IsSizedId(nPaperId)) {
    lstrcpynW(pszLine, pszName, kCaptionCch);
    return;
  }
  WCHAR szWidth[DECIMAL_TEXT_CCH], szLength[DECIMAL_TEXT_CCH];
  if (!byUnit) {
    Page_FormatDecimal(nWidth, 10, szWidth);
    Page_FormatDecimal(nLength, 10, szLength);
    wsprintfW(pszLine, u"%s (%sx%smm)", pszName, szWidth, szLength);
    return;
  }
  const bool bFine = v.pModel && v.pModel->PaperSizeFigureMFP;
  const int nUnits = bFine ? 1000 : 100;
  int w, l;
  if (nPaperId == PAPER_ID_USER_DEFINED) {
    w = inches.cx, l = inches.cy;
  } else {
    w = CustomInches(v.pModel, nPaperId, nWidth, true, nUnits);
    l = CustomInches(v.pModel, nPaperId, nLength, false, nUnits);
  }
  Page_FormatDecimal(w, nUnits, szWidth);
  Page_FormatDecimal(l, nUnits, szLength);
  wsprintfW(pszLine, u"%s (%sx%s%s)", pszName, szWidth, szLength, u"\"");
}

// Cuts a line that does not fit the caption's width and ends it with "...".
void ShortenLine(HDC hdc, LPWSTR pszLine, int nAvailable) {
  int nChars = lstrlenW(pszLine);
  const SIZE text = Prv_TextExtent(hdc, pszLine, nChars);
  if (text.cx < nAvailable) return;
  char szDots[4] = "...";
  WCHAR szEllipsis[4] = {};
  MultiByteToWideChar(CP_ACP, 0, szDots, 3, szEllipsis, 3);
  const int nEllipsis = Prv_TextExtent(hdc, szEllipsis, 3).cx;
  // The estimate from the average character width, never below nothing.
  const int nAverage = nChars > 0 ? text.cx * 100 / nChars : 0;
  int nFit = nAverage > 0 ? (nAvailable - nEllipsis) * 100 / nAverage : 0;
  if (nFit < 0) nFit = 0;
  if (nFit < nChars) nChars = nFit;
  pszLine[nChars] = 0;
  while (nChars > 0 && Prv_TextExtent(hdc, pszLine, nChars).cx + nEllipsis >= nAvailable) pszLine[--nChars] = 0;
  lstrcpynW(pszLine + nChars, szEllipsis, 4);
}

}  // namespace

void Page_FormatDecimal(int nValue, int nDivisor, LPWSTR pszOut) {
  if (!pszOut) return;
  if (nDivisor < 2) {
    wsprintfW(pszOut, u"%d", nValue);
    return;
  }
  const int nWhole = nValue / nDivisor;
  int nRest = nValue % nDivisor;
  const bool bNegativeFraction = nValue < 0 && nWhole == 0 && nRest != 0;
  if (nRest < 0) nRest = -nRest;
  wsprintfW(pszOut, bNegativeFraction ? u"-%d" : u"%d", nWhole);
  if (!nRest) return;
  int nDigits = 0;
  for (int d = nDivisor; d > 0; d /= 10)
    if (d % 10 == 0) ++nDigits;
  WCHAR szFormat[16], szRest[DECIMAL_TEXT_CCH];
  wsprintfW(szFormat, u"%%0%dd", nDigits);
  wsprintfW(szRest, szFormat, nRest);
  int n = lstrlenW(szRest);
  while (n > 1 && szRest[n - 1] == u'0') szRest[--n] = 0;
  const int nUsed = lstrlenW(pszOut);
  pszOut[nUsed] = u'.';
  lstrcpynW(pszOut + nUsed + 1, szRest, DECIMAL_TEXT_CCH - nUsed - 1);
}

void Page_GetPaperSizeName(int nPaperId, PageContext *pPage, LPWSTR pszName, int nKind, BYTE *pbyUnit) {
  if (!pszName) return;
  pszName[0] = 0;
  const OEMDEV *pRecord = Ui_GetOemDev(pPage);
  const bool bOutputUnit = nKind == 2 || nKind == 3;
  BYTE byUnit = pRecord ? (bOutputUnit ? pRecord->byUnitOutUserDefPaper : pRecord->byUnitInUserDefPaper) : 0;
  if (IsCustomId(nPaperId)) {
    const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
    const PaperSizeOptionRow *pRow =
        pArea ? FindListRow(pArea->pDocPaperList, pArea->nDocPaperCount, nPaperId) : nullptr;
    if (pRow) {
      CopyName(pszName, pRow->Row.szText, 48);
      byUnit = static_cast<BYTE>(pRow->nUnit);
    }
  } else if (nKind == 2 || nKind == 3) {
    if (g_pDeviceModel && g_pDeviceModel->OutPaperSizeList)
      for (const OutPaperSizeRow *pRow = g_pDeviceModel->OutPaperSizeList; pRow->szKey[0]; ++pRow)
        if (pRow->nValue == nPaperId) {
          CopyName(pszName, nKind == 2 ? pRow->szText : pRow->szSecondText, 48);
          break;
        }
  } else if (const PaperSizeRow *pRow = Dev_FindPaperSize(g_pDeviceModel, nPaperId)) {
    CopyName(pszName, nKind == 1 ? pRow->szSecondText : pRow->szText, 48);
  }
  if (pbyUnit) *pbyUnit = byUnit;
}

int Page_GetListPaperSize(PageContext *pPage, const OEMDEV *pRecord, int nPaperId, BOOL bOutput, int32_t *pnWidth,
                          int32_t *pnLength) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pRecord || !pnWidth || !pnLength) return 0;
  const PaperSizeOptionRow *pList = bOutput ? pArea->pOutPaperList : pArea->pDocPaperList;
  const int nCount = bOutput ? pArea->nOutPaperCount : pArea->nDocPaperCount;
  if (!pList || nCount <= 0) return 0;
  if (IsCustomId(nPaperId)) {
    if (const PaperSizeOptionRow *pRow = FindListRow(pList, nCount, nPaperId)) {
      *pnWidth = pRow->nWidth;
      *pnLength = pRow->nLength;
    }
    return 1;
  }
  if (nPaperId == PAPER_ID_USER_DEFINED) {
    const OdmSize16 size = bOutput ? pRecord->sizOutUserDefPaperMM : pRecord->sizInUserDefPaperMM;
    *pnWidth = size.cx;
    *pnLength = size.cy;
    return 1;
  }
  const PaperSizeRow *pRow = Dev_FindPaperSize(g_pDeviceModel, nPaperId);
  if (!pRow) return 0;
  *pnWidth = pRow->nWidth;
  *pnLength = pRow->nLength;
  return 1;
}

void Page_DrawPaperCaption(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  LOGFONTW lf = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lf.lfHeight = -MulDiv(9, GetDeviceCaps(v.hTarget, LOGPIXELSY), 72);
  lf.lfWeight = FW_BOLD;
  const int nSaved = SaveDC(v.hdc);
  {
    PrvFont font(v.hdc, lf);
    if (font.ok()) {
      SetTextColor(v.hdc, RGB(255, 255, 255));
      SetBkMode(v.hdc, TRANSPARENT);
      const int x = v.S.left + 2;
      const int nAvailable = v.S.right - 2 * (v.S.left + 2);

      // 1. The document paper.
      WCHAR szName[PAPER_NAME_CCH], szFirst[kCaptionCch], szSecond[kCaptionCch];
      BYTE byUnit = 0;
      Page_GetPaperSizeName(r->nPaperSize, v.pPage, szName, 1, &byUnit);
      int32_t nWidth = 0, nLength = 0;
      Page_GetListPaperSize(v.pPage, r, r->nPaperSize, FALSE, &nWidth, &nLength);
      ComposeLine(v, szFirst, szName, r->nPaperSize, byUnit, nWidth, nLength, r->sizInUserDefPaperIN);

      // 4 (composed first, as it may repeat the first line). The output paper.
      const int o = r->nOutPaperSize;
      if (o == 356 || o == 357) {
        lstrcpynW(szSecond, szFirst, kCaptionCch);
      } else {
        int nOut = o;
        int32_t nOutWidth = 0, nOutLength = 0;
        if (o == 358) {
          nOut = Dev_GetEffectiveOutPaperSize(v.pModel, r->nPaperSize, o);
          Ui_GetPaperDimensions(v.pModel, r, &nOutWidth, &nOutLength);
        } else {
          Page_GetListPaperSize(v.pPage, r, nOut, TRUE, &nOutWidth, &nOutLength);
        }
        BYTE byOutUnit = 0;
        Page_GetPaperSizeName(nOut, v.pPage, szName, 3, &byOutUnit);
        if (!szName[0] && nOut == PAPER_ID_USER_DEFINED) Page_GetPaperSizeName(nOut, v.pPage, szName, 1, &byOutUnit);
        ComposeLine(v, szSecond, szName, nOut, byOutUnit, nOutWidth, nOutLength, r->sizOutUserDefPaperIN);
      }

      // 2. The first line, shortened to fit.
      ShortenLine(v.hdc, szFirst, nAvailable);
      const int y = v.S.top + 2;
      Prv_TextOut(v.hdc, x, y, nullptr, szFirst, lstrlenW(szFirst));

      // 3. The arrow.
      const SIZE letter = Prv_TextExtent(v.hdc, u"X", 1);
      const int t = letter.cy;
      const int nFirstBottom = y + t;
      const int nLeft = x + letter.cx / 4;
      const RECT arrow = {nLeft + t / 4, nFirstBottom + t / 4, nLeft + t - t / 4, nFirstBottom + t - t / 4};
      POINT points[3] = {{arrow.left, arrow.top}, {(arrow.left + arrow.right) / 2, arrow.bottom}, {arrow.right, arrow.top}};
      HBRUSH hBrush = CreateSolidBrush(RGB(255, 255, 255));
      HPEN hPen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
      if (hBrush && hPen) {
        HGDIOBJ hOldBrush = SelectObject(v.hdc, hBrush), hOldPen = SelectObject(v.hdc, hPen);
        Polygon(v.hdc, points, 3);
        SelectObject(v.hdc, hOldBrush);
        SelectObject(v.hdc, hOldPen);
        Prv_Trace("arrow %d,%d %d,%d %d,%d", int(points[0].x), int(points[0].y), int(points[1].x), int(points[1].y),
                  int(points[2].x), int(points[2].y));
      }
      if (hBrush) DeleteObject(hBrush);
      if (hPen) DeleteObject(hPen);

      // 4. The second line below the arrow.
      ShortenLine(v.hdc, szSecond, nAvailable);
      Prv_TextOut(v.hdc, x, nFirstBottom + t, nullptr, szSecond, lstrlenW(szSecond));

      // 5. The copies at the bottom right.
      WCHAR szCopies[16];
      wsprintfW(szCopies, u"x%d", int(r->nCopies));
      const SIZE copies = Prv_TextExtent(v.hdc, szCopies, lstrlenW(szCopies));
      Prv_TextOut(v.hdc, v.S.right - copies.cx - 2, v.S.bottom - copies.cy - 2, nullptr, szCopies,
                  lstrlenW(szCopies));
    }
  }
  RestoreDC(v.hdc, nSaved);
}
