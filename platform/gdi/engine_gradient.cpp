// EngGradientFill on bitmaps: rectangles shaded from edge to edge and
// triangles shaded between their corners.
//
// A rectangle covers the pixels from its smaller to its larger coordinates
// (the larger ones excluded); across it each 16-bit channel runs from the
// colour of the vertex on one edge to that of the other: at distance t from
// the first edge of a rectangle w pixels wide, (c1 x (w - t) + c2 x t) / w.
// A triangle covers the pixels whose centres lie inside it; a centre exactly
// on an edge belongs to the triangle that lies left of the edge (above it,
// for a horizontal edge), so that triangles sharing an edge cover each pixel
// once. Its colour is the mean of
// the corner colours weighted by the centre's barycentric coordinates,
// rounded down. The high byte of each channel makes the RGB colour.
#include <algorithm>
#include <cstdint>

#include "engine_internal.h"

namespace gdi {
namespace {

ULONG rgbOf(uint64_t r, uint64_t g, uint64_t b) {
  return ULONG(r >> 8 & 0xFF) | ULONG(g >> 8 & 0xFF) << 8 | ULONG(b >> 8 & 0xFF) << 16;
}

struct Target {
  const PixelView *view;
  const std::vector<RECTL> *clip;
  const ColorTranslation *xlate;
};

void fillRect(const Target &t, const TRIVERTEX &a, const TRIVERTEX &b, bool vertical) {
  RECTL area = orderedRect({a.x, a.y, b.x, b.y});
  // The vertex on the first edge (left, or top for vertical shading).
  bool aFirst = vertical ? a.y <= b.y : a.x <= b.x;
  const TRIVERTEX &c1 = aFirst ? a : b;
  const TRIVERTEX &c2 = aFirst ? b : a;
  uint64_t w = vertical ? uint64_t(int64_t(area.bottom) - area.top) : uint64_t(int64_t(area.right) - area.left);
  if (w == 0) return;
  for (const RECTL &c : *t.clip) {
    RECTL part = intersectRect(c, area);
    for (LONG y = part.top; y < part.bottom; ++y) {
      for (LONG x = part.left; x < part.right; ++x) {
        uint64_t d = vertical ? uint64_t(int64_t(y) - area.top) : uint64_t(int64_t(x) - area.left);
        uint64_t r = (c1.Red * (w - d) + c2.Red * d) / w;
        uint64_t g = (c1.Green * (w - d) + c2.Green * d) / w;
        uint64_t bl = (c1.Blue * (w - d) + c2.Blue * d) / w;
        t.view->put(x, y, (*t.xlate)(rgbOf(r, g, bl)) & t.view->valueMask);
      }
    }
  }
}

// Twice the signed area spanned by a->b and a->p, with doubled coordinates.
__int128 edge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
  return __int128(bx - ax) * (py - ay) - __int128(by - ay) * (px - ax);
}

// Whether a centre exactly on the edge a->b belongs to the triangle.
bool ownsEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  int64_t dy = by - ay, dx = bx - ax;
  return dy > 0 || (dy == 0 && dx < 0);
}

void fillTriangle(const Target &t, TRIVERTEX v0, TRIVERTEX v1, TRIVERTEX v2) {
  // Doubled coordinates put pixel centres on odd integers.
  auto X = [](const TRIVERTEX &v) { return int64_t(v.x) * 2; };
  auto Y = [](const TRIVERTEX &v) { return int64_t(v.y) * 2; };
  __int128 area = edge(X(v0), Y(v0), X(v1), Y(v1), X(v2), Y(v2));
  if (area == 0) return;
  if (area < 0) {
    std::swap(v1, v2);
    area = -area;
  }
  RECTL box = {std::min({v0.x, v1.x, v2.x}), std::min({v0.y, v1.y, v2.y}), std::max({v0.x, v1.x, v2.x}),
               std::max({v0.y, v1.y, v2.y})};
  bool own0 = ownsEdge(X(v1), Y(v1), X(v2), Y(v2));
  bool own1 = ownsEdge(X(v2), Y(v2), X(v0), Y(v0));
  bool own2 = ownsEdge(X(v0), Y(v0), X(v1), Y(v1));
  for (const RECTL &c : *t.clip) {
    RECTL part = intersectRect(c, box);
    for (LONG y = part.top; y < part.bottom; ++y) {
      int64_t py = int64_t(y) * 2 + 1;
      for (LONG x = part.left; x < part.right; ++x) {
        int64_t px = int64_t(x) * 2 + 1;
        __int128 w0 = edge(X(v1), Y(v1), X(v2), Y(v2), px, py);
        __int128 w1 = edge(X(v2), Y(v2), X(v0), Y(v0), px, py);
        __int128 w2 = edge(X(v0), Y(v0), X(v1), Y(v1), px, py);
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
        auto mix = [&](COLOR16 a, COLOR16 b, COLOR16 d) {
          return uint64_t((w0 * a + w1 * b + w2 * d) / area);
        };
        ULONG rgb = rgbOf(mix(v0.Red, v1.Red, v2.Red), mix(v0.Green, v1.Green, v2.Green),
                          mix(v0.Blue, v1.Blue, v2.Blue));
        t.view->put(x, y, (*t.xlate)(rgb) & t.view->valueMask);
      }
    }
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL EngGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL *prclExtents, POINTL *, ULONG ulMode) {
  recordEngineCall("EngGradientFill");
  if (!psoDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (isDriverSurface(psoDest)) return TRUE;
  ULONG mode = ulMode & GRADIENT_FILL_OP_FLAG;
  if (mode > GRADIENT_FILL_TRIANGLE || (nMesh && (!pMesh || !pVertex))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every mesh must name vertices that exist before anything is drawn.
  const ULONG *indexes = static_cast<const ULONG *>(pMesh);
  ULONG perMesh = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  for (uint64_t i = 0; i < uint64_t(nMesh) * perMesh; ++i) {
    if (indexes[i] >= nVertex) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  PixelView view;
  if (!pixelViewOf(psoDest, &view)) return FALSE;
  RECTL bounds = {0, 0, view.cx, view.cy};
  RECTL limit = prclExtents ? intersectRect(orderedRect(*prclExtents), bounds) : bounds;
  std::vector<RECTL> clip;
  if (!clipRectangles(pco, limit, &clip)) return FALSE;
  ColorTranslation xlate(pxlo);
  Target target = {&view, &clip, &xlate};
  for (ULONG m = 0; m < nMesh && !clip.empty(); ++m) {
    const ULONG *ix = indexes + size_t(m) * perMesh;
    if (mode == GRADIENT_FILL_TRIANGLE) fillTriangle(target, pVertex[ix[0]], pVertex[ix[1]], pVertex[ix[2]]);
    else fillRect(target, pVertex[ix[0]], pVertex[ix[1]], mode == GRADIENT_FILL_RECT_V);
  }
  markDrawn(psoDest);
  return TRUE;
}
