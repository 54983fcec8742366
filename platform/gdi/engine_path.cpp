// Paths: runs of 28.4 fixed-point points in figures, built with move-to,
// line-to, Bézier-to and close-figure, and handed out run by run.
//
// A figure's first run holds its start point followed by the points of its
// first lines or curves (PD_BEGINSUBPATH); each change between lines and
// curves starts a new run; the last run of a figure carries PD_ENDSUBPATH,
// and PD_CLOSEFIGURE when the figure was closed. A figure that is still open
// ends where the path ends. A move-to that no line or curve follows leaves
// nothing behind.
//
// PATHOBJ_bEnum hands out at most kPathBatchPoints points at a time: a
// longer run comes in batches, the first keeping PD_BEGINSUBPATH and
// PD_RESETSTYLE, the last PD_ENDSUBPATH and PD_CLOSEFIGURE, curves always in
// whole groups of three points.
#include <algorithm>

#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {
namespace {

constexpr size_t kPathBatchPoints = 64;

struct PathRecord {
  FLONG flags = 0;
  std::vector<POINTFIX> points;
};

struct Path : EngineObject {
  static constexpr BYTE kKind = ENGINE_PATH;
  Path() : EngineObject(kKind) {}
  const void *pub() const { return &po; }

  PATHOBJ po{};
  std::vector<PathRecord> records;
  bool figureOpen = false;
  size_t figureFirst = 0;  // index of the open figure's first run (records.size() while it has none)
  POINTFIX figureStart{};
  POINTFIX current{};
  bool beziers = false;
  bool allIntegers = true;
  size_t enumRecord = 0;
  size_t enumOffset = 0;

  // The run's flags, with PD_ENDSUBPATH on the last run of an open figure.
  FLONG flagsOf(size_t i) const {
    FLONG f = records[i].flags;
    if (figureOpen && i + 1 == records.size() && records.size() > figureFirst) f |= PD_ENDSUBPATH;
    return f;
  }

  void endFigure() {
    if (figureOpen && records.size() > figureFirst) records.back().flags |= PD_ENDSUBPATH;
    figureOpen = false;
  }

  void note(const POINTFIX *pts, size_t n, bool curves, ULONG segments) {
    for (size_t i = 0; i < n; ++i)
      if ((pts[i].x & 15) || (pts[i].y & 15)) allIntegers = false;
    beziers = beziers || curves;
    po.cCurves += segments;
    po.fl = (po.fl & ~FLONG(PO_BEZIERS | PO_ALL_INTEGERS)) | (beziers ? PO_BEZIERS : 0) |
            (allIntegers ? PO_ALL_INTEGERS : 0);
  }

  // Adds lines or curves to the open figure (beginning one at the current
  // point when none is open).
  void addSegments(const POINTFIX *pts, size_t n, bool curves) {
    if (!figureOpen) {
      figureOpen = true;
      figureFirst = records.size();
      figureStart = current;
    }
    bool first = records.size() == figureFirst;
    if (first || ((records.back().flags & PD_BEZIERS) != 0) != curves) {
      PathRecord rec;
      rec.flags = (first ? PD_BEGINSUBPATH : 0) | (curves ? PD_BEZIERS : 0);
      if (first) rec.points.push_back(figureStart);
      records.push_back(std::move(rec));
    }
    records.back().points.insert(records.back().points.end(), pts, pts + n);
    current = pts[n - 1];
    note(pts, n, curves, ULONG(curves ? n / 3 : n));
  }

  void skipEmptyRecords() {
    while (enumRecord < records.size() && records[enumRecord].points.empty()) {
      ++enumRecord;
      enumOffset = 0;
    }
  }
};

Path *findPath(PATHOBJ *ppo) {
  Path *path = lookup<Path>(ppo);
  if (!path) SetLastError(ERROR_INVALID_PARAMETER);
  return path;
}

ULONG segmentsOf(FLONG flags, size_t n) {
  size_t drawn = (flags & PD_BEGINSUBPATH) && n ? n - 1 : n;
  return ULONG((flags & PD_BEZIERS) ? drawn / 3 : drawn) + ((flags & PD_CLOSEFIGURE) ? 1 : 0);
}

// Saturated 28.4 fixed point of a pixel coordinate.
FIX toFix(LONG v) {
  constexpr LONG kLimit = 0x7FFFFFFF / 16;
  return FIX(std::clamp(v, -kLimit, kLimit) * 16);
}

}  // namespace

PATHOBJ *pathOfRectangles(const std::vector<RECTL> &rects) {
  Path *path = createRegistered<Path>();
  if (!path) return nullptr;
  try {
    for (const RECTL &r : rects) {
      PathRecord rec;
      rec.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
      rec.points = {{toFix(r.left), toFix(r.top)},
                    {toFix(r.right), toFix(r.top)},
                    {toFix(r.right), toFix(r.bottom)},
                    {toFix(r.left), toFix(r.bottom)}};
      path->note(rec.points.data(), rec.points.size(), false, segmentsOf(rec.flags, rec.points.size()));
      path->current = rec.points[0];
      path->records.push_back(std::move(rec));
    }
  } catch (const std::bad_alloc &) {
    unregisterObject(&path->po, ENGINE_PATH);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return &path->po;
}

}  // namespace gdi

using namespace gdi;

PATHOBJ *EngCreatePath(VOID) {
  Path *path = createRegistered<Path>();
  if (!path) return nullptr;
  path->po.fl = PO_ALL_INTEGERS;
  return &path->po;
}

VOID EngDeletePath(PATHOBJ *ppo) { unregisterObject(ppo, ENGINE_PATH); }

VOID PATHOBJ_vEnumStart(PATHOBJ *ppo) {
  if (Path *path = findPath(ppo)) {
    path->enumRecord = 0;
    path->enumOffset = 0;
  }
}

BOOL PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd) {
  if (!ppd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ppd = PATHDATA{};
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  path->skipEmptyRecords();
  if (path->enumRecord >= path->records.size()) return FALSE;
  PathRecord &rec = path->records[path->enumRecord];
  FLONG flags = path->flagsOf(path->enumRecord);
  size_t n = rec.points.size();
  size_t offset = path->enumOffset;
  size_t limit = kPathBatchPoints;
  if (flags & PD_BEZIERS)
    limit = (offset == 0 && (flags & PD_BEGINSUBPATH)) ? 1 + (kPathBatchPoints - 1) / 3 * 3 : kPathBatchPoints / 3 * 3;
  size_t take = std::min(n - offset, limit);
  if (offset > 0) flags &= ~FLONG(PD_BEGINSUBPATH | PD_RESETSTYLE);
  if (offset + take < n) flags &= ~FLONG(PD_ENDSUBPATH | PD_CLOSEFIGURE);
  ppd->flags = flags;
  ppd->count = ULONG(take);
  ppd->pptfx = rec.points.data() + offset;
  path->enumOffset += take;
  if (path->enumOffset >= n) {
    path->enumRecord++;
    path->enumOffset = 0;
  }
  path->skipEmptyRecords();
  return path->enumRecord < path->records.size();
}

VOID PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{};
  Path *path = findPath(ppo);
  if (!path) return;
  bool first = true;
  for (const PathRecord &rec : path->records) {
    for (const POINTFIX &p : rec.points) {
      if (first) {
        *prectfx = {p.x, p.y, p.x, p.y};
        first = false;
        continue;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, p.x);
      prectfx->yTop = std::min(prectfx->yTop, p.y);
      prectfx->xRight = std::max(prectfx->xRight, p.x);
      prectfx->yBottom = std::max(prectfx->yBottom, p.y);
    }
  }
}

BOOL PATHOBJ_bMoveTo(PATHOBJ *ppo, POINTFIX ptfx) {
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  path->endFigure();
  path->figureOpen = true;
  path->figureFirst = path->records.size();
  path->figureStart = path->current = ptfx;
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  if (cptfx == 0) return TRUE;
  if (!pptfx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    path->addSegments(pptfx, cptfx, false);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  if (cptfx == 0) return TRUE;
  if (!pptfx || cptfx % 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    path->addSegments(pptfx, cptfx, true);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ *ppo) {
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  if (path->figureOpen && path->records.size() > path->figureFirst) {
    path->records.back().flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
    path->note(nullptr, 0, false, 1);
    path->current = path->figureStart;
  }
  path->figureOpen = false;
  return TRUE;
}

BOOL Standin_EngPathAddRecord(PATHOBJ *ppo, FLONG flags, const POINTFIX *pptfx, ULONG c) {
  Path *path = findPath(ppo);
  if (!path) return FALSE;
  if (c && !pptfx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    PathRecord rec;
    rec.flags = flags & PD_ALL;
    rec.points.assign(pptfx, pptfx + c);
    path->endFigure();
    path->note(pptfx, c, (flags & PD_BEZIERS) != 0, segmentsOf(rec.flags, c));
    if (c) path->current = pptfx[c - 1];
    path->records.push_back(std::move(rec));
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
