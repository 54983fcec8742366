// The state of a device context: selected objects, current position, mixing
// and fill modes, colours, the mapping from logical to device units, the clip
// region, and the stack of SaveDC.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi_draw.h"
#include "gdi_text.h"
#include "printer_dc.h"
#include "standin/engine.h"

namespace gdi {
namespace {

// Runs f on the locked state of a context; the failure value for a bad one.
template <typename R, typename F>
R withState(HDC hdc, R failure, F f) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return failure;
  std::lock_guard<std::mutex> g(dc->state->lock);
  return f(*dc, dc->state->attrs);
}

// The device's drawing area in device units.
RECTL deviceArea(const DcRecord &dc, const DcAttrs &a) {
  if (dc.printer) return {0, 0, LONG(dc.printer->gdiInfo.ulHorzRes), LONG(dc.printer->gdiInfo.ulVertRes)};
  if (dc.kind == DC_KIND_MEMORY && a.hbitmap) {
    if (SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(a.hbitmap))) {
      RECTL r = {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
      EngUnlockSurface(so);
      return r;
    }
  }
  return {0, 0, 1920, 1080};
}

// The fixed mapping modes: logical units per inch.
int unitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

void fixIsotropic(DcAttrs &a) {
  if (a.mapMode != MM_ISOTROPIC || !a.windowExt.cx || !a.windowExt.cy || !a.viewportExt.cx || !a.viewportExt.cy)
    return;
  double xs = double(a.viewportExt.cx) / a.windowExt.cx, ys = double(a.viewportExt.cy) / a.windowExt.cy;
  if (std::fabs(xs) < std::fabs(ys)) {
    double v = std::fabs(a.windowExt.cy * xs);
    a.viewportExt.cy = LONG(std::lround(a.viewportExt.cy < 0 ? -v : v));
  } else if (std::fabs(ys) < std::fabs(xs)) {
    double v = std::fabs(a.windowExt.cx * ys);
    a.viewportExt.cx = LONG(std::lround(a.viewportExt.cx < 0 ? -v : v));
  }
}

int clipKind(const DcAttrs &a) { return a.hasClip ? regionKind(a.clip) : SIMPLEREGION; }

// Combines a region (device units) with the context's clip.
int combineClip(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> *region, int mode) {
  if (mode == RGN_COPY) {
    if (!region) {
      a.hasClip = false;
      a.clip.clear();
      return SIMPLEREGION;
    }
    a.clip = *region;
    a.hasClip = true;
    return clipKind(a);
  }
  if (!region || mode < RGN_AND || mode > RGN_DIFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  std::vector<RECTL> current = a.hasClip ? a.clip : std::vector<RECTL>{deviceArea(dc, a)};
  a.clip = combineRegions(current, *region, mode);
  a.hasClip = true;
  return clipKind(a);
}

RECTL deviceRect(const DcAttrs &a, int left, int top, int right, int bottom) {
  PointD p = toDevice(a, left, top), q = toDevice(a, right, bottom);
  return orderedRect(RECTL{LONG(std::lround(p.x)), LONG(std::lround(p.y)), LONG(std::lround(q.x)),
                           LONG(std::lround(q.y))});
}

}  // namespace

std::shared_ptr<DcRecord> drawableDc(HDC hdc) {
  std::shared_ptr<DcRecord> dc = findDc(hdc);
  if (!dc) return nullptr;
  if (!dc->state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

PointD toDevice(const DcAttrs &a, double x, double y) {
  return {(x - a.windowOrg.x) * scaleX(a) + a.viewportOrg.x, (y - a.windowOrg.y) * scaleY(a) + a.viewportOrg.y};
}

PointD toLogical(const DcAttrs &a, double x, double y) {
  double sx = scaleX(a), sy = scaleY(a);
  return {(x - a.viewportOrg.x) / (sx ? sx : 1) + a.windowOrg.x, (y - a.viewportOrg.y) / (sy ? sy : 1) + a.windowOrg.y};
}

double scaleX(const DcAttrs &a) {
  if (a.mapMode == MM_TEXT || !a.windowExt.cx) return 1;
  return double(a.viewportExt.cx) / a.windowExt.cx;
}

double scaleY(const DcAttrs &a) {
  if (a.mapMode == MM_TEXT || !a.windowExt.cy) return 1;
  return double(a.viewportExt.cy) / a.windowExt.cy;
}

void initDcState(DcRecord &dc) {
  DcAttrs &a = dc.state->attrs;
  a.hpen = stockObject(BLACK_PEN);
  a.pen = findPen(a.hpen);
  a.hbrush = stockObject(WHITE_BRUSH);
  a.brush = findBrush(a.hbrush);
  a.hpalette = stockObject(DEFAULT_PALETTE);
  a.palette = findPalette(reinterpret_cast<HPALETTE>(a.hpalette));
  if (dc.kind == DC_KIND_MEMORY) a.hbitmap = stockObject(-1);
}

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(dc->state->lock);
  DcAttrs &a = dc->state->attrs;
  switch (handleKind(h)) {
    case OBJ_KIND_PEN: {
      std::shared_ptr<PenObject> pen = findPen(h);
      if (!pen) return nullptr;
      HGDIOBJ old = a.hpen;
      a.hpen = h;
      a.pen = pen;
      if (logsDetail(*dc))
        logDetail(*dc, "SelectObject pen style " + std::to_string(pen->style) + " width " +
                           std::to_string(pen->width) + " color " + logColor(pen->color));
      return old;
    }
    case OBJ_KIND_BRUSH: {
      std::shared_ptr<BrushObject> brush = findBrush(h);
      if (!brush) return nullptr;
      HGDIOBJ old = a.hbrush;
      a.hbrush = h;
      a.brush = brush;
      return old;
    }
    case OBJ_KIND_SURFACE: {
      if (dc->kind != DC_KIND_MEMORY || !findObject(h, OBJ_KIND_SURFACE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = a.hbitmap;
      a.hbitmap = h;
      return old;
    }
    case OBJ_KIND_FONT: {
      HGDIOBJ old = selectFont(a, h);
      if (old && a.font && logsDetail(*dc)) {
        const LOGFONTW &lf = a.font->logFont;
        size_t n = 0;
        while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
        logDetail(*dc, "SelectObject font " + logText(lf.lfFaceName, n) + " height " + std::to_string(lf.lfHeight) +
                           " weight " + std::to_string(lf.lfWeight) + " italic " + std::to_string(lf.lfItalic ? 1 : 0) +
                           " escapement " + std::to_string(lf.lfEscapement));
      }
      return old;
    }
    case OBJ_KIND_REGION: {
      std::shared_ptr<RegionObject> rgn = findRegion(h);
      if (!rgn) return HGDI_ERROR;
      return reinterpret_cast<HGDIOBJ>(LONG_PTR(combineClip(*dc, a, &rgn->rects, RGN_COPY)));
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

WINAPI_EXPORT HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  return withState(hdc, HGDIOBJ(nullptr), [&](DcRecord &, DcAttrs &a) -> HGDIOBJ {
    switch (type) {
      case OBJ_PEN:
      case OBJ_EXTPEN: return a.hpen;
      case OBJ_BRUSH: return a.hbrush;
      case OBJ_BITMAP: return a.hbitmap;
      case OBJ_PAL: return a.hpalette;
      case OBJ_FONT: return currentFont(a);
      default: return nullptr;
    }
  });
}

WINAPI_EXPORT int WINAPI SaveDC(HDC hdc) {
  return withState(hdc, 0, [&](DcRecord &dc, DcAttrs &a) {
    try {
      dc.state->saved.push_back(a);
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    return int(dc.state->saved.size());
  });
}

WINAPI_EXPORT BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  return withState(hdc, FALSE, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    std::vector<DcAttrs> &saved = dc.state->saved;
    int level = nSavedDC < 0 ? int(saved.size()) + nSavedDC + 1 : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > int(saved.size())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    a = std::move(saved[size_t(level - 1)]);
    saved.resize(size_t(level - 1));
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lppt) *lppt = a.position;
    a.position = {x, y};
    if (a.pathState == 1) {
      Figure f;
      PointD p = toDevice(a, x, y);
      f.points.push_back({toFix(p.x), toFix(p.y)});
      a.path.push_back(std::move(f));
    }
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (!lppt) return FALSE;
    *lppt = a.position;
    return TRUE;
  });
}

#define DC_SETTER(Name, Getter, field, valid)                                        \
  WINAPI_EXPORT int WINAPI Name(HDC hdc, int value) {                                \
    return withState(hdc, 0, [&](DcRecord &dc, DcAttrs &a) {                         \
      if (!(valid)) {                                                                \
        SetLastError(ERROR_INVALID_PARAMETER);                                       \
        return 0;                                                                    \
      }                                                                              \
      int old = a.field;                                                             \
      a.field = value;                                                               \
      if (logsDetail(dc)) logDetail(dc, #Name " " + std::to_string(value));          \
      return old;                                                                    \
    });                                                                              \
  }                                                                                  \
  WINAPI_EXPORT int WINAPI Getter(HDC hdc) {                                         \
    return withState(hdc, 0, [&](DcRecord &, DcAttrs &a) { return int(a.field); }); \
  }

DC_SETTER(SetROP2, GetROP2, rop2, value >= R2_BLACK && value <= R2_WHITE)
DC_SETTER(SetPolyFillMode, GetPolyFillMode, fillMode, value == ALTERNATE || value == WINDING)
DC_SETTER(SetBkMode, GetBkMode, bkMode, value == TRANSPARENT || value == OPAQUE)
DC_SETTER(SetStretchBltMode, GetStretchBltMode, stretchMode, value >= BLACKONWHITE && value <= HALFTONE)

#define DC_COLOR(Name, Getter, field)                                                          \
  WINAPI_EXPORT COLORREF WINAPI Name(HDC hdc, COLORREF color) {                                \
    return withState(hdc, COLORREF(CLR_INVALID), [&](DcRecord &dc, DcAttrs &a) {               \
      COLORREF old = a.field;                                                                  \
      a.field = color & 0xFFFFFF;                                                              \
      if (logsDetail(dc)) logDetail(dc, #Name " " + logColor(a.field));                        \
      return old;                                                                              \
    });                                                                                        \
  }                                                                                            \
  WINAPI_EXPORT COLORREF WINAPI Getter(HDC hdc) {                                              \
    return withState(hdc, COLORREF(CLR_INVALID), [&](DcRecord &, DcAttrs &a) { return a.field; }); \
  }

DC_COLOR(SetBkColor, GetBkColor, bkColor)
DC_COLOR(SetTextColor, GetTextColor, textColor)

WINAPI_EXPORT COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
  return withState(hdc, COLORREF(CLR_INVALID), [&](DcRecord &, DcAttrs &a) {
    COLORREF old = a.dcBrushColor;
    a.dcBrushColor = color & 0xFFFFFF;
    return old;
  });
}

WINAPI_EXPORT COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
  return withState(hdc, COLORREF(CLR_INVALID), [&](DcRecord &, DcAttrs &a) {
    COLORREF old = a.dcPenColor;
    a.dcPenColor = color & 0xFFFFFF;
    return old;
  });
}

WINAPI_EXPORT BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lppt) *lppt = a.brushOrg;
    a.brushOrg = {x, y};
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (!lppt) return FALSE;
    *lppt = a.brushOrg;
    return TRUE;
  });
}

WINAPI_EXPORT int WINAPI SetMapMode(HDC hdc, int iMode) {
  return withState(hdc, 0, [&](DcRecord &dc, DcAttrs &a) {
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int old = a.mapMode;
    if (int units = unitsPerInch(iMode == MM_ISOTROPIC && old != MM_ANISOTROPIC ? MM_LOMETRIC : iMode)) {
      a.windowExt = {units, units};
      a.viewportExt = {dc.logPixelsX, -dc.logPixelsY};
    } else if (iMode == MM_TEXT) {
      a.windowExt = {1, 1};
      a.viewportExt = {1, 1};
    }
    a.mapMode = iMode;
    fixIsotropic(a);
    return old;
  });
}

WINAPI_EXPORT int WINAPI GetMapMode(HDC hdc) {
  return withState(hdc, 0, [&](DcRecord &, DcAttrs &a) { return a.mapMode; });
}

WINAPI_EXPORT BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lppt) *lppt = a.windowOrg;
    a.windowOrg = {x, y};
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lppt) *lppt = a.viewportOrg;
    a.viewportOrg = {x, y};
    return TRUE;
  });
}

// Extents change only in the scalable modes; zero extents are refused.
WINAPI_EXPORT BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lpsz) *lpsz = a.windowExt;
    if (a.mapMode != MM_ISOTROPIC && a.mapMode != MM_ANISOTROPIC) return TRUE;
    if (!x || !y) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    a.windowExt = {x, y};
    fixIsotropic(a);
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (lpsz) *lpsz = a.viewportExt;
    if (a.mapMode != MM_ISOTROPIC && a.mapMode != MM_ANISOTROPIC) return TRUE;
    if (!x || !y) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    a.viewportExt = {x, y};
    fixIsotropic(a);
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL { return lppt ? (*lppt = a.windowOrg, TRUE) : FALSE; });
}
WINAPI_EXPORT BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL { return lpsz ? (*lpsz = a.windowExt, TRUE) : FALSE; });
}
WINAPI_EXPORT BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL { return lppt ? (*lppt = a.viewportOrg, TRUE) : FALSE; });
}
WINAPI_EXPORT BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL { return lpsz ? (*lpsz = a.viewportExt, TRUE) : FALSE; });
}

WINAPI_EXPORT BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (c < 0 || (c && !lppt)) return FALSE;
    for (int i = 0; i < c; ++i) {
      PointD p = toDevice(a, lppt[i].x, lppt[i].y);
      lppt[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
    }
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  return withState(hdc, FALSE, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (c < 0 || (c && !lppt)) return FALSE;
    for (int i = 0; i < c; ++i) {
      PointD p = toLogical(a, lppt[i].x, lppt[i].y);
      lppt[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
    }
    return TRUE;
  });
}

WINAPI_EXPORT int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  std::shared_ptr<RegionObject> rgn;
  if (hrgn && !(rgn = findRegion(hrgn))) return ERROR;
  return withState(hdc, int(ERROR), [&](DcRecord &dc, DcAttrs &a) {
    return combineClip(dc, a, rgn ? &rgn->rects : nullptr, mode);
  });
}

WINAPI_EXPORT int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

WINAPI_EXPORT int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return withState(hdc, int(ERROR), [&](DcRecord &dc, DcAttrs &a) {
    RECTL r = deviceRect(a, left, top, right, bottom);
    std::vector<RECTL> region;
    if (!isEmptyRect(r)) region.push_back(r);
    return combineClip(dc, a, &region, RGN_AND);
  });
}

WINAPI_EXPORT int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return withState(hdc, int(ERROR), [&](DcRecord &dc, DcAttrs &a) {
    RECTL r = deviceRect(a, left, top, right, bottom);
    std::vector<RECTL> region;
    if (!isEmptyRect(r)) region.push_back(r);
    return combineClip(dc, a, &region, RGN_DIFF);
  });
}

WINAPI_EXPORT int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  return withState(hdc, int(ERROR), [&](DcRecord &dc, DcAttrs &a) {
    if (!lprect) return int(ERROR);
    RECTL b = a.hasClip ? regionBounds(a.clip) : deviceArea(dc, a);
    PointD p = toLogical(a, b.left, b.top), q = toLogical(a, b.right, b.bottom);
    RECTL l = orderedRect(RECTL{LONG(std::lround(p.x)), LONG(std::lround(p.y)), LONG(std::lround(q.x)),
                                LONG(std::lround(q.y))});
    *lprect = {l.left, l.top, l.right, l.bottom};
    return clipKind(a);
  });
}

WINAPI_EXPORT int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn) return -1;
  return withState(hdc, -1, [&](DcRecord &, DcAttrs &a) {
    if (!a.hasClip) return 0;
    rgn->rects = a.clip;
    return 1;
  });
}
