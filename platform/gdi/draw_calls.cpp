// The drawing calls of applications: lines, curves, polygons, rectangles,
// ellipses, arcs and pies become figures in device units (curves as Bézier
// curves); between BeginPath and EndPath they are collected into the
// context's path instead. Blits, pattern fills, DIBs and gradients take
// their rectangles and vertices to device units. draw_dispatch.cpp draws.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../kernel/internal.h"
#include "gdi_draw.h"
#include "printer_dc.h"
#include "standin/engine.h"
#include "standin/gdi_log.h"

namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

void logCall(DcRecord &dc, const char *name) {
  if (name) logLine(dc, name);
}

// Runs f with the context's printer (if any) and state locked; the call is
// entered in the drawing log of a memory or screen context under its name.
template <typename F>
BOOL withDcNamed(HDC hdc, const char *name, F f) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return FALSE;
  std::unique_lock<std::recursive_mutex> printerLock;
  if (dc->printer) printerLock = std::unique_lock<std::recursive_mutex>(dc->printer->lock);
  std::lock_guard<std::mutex> g(dc->state->lock);
  logCall(*dc, name);
  return f(*dc, dc->state->attrs);
}
#define withDc(hdc, ...) withDcNamed(hdc, __func__, __VA_ARGS__)

// Figures being built in device units.
struct Builder {
  std::vector<Figure> figures;

  void move(PointD p) {
    Figure f;
    f.points.push_back({toFix(p.x), toFix(p.y)});
    figures.push_back(std::move(f));
  }
  void line(PointD p) {
    figures.back().points.push_back({toFix(p.x), toFix(p.y)});
    figures.back().curve.push_back(0);
  }
  void bezier(PointD a, PointD b, PointD c) {
    for (const PointD &p : {a, b, c}) {
      figures.back().points.push_back({toFix(p.x), toFix(p.y)});
      figures.back().curve.push_back(1);
    }
  }
  void close() { figures.back().closed = true; }

  // An elliptical arc of centre c and radii rx, ry from angle t0 over sweep
  // (radians, positive counterclockwise on the device), as curves of at most
  // a quarter turn; the figure is at the arc's start point.
  void arc(PointD c, double rx, double ry, double t0, double sweep) {
    int parts = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / parts;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < parts; ++i) {
      double a = t0 + step * i, b = a + step;
      PointD p0 = {c.x + rx * std::cos(a), c.y - ry * std::sin(a)};
      PointD p3 = {c.x + rx * std::cos(b), c.y - ry * std::sin(b)};
      PointD d0 = {-rx * std::sin(a), -ry * std::cos(a)}, d3 = {-rx * std::sin(b), -ry * std::cos(b)};
      bezier({p0.x + k * d0.x, p0.y + k * d0.y}, {p3.x - k * d3.x, p3.y - k * d3.y}, p3);
    }
  }
};

// Draws the figures, or adds them to the open path.
BOOL emit(DcRecord &dc, DcAttrs &a, Builder &b, bool fill, bool stroke) {
  if (a.pathState == 1) {
    a.path.insert(a.path.end(), b.figures.begin(), b.figures.end());
    return TRUE;
  }
  return drawFigures(dc, a, b.figures, fill, stroke);
}

// The device box of a logical rectangle as GDI draws boxes: ordered, right
// and bottom edges excluded, inside the pen for PS_INSIDEFRAME.
struct Box {
  double left, top, right, bottom;
  bool empty() const { return right <= left || bottom <= top; }
};

Box deviceBox(const DcAttrs &a, int left, int top, int right, int bottom) {
  PointD p = toDevice(a, left, top), q = toDevice(a, right, bottom);
  Box box = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) - 1, std::max(p.y, q.y) - 1};
  if (a.pen && a.pen->kind() == PS_INSIDEFRAME && a.pen->width > 1) {
    double inset = a.pen->width * std::sqrt(std::fabs(scaleX(a) * scaleY(a))) / 2;
    box = {box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
  }
  return box;
}

// Whether arcs run counterclockwise on the device (they do in logical
// units; a mapping that flips one axis turns them round).
bool deviceCounterclockwise(const DcAttrs &a) { return scaleX(a) * scaleY(a) > 0; }

// Arc, Chord and Pie: kind 0 an open arc, 1 a chord, 2 a pie.
BOOL arcFigure(HDC hdc, int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return withDcNamed(hdc, kind == 0 ? "Arc" : kind == 1 ? "Chord" : "Pie", [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Box box = deviceBox(a, x1, y1, x2, y2);
    if (box.empty()) return TRUE;
    PointD c = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    PointD s = toDevice(a, x3, y3), e = toDevice(a, x4, y4);
    double t0 = std::atan2(-(s.y - c.y) / ry, (s.x - c.x) / rx);
    double t1 = std::atan2(-(e.y - c.y) / ry, (e.x - c.x) / rx);
    double sweep;
    if (deviceCounterclockwise(a)) {
      sweep = t1 - t0;
      if (sweep <= 1e-12) sweep += 2 * kPi;
    } else {
      sweep = t1 - t0;
      if (sweep >= -1e-12) sweep -= 2 * kPi;
    }
    Builder b;
    PointD start = {c.x + rx * std::cos(t0), c.y - ry * std::sin(t0)};
    if (kind == 2) {
      b.move(c);
      b.line(start);
    } else {
      b.move(start);
    }
    b.arc(c, rx, ry, t0, sweep);
    if (kind) b.close();
    return emit(dc, a, b, kind != 0, true);
  });
}

// Appends points to the path's open figure at the current position (or
// starts one there).
Figure &openFigure(DcAttrs &a) {
  PointD p = toDevice(a, a.position.x, a.position.y);
  POINTFIX at = {toFix(p.x), toFix(p.y)};
  if (a.path.empty() || a.path.back().closed || a.path.back().points.back().x != at.x ||
      a.path.back().points.back().y != at.y) {
    Figure f;
    f.points.push_back(at);
    a.path.push_back(std::move(f));
  }
  return a.path.back();
}

// Lines or curves from the current position, which moves to the last point.
BOOL fromPosition(HDC hdc, const char *name, const POINT *apt, DWORD cpt, bool curves) {
  if ((cpt && !apt) || (curves && cpt % 3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withDcNamed(hdc, name, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    if (cpt == 0) return TRUE;
    Builder b;
    b.move(toDevice(a, a.position.x, a.position.y));
    for (DWORD i = 0; i < cpt; i += curves ? 3 : 1) {
      if (curves)
        b.bezier(toDevice(a, apt[i].x, apt[i].y), toDevice(a, apt[i + 1].x, apt[i + 1].y),
                 toDevice(a, apt[i + 2].x, apt[i + 2].y));
      else
        b.line(toDevice(a, apt[i].x, apt[i].y));
    }
    BOOL ok = TRUE;
    if (a.pathState == 1) {
      Figure &f = openFigure(a);
      const Figure &added = b.figures.front();
      f.points.insert(f.points.end(), added.points.begin() + 1, added.points.end());
      f.curve.insert(f.curve.end(), added.curve.begin(), added.curve.end());
    } else {
      ok = drawFigures(dc, a, b.figures, false, true);
    }
    a.position = apt[cpt - 1];
    return ok;
  });
}

// The device pixel a device position lies in; far positions stop well
// outside any surface.
LONG pixelOf(double v) { return LONG(std::floor(std::clamp(v, -1e9, 1e9))); }

RECTL roundedRect(PointD p, PointD q) {
  return {LONG(std::lround(std::clamp(p.x, -1e9, 1e9))), LONG(std::lround(std::clamp(p.y, -1e9, 1e9))),
          LONG(std::lround(std::clamp(q.x, -1e9, 1e9))), LONG(std::lround(std::clamp(q.y, -1e9, 1e9)))};
}

// The region in device units of a region given in logical units.
std::vector<RECTL> deviceRegion(const DcAttrs &a, const std::vector<RECTL> &rects) {
  std::vector<RECTL> out;
  for (const RECTL &r : rects)
    out.push_back(orderedRect(roundedRect(toDevice(a, r.left, r.top), toDevice(a, r.right, r.bottom))));
  return regionFromRects(out);
}

// The palette of a DIB's pixels.
PaletteData dibPalette(const BITMAPINFO *bmi, UINT usage) {
  PaletteData p;
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  if (h.biBitCount <= 8) {
    p.mode = PAL_INDEXED;
    p.colors = dibColors(bmi, usage);
  } else if (h.biCompression == BI_BITFIELDS) {
    p.mode = PAL_BITFIELDS;
    const DWORD *masks = reinterpret_cast<const DWORD *>(reinterpret_cast<const BYTE *>(bmi) + sizeof(BITMAPINFOHEADER));
    p.masks[0] = masks[0];
    p.masks[1] = masks[1];
    p.masks[2] = masks[2];
  } else if (h.biBitCount == 16) {
    p.mode = PAL_BITFIELDS;
    p.masks[0] = 0x7C00;
    p.masks[1] = 0x03E0;
    p.masks[2] = 0x001F;
  } else {
    p.mode = PAL_BGR;
  }
  return p;
}

ULONG dibFormat(WORD bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

// Blits from a source context (or none) in logical units of both contexts.
BOOL stretch(const char *name, HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
             int hSrc, DWORD rop) {
  DWORD rop3 = (rop >> 16) & 0xFF;
  bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  std::shared_ptr<DcRecord> dst = drawableDc(hdcDest);
  if (!dst) return FALSE;
  std::shared_ptr<DcRecord> src;
  if (usesSource) {
    src = drawableDc(hdcSrc);
    if (!src) return FALSE;
    if (src->kind != DC_KIND_MEMORY && src->kind != DC_KIND_SCREEN) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  std::unique_lock<std::recursive_mutex> printerLock;
  if (dst->printer) printerLock = std::unique_lock<std::recursive_mutex>(dst->printer->lock);
  std::unique_lock<std::mutex> dstLock(dst->state->lock, std::defer_lock);
  std::unique_lock<std::mutex> srcLock;
  if (src && src != dst) {
    srcLock = std::unique_lock<std::mutex>(src->state->lock, std::defer_lock);
    std::lock(dstLock, srcLock);
  } else {
    dstLock.lock();
  }
  DcAttrs &a = dst->state->attrs;
  logCall(*dst, name);
  RECTL dstRect = roundedRect(toDevice(a, xDest, yDest), toDevice(a, double(xDest) + wDest, double(yDest) + hDest));
  // A mirrored destination covers the pixels from its start backwards.
  if (dstRect.right < dstRect.left) ++dstRect.left, ++dstRect.right;
  if (dstRect.bottom < dstRect.top) ++dstRect.top, ++dstRect.bottom;
  if (!usesSource) return blit(*dst, a, dstRect, nullptr, RECTL{}, rop3, a.brush);
  DcAttrs &sa = src->state->attrs;
  RECTL srcRect = roundedRect(toDevice(sa, xSrc, ySrc), toDevice(sa, double(xSrc) + wSrc, double(ySrc) + hSrc));
  // A mirrored source is a mirrored destination.
  if (srcRect.right < srcRect.left) {
    std::swap(srcRect.left, srcRect.right);
    std::swap(dstRect.left, dstRect.right);
  }
  if (srcRect.bottom < srcRect.top) {
    std::swap(srcRect.top, srcRect.bottom);
    std::swap(dstRect.top, dstRect.bottom);
  }
  HSURF srcSurface = rasterOf(*src, sa);
  SURFOBJ *pso = srcSurface ? EngLockSurface(srcSurface) : nullptr;
  if (!pso) return FALSE;
  BlitSource source;
  source.pso = pso;
  source.palette = surfacePalette(pso, srcSurface);
  // The source rectangle must lie in the source bitmap.
  RECTL inside = intersectRect(srcRect, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  BOOL ok;
  if (memcmp(&inside, &srcRect, sizeof(RECTL)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ok = FALSE;
  } else {
    ok = blit(*dst, a, dstRect, &source, srcRect, rop3, a.brush);
  }
  EngUnlockSurface(pso);
  return ok;
}

}  // namespace

// The most lines a context's drawing log keeps; older ones are dropped.
constexpr size_t kMaxLogLines = 4096;

void logLine(DcRecord &dc, std::string line) {
  if (dc.printer) return;
  std::vector<std::string> &log = dc.state->log;
  if (log.size() >= kMaxLogLines) log.erase(log.begin(), log.begin() + kMaxLogLines / 2);
  log.push_back(std::move(line));
}

bool logsDetail(const DcRecord &dc) { return !dc.printer && dc.state->detailedLog; }

void logDetail(DcRecord &dc, const std::string &line) {
  if (logsDetail(dc)) logLine(dc, line);
}

void logArgs(DcRecord &dc, const std::string &args) {
  if (!logsDetail(dc) || dc.state->log.empty()) return;
  dc.state->log.back() += " " + args;
}

std::string logColor(COLORREF color) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%06X", unsigned(color & 0xFFFFFF));
  return buf;
}

std::string logText(const WCHAR *text, size_t count) {
  std::string out = "\"";
  // Quotes and backslashes are ASCII, so they never stand inside a longer
  // UTF-8 sequence and can be escaped after the conversion.
  for (char c : kern::wideToUtf8(std::u16string_view(text, count))) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    BOOL ok = TRUE;
    if (a.pathState == 1) {
      Figure &f = openFigure(a);
      PointD p = toDevice(a, x, y);
      f.points.push_back({toFix(p.x), toFix(p.y)});
      f.curve.push_back(0);
    } else {
      ok = drawLine(dc, a, toDevice(a, a.position.x, a.position.y), toDevice(a, x, y));
    }
    a.position = {x, y};
    return ok;
  });
}

WINAPI_EXPORT BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    if (logsDetail(dc)) {
      // The points as given, ten a line.
      std::string args = std::to_string(cpt) + ":";
      for (int i = 0; i < cpt; ++i)
        args += (i && i % 10 == 0 ? "\n  (" : " (") + std::to_string(apt[i].x) + "," + std::to_string(apt[i].y) + ")";
      logArgs(dc, args);
    }
    Builder b;
    b.move(toDevice(a, apt[0].x, apt[0].y));
    for (int i = 1; i < cpt; ++i) b.line(toDevice(a, apt[i].x, apt[i].y));
    return emit(dc, a, b, false, true);
  });
}

WINAPI_EXPORT BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt) { return fromPosition(hdc, "PolylineTo", apt, cpt, false); }

WINAPI_EXPORT BOOL WINAPI PolyBezierTo(HDC hdc, const POINT *apt, DWORD cpt) { return fromPosition(hdc, "PolyBezierTo", apt, cpt, true); }

WINAPI_EXPORT BOOL WINAPI PolyBezier(HDC hdc, const POINT *apt, DWORD cpt) {
  if (!apt || cpt < 4 || (cpt - 1) % 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Builder b;
    b.move(toDevice(a, apt[0].x, apt[0].y));
    for (DWORD i = 1; i + 2 < cpt; i += 3)
      b.bezier(toDevice(a, apt[i].x, apt[i].y), toDevice(a, apt[i + 1].x, apt[i + 1].y),
               toDevice(a, apt[i + 2].x, apt[i + 2].y));
    return emit(dc, a, b, false, true);
  });
}

WINAPI_EXPORT BOOL WINAPI PolyPolygon(HDC hdc, const POINT *apt, const INT *asz, int csz) {
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < csz; ++i)
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Builder b;
    size_t at = 0;
    for (int i = 0; i < csz; ++i) {
      b.move(toDevice(a, apt[at].x, apt[at].y));
      for (int k = 1; k < asz[i]; ++k) b.line(toDevice(a, apt[at + k].x, apt[at + k].y));
      b.close();
      at += size_t(asz[i]);
    }
    return emit(dc, a, b, true, true);
  });
}

WINAPI_EXPORT BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt) {
  INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

WINAPI_EXPORT BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Box box = deviceBox(a, left, top, right, bottom);
    if (box.empty()) return TRUE;
    Builder b;
    b.move({box.left, box.top});
    b.line({box.right, box.top});
    b.line({box.right, box.bottom});
    b.line({box.left, box.bottom});
    b.close();
    return emit(dc, a, b, true, true);
  });
}

WINAPI_EXPORT BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Box box = deviceBox(a, left, top, right, bottom);
    if (box.empty()) return TRUE;
    double rx = std::min(std::fabs(width * scaleX(a)) / 2, (box.right - box.left) / 2);
    double ry = std::min(std::fabs(height * scaleY(a)) / 2, (box.bottom - box.top) / 2);
    Builder b;
    if (rx <= 0 || ry <= 0) {
      b.move({box.left, box.top});
      b.line({box.right, box.top});
      b.line({box.right, box.bottom});
      b.line({box.left, box.bottom});
    } else {
      b.move({box.right, box.top + ry});
      b.arc({box.right - rx, box.top + ry}, rx, ry, 0, kPi / 2);
      b.line({box.left + rx, box.top});
      b.arc({box.left + rx, box.top + ry}, rx, ry, kPi / 2, kPi / 2);
      b.line({box.left, box.bottom - ry});
      b.arc({box.left + rx, box.bottom - ry}, rx, ry, kPi, kPi / 2);
      b.line({box.right - rx, box.bottom});
      b.arc({box.right - rx, box.bottom - ry}, rx, ry, 3 * kPi / 2, kPi / 2);
    }
    b.close();
    return emit(dc, a, b, true, true);
  });
}

WINAPI_EXPORT BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    Box box = deviceBox(a, left, top, right, bottom);
    if (box.empty()) return TRUE;
    PointD c = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    Builder b;
    b.move({c.x + rx, c.y});
    b.arc(c, rx, ry, 0, 2 * kPi);
    b.close();
    return emit(dc, a, b, true, true);
  });
}

WINAPI_EXPORT BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return arcFigure(hdc, 0, x1, y1, x2, y2, x3, y3, x4, y4);
}

WINAPI_EXPORT BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return arcFigure(hdc, 1, x1, y1, x2, y2, x3, y3, x4, y4);
}

WINAPI_EXPORT BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  return arcFigure(hdc, 2, left, top, right, bottom, xr1, yr1, xr2, yr2);
}

WINAPI_EXPORT BOOL WINAPI BeginPath(HDC hdc) {
  return withDc(hdc, [&](DcRecord &, DcAttrs &a) -> BOOL {
    a.path.clear();
    a.pathState = 1;
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI EndPath(HDC hdc) {
  return withDc(hdc, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (a.pathState != 1) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    a.pathState = 2;
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI AbortPath(HDC hdc) {
  return withDc(hdc, [&](DcRecord &, DcAttrs &a) -> BOOL {
    a.path.clear();
    a.pathState = 0;
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI CloseFigure(HDC hdc) {
  return withDc(hdc, [&](DcRecord &, DcAttrs &a) -> BOOL {
    if (a.pathState != 1) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    if (!a.path.empty()) a.path.back().closed = true;
    return TRUE;
  });
}

namespace {

// Draws the ended path and discards it; a fill closes every figure.
BOOL drawPath(HDC hdc, const char *name, bool fill, bool stroke) {
  return withDcNamed(hdc, name, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    if (a.pathState != 2) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    std::vector<Figure> figures;
    figures.swap(a.path);
    a.pathState = 0;
    if (fill)
      for (Figure &f : figures) f.closed = true;
    return drawFigures(dc, a, figures, fill, stroke);
  });
}

}  // namespace

WINAPI_EXPORT BOOL WINAPI StrokePath(HDC hdc) { return drawPath(hdc, "StrokePath", false, true); }
WINAPI_EXPORT BOOL WINAPI FillPath(HDC hdc) { return drawPath(hdc, "FillPath", true, false); }
WINAPI_EXPORT BOOL WINAPI StrokeAndFillPath(HDC hdc) { return drawPath(hdc, "StrokeAndFillPath", true, true); }

WINAPI_EXPORT BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  std::shared_ptr<BrushObject> brush = rgn ? findBrush(hbr) : nullptr;
  if (!rgn || !brush) return FALSE;
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL { return paintRegion(dc, a, deviceRegion(a, rgn->rects), brush); });
}

WINAPI_EXPORT BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn) return FALSE;
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL { return paintRegion(dc, a, deviceRegion(a, rgn->rects), a.brush); });
}

WINAPI_EXPORT int WINAPI FillRect(HDC hdc, const RECT *lprc, HBRUSH hbr) {
  std::shared_ptr<BrushObject> brush = findBrush(hbr);
  if (!lprc || !brush) return 0;
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    RECTL r = orderedRect(roundedRect(toDevice(a, lprc->left, lprc->top), toDevice(a, lprc->right, lprc->bottom)));
    if (isEmptyRect(r)) return TRUE;
    return blit(dc, a, r, nullptr, RECTL{}, 0xF0, brush);
  });
}

WINAPI_EXPORT BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return stretch("PatBlt", hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

WINAPI_EXPORT BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return stretch("BitBlt", hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                     int ySrc, int wSrc, int hSrc, DWORD rop) {
  return stretch("StretchBlt", hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

WINAPI_EXPORT int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                       int ySrc, int SrcWidth, int SrcHeight, const VOID *lpBits,
                                       const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  DWORD rop3 = (rop >> 16) & 0xFF;
  bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  if (!lpbmi || !lpBits || (iUsage != DIB_RGB_COLORS && iUsage != DIB_PAL_COLORS) ||
      !validDibHeader(lpbmi->bmiHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The source rectangle, counted from the top row; a bottom-up DIB counts
  // ySrc from its bottom row.
  int64_t sx0 = xSrc, sx1 = int64_t(xSrc) + SrcWidth;
  int64_t sy0 = h.biHeight < 0 ? ySrc : int64_t(rows) - ySrc - SrcHeight;
  int64_t sy1 = sy0 + SrcHeight;
  if (SrcWidth == 0 || SrcHeight == 0 || std::min(sx0, sx1) < 0 || std::max(sx0, sx1) > h.biWidth ||
      std::min(sy0, sy1) < 0 || std::max(sy0, sy1) > rows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG stride = LONG((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4);
  HBITMAP hbm = EngCreateBitmap(SIZEL{h.biWidth, rows}, stride, dibFormat(h.biBitCount),
                                h.biHeight < 0 ? BMF_TOPDOWN : 0, const_cast<void *>(lpBits));
  if (!hbm) return 0;
  HSURF hsurf = reinterpret_cast<HSURF>(hbm);
  SURFOBJ *pso = EngLockSurface(hsurf);
  BlitSource source;
  source.pso = pso;
  source.palette = dibPalette(lpbmi, iUsage);
  BOOL ok = withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    RECTL dst = roundedRect(toDevice(a, xDest, yDest), toDevice(a, double(xDest) + DestWidth, double(yDest) + DestHeight));
    RECTL src = {LONG(sx0), LONG(sy0), LONG(sx1), LONG(sy1)};
    if (src.right < src.left) {
      std::swap(src.left, src.right);
      std::swap(dst.left, dst.right);
    }
    if (src.bottom < src.top) {
      std::swap(src.top, src.bottom);
      std::swap(dst.top, dst.bottom);
    }
    return blit(dc, a, dst, usesSource ? &source : nullptr, src, rop3, a.brush);
  });
  EngUnlockSurface(pso);
  EngDeleteSurface(hsurf);
  return ok ? std::abs(SrcHeight) : 0;
}

WINAPI_EXPORT BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                       ULONG ulMode) {
  if (!pVertex || !nVertex || !pMesh || !nMesh || ulMode > GRADIENT_FILL_TRIANGLE || nVertex > 0x100000 ||
      nMesh > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every vertex index of the mesh must name a vertex.
  if (ulMode == GRADIENT_FILL_TRIANGLE) {
    const auto *t = static_cast<const GRADIENT_TRIANGLE *>(pMesh);
    for (ULONG i = 0; i < nMesh; ++i)
      if (t[i].Vertex1 >= nVertex || t[i].Vertex2 >= nVertex || t[i].Vertex3 >= nVertex) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
  } else {
    const auto *r = static_cast<const GRADIENT_RECT *>(pMesh);
    for (ULONG i = 0; i < nMesh; ++i)
      if (r[i].UpperLeft >= nVertex || r[i].LowerRight >= nVertex) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
  }
  return withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL { return gradient(dc, a, pVertex, nVertex, pMesh, nMesh, ulMode); });
}

WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  COLORREF result = CLR_INVALID;
  withDcNamed(hdc, nullptr, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    HSURF raster = rasterOf(dc, a);
    if (!raster) return FALSE;
    SURFOBJ *pso = EngLockSurface(raster);
    PixelView view;
    if (pso && pixelViewOf(pso, &view)) {
      PointD p = toDevice(a, x, y);
      LONG px = pixelOf(p.x), py = pixelOf(p.y);
      if (view.contains(px, py)) result = surfacePalette(pso, raster).toRgb(view.get(px, py)) & 0xFFFFFF;
    }
    if (pso) EngUnlockSurface(pso);
    return TRUE;
  });
  return result;
}

WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  COLORREF result = CLR_INVALID;
  withDc(hdc, [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    HSURF raster = rasterOf(dc, a);
    if (!raster) return FALSE;
    SURFOBJ *pso = EngLockSurface(raster);
    PixelView view;
    if (pso && pixelViewOf(pso, &view)) {
      PointD p = toDevice(a, x, y);
      LONG px = pixelOf(p.x), py = pixelOf(p.y);
      bool clipped = false;
      if (a.hasClip) {
        clipped = true;
        for (const RECTL &r : a.clip)
          if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) clipped = false;
      }
      if (view.contains(px, py) && !clipped) {
        PaletteData palette = surfacePalette(pso, raster);
        ULONG value = palette.fromRgb(color & 0xFFFFFF);
        view.put(px, py, value);
        markDrawn(pso);
        result = palette.toRgb(value) & 0xFFFFFF;
      }
    }
    if (pso) EngUnlockSurface(pso);
    return TRUE;
  });
  return result;
}

WINAPI_EXPORT size_t Standin_GdiDrawLog(HDC hdc, char *buffer, size_t size) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return 0;
  std::string text;
  {
    std::lock_guard<std::mutex> g(dc->state->lock);
    for (const std::string &line : dc->state->log) text += line + "\n";
  }
  if (buffer && size) {
    size_t n = std::min(size - 1, text.size());
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return text.size() + 1;
}

WINAPI_EXPORT BOOL Standin_GdiSetDetailedLog(HDC hdc, BOOL detailed) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->state->lock);
  dc->state->detailedLog = detailed != FALSE;
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_GdiRefuseText(HDC hdc, int count) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->state->lock);
  dc->state->textRefusals = count < 0 ? -1 : count;
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_GdiClearDrawLog(HDC hdc) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->state->lock);
  dc->state->log.clear();
  return TRUE;
}
