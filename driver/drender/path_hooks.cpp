// The brush and path hooks.
#include "hooks.h"

// Whether or not the target surface has a device record, no brush is realized here. The call
// returns FALSE with a record, and on the no-record path it returns what InvalidParameter gives
// for FALSE.
extern "C" BOOL DrvRealizeBrush(BRUSHOBJ *, SURFOBJ *psoTarget, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG) {
  if (!SurfacePdev(psoTarget)) return InvalidParameter(FALSE);
  return FALSE;
}

// Both paths return FALSE. The record check only separates surfaces for which SurfacePdev finds no
// record.
extern "C" BOOL DrvPaint(SURFOBJ *pso, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX) {
  if (!SurfacePdev(pso)) return FALSE;
  return FALSE;
}

extern "C" BOOL DrvFillPath(SURFOBJ *pso, PATHOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX, FLONG) {
  if (!SurfacePdev(pso)) return FALSE;
  return FALSE;
}

// Among these hooks, only this one hands a surface without a device record to
// EngStrokeAndFillPath, with every argument unchanged. A surface with a record gets FALSE.
extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                                     LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  if (!SurfacePdev(pso))
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  return FALSE;
}

// Like DrvPaint, DrvFillPath and DrvStrokePath, this returns FALSE on both paths.
extern "C" BOOL DrvLineTo(SURFOBJ *pso, CLIPOBJ *, BRUSHOBJ *, LONG, LONG, LONG, LONG, RECTL *, MIX) {
  if (!SurfacePdev(pso)) return FALSE;
  return FALSE;
}

extern "C" BOOL DrvStrokePath(SURFOBJ *pso, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, POINTL *, LINEATTRS *, MIX) {
  if (!SurfacePdev(pso)) return FALSE;
  return FALSE;
}
