// Placement of a page on the sheet: origin, binding margin, image shift, zoom
// or fit to paper, binding shrink, and the tiles of a poster page.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drender.h"
#include "output/gstate_cache.h"
#include "imposition/imposition.h"
#include "job/model_queries.h"
#include "page_rules.h"
#include "draw/page_transform.h"
#include "draw/path_output.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

namespace {

OEMDEV &Record(PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

BOOL IsBackSide(const PDEV *pPdev) { return (pPdev->nSideCounter & 1) != 0; }

int32_t Resolution(const OEMDEV &r) { return r.nResoH > 0 ? r.nResoH : 600; }

// The binding position and orientation a page's margin follows: the sheet's
// for an imposed page (once its first cell has set them), else the page's own;
// automatic binding resolved for the effective output paper.
void BindingPositionAndOrientation(PDEV *pPdev, const OEMDEV &r, int *pnPosition, int *pnOrientation) {
  int nPosition = r.nBinding;
  int nOrientation = r.nOrientation;
  if (Imp_IsImposed(pPdev) && pPdev->Imposition.bSheetStateTaken) {
    nPosition = pPdev->Imposition.nSheetBinding;
    nOrientation = pPdev->Imposition.nSheetOrientation;
  }
  if (nPosition == BINDING_AUTO) {
    const int nPaper = g_Drender.pModel ? Dev_GetEffectiveOutPaperSize(g_Drender.pModel, r.nPaperSize, r.nOutPaperSize)
                                        : r.nPaperSize;
    nPosition = Dev_ResolveAutoBindingPosition(g_Drender.pModel, nPaper, nOrientation, &r);
  }
  *pnPosition = nPosition;
  *pnOrientation = nOrientation;
}

int32_t MarginPixels(int32_t nMillimetres, int32_t nResolution) {
  return static_cast<int32_t>((static_cast<int64_t>(nMillimetres) * nResolution * 10 + 253) / 254);
}

// Scale of a manual zoom under the reduction: nScale x 100 div reduction x
// 10000. A zoom of 0 or less (from an outside record) stands for 100 %.
int32_t ZoomScale(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  const int32_t nScale = r.nScale > 0 ? r.nScale : 100;
  const int nReduction = Imp_GetReductionPercent(pPdev);
  return nScale * 100 / nReduction * 10000;
}

void WriteOperator(PDEV *pPdev, int nOperator) {
  const BYTE op = XlOperatorTable[nOperator];
  WriteOutput(pPdev, &op, 1);
}

inline int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

void Xl_WritePushGS(PDEV *pPdev) { WriteOperator(pPdev, XLOP_PUSH_GS); }
void Xl_WritePopGS(PDEV *pPdev) { WriteOperator(pPdev, XLOP_POP_GS); }
void Xl_WriteSetPageDefaultCTM(PDEV *pPdev) { WriteOperator(pPdev, XLOP_SET_PAGE_DEFAULT_CTM); }

int Imp_GetBindingOffset(PDEV *pPdev, const OEMDEV *pRecord, int32_t *px, int32_t *py) {
  *px = *py = 0;
  const OEMDEV &r = *pRecord;
  if (!r.bBinding) return 1;
  if (r.nBindingMode == 1) return Imp_GetBindingShrinkOffset(pPdev, px, py);
  int nPosition, nOrientation;
  BindingPositionAndOrientation(pPdev, r, &nPosition, &nOrientation);
  const BOOL bBack = IsBackSide(pPdev);
  const int32_t d = MarginPixels(bBack ? r.nBindingDown : r.nBindingUp, Resolution(r));
  const int32_t s = bBack ? -d : d;
  switch (nPosition) {
    case 0: case 4: case BINDING_LEFT: *px = s; break;
    case 1: case 5: case BINDING_RIGHT: *px = -s; break;
    case 2: case 6: case BINDING_TOP: *py = s; break;
    case 3: case 7: *py = -s; break;
    default: break;
  }
  return 1;
}

int Imp_GetImageShiftOffset(PDEV *pPdev, const OEMDEV *pRecord, int32_t *px, int32_t *py) {
  *px = *py = 0;
  const OEMDEV &r = *pRecord;
  if (!r.bImgShift || !Dev_GetModelFlag(DEV_FLAG_IMAGE_SHIFT_PRINT)) return 1;
  const BOOL bBack = IsBackSide(pPdev);
  const int32_t x = bBack ? r.nBackImgShiftX : r.nFrontImgShiftX;
  const int32_t y = bBack ? r.nBackImgShiftY : r.nFrontImgShiftY;
  const int32_t nReso = Resolution(r);
  const int32_t ax = (std::abs(x) * nReso + 253) / 254;
  const int32_t ay = (std::abs(y) * nReso + 253) / 254;
  *px = x < 0 ? -ax : ax;
  *py = y >= 0 ? -ay : ay;  // a positive shift moves the image up
  return 1;
}

int Imp_GetPageOffsets(PDEV *pPdev, int nCounter, int32_t *pBindX, int32_t *pBindY, int32_t *pShiftX,
                       int32_t *pShiftY) {
  OEMDEV &r = Record(pPdev);
  ImpositionState &st = pPdev->Imposition;
  const int N = Imp_GetCellsPerSheet(pPdev);
  const BOOL bImposed = Imp_IsImposed(pPdev);
  if (bImposed && nCounter % N == 0) {
    st.bSheetBinding = r.bBinding;
    st.nSheetBindingUp = r.nBindingUp;
    st.nSheetBindingDown = r.nBindingDown;
    st.bSheetImgShift = r.bImgShift;
    st.nSheetImgShift[0] = r.nFrontImgShiftX;
    st.nSheetImgShift[1] = r.nFrontImgShiftY;
    st.nSheetImgShift[2] = r.nBackImgShiftX;
    st.nSheetImgShift[3] = r.nBackImgShiftY;
    st.nSheetBindingMode = r.nBindingMode;
    st.bSheetStateTaken = 1;
  }
  if (bImposed && nCounter % N != 0 && st.bSheetStateTaken) {
    // The later cells of a sheet side follow its first cell's values.
    const uint8_t bBinding = r.bBinding, bImgShift = r.bImgShift, nMode = r.nBindingMode;
    const int16_t nUp = r.nBindingUp, nDown = r.nBindingDown;
    const int16_t shifts[4] = {r.nFrontImgShiftX, r.nFrontImgShiftY, r.nBackImgShiftX, r.nBackImgShiftY};
    r.bBinding = st.bSheetBinding;
    r.nBindingUp = st.nSheetBindingUp;
    r.nBindingDown = st.nSheetBindingDown;
    r.bImgShift = st.bSheetImgShift;
    r.nFrontImgShiftX = st.nSheetImgShift[0];
    r.nFrontImgShiftY = st.nSheetImgShift[1];
    r.nBackImgShiftX = st.nSheetImgShift[2];
    r.nBackImgShiftY = st.nSheetImgShift[3];
    r.nBindingMode = st.nSheetBindingMode;
    Imp_GetBindingOffset(pPdev, &r, pBindX, pBindY);
    Imp_GetImageShiftOffset(pPdev, &r, pShiftX, pShiftY);
    r.bBinding = bBinding;
    r.nBindingUp = nUp;
    r.nBindingDown = nDown;
    r.bImgShift = bImgShift;
    r.nFrontImgShiftX = shifts[0];
    r.nFrontImgShiftY = shifts[1];
    r.nBackImgShiftX = shifts[2];
    r.nBackImgShiftY = shifts[3];
    r.nBindingMode = nMode;
    return 1;
  }
  Imp_GetBindingOffset(pPdev, &r, pBindX, pBindY);
  Imp_GetImageShiftOffset(pPdev, &r, pShiftX, pShiftY);
  return 1;
}

namespace {

// Width (dx) or height (dy) taken by the binding margin, in 0.1 mm, and the
// binding position; 0, 0 for positions that shrink nothing.
void ShrinkMargins(PDEV *pPdev, int *pnPosition, int *pnOrientation, int32_t *pdx, int32_t *pdy, int32_t *pm) {
  const OEMDEV &r = Record(pPdev);
  BindingPositionAndOrientation(pPdev, r, pnPosition, pnOrientation);
  const int32_t m = IsBackSide(pPdev) ? r.nBindingDown : r.nBindingUp;
  *pm = m;
  *pdx = *pdy = 0;
  switch (*pnPosition) {
    case 0: case 1: case 4: case 5: case BINDING_LEFT: case BINDING_RIGHT: *pdx = m * 10; break;
    case 2: case 3: case 6: case 7: case BINDING_TOP: *pdy = m * 10; break;
    default: break;
  }
}

}  // namespace

int32_t Imp_GetBindingShrinkScale(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  if (!r.bBinding || r.nBindingMode != 1) return 1000000;
  int nPosition, nOrientation;
  int32_t dx, dy, m;
  ShrinkMargins(pPdev, &nPosition, &nOrientation, &dx, &dy, &m);
  PageGeometry f;
  Imp_GetOutputPageGeometry(&f, &pPdev->Settings, nOrientation);
  const int64_t pw = f.nPrintableWidthMM, ph = f.nPrintableHeightMM;
  if (pw <= 0 || ph <= 0) return 1000000;
  const int64_t sx = ((pw - dx) * 1000000 + pw / 2) / pw;
  const int64_t sy = ((ph - dy) * 1000000 + ph / 2) / ph;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(sx, sy), 0, 1000000));
}

int Imp_GetBindingShrinkOffset(PDEV *pPdev, int32_t *px, int32_t *py) {
  *px = *py = 0;
  const OEMDEV &r = Record(pPdev);
  int nPosition, nOrientation;
  int32_t dx, dy, m;
  ShrinkMargins(pPdev, &nPosition, &nOrientation, &dx, &dy, &m);
  const int64_t e = Imp_GetBindingShrinkScale(pPdev) / 10000;
  PageGeometry f;
  Imp_GetOutputPageGeometry(&f, &pPdev->Settings, nOrientation);
  const int64_t pwpx = f.nPrintableWidth, phpx = f.nPrintableHeight;
  const BOOL bPortrait = nOrientation == 1;
  const int32_t rx = bPortrait ? r.nResoH : r.nResoV;
  const int32_t ry = bPortrait ? r.nResoV : r.nResoH;
  const int32_t mx = MarginPixels(m, rx > 0 ? rx : 600);
  const int32_t my = MarginPixels(m, ry > 0 ? ry : 600);
  const int32_t cy = static_cast<int32_t>((phpx - e * phpx / 100) / 2);
  const int32_t cx = static_cast<int32_t>((pwpx - pwpx * e / 100) / 2);
  const BOOL bBack = IsBackSide(pPdev);
  switch (nPosition) {
    case 0: case 4: case BINDING_LEFT: *px = bBack ? 0 : mx; *py = cy; break;
    case 1: case 5: case BINDING_RIGHT: *px = bBack ? mx : 0; *py = cy; break;
    case 2: case 6: case BINDING_TOP: *py = bBack ? 0 : my; *px = cx; break;
    case 3: case 7: *py = bBack ? my : 0; *px = cx; break;
    default: break;
  }
  return 1;
}

int32_t Imp_GetAutoFitScale(PDEV *pPdev, int32_t *px, int32_t *py) {
  const int32_t *row = Imp_GetLayoutRow(pPdev);
  const int o = Imp_GetPlacementOrientation(pPdev) == 1 ? row[NUP_COL_SHEET_FOR_PORTRAIT]
                                                         : row[NUP_COL_SHEET_FOR_LANDSCAPE];
  PageGeometry f;
  Imp_GetOutputPageGeometry(&f, &pPdev->Settings, o);
  const int64_t w = pPdev->Geometry.nPrintableWidth, h = pPdev->Geometry.nPrintableHeight;
  int64_t s = 1000000;
  if (w > 0 && h > 0) s = std::min(f.nPrintableWidth * 10000 / w, f.nPrintableHeight * 10000 / h) * 100;
  s = std::clamp<int64_t>(s, 0, INT32_MAX);
  if (px) *px = static_cast<int32_t>(s);
  if (py) *py = static_cast<int32_t>(s);
  return static_cast<int32_t>(s);
}

int Imp_GetPaperSizeAndMargins(PDEV *pPdev, int nPaperId, void *, SIZE *pSize, RECT *pMargins) {
  *pSize = {};
  *pMargins = {};
  const OEMDEV &r = Record(pPdev);
  const BOOL bForm = (nPaperId & 0x1000) != 0;
  const BOOL bCustom = nPaperId >= 512 && nPaperId <= 522;
  if (bForm || bCustom || nPaperId == 256) {
    if (nPaperId == 256)
      *pSize = {r.sizInUserDefPaperMM.cx, r.sizInUserDefPaperMM.cy};
    else
      *pSize = {r.sizServerPaper.cx, r.sizServerPaper.cy};
    int32_t m[4];
    const int32_t nReso = Resolution(r);
    Pdev_GetDefaultMargins(m, nReso);
    LONG *out[4] = {&pMargins->left, &pMargins->top, &pMargins->right, &pMargins->bottom};
    for (int i = 0; i < 4; ++i) *out[i] = (m[i] * 2540 / nReso + 9) / 10;
    return 1;
  }
  const PaperSizeRow *pRow = g_Drender.pModel ? Dev_FindPaperSize(g_Drender.pModel, nPaperId) : nullptr;
  if (!pRow) return 0;
  *pSize = {pRow->nWidth, pRow->nLength};
  *pMargins = {pRow->Margins[0], pRow->Margins[1], pRow->Margins[2], pRow->Margins[3]};
  return 1;
}

int Imp_GetReductionPercent(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  if (!Imp_IsImposed(pPdev) || Dev_IsOutputSameAsDocument(g_Drender.pModel, &r)) return 100;
  SIZE doc, out;
  RECT docMargins, outMargins;
  if (!Imp_GetPaperSizeAndMargins(pPdev, r.nPaperSize, nullptr, &doc, &docMargins)) return 100;
  if (!Dev_GetOutputPaperGeometry(g_Drender.pModel, &r, &out, &outMargins)) return 100;
  const int64_t dw = doc.cx - docMargins.left - docMargins.right;
  const int64_t dh = doc.cy - docMargins.top - docMargins.bottom;
  if (dw <= 0 || dh <= 0) return 100;
  const int64_t px = ((out.cx - outMargins.left - outMargins.right) * 1000 / dw + 5) / 10;
  const int64_t py = ((out.cy - outMargins.top - outMargins.bottom) * 1000 / dh + 5) / 10;
  const int64_t p = std::min(px, py);
  return p >= 25 && p <= 400 ? static_cast<int>(p) : 100;
}

void Imp_GetFittedPageBox(PDEV *pPdev, int32_t *px, int32_t *py, int32_t *pWidth, int32_t *pHeight) {
  const PageGeometry &g = pPdev->Geometry;
  const int64_t W = g.nPrintableWidth, H = g.nPrintableHeight;
  if (Imp_IsImposed(pPdev) || W <= 0 || H <= 0) {
    *px = g.nLeftMargin;
    *py = g.nTopMargin;
    *pWidth = g.nPrintableWidth;
    *pHeight = g.nPrintableHeight;
    return;
  }
  PageGeometry f;
  Imp_GetOutputPageGeometry(&f, &pPdev->Settings, Record(pPdev).nOrientation);
  const int64_t d = std::min(f.nPrintableWidth * 10000 / W * 100, f.nPrintableHeight * 10000 / H * 100) / 100;
  const int64_t w = W * d / 10000, h = H * d / 10000;
  const int64_t right = f.nPaperWidth - f.nPrintableWidth - f.nLeftMargin;
  const int64_t bottom = f.nPaperHeight - f.nPrintableHeight - f.nTopMargin;
  const int64_t mx = d * std::max<int64_t>(right, f.nLeftMargin) / 10000;
  const int64_t my = d * std::max<int64_t>(bottom, f.nTopMargin) / 10000;
  *px = static_cast<int32_t>(mx + (f.nPaperWidth - 2 * mx - w) / 2);
  *py = static_cast<int32_t>(my + (f.nPaperHeight - 2 * my - h) / 2);
  *pWidth = static_cast<int32_t>(w);
  *pHeight = static_cast<int32_t>(h);
}

int Imp_SetPageOriginForPage(PDEV *pPdev, int nCounter) {
  const OEMDEV &r = Record(pPdev);
  int32_t x = pPdev->Geometry.nLeftMargin, y = pPdev->Geometry.nTopMargin;
  if (!Dev_IsOutputSameAsDocument(g_Drender.pModel, &r) && !r.bLayout && !Imp_IsImposed(pPdev)) {
    PageGeometry f;
    Imp_GetOutputPageGeometry(&f, &pPdev->Settings, r.nOrientation);
    if (f.nPaperWidthMM != pPdev->Geometry.nPaperWidthMM || f.nPaperHeightMM != pPdev->Geometry.nPaperHeightMM) {
      int32_t w, h;
      Imp_GetFittedPageBox(pPdev, &x, &y, &w, &h);
    }
  }
  int32_t bx, by, sx, sy;
  Imp_GetPageOffsets(pPdev, nCounter, &bx, &by, &sx, &sy);
  pPdev->nPageOriginX = Clamp16(static_cast<int64_t>(x) + bx + sx);
  pPdev->nPageOriginY = Clamp16(static_cast<int64_t>(y) + by + sy);
  return 1;
}

void Imp_WritePageTransform(PDEV *pPdev, int nCounter) {
  const OEMDEV &r = Record(pPdev);
  Imp_SetPageOriginForPage(pPdev, nCounter);
  Xl_WriteSetPageOrigin(pPdev);
  const int32_t nScale = r.bScaleAuto ? Imp_GetAutoFitScale(pPdev, nullptr, nullptr) : ZoomScale(pPdev);
  Xl_WriteSetPageScale(pPdev, nScale, nScale);
  if (r.nBindingMode == 1) {
    const int32_t nShrink = Imp_GetBindingShrinkScale(pPdev);
    Xl_WriteSetPageScale(pPdev, nShrink, nShrink);
  }
  if (!Imp_GetPosterTiles(&r)) {
    Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
    Xl_ClipToPageArea(pPdev);
  }
}

void Imp_WritePosterTile(PDEV *pPdev, const char *pszStream, int nTiles, int nColumn, int nRow) {
  const OEMDEV &r = Record(pPdev);
  const int64_t t = std::clamp(nTiles, 1, 4);
  Xl_WritePushGS(pPdev);
  int32_t bx, by, sx, sy;
  Imp_GetPageOffsets(pPdev, pPdev->wCellCounter, &bx, &by, &sx, &sy);
  Xl_WriteSetPageScale(pPdev, static_cast<int32_t>(t * 1000000), static_cast<int32_t>(t * 1000000));
  int32_t x, y, w, h;
  Imp_GetFittedPageBox(pPdev, &x, &y, &w, &h);
  int64_t tw, th, ox, oy;
  if (!r.bScaleAuto) {
    const int64_t nScale = r.nScale > 0 ? r.nScale : 100;
    const int64_t z = std::max<int64_t>(nScale * 100 / Imp_GetReductionPercent(pPdev) * t, 1);
    tw = w * 100 / z;
    th = h * 100 / z;
    ox = (static_cast<int64_t>(sx) + bx) * 100 / z;
    oy = (static_cast<int64_t>(sy) + by) * 100 / z;
  } else {
    const int64_t f = Imp_GetAutoFitScale(pPdev, nullptr, nullptr);
    const int64_t zx = std::max<int64_t>(f / 100 * t, 1);
    tw = w * 10000 / zx;
    th = h * 10000 / zx;
    ox = (static_cast<int64_t>(sx) + bx) * 10000 / zx;
    oy = (static_cast<int64_t>(sy) + by) * 10000 / zx;
  }
  pPdev->nPageOriginX = Clamp16(-nColumn * tw);
  pPdev->nPageOriginY = Clamp16(-nRow * th);
  Xl_WriteSetPageOrigin(pPdev);
  Xl_WriteExecStream(pPdev, pszStream);

  // White out everything of the page outside this tile.
  Xl_SetColorSpace(pPdev, r.nColorMode == 1 ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB, nullptr, 0);
  static const BYTE kWhite[3] = {255, 255, 255};
  Xl_SetBrushSource(pPdev, kWhite, 0, 0, 0, 0, FALSE);
  Xl_SetRop3(pPdev, 0xF0);
  Xl_SetFillMode(pPdev, 1);
  Xl_WriteNewPath(pPdev);
  Xl_WriteRectanglePath(pPdev, 0, 0, Clamp16(t * tw - 1), Clamp16(t * th - 1));
  Xl_WriteRectanglePath(pPdev, Clamp16(nColumn * tw - ox), Clamp16(nRow * th - oy),
                        Clamp16(nColumn * tw + tw - ox - 1), Clamp16(nRow * th + th - oy - 1));
  Xl_WritePaintPath(pPdev);
  Xl_WritePopGS(pPdev);
}

void Imp_DrawPosterMarginLine(PDEV *pPdev, int32_t x, int32_t y, int32_t nWidth, int32_t nHeight) {
  const OEMDEV &r = Record(pPdev);
  if (!r.nPosterMarginLine) return;
  Xl_WritePushGS(pPdev);
  Xl_WriteSetPageDefaultCTM(pPdev);
  pPdev->nPageOriginX = Clamp16(x);
  pPdev->nPageOriginY = Clamp16(y);
  Xl_WriteSetPageOrigin(pPdev);
  Xl_SetColorSpace(pPdev, r.nColorMode == 1 ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB, nullptr, 0);
  Xl_SetFillMode(pPdev, 0);
  static const BYTE kBlack[3] = {0, 0, 0};
  Xl_SetPenSource(pPdev, kBlack, FALSE);
  Xl_SetPenStyleDash(pPdev, 2, nullptr, 0);
  Xl_SetBrushSource(pPdev, nullptr, 0, 0, 0, 0, TRUE);
  Xl_WriteRectangle(pPdev, 0, 0, Clamp16(static_cast<int64_t>(nWidth) - 1), Clamp16(static_cast<int64_t>(nHeight) - 1));
  Xl_WritePaintPath(pPdev);
  Xl_WritePopGS(pPdev);
}
