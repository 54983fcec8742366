// Page transform, stream execution, clip operators and the page-area clip.
// Every clip a page sends is cut to the page area the imposition leaves it.
#include "draw/page_transform.h"

#include <algorithm>
#include <cstring>

#include "drender.h"
#include "output/gstate_cache.h"
#include "job/model_queries.h"
#include "page_rules.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

// The output paper's page geometry for an orientation (imposition layout).
void Imp_GetOutputPageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings, int nOrientation);
// Ratio of the output to the document printable size for imposed pages, in
// percent (25..400), else 100 (imposition layout).
int Imp_GetReductionPercent(PDEV *pPdev);

namespace {

template <size_t N>
inline void Emit(PDEV *pPdev, const BYTE (&seq)[N]) {
  WriteOutput(pPdev, seq, N);
}

inline BYTE Lo(uint32_t v) { return static_cast<BYTE>(v); }
inline BYTE Hi(uint32_t v) { return static_cast<BYTE>(v >> 8); }

// A size as the 16-bit value of a box.
inline WORD ClampU16(int64_t v) { return static_cast<WORD>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

inline const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

// Imposed: an n-up index or a driver-made booklet.
BOOL IsImposedPage(PDEV *pPdev) { return Page_GetNupIndex(&Record(pPdev)) != 0 || Dev_IsBookletOn(pPdev); }

BOOL IsPoster(const OEMDEV &r) { return r.bNup && (r.nNup == 7 || r.nNup == 8 || r.nNup == 9); }

// The output paper is the document paper, or one of the same size.
BOOL OutputIsDocumentPaper(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  if (Dev_IsOutputSameAsDocument(g_Drender.pModel, &r)) return TRUE;
  SIZE size;
  RECT margins;
  Dev_GetOutputPaperGeometry(g_Drender.pModel, &r, &size, &margins);
  return size.cx == pPdev->Geometry.nPaperWidthMM && size.cy == pPdev->Geometry.nPaperHeightMM;
}

// The page-area box of an imposed page, widened by a manual zoom.
void ImposedAreaBox(PDEV *pPdev, int32_t *pnA, int32_t *pnB) {
  int32_t a, b;
  Xl_GetPageAreaSize(pPdev, &a, &b);
  const OEMDEV &r = Record(pPdev);
  if (!r.bScaleAuto) {
    const int nReduction = Imp_GetReductionPercent(pPdev);
    const int32_t k = nReduction > 0 ? r.nScale * 100 / nReduction : 0;
    if (k > 0) {  // a zoom or reduction of 0 would leave nothing to scale by
      a = static_cast<int32_t>(static_cast<int64_t>(a) * 100 / k);
      b = static_cast<int32_t>(static_cast<int64_t>(b) * 100 / k);
    }
  }
  *pnA = a;
  *pnB = b;
}

void IntersectBox(PDEV *pPdev, int32_t w, int32_t h) {
  Xl_WriteRectanglePathU16(pPdev, 0, 0, ClampU16(w), ClampU16(h));
  Xl_WriteSetClipIntersect(pPdev);
}

}  // namespace

void Xl_WriteSetPageOrigin(PDEV *pPdev) {
  const uint16_t x = static_cast<uint16_t>(pPdev->nPageOriginX);
  const uint16_t y = static_cast<uint16_t>(pPdev->nPageOriginY);
  const BYTE seq[] = {0xD3, Lo(x), Hi(x), Lo(y), Hi(y), 0xF8, XLA_PAGE_ORIGIN, XlOperatorTable[XLOP_SET_PAGE_ORIGIN]};
  Emit(pPdev, seq);
}

void Xl_WriteSetPageRotation(PDEV *pPdev, int16_t nAngle) {
  const uint16_t a = static_cast<uint16_t>(nAngle);
  const BYTE seq[] = {0xC3, Lo(a), Hi(a), 0xF8, XLA_PAGE_ANGLE, XlOperatorTable[XLOP_SET_PAGE_ROTATION]};
  Emit(pPdev, seq);
}

void Xl_WriteSetPageScale(PDEV *pPdev, int32_t nScaleX, int32_t nScaleY) {
  Xl_WriteReal32XY(pPdev, Xl_MicroToReal32(nScaleX), Xl_MicroToReal32(nScaleY));
  const BYTE seq[] = {0xF8, XLA_PAGE_SCALE, XlOperatorTable[XLOP_SET_PAGE_SCALE]};
  Emit(pPdev, seq);
}

void Xl_WriteExecStream(PDEV *pPdev, const char *pszName) {
  if (!pszName) return;
  const size_t cch = strnlen(pszName, 0xFFFF);
  Xl_WriteUByteArray(pPdev, reinterpret_cast<const BYTE *>(pszName), static_cast<WORD>(cch));
  const BYTE seq[] = {0xF8, XLA_STREAM_NAME, XlOperatorTable[XLOP_EXEC_STREAM]};
  Emit(pPdev, seq);
}

void Xl_WriteSetClipRectangle(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  Xl_WriteSInt16Box(pPdev, left, top, right, bottom);
  const BYTE seq[] = {0xF8, XLA_BOUNDING_BOX, 0xC0, 0x00, 0xF8, XLA_CLIP_REGION,
                      XlOperatorTable[XLOP_SET_CLIP_RECTANGLE]};
  Emit(pPdev, seq);
}

void Xl_WriteSetClipIntersect(PDEV *pPdev) {
  const BYTE seq[] = {0xC0, 0x00, 0xF8, XLA_CLIP_REGION, XlOperatorTable[XLOP_SET_CLIP_INTERSECT]};
  Emit(pPdev, seq);
}

void Xl_WriteSetClipReplace(PDEV *pPdev) {
  const BYTE seq[] = {0xC0, 0x00, 0xF8, XLA_CLIP_REGION, XlOperatorTable[XLOP_SET_CLIP_REPLACE]};
  Emit(pPdev, seq);
  Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
  Xl_IntersectPageArea(pPdev);
}

void Xl_ClipToPageBox(PDEV *pPdev, WORD wWidth, WORD wHeight) {
  Xl_WriteUInt16Box(pPdev, 0, 0, wWidth, wHeight);
  const BYTE seq[] = {0xF8, XLA_BOUNDING_BOX, 0xC0, 0x00, 0xF8, XLA_CLIP_REGION,
                      XlOperatorTable[XLOP_SET_CLIP_RECTANGLE]};
  Emit(pPdev, seq);
  Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
  Xl_IntersectPageArea(pPdev);
}

void Xl_WriteRectanglePathU16(PDEV *pPdev, WORD left, WORD top, WORD right, WORD bottom) {
  Xl_WriteUInt16Box(pPdev, left, top, right, bottom);
  const BYTE seq[] = {0xF8, XLA_BOUNDING_BOX, XlOperatorTable[XLOP_RECTANGLE_PATH]};
  Emit(pPdev, seq);
}

void Xl_GetPageAreaSize(PDEV *pPdev, int32_t *pnFirst, int32_t *pnSecond) {
  const PageGeometry &d = pPdev->Geometry;
  const int32_t nRight = d.nPaperWidth - d.nPrintableWidth - d.nLeftMargin;
  const int32_t nBottom = d.nPaperHeight - d.nPrintableHeight - d.nTopMargin;
  const int32_t nH = std::max(d.nLeftMargin, nRight);
  const int32_t nV = std::max(d.nTopMargin, nBottom);
  const int32_t w = d.nPaperWidth - 2 * nH;
  const int32_t h = d.nPaperHeight - 2 * nV;
  const int nNup = Page_GetNupIndex(&Record(pPdev));
  const BOOL bSwap = nNup == 1 || nNup == 3 || Dev_IsBookletOn(pPdev);
  *pnFirst = bSwap ? h : w;
  *pnSecond = bSwap ? w : h;
}

void Xl_GetScaledPageSize(PDEV *pPdev, int32_t *pnWidth, int32_t *pnHeight) {
  const PageGeometry &d = pPdev->Geometry;
  const OEMDEV &r = Record(pPdev);
  *pnWidth = d.nPrintableWidth;
  *pnHeight = d.nPrintableHeight;
  if (r.bScaleAuto || r.nScale <= 0) return;
  // Sizes of zero would leave no ratio to compare: the printable size stands.
  if (d.nPrintableWidth <= 0 || d.nPrintableHeight <= 0 || d.nPrintableWidthMM <= 0 || d.nPrintableHeightMM <= 0)
    return;
  PageGeometry o = {};
  Imp_GetOutputPageGeometry(&o, &pPdev->Settings, r.nOrientation);
  const int64_t m = std::min(static_cast<int64_t>(o.nPrintableWidth) * 10000 / d.nPrintableWidth,
                             static_cast<int64_t>(o.nPrintableHeight) * 10000 / d.nPrintableHeight);
  const int64_t pw = (d.nPrintableWidthMM / 2 + static_cast<int64_t>(o.nPrintableWidthMM) * 100) / d.nPrintableWidthMM;
  const int64_t ph =
      (d.nPrintableHeightMM / 2 + static_cast<int64_t>(o.nPrintableHeightMM) * 100) / d.nPrintableHeightMM;
  const BOOL bBookletAllowed = r.nDuplex != 3 || Dev_GetModelFlag(DEV_FLAG_BOOKLET_PRINT);
  if (std::min(pw, ph) >= r.nScale || !bBookletAllowed) return;
  const auto t = [](int64_t v) { return static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(v))); };
  const int64_t nDiv = static_cast<int64_t>(r.nScale) * 100;
  *pnWidth = static_cast<int32_t>(t(m * d.nPrintableWidth / 10000) * 10000 / nDiv);
  *pnHeight = static_cast<int32_t>(t(m * d.nPrintableHeight / 10000) * 10000 / nDiv);
}

void Xl_ClipToPageArea(PDEV *pPdev) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nPageClipState != XL_PAGE_CLIP_DUE) return;
  if (IsImposedPage(pPdev)) {
    int32_t a, b;
    ImposedAreaBox(pPdev, &a, &b);
    Xl_ClipToPageBox(pPdev, ClampU16(a), ClampU16(b));
  } else if (!OutputIsDocumentPaper(pPdev) || IsPoster(Record(pPdev))) {
    int32_t w, h;
    Xl_GetScaledPageSize(pPdev, &w, &h);
    Xl_ClipToPageBox(pPdev, ClampU16(w), ClampU16(h));
  } else {
    const BYTE seq[] = {XlOperatorTable[XLOP_SET_CLIP_TO_PAGE]};
    Emit(pPdev, seq);
  }
  c->nPageClipState = XL_PAGE_CLIP_DONE;
}

void Xl_IntersectPageArea(PDEV *pPdev) {
  if (IsImposedPage(pPdev)) {
    int32_t a, b;
    ImposedAreaBox(pPdev, &a, &b);
    IntersectBox(pPdev, a, b);
    return;
  }
  if (OutputIsDocumentPaper(pPdev)) return;
  int32_t w, h;
  Xl_GetScaledPageSize(pPdev, &w, &h);
  IntersectBox(pPdev, w, h);
}
