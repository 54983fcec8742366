// N-up and booklet cells: the layout table, the cell grid of a sheet side,
// the order in which pages fill the cells, the transform of each cell and
// the cell borders.
#include <algorithm>
#include <cstring>
#include <memory>

#include "device_lists.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "imposition/imposition.h"
#include "job/model_queries.h"
#include "draw/page_transform.h"
#include "draw/path_output.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

const NupLayoutRow NupLayoutTable[NUP_LAYOUT_ROWS] = {
    {1, 1, 2, 1, 1, 1, 1},    // 1-up
    {2, 2, 1, 2, 1, 1, 2},    // 2-up
    {4, 1, 2, 2, 2, 2, 2},    // 4-up
    {6, 2, 1, 3, 2, 2, 3},    // 6-up
    {9, 1, 2, 3, 3, 3, 3},    // 9-up
    {16, 1, 2, 4, 4, 4, 4},   // 16-up
    {2, 2, 1, 2, 1, 1, 2},    // booklet
};

namespace {

OEMDEV &Record(PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

inline int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// The cell orders, by layout and nPageLayout (5, 6, 7; anything else is the
// row-by-row order).
const uint8_t kOrder2Reversed[2] = {1, 0};
const uint8_t kOrder4[3][4] = {{0, 2, 1, 3}, {1, 0, 3, 2}, {1, 3, 0, 2}};
const uint8_t kOrder6Portrait[3][6] = {{0, 2, 4, 1, 3, 5}, {1, 0, 3, 2, 5, 4}, {1, 3, 5, 0, 2, 4}};
const uint8_t kOrder6Landscape[3][6] = {{0, 3, 1, 4, 2, 5}, {2, 1, 0, 5, 4, 3}, {2, 5, 1, 4, 0, 3}};
const uint8_t kOrder9[3][9] = {{0, 3, 6, 1, 4, 7, 2, 5, 8}, {2, 1, 0, 5, 4, 3, 8, 7, 6}, {2, 5, 8, 1, 4, 7, 0, 3, 6}};
const uint8_t kOrder16[3][16] = {{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                 {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
                                 {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}};

// The sheet orientation: what BeginPage last wrote (1 portrait, anything
// else landscape); before any BeginPage the settings' orientation.
int SheetOrientation(PDEV *pPdev) {
  const int o = pPdev->nLastOrientation ? pPdev->nLastOrientation : Record(pPdev).nOrientation;
  return o == 1 ? 1 : 2;
}

// The page lies across the sheet: 2-up, 6-up and booklets.
BOOL IsCrosswise(PDEV *pPdev) {
  const int n = Imp_GetNupIndex(&Record(pPdev));
  return n == 1 || n == 3 || Dev_IsBookletOn(pPdev);
}

void ChooseOrder(PDEV *pPdev, int nIndex, BOOL bBooklet) {
  ImpositionState &st = pPdev->Imposition;
  const OEMDEV &r = Record(pPdev);
  const int nCells = bBooklet ? 2 : NupLayoutTable[nIndex][NUP_COL_CELLS];
  st.nCells = static_cast<uint8_t>(nCells);
  for (int i = 0; i < nCells; ++i) st.Order[i] = static_cast<uint8_t>(i);
  const int v = r.nPageLayout >= 5 && r.nPageLayout <= 7 ? r.nPageLayout - 5 : -1;
  if (bBooklet || nIndex == 1) {
    if (r.nPageLayout == 1 || r.nPageLayout == 3) memcpy(st.Order, kOrder2Reversed, 2);
    return;
  }
  if (v < 0) return;
  switch (nIndex) {
    case 2: memcpy(st.Order, kOrder4[v], 4); break;
    case 3: memcpy(st.Order, SheetOrientation(pPdev) == 1 ? kOrder6Portrait[v] : kOrder6Landscape[v], 6); break;
    case 4: memcpy(st.Order, kOrder9[v], 9); break;
    case 5: memcpy(st.Order, kOrder16[v], 16); break;
    default: break;
  }
}

BOOL In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

int Imp_GetNupIndex(const OEMDEV *pRecord) {
  if (!pRecord || !pRecord->bNup) return 0;
  const int n = pRecord->nNup;
  return n >= 1 && n <= 5 ? n : 0;
}

int Imp_GetPosterTiles(const OEMDEV *pRecord) {
  if (!pRecord || !pRecord->bNup) return 0;
  switch (pRecord->nNup) {
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    default: return 0;
  }
}

const int32_t *Imp_GetLayoutRow(PDEV *pPdev) {
  if (Dev_IsBookletOn(pPdev)) return NupLayoutTable[NUP_ROW_BOOKLET];
  return NupLayoutTable[Imp_GetNupIndex(&Record(pPdev))];
}

int Imp_GetCellsPerSheet(PDEV *pPdev) { return std::max(1, Imp_GetLayoutRow(pPdev)[NUP_COL_CELLS]); }

BOOL Imp_IsImposed(PDEV *pPdev) { return Imp_GetNupIndex(&Record(pPdev)) != 0 || Dev_IsBookletOn(pPdev); }

int Imp_GetPlacementOrientation(PDEV *pPdev) {
  const int o = Record(pPdev).nOrientation;
  if (IsCrosswise(pPdev)) return o == 1 ? 2 : 1;
  return o;
}

void Imp_GetOutputPageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings, int nOrientation) {
  // The settings are read as they are; only a special output size that has
  // to stand for the default paper needs a changed copy of the record.
  const OEMDEV &src = pSettings->DriverDM.OemDev;
  std::unique_ptr<OEMDEV> pChanged;
  const OEMDEV *pRecord = &src;
  const DeviceModel *pModel = g_Drender.pModel;
  const int nPaper = src.nPaperSize;
  const BOOL bFormOrCustom = (nPaper & 0x1000) != 0 || (nPaper >= 512 && nPaper <= 522);
  if (src.nOutPaperSize == 357 && !bFormOrCustom && pModel && Dev_IsSpecialOutputSize(pModel, nPaper) &&
      !Dev_GetSpecialLayoutEntry(pModel, nPaper, FALSE, &src, nullptr, nullptr, nullptr, nullptr) &&
      g_Drender.nDefaultPaperId > 0) {
    pChanged = std::make_unique<OEMDEV>(src);
    pChanged->nOutPaperSize = g_Drender.nDefaultPaperId;
    pRecord = pChanged.get();
  }
  PageGeometryInput in = Pdev_PageGeometryInputOf(*pRecord);
  SIZE size;
  RECT margins;
  if (Dev_GetOutputPaperGeometry(pModel, pRecord, &size, &margins)) {
    int32_t nId = 0;
    if (Dev_GetOutputPaperEntry(pModel, pRecord, nullptr, &nId, nullptr, nullptr) && nId > 0)
      in.nPaperSize = static_cast<int16_t>(nId);
    in.sizPaper.cx = static_cast<int16_t>(size.cx);
    in.sizPaper.cy = static_cast<int16_t>(size.cy);
    in.rcMargin.left = static_cast<int16_t>(margins.left);
    in.rcMargin.top = static_cast<int16_t>(margins.top);
    in.rcMargin.right = static_cast<int16_t>(margins.right);
    in.rcMargin.bottom = static_cast<int16_t>(margins.bottom);
  }
  Pdev_ComputePageGeometryFrom(pGeometry, in, nOrientation);
}

int Imp_ComputeCellGrid(PDEV *pPdev, const JobSettings *pSettings) {
  ImpositionState &st = pPdev->Imposition;
  const int nSheet = SheetOrientation(pPdev);
  PageGeometry f, d;
  Imp_GetOutputPageGeometry(&f, pSettings, nSheet);
  Pdev_ComputePageGeometry(&d, pSettings, nSheet);
  const int32_t *row = Imp_GetLayoutRow(pPdev);
  const int nColumns = std::max(1, row[nSheet == 1 ? NUP_COL_COLUMNS_PORTRAIT : NUP_COL_COLUMNS_LANDSCAPE]);
  const int nRows = std::max(1, row[nSheet == 1 ? NUP_COL_ROWS_PORTRAIT : NUP_COL_ROWS_LANDSCAPE]);
  const int64_t fl = f.nLeftMargin, ft = f.nTopMargin;
  const int64_t fr = static_cast<int64_t>(f.nPaperWidth) - f.nPrintableWidth - f.nLeftMargin;
  const int64_t fb = static_cast<int64_t>(f.nPaperHeight) - f.nPrintableHeight - f.nTopMargin;
  const int64_t mx = std::max(fl, fr), my = std::max(ft, fb);
  const int64_t cw = (f.nPaperWidth - 2 * mx) / nColumns;
  const int64_t ch = (f.nPaperHeight - 2 * my) / nRows;
  const BOOL bCross = IsCrosswise(pPdev);
  const int64_t dw = std::max<int64_t>(d.nPaperWidth, 1), dh = std::max<int64_t>(d.nPaperHeight, 1);
  const int64_t s = bCross ? std::min(cw * 10000 / dh, ch * 10000 / dw) * 100
                           : std::min(cw * 10000 / dw, ch * 10000 / dh) * 100;
  const int64_t k = s / 100;
  const int64_t sw = bCross ? (d.nPaperHeight - fb - ft) * k / 10000 : (d.nPaperWidth - fl - fr) * k / 10000;
  const int64_t sh = bCross ? (d.nPaperWidth - fr - fl) * k / 10000 : (d.nPaperHeight - ft - fb) * k / 10000;
  st.nCellWidth = static_cast<int32_t>(cw);
  st.nCellHeight = static_cast<int32_t>(ch);
  pPdev->nImpositionScaleX = pPdev->nImpositionScaleY = static_cast<int32_t>(std::clamp<int64_t>(s, 0, INT32_MAX));
  st.nScaledWidth = static_cast<int32_t>(sw);
  st.nScaledHeight = static_cast<int32_t>(sh);
  st.nCenterX = static_cast<int32_t>((cw - sw) / 2);
  st.nCenterY = static_cast<int32_t>((ch - sh) / 2);
  const int nCells = std::min(row[NUP_COL_CELLS], IMP_MAX_CELLS);
  for (int i = 0; i < nCells; ++i) {
    st.CellOrigin[i][0] = static_cast<int32_t>(fl + cw * (i % nColumns));
    st.CellOrigin[i][1] = static_cast<int32_t>(ft + ch * ((i / nColumns) % nRows));
  }
  return 1;
}

int Imp_SetupCell(PDEV *pPdev, const JobSettings *pSettings, int nCounter) {
  const int nIndex = Imp_GetNupIndex(&Record(pPdev));
  if (nIndex >= 1 && nIndex <= 5) {
    Imp_ComputeCellGrid(pPdev, pSettings);
    ChooseOrder(pPdev, nIndex, FALSE);
    Imp_WriteCellTransform(pPdev, pSettings, nCounter);
  }
  if (Dev_IsBookletOn(pPdev)) {
    Imp_ComputeCellGrid(pPdev, pSettings);
    ChooseOrder(pPdev, 1, TRUE);
    Imp_WriteCellTransform(pPdev, pSettings, nCounter);
  }
  return 1;
}

int Imp_SetCellOrigin(PDEV *pPdev, int nCounter) {
  ImpositionState &st = pPdev->Imposition;
  const int N = std::clamp<int>(st.nCells, 1, IMP_MAX_CELLS);
  const int64_t k = Imp_GetBindingShrinkScale(pPdev) / 10000;
  const int c = std::min<int>(st.Order[nCounter % N], IMP_MAX_CELLS - 1);
  const int64_t x0 = st.CellOrigin[0][0], y0 = st.CellOrigin[0][1];
  int64_t x = (st.CellOrigin[c][0] + st.nCenterX - x0) * k / 100 + x0;
  int64_t y = (st.CellOrigin[c][1] + st.nCenterY - y0) * k / 100 + y0;
  int32_t bx, by, sx, sy;
  Imp_GetPageOffsets(pPdev, nCounter, &bx, &by, &sx, &sy);
  pPdev->nPageOriginX = Clamp16(x + bx + sx);
  pPdev->nPageOriginY = Clamp16(y + by + sy);
  Xl_WriteSetPageOrigin(pPdev);
  return 1;
}

int Imp_WriteCellTransform(PDEV *pPdev, const JobSettings *, int nCounter) {
  ImpositionState &st = pPdev->Imposition;
  const OEMDEV &r = Record(pPdev);
  const int N = std::clamp<int>(st.nCells, 1, IMP_MAX_CELLS);
  if (nCounter % N == 0) {
    pPdev->bPageBegun = 1;
    st.nSheetOrientation = r.nOrientation;
    st.bSheetRotate180 = r.bRotate180;
    st.nSheetBinding = r.nBinding;
  } else {
    Xl_WriteSetPageDefaultCTM(pPdev);
    Xl_WriteSetPageScale(pPdev, 1000000, 1000000);
  }
  Imp_SetCellOrigin(pPdev, nCounter);

  const int64_t k = Imp_GetBindingShrinkScale(pPdev) / 10000;
  const int64_t pw = st.nScaledWidth * k / 100, ph = st.nScaledHeight * k / 100;
  const int o0 = st.nSheetOrientation, o = r.nOrientation, B = r.nBinding;
  const BOOL bBooklet = Dev_IsBookletOn(pPdev);
  const BOOL bCross = IsCrosswise(pPdev);
  int nAngle = 0;
  if (o0 != o) {
    BOOL bMinus = FALSE;
    if (!bCross && o0 == 1 && o == 2) bMinus = In(B, {1, 6, 7, 16, 17});
    else if (bCross && o0 == 2 && o == 1) bMinus = !bBooklet && In(B, {2, 3, 5, 14, 16, 17});
    else if (!bCross && o0 == 2 && o == 1) bMinus = !In(B, {4, 15});
    else if (bCross && o0 == 1 && o == 2) bMinus = bBooklet || !In(B, {0, 14, 15});
    if ((o0 == 1 || o0 == 2) && (o == 1 || o == 2)) {
      nAngle = bMinus ? -90 : 90;
      pPdev->nPageOriginX = bMinus ? Clamp16(pw) : 0;
      pPdev->nPageOriginY = bMinus ? 0 : Clamp16(ph);
      Xl_WriteSetPageOrigin(pPdev);
      Xl_WriteSetPageRotation(pPdev, static_cast<int16_t>(nAngle));
    }
  }
  if ((st.bSheetRotate180 != 0) != (r.bRotate180 != 0)) {
    pPdev->nPageOriginX = Clamp16(nAngle ? ph : pw);
    pPdev->nPageOriginY = Clamp16(nAngle ? pw : ph);
    Xl_WriteSetPageOrigin(pPdev);
    Xl_WriteSetPageRotation(pPdev, 180);
  }
  Xl_WriteSetPageScale(pPdev, pPdev->nImpositionScaleX, pPdev->nImpositionScaleY);
  if (!r.bScaleAuto) {
    const int32_t nScale = r.nScale > 0 ? r.nScale : 100;
    const int32_t z = nScale * 100 / Imp_GetReductionPercent(pPdev) * 10000;
    Xl_WriteSetPageScale(pPdev, z, z);
  }
  if (r.nBindingMode == 1) {
    const int32_t nShrink = Imp_GetBindingShrinkScale(pPdev);
    Xl_WriteSetPageScale(pPdev, nShrink, nShrink);
  }
  Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
  Xl_ClipToPageArea(pPdev);
  return 1;
}

int Imp_DrawCellBorder(PDEV *pPdev, const JobSettings *pSettings, int nCounter) {
  ImpositionState &st = pPdev->Imposition;
  const OEMDEV &r = Record(pPdev);
  if (nCounter <= 0) return 1;
  const int nPage = nCounter - 1;
  Xl_WriteSetPageDefaultCTM(pPdev);
  int32_t bx, by, sx, sy;
  Imp_GetPageOffsets(pPdev, nPage, &bx, &by, &sx, &sy);
  pPdev->nPageOriginX = Clamp16(static_cast<int64_t>(st.CellOrigin[0][0]) + bx + sx);
  pPdev->nPageOriginY = Clamp16(static_cast<int64_t>(st.CellOrigin[0][1]) + by + sy);
  Xl_WriteSetPageOrigin(pPdev);
  const int32_t nShrink = Imp_GetBindingShrinkScale(pPdev);
  Xl_WriteSetPageScale(pPdev, nShrink, nShrink);

  Xl_SetColorSpace(pPdev, r.nColorMode == 1 ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB, nullptr, 0);
  Xl_SetBrushSource(pPdev, nullptr, 0, 0, 0, 0, TRUE);
  Xl_SetRop3(pPdev, 0xF0);
  const BYTE clip[] = {XlOperatorTable[XLOP_SET_CLIP_TO_PAGE]};
  WriteOutput(pPdev, clip, sizeof(clip));
  Xl_SetFillMode(pPdev, 1);
  Xl_SetLineDash(pPdev, nullptr, XL_DASH_SOLID);
  Xl_SetPenWidth(pPdev, 2);
  static const BYTE kBlack[3] = {0, 0, 0};
  Xl_SetPenSource(pPdev, kBlack, FALSE);

  const int N = std::clamp<int>(st.nCells, 1, IMP_MAX_CELLS);
  const int c = std::min<int>(st.Order[nPage % N], IMP_MAX_CELLS - 1);
  const int64_t x0 = st.CellOrigin[c][0] - st.CellOrigin[0][0];
  const int64_t y0 = st.CellOrigin[c][1] - st.CellOrigin[0][1];
  const int64_t x1 = x0 + st.nCellWidth, y1 = y0 + st.nCellHeight;
  if (r.bPageBorder == 2) {
    const int nSheet = SheetOrientation(pPdev);
    const int32_t *row = Imp_GetLayoutRow(pPdev);
    const int nColumns = std::max(1, row[nSheet == 1 ? NUP_COL_COLUMNS_PORTRAIT : NUP_COL_COLUMNS_LANDSCAPE]);
    const int nRows = std::max(1, row[nSheet == 1 ? NUP_COL_ROWS_PORTRAIT : NUP_COL_ROWS_LANDSCAPE]);
    const int nColumn = c % nColumns, nRow = (c / nColumns) % nRows;
    BOOL bAny = FALSE;
    auto line = [&](int64_t ax, int64_t ay, int64_t bx2, int64_t by2) {
      Xl_SetCursor(pPdev, static_cast<int32_t>(ax), static_cast<int32_t>(ay));
      POINTL pt = {static_cast<LONG>(bx2), static_cast<LONG>(by2)};
      Xl_WriteLinePath(pPdev, 1, &pt);
      bAny = TRUE;
    };
    if (nColumn > 0) line(x0, y0, x0, y1);
    if (nColumn < nColumns - 1) line(x1, y0, x1, y1);
    if (nRow > 0) line(x0, y0, x1, y0);
    if (nRow < nRows - 1) line(x0, y1, x1, y1);
    if (bAny) Xl_WritePaintPath(pPdev);
  } else {
    Xl_WriteRectangle(pPdev, Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1));
  }
  (void)pSettings;
  return 1;
}

int Imp_IsSnapshotDuplexVertical(int nOrientation, const PageSettingsSnapshot *pSnapshot) {
  auto record = std::make_unique<OEMDEV>();
  memset(record.get(), 0, sizeof(OEMDEV));
  Imp_ApplyPageSettings(record.get(), pSnapshot);
  return Dev_IsDuplexVertical(g_Drender.pModel, nOrientation, record.get());
}
