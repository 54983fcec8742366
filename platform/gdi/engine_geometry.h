// Geometry shared by the engine's rasterisers and GDI's own drawing: paths
// flattened to polylines, dashes, wide lines turned into outlines, and
// polygons turned into spans of pixels. Not exported.
#pragma once

#include <functional>
#include <vector>

#include "win/winddi.h"

namespace gdi {

struct PointD {
  double x, y;
};

// A flattened figure of a path, in pixels.
struct Polyline {
  std::vector<PointD> points;
  bool closed = false;
};

// The figures of a path with every curve flattened (PATHOBJ points in 28.4).
BOOL flattenPath(PATHOBJ *ppo, std::vector<Polyline> *out);
// Appends a cubic Bézier curve from p0 (not added) to p3 as lines.
void flattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD> *out);

// A 2 x 2 matrix and offset from world to device units.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  PointD apply(PointD p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  bool invert(Affine *inv) const;
};

// The outline of a wide line (LA_GEOMETRIC) as polygons in device units, to
// be filled with the non-zero winding rule. Widths, dashes and the miter
// limit are world units of the transform.
std::vector<std::vector<PointD>> widenPolylines(const std::vector<Polyline> &lines, const LINEATTRS &la,
                                                const Affine &toDevice);

// Calls span(y, x0, x1) for every run of pixels [x0, x1) of row y whose
// centres lie inside the polygons, within the rows [top, bottom). The centre
// of pixel (x, y) is the point (x, y): edges at integers leave out the right
// and bottom pixels.
void polygonSpans(const std::vector<std::vector<PointD>> &polygons, bool winding, LONG top, LONG bottom,
                  const std::function<void(LONG, LONG, LONG)> &span);

// Calls pixel(x, y) for the pixels of a one-pixel line from (x0, y0) to
// (x1, y1), the last pixel left out when skipLast; styled lines take the
// style array (lengths in pixels, dash first) and carry their position in
// *stylePos from line to line.
void cosmeticLine(LONG x0, LONG y0, LONG x1, LONG y1, bool skipLast, const std::vector<LONG> &style, bool alternate,
                  LONG *stylePos, const std::function<void(LONG, LONG)> &pixel);

}  // namespace gdi
