// The path hooks: lines, strokes, fills and paints written as PCL XL paths.
// Brush realization is in brush_select.cpp.
#include "draw/brush_select.h"
#include "draw/clip_select.h"
#include "output/gstate_cache.h"
#include "hooks.h"
#include "draw/path_output.h"

namespace {

// Hook mask bits of the device record.
constexpr DWORD kHookLineTo = 0x20000;
constexpr DWORD kHookPaths = 0x40000;

// What the path hooks do first, once the record is known to be valid: mark
// the page as drawn on, and tell whether to draw (1), to succeed without
// output (0: not the vector band, or output suppressed) or to fail (-1: the
// hook is not enabled, or the clip cannot be set).
int BeginDrawing(PDEV *pPdev, CLIPOBJ *pco, DWORD dwHookBit) {
  pPdev->dwPageMarks = 1;
  const int32_t iBand = pPdev->iBand;
  const BOOL bVectorBand =
      iBand >= 0 && iBand < PDEV_BAND_ENTRIES && (pPdev->Bands[iBand].dwFlags & PDEV_BAND_DRAWN) != 0;
  if (!bVectorBand || pPdev->bOutputSuppressed) return 0;
  if (dwHookBit && !(pPdev->dwDrawSwitch & dwHookBit)) return -1;
  if (!Draw_SetClip(pPdev, pco)) return -1;
  return 1;
}

// The fill rule of the fill options.
inline BYTE FillModeOf(FLONG flOptions) { return (flOptions & FP_ALTERNATEMODE) ? 1 : 0; }

// The path painted with the brush and pen selected, under the options' fill rule.
void FillOutline(PDEV *pPdev, PATHOBJ *ppo, FLONG flOptions) {
  Xl_SetFillMode(pPdev, FillModeOf(flOptions));
  Xl_WriteNewPath(pPdev);
  Draw_OutputPath(pPdev, ppo, DRAW_PATH_DRAW);
  Xl_WritePaintPath(pPdev);
}

}  // namespace

extern "C" BOOL DrvLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL *,
                          MIX mix) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return FALSE;
  const int nBegin = BeginDrawing(pPdev, pco, kHookLineTo);
  if (nBegin <= 0) return nBegin == 0;
  Draw_SetBrush(pPdev, nullptr, nullptr, FALSE);
  Xl_SetRop3(pPdev, Xl_MixToRop3(mix));
  LINEATTRS la = {};
  la.fl = LA_ALTERNATE;
  la.iJoin = JOIN_BEVEL;
  la.iEndCap = ENDCAP_BUTT;
  la.elWidth.l = 1;
  Draw_SetPen(pPdev, &la, pbo, nullptr, FALSE);
  Xl_SetFillMode(pPdev, 0);
  Xl_WriteNewPath(pPdev);
  Xl_SetCursor(pPdev, Xl_ClampCoord(x1), Xl_ClampCoord(y1));
  const POINTL ptEnd = {Xl_ClampCoord(x2), Xl_ClampCoord(y2)};
  Xl_WriteLinePath(pPdev, 1, &ptEnd);
  Xl_WritePaintPath(pPdev);
  return TRUE;
}

extern "C" BOOL DrvStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *,
                              LINEATTRS *plineattrs, MIX mix) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return FALSE;
  const int nBegin = BeginDrawing(pPdev, pco, kHookPaths);
  if (nBegin <= 0) return nBegin == 0;
  Draw_SetBrush(pPdev, nullptr, nullptr, FALSE);
  Xl_SetRop3(pPdev, Xl_MixToRop3(mix));
  Draw_SetPen(pPdev, plineattrs, pbo, pxo, FALSE);
  Xl_SetFillMode(pPdev, 0);
  Xl_WriteNewPath(pPdev);
  Draw_OutputPath(pPdev, ppo, DRAW_PATH_DRAW);
  Xl_WritePaintPath(pPdev);
  return TRUE;
}

extern "C" BOOL DrvFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return FALSE;
  const int nBegin = BeginDrawing(pPdev, pco, kHookPaths);
  if (nBegin <= 0) return nBegin == 0;
  Draw_IsSolidBrush(pPdev, pbo);
  // The watermark's background is drawn over the page on models that draw
  // watermarks the second way.
  const BOOL bWatermarkBackground = g_Drender.pModel && g_Drender.pModel->Watermark_DrawType == 2 &&
                                    pPdev->bWatermarkMode && pPdev->Settings.DriverDM.OemDev.WmkInfo.bBkGrnd;
  Draw_SetFillBrush(pPdev, pbo, pptlBrushOrg, TRUE, bWatermarkBackground ? 0xA8 : Xl_MixToRop3(mix),
                    Draw_MixLeavesBackground(mix));
  Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
  FillOutline(pPdev, ppo, flOptions);
  return TRUE;
}

extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                                     LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev)
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  pPdev->dwPageMarks = 1;
  const int32_t iBand = pPdev->iBand;
  const BOOL bVectorBand =
      iBand >= 0 && iBand < PDEV_BAND_ENTRIES && (pPdev->Bands[iBand].dwFlags & PDEV_BAND_DRAWN) != 0;
  if (!bVectorBand || pPdev->bOutputSuppressed) return TRUE;
  if (!(pPdev->dwDrawSwitch & kHookPaths))
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  if (!Draw_SetClip(pPdev, pco)) return FALSE;
  Draw_IsSolidBrush(pPdev, pboFill);
  if (Draw_MixLeavesBackground(mixFill) && Draw_HatchOf(pboFill)) {
    // Pattern transparency would leave out a white outline too: the hatch
    // is filled first, then the outline is stroked opaque over it.
    Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
    Draw_SetFillBrush(pPdev, pboFill, pptlBrushOrg, TRUE, Xl_MixToRop3(mixFill), TRUE);
    FillOutline(pPdev, ppo, flOptions);
    Draw_SetBrush(pPdev, nullptr, nullptr, FALSE);
    Xl_SetRop3(pPdev, Xl_MixToRop3(mixFill));
    Draw_IsSolidBrush(pPdev, pboStroke);
    Draw_SetPen(pPdev, plineattrs, pboStroke, pxo, TRUE);
    FillOutline(pPdev, ppo, flOptions);
    return TRUE;
  }
  Draw_IsSolidBrush(pPdev, pboStroke);
  Draw_SetPen(pPdev, plineattrs, pboStroke, pxo, FALSE);
  Draw_SetBrush(pPdev, pboFill, pptlBrushOrg, TRUE);
  Xl_SetRop3(pPdev, Xl_MixToRop3(mixFill));
  Draw_IsSolidBrush(pPdev, pboStroke);
  Draw_SetPen(pPdev, plineattrs, pboStroke, pxo, TRUE);
  FillOutline(pPdev, ppo, flOptions);
  return TRUE;
}

extern "C" BOOL DrvPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return FALSE;
  const int nBegin = BeginDrawing(pPdev, pco, 0);
  if (nBegin <= 0) return nBegin == 0;
  Draw_IsSolidBrush(pPdev, pbo);
  Draw_SetFillBrush(pPdev, pbo, pptlBrushOrg, TRUE, Xl_MixToRop3(mix), Draw_MixLeavesBackground(mix));
  Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
  Xl_SetFillMode(pPdev, 0);
  if (!pco) return TRUE;
  const auto rectangle = [pPdev](const RECTL &r) {
    Xl_WriteRectangle(pPdev, int16_t(Xl_ClampCoord(r.left)), int16_t(Xl_ClampCoord(r.top)),
                      int16_t(Xl_ClampCoord(r.right)), int16_t(Xl_ClampCoord(r.bottom)));
  };
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    rectangle(pco->rclBounds);
  } else if (pco->iDComplexity == DC_COMPLEX) {
    struct {
      ULONG c;
      RECTL arcl[20];
    } rects;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL bMore;
    do {
      rects.c = 0;
      bMore = CLIPOBJ_bEnum(pco, sizeof(rects), reinterpret_cast<ULONG *>(&rects));
      const ULONG n = rects.c < 20 ? rects.c : 20;
      for (ULONG i = 0; i < n; ++i) rectangle(rects.arcl[i]);
    } while (bMore);
  }
  return TRUE;
}
