// Clip objects: a region kept as non-overlapping rectangles in bands, its
// enumeration in batches, and its outline as a path.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {

// The overlap takes the larger left and top and the smaller right and bottom, so {0,0,10,10} with
// {5,5,20,20} gives {5,5,10,10}. An overlap that isEmptyRect calls empty comes back as all zeros,
// so every empty result is the same rectangle.
RECTL intersectRect(const RECTL &a, const RECTL &b) {
  RECTL r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (isEmptyRect(r)) r = {0, 0, 0, 0};
  return r;
}

// Swaps edges given in reverse so that left <= right and top <= bottom. For example, {10,8,2,3}
// becomes {2,3,10,8}.
RECTL orderedRect(const RECTL &r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

namespace {

// The record behind one clip. pub() gives &co, the CLIPOBJ the create functions hand out, and the
// functions below take that pointer back to this record through lookup<Clip>.
struct Clip : EngineObject {
  static constexpr BYTE kKind = ENGINE_CLIP;
  Clip() : EngineObject(kKind) {}
  const void *pub() const { return &co; }

  CLIPOBJ co{};
  std::vector<RECTL> region;  // bands from top to bottom, rectangles from left to right
  // currentRegion compares rclBounds against this to tell whether a caller has moved or resized
  // the clip since it was created.
  RECTL regionBounds{};       // rclBounds as the region was made
  // The ordered snapshot that CLIPOBJ_cEnumStart makes. CLIPOBJ_bEnum hands it out from enumPos
  // onwards, so a bEnum before any cEnumStart yields no rectangles.
  std::vector<RECTL> enumRects;
  size_t enumPos = 0;
};

// Gives each clip a fresh iUniq. fetch_add is atomic, so concurrent callers get distinct values
// even with relaxed ordering. When the counter wraps, the zero it produces is skipped, so iUniq is
// never 0.
ULONG nextClipUniq() {
  static std::atomic<ULONG> counter{0};
  ULONG value;
  do {
    value = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (value == 0);
  return value;
}

// The union of the rectangles as bands of equal rows: every distinct top and
// bottom edge starts a band, the band takes the merged spans of the
// rectangles that cover it, and a band with the same spans as the band right
// above it joins that band.
std::vector<RECTL> bandedUnion(const RECTL *prcl, ULONG c) {
  // Reversed rectangles are put in order and empty ones are dropped, so they add no edges or
  // spans.
  std::vector<RECTL> rects;
  for (ULONG i = 0; i < c; ++i) {
    RECTL r = orderedRect(prcl[i]);
    if (!isEmptyRect(r)) rects.push_back(r);
  }
  // Every top and bottom, sorted and without duplicates, cuts the plane into bands inside which no
  // rectangle begins or ends. For example, {0,0,10,10} and {5,5,15,15} give edges 0, 5, 10 and 15,
  // and so the bands [0,5), [5,10) and [10,15).
  std::vector<LONG> edges;
  for (const RECTL &r : rects) {
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  struct Band {
    LONG top, bottom;
    std::vector<std::pair<LONG, LONG>> spans;
  };
  std::vector<Band> bands;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    LONG top = edges[i], bottom = edges[i + 1];
    std::vector<std::pair<LONG, LONG>> spans;
    // Because no edge lies inside the band, a rectangle covers either all of it or none of it.
    for (const RECTL &r : rects)
      if (r.top <= top && r.bottom >= bottom) spans.emplace_back(r.left, r.right);
    // A band that no rectangle covers is skipped. The next band's top then differs from the last
    // kept bottom, so no join happens across the gap.
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto &s : spans) {
      // Sorted spans that overlap or touch are merged. (0,10) and (5,15) become (0,15), and (0,5)
      // with (5,8) becomes (0,8).
      if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
      else merged.push_back(s);
    }
    // In the example, this gives {0,0,10,5}, {0,5,15,10} and {5,10,15,15}. Two adjacent bands with
    // equal spans would instead become one taller band here.
    if (!bands.empty() && bands.back().bottom == top && bands.back().spans == merged) bands.back().bottom = bottom;
    else bands.push_back({top, bottom, std::move(merged)});
  }
  std::vector<RECTL> out;
  for (const Band &b : bands)
    for (const auto &s : b.spans) out.push_back({s.first, b.top, s.second, b.bottom});
  return out;
}

// The region as the clip object now describes it: a moved rclBounds of the
// region's size moves the region; another rclBounds limits it.
void currentRegion(const Clip &clip, std::vector<RECTL> *out) {
  out->clear();
  const RECTL &now = clip.co.rclBounds;
  const RECTL &made = clip.regionBounds;
  // For a trivial or rectangular clip, the region is rclBounds alone and the stored rectangles are
  // ignored.
  switch (clip.co.iDComplexity) {
    case DC_TRIVIAL:
    case DC_RECT:
      if (!isEmptyRect(now)) out->push_back(now);
      return;
    default:
      break;
  }
  // Equal width and height count as a move. Made {0,0,10,10} and now {5,5,15,15} give dx = dy = 5,
  // and every rectangle shifts by 5. Any other size clips the stored rectangles against rclBounds
  // instead. Unchanged bounds give dx = dy = 0 and the region as made.
  bool moved = now.right - now.left == made.right - made.left && now.bottom - now.top == made.bottom - made.top;
  LONG dx = now.left - made.left, dy = now.top - made.top;
  for (const RECTL &r : clip.region) {
    RECTL part = moved ? RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy} : intersectRect(r, now);
    if (!isEmptyRect(part)) out->push_back(part);
  }
}

}  // namespace

// Fills out with the parts of limit that the clip lets through. A null or trivial clip passes all
// of limit, and a rectangular one passes its overlap with rclBounds. Only a DC_COMPLEX clip is
// looked up as an engine record. An empty limit succeeds with an empty list.
BOOL clipRectangles(CLIPOBJ *pco, const RECTL &limit, std::vector<RECTL> *out) {
  out->clear();
  if (isEmptyRect(limit)) return TRUE;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    out->push_back(limit);
    return TRUE;
  }
  if (pco->iDComplexity == DC_RECT) {
    RECTL r = intersectRect(pco->rclBounds, limit);
    if (!isEmptyRect(r)) out->push_back(r);
    return TRUE;
  }
  const Clip *clip = lookup<Clip>(pco);
  // A complex CLIPOBJ that has no engine record fails here with ERROR_INVALID_PARAMETER. So does a
  // record whose complexity value is none of the three.
  if (!clip || pco->iDComplexity != DC_COMPLEX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<RECTL> region;
  currentRegion(*clip, &region);
  for (const RECTL &r : region) {
    RECTL part = intersectRect(r, limit);
    if (!isEmptyRect(part)) out->push_back(part);
  }
  return TRUE;
}

}  // namespace gdi

using namespace gdi;

// A nonzero count with no array is refused. Zero rectangles make an empty DC_RECT clip with
// all-zero bounds.
CLIPOBJ *Standin_EngCreateClipObj(const RECTL *prcl, ULONG c) {
  if (c && !prcl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Clip *clip = createRegistered<Clip>();
  if (!clip) return nullptr;
  // On allocation failure, the object already registered is unregistered again before null is
  // returned.
  try {
    clip->region = bandedUnion(prcl, c);
  } catch (const std::bad_alloc &) {
    unregisterObject(&clip->co, ENGINE_CLIP);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  RECTL bounds = {0, 0, 0, 0};
  // Bands run from top to bottom, so the first rectangle already has the smallest top. Only left,
  // right and bottom need the scan.
  if (!clip->region.empty()) {
    bounds = clip->region.front();
    for (const RECTL &r : clip->region) {
      bounds.left = std::min(bounds.left, r.left);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
  }
  size_t n = clip->region.size();
  clip->regionBounds = bounds;
  clip->co.iUniq = nextClipUniq();
  clip->co.rclBounds = bounds;
  // Zero or one rectangle gives DC_RECT, which is described by rclBounds alone. Two to four
  // rectangles give FC_RECT4, and more give FC_COMPLEX, so three rectangles are DC_COMPLEX with
  // FC_RECT4.
  clip->co.iDComplexity = n <= 1 ? DC_RECT : DC_COMPLEX;
  clip->co.iFComplexity = n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
  clip->co.iMode = TC_RECTANGLES;
  return &clip->co;
}

CLIPOBJ *Standin_EngCreateTrivialClipObj(const RECTL *prclBounds) {
  Clip *clip = createRegistered<Clip>();
  if (!clip) return nullptr;
  // A null bounds pointer gives an all-zero rclBounds.
  RECTL bounds = prclBounds ? orderedRect(*prclBounds) : RECTL{0, 0, 0, 0};
  clip->regionBounds = bounds;
  clip->co.iUniq = nextClipUniq();
  clip->co.rclBounds = bounds;
  clip->co.iDComplexity = DC_TRIVIAL;
  clip->co.iFComplexity = FC_RECT;
  clip->co.iMode = TC_RECTANGLES;
  return &clip->co;
}

VOID Standin_EngDeleteClipObj(CLIPOBJ *pco) { unregisterObject(pco, ENGINE_CLIP); }

// Snapshots the current region into enumRects and orders it for CLIPOBJ_bEnum. The previous
// enumeration is dropped first, even when iType is refused, so a later bEnum then returns no
// rectangles.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  Clip *clip = lookup<Clip>(pco);
  if (!clip) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  clip->enumRects.clear();
  clip->enumPos = 0;
  if (iType != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    currentRegion(*clip, &clip->enumRects);
  } catch (const std::bad_alloc &) {
    clip->enumRects.clear();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0xFFFFFFFF;
  }
  // Rows run top to bottom unless the direction is upwards, and rectangles within a row run left
  // to right unless it is leftwards. Any other direction value sorts as CD_RIGHTDOWN. The stable
  // sort keeps rectangles with equal keys in region order.
  bool leftwards = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  bool upwards = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  std::stable_sort(clip->enumRects.begin(), clip->enumRects.end(), [&](const RECTL &a, const RECTL &b) {
    if (a.top != b.top) return upwards ? a.top > b.top : a.top < b.top;
    return leftwards ? a.left > b.left : a.left < b.left;
  });
  ULONG count = ULONG(clip->enumRects.size());
  // A cLimit of zero means no limit. Having more rectangles than cLimit returns 0xFFFFFFFF, but
  // the snapshot stays ready for enumeration.
  return (cLimit == 0 || count <= cLimit) ? count : 0xFFFFFFFF;
}

// Writes an ENUMRECTS into pv: a count, then as many rectangles as fit after it, continuing from
// enumPos. It returns TRUE while rectangles remain for another call and FALSE on the last batch,
// so callers loop until FALSE.
BOOL CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pv) {
  if (!pv || cj < sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE *out = reinterpret_cast<BYTE *>(pv);
  ULONG written = 0;
  Clip *clip = lookup<Clip>(pco);
  if (!clip) {
    memcpy(out, &written, sizeof written);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The number of rectangles that fit behind the count. With RECTL being four LONGs, a cj of
  // offsetof(ENUMRECTS, arcl) + 50 holds 3 rectangles, and the 2 leftover bytes go unused.
  ULONG capacity = ULONG((cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL));
  size_t remaining = clip->enumRects.size() - clip->enumPos;
  if (capacity == 0 && remaining) {
    // Not even one rectangle fits: stop the caller's loop rather than let it
    // ask again and again.
    memcpy(out, &written, sizeof written);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  written = ULONG(std::min<size_t>(capacity, remaining));
  for (ULONG i = 0; i < written; ++i)
    memcpy(out + offsetof(ENUMRECTS, arcl) + i * sizeof(RECTL), &clip->enumRects[clip->enumPos + i], sizeof(RECTL));
  memcpy(out, &written, sizeof written);
  // Advancing enumPos past the rectangles just written makes the next call continue where this one
  // stopped.
  clip->enumPos += written;
  return clip->enumPos < clip->enumRects.size();
}

// A CLIPOBJ without an engine record still gets a path from its rclBounds when it is trivial or
// rectangular. A complex one without a record is refused. An empty region passes an empty list to
// pathOfRectangles.
PATHOBJ *CLIPOBJ_ppoGetPath(CLIPOBJ *pco) {
  if (!pco) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RECTL> rects;
  try {
    if (const Clip *clip = lookup<Clip>(pco)) {
      currentRegion(*clip, &rects);
    } else if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
      if (!isEmptyRect(pco->rclBounds)) rects.push_back(pco->rclBounds);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return pathOfRectangles(rects);
}
