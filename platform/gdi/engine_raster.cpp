// The engine's vector drawing on bitmaps: paths filled and stroked, lines,
// and the clip region painted, each pixel combined with the destination by
// the binary raster operation of the mix. Surfaces the driver manages only
// record the call.
#include <algorithm>
#include <cmath>

#include "engine_geometry.h"
#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {
namespace {

// Pixels a cosmetic style entry stands for.
constexpr LONG kStyleStep = 6;

// Codes 1 to 16 minus one form a four-bit truth table over the pen and destination bits, applied
// to all 32 bits at once. R2_COPYPEN (13) gives t = 12, so the result is p. R2_NOP (11) gives t =
// 10, so the result is d. R2_BLACK (1) gives 0.
ULONG applyRop2(int rop2, ULONG p, ULONG d) {
  int t = (rop2 - 1) & 15;
  ULONG r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r;
}

// A byte outside 1 to 16 falls back to copying the pen.
int rop2Of(ULONG byte) { return byte >= 1 && byte <= 16 ? int(byte) : R2_COPYPEN; }

// Holds the pixel access, brush, clip rectangles and the two operations for one drawing call. init
// must succeed before put, span or pixel.
struct Painter {
  PixelView view;
  BrushPixels brush;
  int fore = R2_COPYPEN;
  int back = R2_COPYPEN;
  std::vector<RECTL> clip;

  // The view must come first, because the clip bound uses its size. The low byte of the mix is the
  // foreground operation and the next byte is the background one. A zero upper part reuses the
  // foreground.
  BOOL init(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *org, MIX mix) {
    if (!pixelViewOf(pso, &view)) return FALSE;
    if (!brush.init(pbo, org)) return FALSE;
    if (!clipRectangles(pco, RECTL{0, 0, view.cx, view.cy}, &clip)) return FALSE;
    fore = rop2Of(mix & 0xFF);
    back = rop2Of((mix >> 8) & 0xFF);
    if ((mix >> 8) == 0) back = fore;
    return TRUE;
  }

  void put(LONG x, LONG y) {
    // The background operation applies only when it differs from the foreground and the brush
    // reports background at that pixel. R2_NOP skips both the read and the write. The mask trims
    // results such as inverted values to the pixel width, for example 0xF at 4 bpp.
    int rop = back != fore && brush.background(x, y) ? back : fore;
    if (rop == R2_NOP) return;
    view.put(x, y, applyRop2(rop, brush.at(x, y), view.get(x, y)) & view.valueMask);
  }

  // Covers x0 up to but not including x1, cut to each clip rectangle that contains row y.
  void span(LONG y, LONG x0, LONG x1) {
    for (const RECTL &r : clip) {
      if (y < r.top || y >= r.bottom) continue;
      LONG a = std::max(x0, r.left), b = std::min(x1, r.right);
      for (LONG x = a; x < b; ++x) put(x, y);
    }
  }

  // Stops at the first rectangle that holds the point, so a pixel is drawn at most once even where
  // rectangles overlap.
  void pixel(LONG x, LONG y) {
    for (const RECTL &r : clip)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        put(x, y);
        return;
      }
  }

  void fill(const std::vector<std::vector<PointD>> &polygons, bool winding) {
    polygonSpans(polygons, winding, 0, view.cy, [&](LONG y, LONG x0, LONG x1) { span(y, x0, x1); });
  }
};

// Rounds halves up, so 2.5 gives 3 and −2.5 gives −2. The clamp keeps the conversion to LONG in
// range.
LONG roundPixel(double v) { return LONG(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

// Draws a one-pixel line of whole pixels, the part far outside the bitmap
// cut off first (its style position still advances over it), so that the
// work stays bounded by the bitmap's size.
void clippedLine(Painter &painter, LONG x0, LONG y0, LONG x1, LONG y1, const std::vector<LONG> &style,
                 bool alternate, LONG *pos) {
  // The line is clipped by parameter against the bitmap widened by two pixels on each side. Each
  // edge narrows [t0, t1]. p of 0 means the line runs parallel to that edge, and it is then
  // visible only if it is inside it.
  const double lo = -2, hix = double(painter.view.cx) + 2, hiy = double(painter.view.cy) + 2;
  double dx = double(x1) - x0, dy = double(y1) - y0;
  double t0 = 0, t1 = 1;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  bool visible = edge(-dx, x0 - lo) && edge(dx, hix - x0) && edge(-dy, y0 - lo) && edge(dy, hiy - y0);
  // Steps along the major axis measure the style advance. advance wraps the position modulo the
  // period: with style {18, 12}, position 25 plus 10 steps gives 5. A zero period leaves it
  // unchanged.
  double steps = std::max(std::fabs(dx), std::fabs(dy));
  LONG total = 0;
  for (LONG s : style) total += s;
  auto advance = [&](double n) {
    LONG period = alternate ? 2 : total;
    if (period > 0) *pos = LONG((int64_t(*pos) + int64_t(std::fmod(std::floor(n), double(period)))) % period);
  };
  if (!visible) {
    advance(steps);
    return;
  }
  if (t0 == 0 && t1 == 1) {
    cosmeticLine(x0, y0, x1, y1, true, style, alternate, pos, [&](LONG x, LONG y) { painter.pixel(x, y); });
    return;
  }
  // Clipped endpoints are rounded, and the style first advances over the part that was cut before
  // t0.
  LONG ax = roundPixel(x0 + dx * t0), ay = roundPixel(y0 + dy * t0);
  LONG bx = roundPixel(x0 + dx * t1), by = roundPixel(y0 + dy * t1);
  advance(steps * t0);
  cosmeticLine(ax, ay, bx, by, t1 == 1, style, alternate, pos, [&](LONG x, LONG y) { painter.pixel(x, y); });
}

// If there is no transform or the query fails, the default-constructed Affine is returned.
Affine affineOf(XFORMOBJ *pxo) {
  Affine m;
  XFORML xf;
  if (pxo && XFORMOBJ_iGetXform(pxo, &xf) != DDI_ERROR)
    m = Affine{xf.eM11, xf.eM12, xf.eM21, xf.eM22, xf.eDx, xf.eDy};
  return m;
}

// Geometric lines are widened into polygons and filled by winding. Cosmetic lines draw each
// segment one pixel wide, with style entries scaled by kStyleStep (3 becomes 18) and negative
// entries counted as 0. pos carries across segments and polylines, so the dash pattern continues.
BOOL stroke(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *org, LINEATTRS *la,
            MIX mix) {
  if (!ppo || !la) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Painter painter;
  if (!painter.init(pso, pco, pbo, org, mix)) return FALSE;
  std::vector<Polyline> lines;
  flattenPath(ppo, &lines);
  if (la->fl & LA_GEOMETRIC) {
    painter.fill(widenPolylines(lines, *la, affineOf(pxo)), true);
  } else {
    std::vector<LONG> style;
    if ((la->fl & LA_STYLED) && la->pstyle)
      for (ULONG i = 0; i < la->cstyle; ++i) style.push_back(std::max<LONG>(0, la->pstyle[i].l) * kStyleStep);
    LONG pos = 0;
    for (const Polyline &line : lines) {
      const auto &p = line.points;
      // A closed polyline adds the segment back to its first point through the modulo. The size
      // test also stops an empty polyline, whose size minus one would wrap.
      size_t segments = line.closed ? p.size() : p.size() - 1;
      for (size_t i = 0; p.size() > 1 && i < segments; ++i) {
        const PointD &a = p[i], &b = p[(i + 1) % p.size()];
        clippedLine(painter, roundPixel(a.x), roundPixel(a.y), roundPixel(b.x), roundPixel(b.y), style,
                    (la->fl & LA_ALTERNATE) != 0, &pos);
      }
    }
  }
  markDrawn(pso);
  return TRUE;
}

BOOL fill(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *org, MIX mix, FLONG flOptions) {
  if (!ppo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Painter painter;
  if (!painter.init(pso, pco, pbo, org, mix)) return FALSE;
  std::vector<Polyline> lines;
  flattenPath(ppo, &lines);
  std::vector<std::vector<PointD>> polygons;
  // Polylines with fewer than three points enclose no area and are dropped.
  for (Polyline &line : lines)
    if (line.points.size() > 2) polygons.push_back(std::move(line.points));
  painter.fill(polygons, (flOptions & FP_WINDINGMODE) != 0);
  markDrawn(pso);
  return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  // The call is recorded first. Surfaces managed by the driver return TRUE without any drawing.
  recordEngineCall("EngFillPath");
  if (isDriverSurface(pso)) return TRUE;
  return fill(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                   LINEATTRS *plineattrs, MIX mix) {
  recordEngineCall("EngStrokePath");
  if (isDriverSurface(pso)) return TRUE;
  return stroke(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                          LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  recordEngineCall("EngStrokeAndFillPath");
  if (isDriverSurface(pso)) return TRUE;
  // If the fill fails, the outline is not drawn.
  if (!fill(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  // The outline takes the foreground operation of the fill's mix.
  MIX strokeMix = (mixFill & 0xFF) | (mixFill & 0xFF) << 8;
  return stroke(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, strokeMix);
}

BOOL EngLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL *, MIX mix) {
  recordEngineCall("EngLineTo");
  if (isDriverSurface(pso)) return TRUE;
  Painter painter;
  if (!painter.init(pso, pco, pbo, nullptr, mix)) return FALSE;
  LONG pos = 0;
  // The line has no style and no brush origin, and the bounding rectangle is ignored.
  clippedLine(painter, x1, y1, x2, y2, {}, false, &pos);
  markDrawn(pso);
  return TRUE;
}

BOOL EngPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  recordEngineCall("EngPaint");
  if (isDriverSurface(pso)) return TRUE;
  Painter painter;
  if (!painter.init(pso, pco, pbo, pptlBrushOrg, mix)) return FALSE;
  // Every pixel of each clip rectangle goes through put, so the brush and the mix apply as for a
  // fill.
  for (const RECTL &r : painter.clip)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) painter.put(x, y);
  markDrawn(pso);
  return TRUE;
}
