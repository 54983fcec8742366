// The text and font hooks.
#include "hooks.h"

extern "C" BOOL DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra, RECTL *prclOpaque,
                           BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  if (!SurfacePdev(pso))
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  return FALSE;
}

extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ *) { return 0; }

extern "C" PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR *) {
  if (!CheckedPdev(dhpdev)) return InvalidParameter<PIFIMETRICS>(nullptr);
  return nullptr;
}

extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR *) {
  if (!CheckedPdev(dhpdev)) return InvalidParameter<PVOID>(nullptr);
  return nullptr;
}

extern "C" LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ *, ULONG, HGLYPH, GLYPHDATA *, PVOID, ULONG) {
  if (!CheckedPdev(dhpdev)) return InvalidParameter<LONG>(static_cast<LONG>(FD_ERROR));
  return static_cast<LONG>(FD_ERROR);
}

extern "C" void DrvDestroyFont(FONTOBJ *) {}

extern "C" LONG DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ *, HGLYPH, BOOL, GLYPHDATA *, ULONG, TTPOLYGONHEADER *) {
  if (!CheckedPdev(dhpdev)) return InvalidParameter<LONG>(static_cast<LONG>(FD_ERROR));
  return static_cast<LONG>(FD_ERROR);
}
