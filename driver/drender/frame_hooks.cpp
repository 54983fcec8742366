// The document, page and band framing hooks.
#include "hooks.h"

extern "C" BOOL DrvStartDoc(SURFOBJ *pso, LPWSTR, DWORD) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}

extern "C" BOOL DrvStartPage(SURFOBJ *pso) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}

extern "C" BOOL DrvSendPage(SURFOBJ *pso) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}

extern "C" BOOL DrvEndDoc(SURFOBJ *pso, FLONG) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}

extern "C" BOOL DrvStartBanding(SURFOBJ *pso, POINTL *) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}

extern "C" BOOL DrvNextBand(SURFOBJ *pso, POINTL *) {
  if (!SurfacePdev(pso)) return InvalidParameter(FALSE);
  return FALSE;
}
