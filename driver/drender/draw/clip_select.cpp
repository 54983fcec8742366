// Pen and clip selection of the drawing hooks.
// GDI line attributes become the PCL XL pen, and GDI clips the printer's clip path.
#include "draw/clip_select.h"

#include <cmath>
#include <cstring>

#include "draw/brush_select.h"
#include "output/gstate_cache.h"
#include "draw/page_transform.h"
#include "draw/path_output.h"
#include "pdev.h"
#include "output/xl_encode.h"

namespace {

inline const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

// A float truncated towards zero into the int32 range (NaN gives 0).
int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

inline int16_t Clamp16(LONG v) { return int16_t(Xl_ClampCoord(v)); }

// The colour the pen draws with: the brush's solid colour, else colour 1 of
// its realization.
ULONG PenColor(BRUSHOBJ *pbo) {
  if (!pbo) return 0;
  if (pbo->iSolidColor != 0xFFFFFFFF) return pbo->iSolidColor;
  const RealizedBrush *pBrush = static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(pbo));
  return pBrush && pBrush->bValid == 1 ? pBrush->crColor1 : 0;
}

void WriteUByteAttrOp(PDEV *pPdev, BYTE value, BYTE attr, int op) {
  Xl_WriteUByte(pPdev, value, FALSE);
  Xl_WriteAttr(pPdev, attr);
  Xl_WriteOperator(pPdev, op);
}

// Selecting the page as the clip (no clip object, or a trivial one).
void SelectTrivialClip(PDEV *pPdev) {
  Xl_ClipToPageArea(pPdev);
  Xl_SetClipMode(pPdev, 0);
  Draw_ForgetClipPath(pPdev);
}

}  // namespace

int Draw_ReadLineAttrs(PDEV *pPdev, const LINEATTRS *pla, XFORMOBJ *pxo, PenDescription *pPen) {
  if (!pPen || !pla) return 0;
  int32_t nWidth;
  const BOOL bGeometric = (pla->fl & LA_GEOMETRIC) != 0;
  if (bGeometric) {
    nWidth = Truncate(pla->elWidth.e);
    XFORML xf;
    if (pxo && XFORMOBJ_iGetXform(pxo, &xf) == GX_SCALE)
      nWidth = Truncate(double(int64_t(nWidth) * 256) * double(xf.eM11)) >> 8;
  } else {
    nWidth = pla->elWidth.l;
  }
  if (nWidth < 0) nWidth = pPdev->nResoH == 300 ? 4 : 8;
  pPen->nWidth = nWidth;
  pPen->cStyle = 0;
  pPen->nKind = PEN_KIND_SOLID;
  BOOL bAnyDash = FALSE;
  if (pla->pstyle && pla->cstyle) {
    for (ULONG i = 0; i < pla->cstyle; ++i) {
      const int32_t v = bGeometric ? Truncate(pla->pstyle[i].e) : Truncate(double(pla->pstyle[i].l) * 12.0);
      pPen->Style[i] = v;
      if (v != 0) bAnyDash = TRUE;
    }
    if (bAnyDash) {
      pPen->cStyle = int32_t(pla->cstyle);
      pPen->nKind = PEN_KIND_STYLED;
    }
  }
  return 1;
}

int Draw_SetPen(PDEV *pPdev, LINEATTRS *pla, BRUSHOBJ *pbo, XFORMOBJ *pxo, BOOL bPrintBlackRequest) {
  const BOOL bGray = Record(pPdev).nColorMode == 1;
  const BOOL bPrintBlack = Draw_IsPrintBlack(pPdev, bPrintBlackRequest);
  if (!pla) {
    Xl_SetPenSource(pPdev, nullptr, TRUE);
    return 0;
  }
  Xl_SetColorSpace(pPdev, bGray ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB, nullptr, 0);
  // Dash arrays longer than a 16-bit count cannot be sent.
  const ULONG cStyle = pla->pstyle ? (pla->cstyle < 0xFFFF ? pla->cstyle : 0) : 0;
  LINEATTRS attrs = *pla;
  attrs.cstyle = cStyle;
  PenDescription *pPen = static_cast<PenDescription *>(GlobalAlloc(GPTR, Draw_PenDescriptionBytes(cStyle)));
  if (!pPen) return 1;
  Draw_ReadLineAttrs(pPdev, &attrs, pxo, pPen);

  const ULONG crColor = PenColor(pbo);
  if (bGray) {
    const BYTE g = Draw_GrayWithPrintBlack(crColor, bPrintBlack);
    Xl_SetPenSource(pPdev, &g, FALSE);
  } else {
    const BYTE rgb[3] = {BYTE(crColor), BYTE(crColor >> 8), BYTE(crColor >> 16)};
    Xl_SetPenSource(pPdev, rgb, FALSE);
  }
  Xl_SetPenWidth(pPdev, WORD(pPen->nWidth));

  // Every stroke has round caps and round joins.
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nLineCap != 1) {
    WriteUByteAttrOp(pPdev, 1, XLA_LINE_CAP_STYLE, XLOP_SET_LINE_CAP);
    c->nLineCap = 1;
  }
  if (c->nLineJoin != 1) {
    WriteUByteAttrOp(pPdev, 1, XLA_LINE_JOIN_STYLE, XLOP_SET_LINE_JOIN);
    c->nLineJoin = 1;
  }

  if (pPen->nKind == PEN_KIND_STYLED) {
    WORD *pDash = static_cast<WORD *>(GlobalAlloc(GPTR, size_t(pPen->cStyle) * sizeof(WORD)));
    if (pDash) {
      for (int32_t i = 0; i < pPen->cStyle; ++i) pDash[i] = WORD(pPen->Style[i]);
      Xl_SetLineDash(pPdev, pDash, WORD(pPen->cStyle));
      GlobalFree(pDash);
    }
  } else {
    Xl_SetLineDash(pPdev, nullptr, XL_DASH_SOLID);
  }
  GlobalFree(pPen);
  return 1;
}

int Draw_SetClip(PDEV *pPdev, CLIPOBJ *pco) {
  if (pPdev->bClipBypass) return 1;
  DrawDeviceState &d = pPdev->Draw;
  if (!pco) {
    d.nClipId = 0;
    memset(d.ClipKind, 0, sizeof(d.ClipKind));
    SelectTrivialClip(pPdev);
    return 1;
  }
  const RECTL rcl = pco->rclBounds;
  if (pco->iUniq == d.nClipId && d.ClipKind[0] == DC_RECT && pco->iDComplexity == DC_RECT &&
      memcmp(&rcl, &d.rclClip, sizeof(RECTL)) == 0)
    return 1;
  if (pco->iUniq != 0) {
    d.nClipId = pco->iUniq;
    d.ClipKind[0] = pco->iDComplexity;
    d.ClipKind[1] = pco->iFComplexity;
    d.ClipKind[2] = pco->iMode;
    d.ClipKind[3] = pco->fjOptions;
    if (pco->iDComplexity == DC_RECT) d.rclClip = rcl;
  }
  switch (pco->iDComplexity) {
    case DC_RECT:
      Xl_ClipToPageArea(pPdev);
      Xl_SetClipMode(pPdev, 1);
      Xl_WriteSetClipRectangle(pPdev, Clamp16(rcl.left), Clamp16(rcl.top), Clamp16(rcl.right), Clamp16(rcl.bottom));
      Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
      Xl_IntersectPageArea(pPdev);
      Draw_ForgetClipPath(pPdev);
      return 1;
    case DC_COMPLEX: {
      PATHOBJ *ppo = CLIPOBJ_ppoGetPath(pco);
      if (ppo) {
        Draw_OutputPath(pPdev, ppo, DRAW_PATH_CLIP);
        EngDeletePath(ppo);
      }
      return 1;
    }
    default:
      SelectTrivialClip(pPdev);
      return 1;
  }
}

void Draw_ForgetClipPath(PDEV *pPdev) {
  DrawDeviceState &d = pPdev->Draw;
  if (d.pClipPath) {
    for (int32_t i = 0; i < d.nClipPathRecords; ++i) {
      if (d.pClipPath[i].pptfx) GlobalFree(d.pClipPath[i].pptfx);
    }
    GlobalFree(d.pClipPath);
  }
  d.pClipPath = nullptr;
  d.nClipPathRecords = 0;
}

void Draw_ForgetClipIdentity(PDEV *pPdev) {
  pPdev->Draw.nClipId = 0;
  memset(pPdev->Draw.ClipKind, 0, sizeof(pPdev->Draw.ClipKind));
}
