#include "paper_metrics.h"

#include <algorithm>
#include <cstring>

#include "ui_queries.h"

namespace {

BOOL IsCustomOrForm(int32_t nId) {
  return (nId & PAPER_ID_FORM_BIT) || (nId >= PAPER_ID_CUSTOM_FIRST && nId <= PAPER_ID_CUSTOM_LAST);
}

void UserPaperMargins(const DeviceModel *pModel, RECTL *pMargins) {
  pMargins->left = pModel ? pModel->UserPaperRowMargins[0] : 0;
  pMargins->top = pModel ? pModel->UserPaperRowMargins[1] : 0;
  pMargins->right = pModel ? pModel->UserPaperRowMargins[2] : 0;
  pMargins->bottom = pModel ? pModel->UserPaperRowMargins[3] : 0;
}

void CopyRowLayout(const PaperSizeRow &row, PaperSheetInfo *pSheet) {
  memcpy(pSheet->Margins, row.Margins, sizeof(pSheet->Margins));
  memcpy(pSheet->Areas, row.Areas, sizeof(pSheet->Areas));
  memcpy(pSheet->Extents, row.Extents, sizeof(pSheet->Extents));
  pSheet->bMargins = row.bMargins;
  pSheet->bAreas = row.bAreas;
  pSheet->bExtents = row.bExtents;
}

}  // namespace

BOOL Odm_GetPaperMetrics(const DEVMODEW *, const OEMDEV *pRecord, LONG_PTR, int32_t nPaperId, BOOL bOutput,
                         SIZEL *pSize, RECTL *pMargins) {
  if (!pRecord || !pSize || !pMargins) return FALSE;
  const DeviceModel *pModel = g_pDeviceModel;
  if (nPaperId == PAPER_ID_USER_DEFINED) {
    pSize->cx = bOutput ? pRecord->sizOutUserDefPaperMM.cx : pRecord->sizInUserDefPaperMM.cx;
    pSize->cy = bOutput ? pRecord->sizOutUserDefPaperMM.cy : pRecord->sizInUserDefPaperMM.cy;
    UserPaperMargins(pModel, pMargins);
    return TRUE;
  }
  if (IsCustomOrForm(nPaperId)) {
    pSize->cx = bOutput ? pRecord->sizOutPaper.cx : pRecord->sizServerPaper.cx;
    pSize->cy = bOutput ? pRecord->sizOutPaper.cy : pRecord->sizServerPaper.cy;
    UserPaperMargins(pModel, pMargins);
    return TRUE;
  }
  if (!pModel || !pModel->PaperSizeList) return FALSE;
  for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow) {
    if (pRow->nValue != nPaperId) continue;
    pSize->cx = pRow->nWidth;
    pSize->cy = pRow->nLength;
    pMargins->left = pRow->Margins[0];
    pMargins->top = pRow->Margins[1];
    pMargins->right = pRow->Margins[2];
    pMargins->bottom = pRow->Margins[3];
    return TRUE;
  }
  return FALSE;
}

int Odm_CalcFitScale(const DEVMODEW *pDevMode, const OEMDEV *pRecord, LONG_PTR reserved) {
  if (!pRecord) return 100;
  SIZEL doc = {}, out = {};
  RECTL docMargins = {}, outMargins = {};
  BOOL bDoc = Odm_GetPaperMetrics(pDevMode, pRecord, reserved, pRecord->nPaperSize, FALSE, &doc, &docMargins);

  const int32_t nOut = pRecord->nOutPaperSize;
  if (nOut == OUT_PAPER_COUNTERPART) return 100;
  PaperSheetInfo sheet;
  BOOL bOut = FALSE;
  if (Ui_GetLayoutSheetSize(g_pDeviceModel, pRecord, &sheet)) {
    out = {sheet.nWidth, sheet.nLength};
    outMargins = {sheet.Margins[0], sheet.Margins[1], sheet.Margins[2], sheet.Margins[3]};
    bOut = TRUE;
  } else if (nOut == OUT_PAPER_SAME_AS_DOC_1 || nOut == OUT_PAPER_SAME_AS_DOC_2) {
    return 100;
  } else {
    bOut = Odm_GetPaperMetrics(pDevMode, pRecord, reserved, nOut, TRUE, &out, &outMargins);
  }
  if (!bDoc || !bOut) return 100;

  int w = MulDiv(out.cx - outMargins.left - outMargins.right, 100, doc.cx - docMargins.left - docMargins.right);
  int l = MulDiv(out.cy - outMargins.top - outMargins.bottom, 100, doc.cy - docMargins.top - docMargins.bottom);
  int r = w < l ? w : l;
  return (r >= 25 && r <= 400) ? r : 100;
}

BOOL Ui_GetPaperSheetInfo(const DeviceModel *pModel, int32_t nPaperId, BOOL bOutput, const OEMDEV *pRecord,
                          PaperSheetInfo *pSheet) {
  if (!pSheet) return FALSE;
  memset(pSheet, 0, sizeof(*pSheet));
  if (!pModel || !pRecord) return FALSE;
  if (IsCustomOrForm(nPaperId) || nPaperId == PAPER_ID_USER_DEFINED) {
    int32_t cx, cy;
    if (nPaperId == PAPER_ID_USER_DEFINED) {
      cx = bOutput ? pRecord->sizOutUserDefPaperMM.cx : pRecord->sizInUserDefPaperMM.cx;
      cy = bOutput ? pRecord->sizOutUserDefPaperMM.cy : pRecord->sizInUserDefPaperMM.cy;
    } else {
      cx = bOutput ? pRecord->sizOutPaper.cx : pRecord->sizPaper.cx;
      cy = bOutput ? pRecord->sizOutPaper.cy : pRecord->sizPaper.cy;
    }
    const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, PAPER_ID_USER_DEFINED);
    if (!pRow) return FALSE;
    pSheet->nWidth = cy / 2;
    pSheet->nLength = cx;
    CopyRowLayout(*pRow, pSheet);
    return TRUE;
  }
  const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, nPaperId);
  if (!pRow || !pRow->bCounterpart) return FALSE;
  pSheet->nWidth = pRow->CounterpartValues[1];
  pSheet->nLength = pRow->CounterpartValues[2];
  CopyRowLayout(*pRow, pSheet);
  return TRUE;
}

BOOL Ui_GetLayoutSheetSize(const DeviceModel *pModel, const OEMDEV *pRecord, PaperSheetInfo *pSheet) {
  if (!pModel || !pRecord || !pSheet) return FALSE;
  BOOL bDriverBooklet = pRecord->nDuplex == 3 && !pModel->BookletPrint;
  if (!bDriverBooklet && !pRecord->bLayout && !pRecord->bMusenToji) return FALSE;
  const int32_t nOut = pRecord->nOutPaperSize;
  int32_t nPaper = Dev_GetEffectiveOutPaperSize(pModel, pRecord->nPaperSize, nOut);
  BOOL bOutput = nOut != OUT_PAPER_SAME_AS_DOC_1 && nOut != OUT_PAPER_SAME_AS_DOC_2 && nOut != OUT_PAPER_COUNTERPART;
  return Ui_GetPaperSheetInfo(pModel, nPaper, bOutput, pRecord, pSheet);
}

void Odm_SetUserDefinedPaper(const DeviceModel *pModel, OEMDEV *pRecord, int32_t nWidth, int32_t nLength) {
  if (!pRecord) return;
  if (pModel) {
    nWidth = std::max<int32_t>(std::min<int32_t>(nWidth, pModel->UserPaperWidthMax), pModel->UserPaperWidthMin);
    nLength = std::max<int32_t>(std::min<int32_t>(nLength, pModel->UserPaperLengthMax), pModel->UserPaperLengthMin);
  }
  pRecord->sizPaper.cx = static_cast<int16_t>(nWidth);
  pRecord->sizPaper.cy = static_cast<int16_t>(nLength);
  // The same size again keeps the unit and inch size it was entered in.
  if (pRecord->sizInUserDefPaperMM.cx == nWidth && pRecord->sizInUserDefPaperMM.cy == nLength) return;
  const bool bThousandths = pModel && pModel->PaperSizeFigureMFP;
  pRecord->byUnitInUserDefPaper = 0;
  pRecord->sizInUserDefPaperMM.cx = static_cast<int16_t>(nWidth);
  pRecord->sizInUserDefPaperMM.cy = static_cast<int16_t>(nLength);
  pRecord->sizInUserDefPaperIN.cx = bThousandths ? Odm_TenthMmToThousandthInch(nWidth) : Odm_TenthMmToHundredthInch(nWidth);
  pRecord->sizInUserDefPaperIN.cy =
      bThousandths ? Odm_TenthMmToThousandthInch(nLength) : Odm_TenthMmToHundredthInch(nLength);
}

BOOL Ui_GetPaperDimensions(const DeviceModel *pModel, const OEMDEV *pRecord, int32_t *pnWidth, int32_t *pnLength) {
  if (!pRecord || !pnWidth || !pnLength) return FALSE;
  const int32_t nOut = pRecord->nOutPaperSize;
  const int32_t nPaper = Dev_GetEffectiveOutPaperSize(pModel, pRecord->nPaperSize, nOut);
  int32_t nWidth, nLength;
  if (nPaper == PAPER_ID_USER_DEFINED) {
    const OdmSize16 size = nOut == PAPER_ID_USER_DEFINED ? pRecord->sizOutUserDefPaperMM : pRecord->sizInUserDefPaperMM;
    nWidth = size.cx;
    nLength = size.cy;
  } else if ((nPaper >= PAPER_ID_CUSTOM_FIRST && nPaper <= PAPER_ID_CUSTOM_LAST) || (nPaper & PAPER_ID_FORM_BIT)) {
    const OdmSize16 size = nPaper == nOut ? pRecord->sizOutPaper : pRecord->sizServerPaper;
    nWidth = size.cx;
    nLength = size.cy;
  } else {
    const PaperSizeRow *pRow = Dev_FindPaperSize(pModel, nPaper);
    if (!pRow) return FALSE;
    *pnWidth = pRow->nWidth;
    *pnLength = pRow->nLength;
    return TRUE;
  }
  if (nOut == OUT_PAPER_COUNTERPART) {
    *pnWidth = nLength;
    *pnLength = 2 * nWidth;
  } else {
    *pnWidth = nWidth;
    *pnLength = nLength;
  }
  return TRUE;
}
