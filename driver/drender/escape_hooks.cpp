// The escape hook.
#include "hooks.h"

extern "C" ULONG DrvEscape(SURFOBJ *pso, ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (!SurfacePdev(pso)) return InvalidParameter<ULONG>(0);
  return 0;
}
