// Transform objects: a 2 x 2 matrix and an offset, applied to points.
#include <cmath>

#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {
namespace {

struct Xform : EngineObject {
  static constexpr BYTE kKind = ENGINE_XFORM;
  Xform() : EngineObject(kKind) {}
  const void *pub() const { return &xo; }

  XFORMOBJ xo{};
  XFORML m{};
};

ULONG complexityOf(const XFORML &m) {
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
}

// Rounds to the nearest integer (halves away from zero), saturated to a LONG.
LONG roundLong(double v) {
  if (!(v > -2147483648.0)) return LONG(-2147483647 - 1);
  if (!(v < 2147483647.0)) return LONG(2147483647);
  return LONG(std::lround(v));
}

}  // namespace
}  // namespace gdi

using namespace gdi;

XFORMOBJ *Standin_EngCreateXformObj(const XFORML *pxform) {
  if (!pxform) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Xform *x = createRegistered<Xform>();
  if (!x) return nullptr;
  x->m = *pxform;
  return &x->xo;
}

VOID Standin_EngDeleteXformObj(XFORMOBJ *pxo) { unregisterObject(pxo, ENGINE_XFORM); }

ULONG XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform) {
  const Xform *x = lookup<Xform>(pxo);
  if (!x) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  if (pxform) *pxform = x->m;
  return complexityOf(x->m);
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ *pxo, FLOATOBJ_XFORM *pxfo) {
  const Xform *x = lookup<Xform>(pxo);
  if (!x) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  if (pxfo) *pxfo = {x->m.eM11, x->m.eM12, x->m.eM21, x->m.eM22, x->m.eDx, x->m.eDy};
  return complexityOf(x->m);
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  const Xform *x = lookup<Xform>(pxo);
  if (!x || iMode > XF_INV_FXTOL || (cPoints && (!pvIn || !pvOut))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  double a = x->m.eM11, b = x->m.eM12, c = x->m.eM21, d = x->m.eM22, dx = x->m.eDx, dy = x->m.eDy;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The inverse of (x, y) -> (x a + y c + dx, x b + y d + dy).
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  // POINTL and POINTFIX have the same layout; in and out may be the same array.
  const LONG *in = static_cast<const LONG *>(pvIn);
  LONG *out = static_cast<LONG *>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    double px = in[2 * i] * inScale, py = in[2 * i + 1] * inScale;
    double qx = px * a + py * c + dx, qy = px * b + py * d + dy;
    out[2 * i] = roundLong(qx * outScale);
    out[2 * i + 1] = roundLong(qy * outScale);
  }
  return TRUE;
}
