// Geometry of the rasterisers: flattening, dashing, widening, polygon spans
// and one-pixel lines.
#include "engine_geometry.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Coordinates are kept within this many pixels of the origin, so that the
// integer conversions of the rasterisers never overflow.
constexpr double kCoordLimit = double(1 << 26);

// Applied to each transformed outline point and to each polygon vertex before spans are computed.
// The limit of 2^26 = 67,108,864 keeps coordinates and their ceilings well inside LONG.
double clampCoord(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

// POINTFIX holds sixteenths of a pixel, so x = 40 becomes 2.5.
PointD fixToPoint(const POINTFIX &p) { return {p.x / 16.0, p.y / 16.0}; }

double length(PointD a, PointD b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Shoelace formula: the result is positive for one turning sense and negative for the other. The
// square (0,0), (1,0), (1,1), (0,1) sums 0 + 1 + 1 + 0 = 2 and gives 1.
double signedArea(const std::vector<PointD> &poly) {
  double a = 0;
  for (size_t i = 0, n = poly.size(); i < n; ++i) {
    const PointD &p = poly[i], &q = poly[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Collects the polygons that together cover a widened line. Pieces are built in world space, where
// half is half the pen width, and each is moved to device space as it is added. toDevice is a
// reference, so its Affine must outlive the Outline.
struct Outline {
  const Affine &toDevice;
  double half;
  int circleSteps;
  std::vector<std::vector<PointD>> polygons;

  void add(std::vector<PointD> poly) {
    if (poly.size() < 3) return;
    // Every polygon is turned to the same sense before the transform, so that under a winding fill
    // overlapping pieces add up rather than cancel.
    if (signedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
    for (PointD &p : poly) {
      p = toDevice.apply(p);
      p = {clampCoord(p.x), clampCoord(p.y)};
    }
    polygons.push_back(std::move(poly));
  }

  // A regular polygon with circleSteps corners and radius half, standing in for a round cap or a
  // round join.
  void circle(PointD c) {
    std::vector<PointD> poly;
    for (int i = 0; i < circleSteps; ++i) {
      double t = 2 * kPi * i / circleSteps;
      poly.push_back({c.x + half * std::cos(t), c.y + half * std::sin(t)});
    }
    add(std::move(poly));
  }

  // A box reaching half past p along the unit direction d, and half to each side of it. For
  // example, p = (0,0), d = (1,0) and half = 2 give (0,2), (2,2), (2,-2) and (0,-2).
  void squareCap(PointD p, PointD d) {
    PointD n = {-d.y * half, d.x * half}, e = {d.x * half, d.y * half};
    add({{p.x + n.x, p.y + n.y}, {p.x + n.x + e.x, p.y + n.y + e.y}, {p.x - n.x + e.x, p.y - n.y + e.y}, {p.x - n.x, p.y - n.y}});
  }

  // The rectangle of width 2·half around a-b, where n is the unit normal scaled to half. A
  // zero-length segment adds nothing, since its normal would need a division by zero.
  void segment(PointD a, PointD b) {
    double len = length(a, b);
    if (len == 0) return;
    PointD n = {-(b.y - a.y) / len * half, (b.x - a.x) / len * half};
    add({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
  }

  // Fills the wedge at vertex v between segments with the unit directions d1 and d2. A straight
  // continuation needs no piece.
  void join(PointD v, PointD d1, PointD d2, ULONG iJoin, double miterLimit) {
    double cross = d1.x * d2.y - d1.y * d2.x;
    double dot = d1.x * d2.x + d1.y * d2.y;
    if (std::fabs(cross) < 1e-12 && dot > 0) return;  // straight on
    if (iJoin == JOIN_ROUND) {
      circle(v);
      return;
    }
    // The sign of cross says which way the path turns. s points both normals to the outer side of
    // the turn, where a gap opens between the two segment rectangles.
    double s = cross > 0 ? -1 : 1;  // the outer side
    PointD n1 = {-d1.y * half * s, d1.x * half * s}, n2 = {-d2.y * half * s, d2.x * half * s};
    PointD a = {v.x + n1.x, v.y + n1.y}, b = {v.x + n2.x, v.y + n2.y};
    double c = (n1.x * n2.x + n1.y * n2.y) / (half * half);  // cosine between the normals
    // ratio is the miter's length over half, which is 1/cos of half the angle between the normals.
    // At a right angle, c = 0, ratio = √2 ≈ 1.414 and m = v + n1 + n2, the outer corner. Past the
    // limit, or with nearly opposite normals where 1 + c is almost zero, the bevel triangle v, a,
    // b is used instead. A limit below 1 counts as 1.
    if (iJoin == JOIN_MITER && c > -0.999999) {
      double ratio = std::sqrt(2 / (1 + c));
      if (ratio <= std::max(miterLimit, 1.0)) {
        PointD m = {v.x + (n1.x + n2.x) / (1 + c), v.y + (n1.y + n2.y) / (1 + c)};
        add({v, a, m, b});
        return;
      }
    }
    add({v, a, b});
  }
};

// Unit vector from a to b. Coincident points give (1,0), so caps and joins still get a direction.
PointD direction(PointD a, PointD b) {
  double len = length(a, b);
  return len == 0 ? PointD{1, 0} : PointD{(b.x - a.x) / len, (b.y - a.y) / len};
}

// The dashes of a polyline (open pieces) under a style of world lengths.
std::vector<Polyline> dashes(const Polyline &line, const std::vector<double> &style, bool startGap) {
  std::vector<Polyline> out;
  std::vector<PointD> pts = line.points;
  if (line.closed && !pts.empty()) pts.push_back(pts.front());
  size_t idx = 0;
  // remain is the length left of the current dash or gap, so style must not be empty. A closed
  // line gets its first point repeated at the end, so that the closing edge is dashed too.
  double remain = style[0];
  bool on = !startGap;
  Polyline current;
  if (on && !pts.empty()) current.points.push_back(pts[0]);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    PointD a = pts[i], b = pts[i + 1];
    double len = length(a, b), t = 0;
    // Example: one segment of length 10 with style {3, 2}, starting on. Dashes 0–3 and 5–8 are
    // emitted, and the gap 8–10 is left in progress. remain ends at 0, so the next segment
    // switches at its very start.
    while (len - t > remain) {
      t += remain;
      PointD p = {a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
      if (on) {
        current.points.push_back(p);
        out.push_back(std::move(current));
        current = Polyline();
      } else {
        current.points.push_back(p);
      }
      on = !on;
      idx = (idx + 1) % style.size();
      remain = style[idx];
    }
    remain -= len - t;
    if (on) current.points.push_back(b);
  }
  // A dash still open at the end is kept only if it has at least two points.
  if (on && current.points.size() > 1) out.push_back(std::move(current));
  return out;
}

}  // namespace

// Inverts the 2x2 part by the adjugate over the determinant, then runs the translation back
// through it. A determinant smaller than 1e-12 in size counts as singular and leaves inv
// untouched.
bool Affine::invert(Affine *inv) const {
  double det = m11 * m22 - m12 * m21;
  if (std::fabs(det) < 1e-12) return false;
  inv->m11 = m22 / det;
  inv->m12 = -m12 / det;
  inv->m21 = -m21 / det;
  inv->m22 = m11 / det;
  inv->dx = -(dx * inv->m11 + dy * inv->m21);
  inv->dy = -(dx * inv->m12 + dy * inv->m22);
  return true;
}

// Appends the points at t = 1/n up to 1, but not p0, which the caller already holds. n grows with
// the square root of the control polygon's length: a length of 50 gives sqrt(100) = 10 segments. n
// is clamped to 1..1024.
void flattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD> *out) {
  double len = length(p0, p1) + length(p1, p2) + length(p2, p3);
  int n = int(std::clamp(std::ceil(std::sqrt(2 * len)), 1.0, 1024.0));
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out->push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

// Turns each subpath into a polyline of points in pixels. A record with PD_BEGINSUBPATH, or any
// record that arrives with no polyline open, starts a new polyline at its first point.
BOOL flattenPath(PATHOBJ *ppo, std::vector<Polyline> *out) {
  out->clear();
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  bool more;
  Polyline *current = nullptr;
  do {
    more = PATHOBJ_bEnum(ppo, &pd) != FALSE;
    // An empty record is skipped, but the loop still ends only when PATHOBJ_bEnum returns FALSE.
    if (!pd.count || !pd.pptfx) continue;
    ULONG i = 0;
    if ((pd.flags & PD_BEGINSUBPATH) || !current) {
      out->emplace_back();
      current = &out->back();
      current->points.push_back(fixToPoint(pd.pptfx[0]));
      i = (pd.flags & PD_BEGINSUBPATH) ? 1 : 0;
    }
    if (pd.flags & PD_BEZIERS) {
      // Bézier records come in triples of control, control and end point. Each curve starts from
      // the polyline's last point.
      for (; i + 2 < pd.count; i += 3)
        flattenBezier(current->points.back(), fixToPoint(pd.pptfx[i]), fixToPoint(pd.pptfx[i + 1]),
                      fixToPoint(pd.pptfx[i + 2]), &current->points);
    } else {
      for (; i < pd.count; ++i) current->points.push_back(fixToPoint(pd.pptfx[i]));
    }
    if (pd.flags & PD_CLOSEFIGURE) current->closed = true;
    // After PD_ENDSUBPATH, the next record starts a new polyline.
    if (pd.flags & PD_ENDSUBPATH) current = nullptr;
  } while (more);
  return TRUE;
}

// The input points are device pixels. They are taken back to world space so that width, dash
// lengths and the miter limit apply there, and the Outline carries each piece forward to device
// space. A singular transform makes both directions the identity.
std::vector<std::vector<PointD>> widenPolylines(const std::vector<Polyline> &lines, const LINEATTRS &la,
                                                const Affine &toDeviceIn) {
  Affine toDevice = toDeviceIn, toWorld;
  if (!toDevice.invert(&toWorld)) {
    toDevice = Affine();
    toWorld = Affine();
  }
  double width = (la.fl & LA_GEOMETRIC) ? double(la.elWidth.e) : double(la.elWidth.l);
  // A zero, negative or NaN width becomes 1. NaN fails the > test.
  if (!(width > 0)) width = 1;
  double det = std::fabs(toDevice.m11 * toDevice.m22 - toDevice.m12 * toDevice.m21);
  // sqrt(|det|) is the transform's area scale. A device half-width of 10 pixels therefore gives
  // ceil(2π·10/1.5) = 42 circle corners, about 1.5 pixels of arc each, kept within 8..256.
  double deviceRadius = width / 2 * std::sqrt(det);
  Outline outline{toDevice, width / 2, int(std::clamp(std::ceil(2 * kPi * deviceRadius / 1.5), 8.0, 256.0)), {}};

  std::vector<double> style;
  bool styled = false;
  if ((la.fl & LA_STYLED) && la.cstyle && la.pstyle) {
    for (ULONG i = 0; i < la.cstyle; ++i) {
      double v = (la.fl & LA_GEOMETRIC) ? double(la.pstyle[i].e) : double(la.pstyle[i].l);
      // Negative lengths count as 0. The style is applied only when at least one entry is
      // positive.
      style.push_back(v > 0 ? v : 0);
      if (v > 0) styled = true;
    }
  }

  for (const Polyline &line : lines) {
    Polyline world;
    world.closed = line.closed;
    for (const PointD &p : line.points) {
      PointD w = toWorld.apply(p);
      // Consecutive equal points are dropped so that no segment has zero length. A closed line
      // whose last point repeats the first loses that point, since closed already draws the edge.
      if (world.points.empty() || w.x != world.points.back().x || w.y != world.points.back().y) world.points.push_back(w);
    }
    if (world.closed && world.points.size() > 1 && world.points.front().x == world.points.back().x &&
        world.points.front().y == world.points.back().y)
      world.points.pop_back();
    if (world.points.empty()) continue;
    std::vector<Polyline> pieces = styled ? dashes(world, style, (la.fl & LA_STARTGAP) != 0) : std::vector<Polyline>{world};
    for (const Polyline &piece : pieces) {
      const std::vector<PointD> &p = piece.points;
      size_t n = p.size();
      // A lone point of an open piece gets only its caps. Round ends give a circle, and square
      // ends give two opposite square caps that form a square of side width. Other end caps draw
      // nothing.
      if (n == 1) {
        if (piece.closed) continue;
        if (la.iEndCap == ENDCAP_ROUND) outline.circle(p[0]);
        else if (la.iEndCap == ENDCAP_SQUARE) outline.squareCap(p[0], {1, 0}), outline.squareCap(p[0], {-1, 0});
        continue;
      }
      // A closed piece has n segments, including last-to-first, and a join at every vertex. An
      // open piece has n - 1 segments and joins only at its inner vertices.
      size_t segments = piece.closed ? n : n - 1;
      for (size_t i = 0; i < segments; ++i) outline.segment(p[i], p[(i + 1) % n]);
      for (size_t i = piece.closed ? 0 : 1; i < (piece.closed ? n : n - 1); ++i) {
        PointD prev = p[(i + n - 1) % n], next = p[(i + 1) % n];
        outline.join(p[i], direction(prev, p[i]), direction(p[i], next), la.iJoin, la.eMiterLimit);
      }
      if (!piece.closed) {
        if (la.iEndCap == ENDCAP_ROUND) {
          outline.circle(p[0]);
          outline.circle(p[n - 1]);
        } else if (la.iEndCap == ENDCAP_SQUARE) {
          // Square caps face outwards: at the start from the second point to the first, and at the
          // end from the next-to-last point to the last.
          outline.squareCap(p[0], direction(p[1], p[0]));
          outline.squareCap(p[n - 1], direction(p[n - 2], p[n - 1]));
        }
      }
    }
  }
  return std::move(outline.polygons);
}

// Scanline fill. It calls span(y, a, b) for the pixels a <= x < b of each row y in [top, bottom)
// that lie inside the polygons. Inside is decided by winding number, or by even-odd parity when
// winding is false.
void polygonSpans(const std::vector<std::vector<PointD>> &polygons, bool winding, LONG top, LONG bottom,
                  const std::function<void(LONG, LONG, LONG)> &span) {
  struct Edge {
    double y0, y1, x0, slope;
    int dir;
  };
  std::vector<Edge> edges;
  for (const auto &poly : polygons) {
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
      PointD p = poly[i], q = poly[(i + 1) % n];
      p = {clampCoord(p.x), clampCoord(p.y)};
      q = {clampCoord(q.x), clampCoord(q.y)};
      if (p.y == q.y) continue;
      // Each non-horizontal edge is stored from its upper end. dir is +1 if the edge originally
      // ran towards larger y and -1 otherwise, and the winding count sums these values.
      int dir = q.y > p.y ? 1 : -1;
      if (dir < 0) std::swap(p, q);
      edges.push_back({p.y, q.y, p.x, (q.x - p.x) / (q.y - p.y), dir});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y0 < b.y0; });
  double minY = edges.front().y0, maxY = minY;
  for (const Edge &e : edges) maxY = std::max(maxY, e.y1);
  // Rows outside the edges' y range are cut away before the scan.
  top = std::max(top, LONG(std::floor(minY)));
  bottom = std::min(bottom, LONG(std::ceil(maxY)) + 1);
  std::vector<const Edge *> active;
  std::vector<std::pair<double, int>> xs;
  size_t next = 0;
  for (LONG y = top; y < bottom; ++y) {
    double yc = y;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge *e) { return e->y1 <= yc; }), active.end());
    xs.clear();
    for (const Edge *e : active)
      if (e->y0 <= yc) xs.emplace_back(e->x0 + (yc - e->y0) * e->slope, e->dir);
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end());
    int count = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      count += winding ? xs[i].second : 1;
      bool in = winding ? count != 0 : (count & 1) != 0;
      if (!in) continue;
      // Pixels start at the first integer at or right of each crossing. For the square (0,0),
      // (4,0), (4,4), (0,4), rows 0 to 3 have crossings at x = 0 and 4 and get the span 0..4. Row
      // 4 lies past every y1 and gets nothing.
      LONG a = LONG(std::ceil(xs[i].first)), b = LONG(std::ceil(xs[i + 1].first));
      if (a < b) span(y, a, b);
    }
  }
}

// Bresenham walk from (x0,y0) to (x1,y1) with 64-bit deltas, one pixel per step along the longer
// axis. skipLast leaves out the end pixel, so a zero-length line then draws nothing. (0,0) to
// (4,2) plots 5 pixels, or 4 with skipLast.
void cosmeticLine(LONG x0, LONG y0, LONG x1, LONG y1, bool skipLast, const std::vector<LONG> &style, bool alternate,
                  LONG *stylePos, const std::function<void(LONG, LONG)> &pixel) {
  LONG total = 0;
  for (LONG s : style) total += s;
  int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int64_t steps = std::max(adx, ady);
  if (skipLast && steps == 0) return;
  int64_t last = skipLast ? steps - 1 : steps;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // The error term starts at half the major delta so the minor axis rounds to the nearest pixel.
  // e2 > -adx steps x, and e2 < ady steps y.
  int64_t err = (adx > ady ? adx : -ady) / 2;
  int64_t x = x0, y = y0;
  for (int64_t i = 0; i <= last; ++i) {
    bool on = true;
    // *stylePos carries the pattern from one line to the next. With alternate, every other pixel
    // is drawn by parity. Otherwise style lists run lengths, and even-indexed runs are on: {3, 2}
    // draws positions 0–2, skips 3–4, then wraps at total 5. A style that sums to zero draws every
    // pixel.
    if (alternate) {
      on = (*stylePos & 1) == 0;
    } else if (total > 0) {
      LONG at = *stylePos % total, k = 0;
      size_t idx = 0;
      while (idx < style.size() && at >= k + style[idx]) k += style[idx++];
      on = (idx & 1) == 0;
    }
    ++*stylePos;
    if (total > 0 && *stylePos >= total) *stylePos -= total;
    else if (alternate) *stylePos &= 1;
    if (on) pixel(LONG(x), LONG(y));
    int64_t e2 = err;
    if (e2 > -adx) {
      err -= ady;
      x += sx;
    }
    if (e2 < ady) {
      err += adx;
      y += sy;
    }
  }
}

}  // namespace gdi
