// The bitmap hooks: block transfers, stretching and gradients. An invalid
// record hands the call to the engine.
#include "hooks.h"

// When the target surface yields no device record, EngBitBlt receives every argument as given,
// including the mask, brush and four-operand raster code, so the engine does the whole transfer.
extern "C" BOOL DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                          RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                          ROP4 rop4) {
  if (!SurfacePdev(psoTrg))
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  return FALSE;
}

// Only the destination surface is checked; the source surface, halftone origin and stretch mode go
// to EngStretchBlt as given.
extern "C" BOOL DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                              COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                              POINTL *pptlMask, ULONG iMode) {
  if (!SurfacePdev(psoDest))
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  return FALSE;
}

// With no brush or mask in this call, the destination check alone decides whether EngCopyBits
// copies the bits.
extern "C" BOOL DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                            POINTL *pptlSrc) {
  if (!SurfacePdev(psoDest)) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  return FALSE;
}

// The vertex and mesh arrays and their counts reach EngGradientFill untouched, and ulMode selects
// the kind of fill there.
extern "C" BOOL DrvGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex, ULONG nVertex,
                                PVOID pMesh, ULONG nMesh, RECTL *prclExtents, POINTL *pptlDitherOrg, ULONG ulMode) {
  if (!SurfacePdev(psoDest))
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  return FALSE;
}

// The same destination test as DrvStretchBlt, with the brush and raster code also passed to
// EngStretchBltROP.
extern "C" BOOL DrvStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                 COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                                 POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, DWORD rop4) {
  if (!SurfacePdev(psoDest))
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            pbo, rop4);
  return FALSE;
}
