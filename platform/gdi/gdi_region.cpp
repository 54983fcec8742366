// Regions as bands of rectangles: building them from rectangles and polygons,
// and combining two of them band by band.
#include <algorithm>
#include <cmath>

#include "gdi_draw.h"

namespace gdi {
namespace {

typedef std::vector<std::pair<LONG, LONG>> Spans;

// The merged spans of the rectangles that cover the band [top, bottom).
Spans spansOf(const std::vector<RECTL> &rects, LONG top, LONG bottom) {
  Spans spans;
  for (const RECTL &r : rects)
    if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.emplace_back(r.left, r.right);
  std::sort(spans.begin(), spans.end());
  Spans merged;
  for (const auto &s : spans) {
    if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
    else merged.push_back(s);
  }
  return merged;
}

bool inside(const Spans &spans, LONG x) {
  for (const auto &s : spans)
    if (x >= s.first && x < s.second) return true;
  return false;
}

Spans combineSpans(const Spans &a, const Spans &b, int mode) {
  std::vector<LONG> xs;
  for (const auto &s : a) xs.insert(xs.end(), {s.first, s.second});
  for (const auto &s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    bool ia = inside(a, xs[i]), ib = inside(b, xs[i]);
    bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
    if (!in) continue;
    if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
    else out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Bands of equal spans joined, then written as rectangles.
struct BandWriter {
  std::vector<RECTL> out;
  LONG lastTop = 0, lastBottom = 0;
  Spans last;
  bool have = false;

  void flush() {
    if (have)
      for (const auto &s : last) out.push_back({s.first, lastTop, s.second, lastBottom});
    have = false;
  }
  void add(LONG top, LONG bottom, Spans spans) {
    if (spans.empty()) {
      flush();
      return;
    }
    if (have && lastBottom == top && last == spans) {
      lastBottom = bottom;
      return;
    }
    flush();
    lastTop = top;
    lastBottom = bottom;
    last = std::move(spans);
    have = true;
  }
};

std::vector<LONG> edgesOf(const std::vector<RECTL> &a, const std::vector<RECTL> &b) {
  std::vector<LONG> edges;
  for (const RECTL &r : a) edges.insert(edges.end(), {r.top, r.bottom});
  for (const RECTL &r : b) edges.insert(edges.end(), {r.top, r.bottom});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

std::vector<RECTL> regionFromRects(const std::vector<RECTL> &rects) {
  return combineRegions(rects, {}, RGN_OR);
}

std::vector<RECTL> combineRegions(const std::vector<RECTL> &a, const std::vector<RECTL> &b, int mode) {
  std::vector<LONG> edges = edgesOf(a, b);
  BandWriter w;
  for (size_t i = 0; i + 1 < edges.size(); ++i)
    w.add(edges[i], edges[i + 1], combineSpans(spansOf(a, edges[i], edges[i + 1]), spansOf(b, edges[i], edges[i + 1]), mode));
  w.flush();
  return std::move(w.out);
}

std::vector<RECTL> regionFromPolygons(const std::vector<std::vector<PointD>> &polygons, int fillMode) {
  double top = 1e18, bottom = -1e18;
  for (const auto &poly : polygons)
    for (const PointD &p : poly) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  BandWriter w;
  if (top > bottom) return {};
  // Rows beyond this distance from the origin are left out, so that the
  // work stays bounded whatever the coordinates.
  constexpr double kLimit = 1 << 18;
  LONG y0 = LONG(std::clamp(std::ceil(top), -kLimit, kLimit)), y1 = LONG(std::clamp(std::ceil(bottom), -kLimit, kLimit));
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = y0; y < y1; ++y) {
    double yc = y;
    crossings.clear();
    for (const auto &poly : polygons) {
      size_t n = poly.size();
      for (size_t i = 0; i < n; ++i) {
        PointD p = poly[i], q = poly[(i + 1) % n];
        if (p.y == q.y) continue;
        bool down = q.y > p.y;
        double lo = down ? p.y : q.y, hi = down ? q.y : p.y;
        if (yc < lo || yc >= hi) continue;
        crossings.emplace_back(p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y), down ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    Spans spans;
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += fillMode == ALTERNATE ? 1 : crossings[i].second;
      bool in = fillMode == ALTERNATE ? (winding & 1) : winding != 0;
      if (!in) continue;
      LONG a = LONG(std::ceil(std::clamp(crossings[i].first, -kLimit, kLimit)));
      LONG b = LONG(std::ceil(std::clamp(crossings[i + 1].first, -kLimit, kLimit)));
      if (a >= b) continue;
      if (!spans.empty() && spans.back().second >= a) spans.back().second = std::max(spans.back().second, b);
      else spans.emplace_back(a, b);
    }
    w.add(y, y + 1, std::move(spans));
  }
  w.flush();
  return std::move(w.out);
}

RECTL regionBounds(const std::vector<RECTL> &rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  RECTL b = rects.front();
  for (const RECTL &r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int regionKind(const std::vector<RECTL> &rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace gdi
