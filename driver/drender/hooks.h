// The drawing hooks of the rendering library and what every hook does first:
// find the device record behind its surface or handle, or refuse a record that
// fails its check.
#pragma once

#include "drender.h"

// The device record behind a surface, or null when the record fails its check.
inline PDEV *SurfacePdev(SURFOBJ *pso) {
  if (!pso || !Pdev_IsValid(pso->dhpdev)) return nullptr;
  return reinterpret_cast<PDEV *>(pso->dhpdev);
}

inline PDEV *CheckedPdev(DHPDEV dhpdev) { return Pdev_IsValid(dhpdev) ? reinterpret_cast<PDEV *>(dhpdev) : nullptr; }

template <typename T>
T InvalidParameter(T result) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

// Bitmap hooks (blit_hooks.cpp).
extern "C" BOOL DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                          RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                          ROP4 rop4);
extern "C" BOOL DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                              COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                              POINTL *pptlMask, ULONG iMode);
extern "C" BOOL DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                            POINTL *pptlSrc);
extern "C" BOOL DrvGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex, ULONG nVertex,
                                PVOID pMesh, ULONG nMesh, RECTL *prclExtents, POINTL *pptlDitherOrg, ULONG ulMode);
extern "C" BOOL DrvStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                 COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                                 POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, DWORD rop4);

// Text and font hooks (font_hooks.cpp).
extern "C" BOOL DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra, RECTL *prclOpaque,
                           BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix);
extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ *);
extern "C" PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR *);
extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR *);
extern "C" LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ *, ULONG, HGLYPH, GLYPHDATA *, PVOID, ULONG);
extern "C" void DrvDestroyFont(FONTOBJ *);
extern "C" LONG DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ *, HGLYPH, BOOL, GLYPHDATA *, ULONG, TTPOLYGONHEADER *);

// Brush and path hooks (path_hooks.cpp).
extern "C" BOOL DrvRealizeBrush(BRUSHOBJ *, SURFOBJ *psoTarget, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG);
extern "C" BOOL DrvPaint(SURFOBJ *pso, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX);
extern "C" BOOL DrvFillPath(SURFOBJ *pso, PATHOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX, FLONG);
extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                                     LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions);
extern "C" BOOL DrvLineTo(SURFOBJ *pso, CLIPOBJ *, BRUSHOBJ *, LONG, LONG, LONG, LONG, RECTL *, MIX);
extern "C" BOOL DrvStrokePath(SURFOBJ *pso, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, POINTL *, LINEATTRS *, MIX);

// Document, page and band framing (frame_hooks.cpp).
extern "C" BOOL DrvStartDoc(SURFOBJ *pso, LPWSTR, DWORD);
extern "C" BOOL DrvStartPage(SURFOBJ *pso);
extern "C" BOOL DrvSendPage(SURFOBJ *pso);
extern "C" BOOL DrvEndDoc(SURFOBJ *pso, FLONG);
extern "C" BOOL DrvStartBanding(SURFOBJ *pso, POINTL *);
extern "C" BOOL DrvNextBand(SURFOBJ *pso, POINTL *);

// Escapes (escape_hooks.cpp).
extern "C" ULONG DrvEscape(SURFOBJ *pso, ULONG, ULONG, PVOID, ULONG, PVOID);

// Device reset (reset_pdev.cpp).
extern "C" BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
