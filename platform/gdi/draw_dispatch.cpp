// Drawing on a context's device. A printer's driver receives each figure
// through the drawing hook its surface hooks (DrvStrokePath, DrvFillPath,
// DrvStrokeAndFillPath, DrvLineTo, DrvPaint, DrvBitBlt, DrvCopyBits,
// DrvStretchBlt, DrvStretchBltROP, DrvGradientFill) with clip, path, brush,
// line attributes, transform and colour translation objects of the engine.
// Where the surface does not hook an operation, or the hook refuses it, the
// engine draws it into a bitmap of the affected area, which goes back to the
// device through DrvCopyBits (DrvBitBlt when copies are not hooked). Wide
// geometric lines are widened here into outlines that are filled, unless the
// driver widens lines itself (GCAPS_GEOMETRICWIDE); curves are flattened for
// a driver without GCAPS_BEZIERS. A memory context's bitmap is drawn by the
// engine directly.
#include <algorithm>
#include <cmath>
#include <functional>

#include "gdi_draw.h"
#include "printer_dc.h"
#include "standin/engine.h"

namespace gdi {

// Deletes the engine brush if one is held and clears the object and surface, so the next cache
// check in realize cannot match and a new brush is made.
void RealizedBrush::reset() {
  if (pbo) Standin_EngDeleteBrush(pbo);
  pbo = nullptr;
  object.reset();
  hsurf = nullptr;
}

// A memory context draws on its selected bitmap. A screen context draws on one shared 1920x1080
// 32bpp bitmap. Any other kind of context gets null, so openTarget reports it as not drawable.
HSURF rasterOf(const DcRecord &dc, const DcAttrs &a) {
  if (dc.kind == DC_KIND_MEMORY) return reinterpret_cast<HSURF>(a.hbitmap);
  if (dc.kind != DC_KIND_SCREEN) return nullptr;
  // Made on first use and kept for the process, white to begin with.
  static HSURF screen = [] {
    // The lambda runs once, on first use, under C++ static initialisation. If the bitmap cannot be
    // made, screen stays null for the rest of the process and every screen context after that
    // draws nothing.
    HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{1920, 1080}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
    if (SURFOBJ *so = hsurf ? EngLockSurface(hsurf) : nullptr) {
      RECTL all = {0, 0, 1920, 1080};
      EngEraseSurface(so, &all, 0xFFFFFF);
      EngUnlockSurface(so);
    }
    return hsurf;
  }();
  return screen;
}

namespace {
// Device pixels as far as a FIX reaches them.
constexpr double kFixPixelLimit = double(0x7FFFFFFF / 16 - 1);

// A device coordinate rounded to whole pixels, within the same reach.
LONG toPixel(double pixels) { return LONG(std::lround(std::clamp(pixels, -kFixPixelLimit, kFixPixelLimit))); }
}  // namespace

// FIX is 28.4 fixed point: it clamps to the same reach, then scales by 16 and rounds. For example,
// 2.5 px becomes 40, and -0.03 px becomes lround(-0.48), which is 0.
FIX toFix(double pixels) { return FIX(std::lround(std::clamp(pixels, -kFixPixelLimit, kFixPixelLimit) * 16)); }

// Per-call drawing state. It holds the locked surface, the driver's hook flags and capabilities,
// and the device palette. It cannot be copied because its destructor unlocks pso, and a copy would
// unlock it twice.
struct Target {
  DcRecord *dc = nullptr;
  DcAttrs *a = nullptr;
  HSURF hsurf = nullptr;
  SURFOBJ *pso = nullptr;
  PrinterDc *printer = nullptr;
  HDEV hdev = nullptr;
  // hooks stays 0 when the surface query fails, and so does hdev, so hook() then never returns a
  // driver function.
  FLONG hooks = 0;
  FLONG gcaps = 0;
  PaletteData palette;
  RECTL area = {0, 0, 0, 0};

  Target() = default;
  Target(const Target &) = delete;
  Target &operator=(const Target &) = delete;
  ~Target() {
    if (pso) EngUnlockSurface(pso);
  }
  // Only the low 24 bits reach the palette lookup, so any flags in the top byte of a COLORREF are
  // dropped.
  ULONG color(COLORREF rgb) const { return palette.fromRgb(rgb & 0xFFFFFF); }
  // A hook is returned only for a printer whose surface sets the flag. Memory and screen targets
  // therefore always draw through the engine.
  PVOID hook(ULONG index, FLONG flag) const {
    if (!printer || !(hooks & flag)) return nullptr;
    return Standin_EngGetDeviceHook(hdev, index);
  }
};

namespace {

typedef BOOL (*PFN_StrokePath)(SURFOBJ *, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, POINTL *, LINEATTRS *, MIX);
typedef BOOL (*PFN_FillPath)(SURFOBJ *, PATHOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX, FLONG);
typedef BOOL (*PFN_StrokeAndFillPath)(SURFOBJ *, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, LINEATTRS *,
                                      BRUSHOBJ *, POINTL *, MIX, FLONG);
typedef BOOL (*PFN_LineTo)(SURFOBJ *, CLIPOBJ *, BRUSHOBJ *, LONG, LONG, LONG, LONG, RECTL *, MIX);
typedef BOOL (*PFN_Paint)(SURFOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX);
typedef BOOL (*PFN_BitBlt)(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *, POINTL *,
                           BRUSHOBJ *, POINTL *, ROP4);
typedef BOOL (*PFN_CopyBits)(SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *);
typedef BOOL (*PFN_StretchBlt)(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *, POINTL *,
                               RECTL *, RECTL *, POINTL *, ULONG);
typedef BOOL (*PFN_StretchBltROP)(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *,
                                  POINTL *, RECTL *, RECTL *, POINTL *, ULONG, BRUSHOBJ *, DWORD);
typedef BOOL (*PFN_GradientFill)(SURFOBJ *, CLIPOBJ *, XLATEOBJ *, TRIVERTEX *, ULONG, PVOID, ULONG, RECTL *,
                                 POINTL *, ULONG);

// Deletes the held object when the scope ends, with the deleter fixed by the template argument. A
// null pointer is never passed to the deleter.
template <typename T, void (*Delete)(T *)>
struct Owned {
  T *p = nullptr;
  Owned() = default;
  explicit Owned(T *v) : p(v) {}
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() {
    if (p) Delete(p);
  }
  T *get() const { return p; }
};
void deleteClip(CLIPOBJ *p) { Standin_EngDeleteClipObj(p); }
void deletePath(PATHOBJ *p) { EngDeletePath(p); }
void deleteXlateObj(XLATEOBJ *p) { Standin_EngDeleteXlateObj(p); }
void deleteXform(XFORMOBJ *p) { Standin_EngDeleteXformObj(p); }
typedef Owned<CLIPOBJ, deleteClip> ClipRef;
typedef Owned<PATHOBJ, deletePath> PathRef;
typedef Owned<XLATEOBJ, deleteXlateObj> XlateRef;
typedef Owned<XFORMOBJ, deleteXform> XformRef;

// Opens the context's device for one drawing call. *drawable is false for a
// context without a surface (the screen): the call then draws nothing.
BOOL openTarget(DcRecord &dc, DcAttrs &a, Target *t, bool *drawable) {
  *drawable = false;
  // Filled before any check, so the Target stays usable by helpers even when the call then fails.
  t->dc = &dc;
  t->a = &a;
  if (dc.printer) {
    PrinterDc &p = *dc.printer;
    // A deleted printer context, an information-only context, or a context with no surface is
    // reported as a bad handle. drawable stays false.
    if (p.deleted || p.information || !p.hsurf) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!p.inPage) {  // drawing belongs to a page
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    t->printer = &p;
    t->hsurf = p.hsurf;
    STANDIN_SURFACE_INFO info = {};
    // If the surface query fails, hdev and hooks stay zero, so every operation falls back to the
    // engine.
    if (Standin_EngQuerySurface(p.hsurf, &info)) {
      t->hdev = info.hdev;
      t->hooks = info.flHooks;
    }
    t->gcaps = p.devInfo.flGraphicsCaps;
    // Without a default palette, or when it cannot be found, device colours are treated as plain
    // RGB.
    std::shared_ptr<Palette> palette = p.devInfo.hpalDefault ? findPalette(p.devInfo.hpalDefault) : nullptr;
    if (palette) t->palette = palette->data;
    else t->palette.mode = PAL_RGB;
    SetLastError(ERROR_SUCCESS);
  } else if (HSURF raster = rasterOf(dc, a)) {
    t->hsurf = raster;
  } else {
    // There is no surface to draw on, so TRUE is returned with *drawable false. Callers then
    // return success without drawing.
    return TRUE;
  }
  t->pso = EngLockSurface(t->hsurf);
  // A failed lock leaves pso null, so the destructor does not unlock it, and *drawable stays
  // false.
  if (!t->pso) return FALSE;
  if (!t->printer) t->palette = surfacePalette(t->pso, t->hsurf);
  // The device area is the whole surface. Clip rectangles and bounds are cut to it.
  t->area = {0, 0, t->pso->sizlBitmap.cx, t->pso->sizlBitmap.cy};
  *drawable = true;
  return TRUE;
}

// Moves a rectangle into a shifted coordinate space. For example, {10,20,30,40} shifted by {5,5}
// gives {5,15,25,35}.
RECTL shifted(const RECTL &r, POINTL s) { return {r.left - s.x, r.top - s.y, r.right - s.x, r.bottom - s.y}; }

// The rectangles of the context's clip within the device area.
std::vector<RECTL> visibleRegion(const Target &t) {
  std::vector<RECTL> out;
  // Without a clip, the region is the whole device area. With a clip that lies fully outside the
  // area, the vector comes back empty.
  if (!t.a->hasClip) {
    out.push_back(t.area);
    return out;
  }
  for (const RECTL &r : t.a->clip) {
    RECTL part = intersectRect(r, t.area);
    if (!isEmptyRect(part)) out.push_back(part);
  }
  return out;
}

// The part of the drawing's bounds that can be seen (empty: nothing to draw).
RECTL visibleBounds(const Target &t, const RECTL &bounds) {
  // This is a bounding box of the visible region, not the region itself. A drawing can pass this
  // test even when it falls in a gap between clip rectangles.
  return intersectRect(intersectRect(bounds, regionBounds(visibleRegion(t))), t.area);
}

// The clip object of a drawing within bounds, moved by -shift. Without a
// clip region a drawing inside the device area is not clipped (DC_TRIVIAL).
CLIPOBJ *makeClip(const Target &t, const RECTL &bounds, POINTL shift, const std::vector<RECTL> *extra = nullptr) {
  std::vector<RECTL> rects = visibleRegion(t);
  // An extra region, such as the region being painted, is intersected with the visible clip.
  if (extra) rects = combineRegions(rects, *extra, RGN_AND);
  if (!t.a->hasClip && !extra) {
    RECTL inside = intersectRect(bounds, t.area);
    // The trivial clip is used only when the bounds lie fully inside the device area and nothing
    // else clips. Otherwise a complex clip of rectangles is built.
    if (inside.left == bounds.left && inside.top == bounds.top && inside.right == bounds.right &&
        inside.bottom == bounds.bottom) {
      RECTL r = shifted(bounds, shift);
      return Standin_EngCreateTrivialClipObj(&r);
    }
  }
  // Both kinds of clip are expressed in the shifted space, so they match the temporary bitmap used
  // by engineDraw.
  for (RECTL &r : rects) r = shifted(r, shift);
  return Standin_EngCreateClipObj(rects.data(), ULONG(rects.size()));
}

// Converts 28.4 fixed point back to pixels. For example, 40 becomes 2.5.
PointD fixPoint(const POINTFIX &p) { return {p.x / 16.0, p.y / 16.0}; }

// A path of the figures moved by -shift, curves flattened when asked.
PATHOBJ *makePath(const std::vector<Figure> &figures, POINTL shift, bool flatten) {
  PATHOBJ *ppo = EngCreatePath();
  if (!ppo) return nullptr;
  // The shift is in whole pixels and is scaled by 16 to match the FIX point coordinates.
  FIX sx = shift.x * 16, sy = shift.y * 16;
  auto move = [&](POINTFIX p) { return POINTFIX{p.x - sx, p.y - sy}; };
  for (const Figure &f : figures) {
    // A figure with fewer than two points has no segment, so it adds nothing to the path.
    if (f.points.size() < 2) continue;
    PATHOBJ_bMoveTo(ppo, move(f.points[0]));
    size_t i = 1;
    while (i < f.points.size()) {
      // f.curve[i - 1] marks whether the segment ending at point i is a curve. Consecutive
      // segments with the same flag are grouped into one run.
      bool curve = f.curve[i - 1] != 0;
      std::vector<POINTFIX> run;
      while (i < f.points.size() && (f.curve[i - 1] != 0) == curve) run.push_back(move(f.points[i++]));
      // Bezier runs take three points per curve. For example, 5 curve points are cut to 3, and the
      // 2 left over are dropped.
      if (curve) run.resize(run.size() / 3 * 3);
      // The points of a run that was cut to nothing are still consumed, because i has already
      // moved past them.
      if (run.empty()) continue;
      if (!curve) {
        PATHOBJ_bPolyLineTo(ppo, run.data(), ULONG(run.size()));
      } else if (!flatten) {
        PATHOBJ_bPolyBezierTo(ppo, run.data(), ULONG(run.size()));
      } else {
        // The current point is the point before the run.
        POINTFIX start = move(f.points[i - run.size() - 1]);
        std::vector<PointD> pts;
        PointD p0 = fixPoint(start);
        // Each cubic starts at the end point of the one before it, beginning with the path's
        // current point.
        for (size_t k = 0; k + 2 < run.size(); k += 3) {
          flattenBezier(p0, fixPoint(run[k]), fixPoint(run[k + 1]), fixPoint(run[k + 2]), &pts);
          p0 = fixPoint(run[k + 2]);
        }
        std::vector<POINTFIX> lines;
        // Flattened points go back through toFix, so they get the same clamping as every other
        // coordinate.
        for (const PointD &p : pts) lines.push_back({toFix(p.x), toFix(p.y)});
        PATHOBJ_bPolyLineTo(ppo, lines.data(), ULONG(lines.size()));
      }
    }
    if (f.closed) PATHOBJ_bCloseFigure(ppo);
  }
  return ppo;
}

// Pixel bounds of every point, widened by margin. Right and bottom are exclusive, hence the +1.
// For example, points from 2.5 to 7.25 px with margin 1 give left floor(1.5) = 1 and right
// ceil(8.25) + 1 = 10.
RECTL figureBounds(const std::vector<Figure> &figures, double margin) {
  double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
  for (const Figure &f : figures)
    for (const POINTFIX &p : f.points) {
      l = std::min(l, p.x / 16.0);
      t = std::min(t, p.y / 16.0);
      r = std::max(r, p.x / 16.0);
      b = std::max(b, p.y / 16.0);
    }
  // With no points at all, l is still above r, and the result is an empty rectangle.
  if (l > r) return {0, 0, 0, 0};
  // The clamp to ±2^28 (268435456) keeps the +1 and later arithmetic within LONG.
  constexpr double kLimit = double(1 << 28);
  auto c = [&](double v) { return LONG(std::clamp(v, -kLimit, kLimit)); };
  return {c(std::floor(l - margin)), c(std::floor(t - margin)), c(std::ceil(r + margin)) + 1,
          c(std::ceil(b + margin)) + 1};
}

// The translation from a source palette to the device's.
XLATEOBJ *makeXlate(const PaletteData &src, const PaletteData &dst) {
  // An indexed source is translated as a table: each entry is mapped to the device value of its
  // RGB colour.
  if (src.mode == PAL_INDEXED) {
    std::vector<ULONG> table;
    for (ULONG c : src.colors) table.push_back(dst.fromRgb(c));
    return Standin_EngCreateXlateTable(table.data(), ULONG(table.size()));
  }
  auto palette = [](const PaletteData &p) {
    std::vector<ULONG> colors = p.colors;
    // An empty colour list is passed as null. The masks are used by bitfield palettes.
    return EngCreatePalette(p.mode, ULONG(colors.size()), colors.empty() ? nullptr : colors.data(), p.masks[0],
                            p.masks[1], p.masks[2]);
  };
  HPALETTE hs = palette(src), hd = palette(dst);
  XLATEOBJ *x = Standin_EngCreateXlateObj(hs, hd);
  // The two temporary palettes are deleted once the translation object exists. Both are deleted
  // whether or not that object was created.
  if (hs) EngDeletePalette(hs);
  if (hd) EngDeletePalette(hd);
  return x;
}

// A brush of the engine for the target: null for a hollow brush (and on
// failure, with the last error set; *failed tells them apart).
BRUSHOBJ *realize(Target &t, RealizedBrush &cache, const std::shared_ptr<void> &object, const BrushObject &b,
                  bool *failed) {
  *failed = false;
  // A hollow brush returns null with *failed still false, which callers read as "nothing to
  // paint".
  if (b.style == BS_NULL) return nullptr;
  const DcAttrs &a = *t.a;
  COLORREF color = b.dcBrush ? a.dcBrushColor : b.color;
  // The background and text colours are part of the key because hatched brushes use the background
  // and monochrome patterns use both. A change to either makes a new brush.
  ULONG key[3] = {color, a.bkColor, a.textColor};
  // The cached brush is reused only for the same brush object, the same surface and the same three
  // colours.
  if (cache.pbo && cache.object == object && cache.hsurf == t.hsurf && std::equal(key, key + 3, cache.key))
    return cache.pbo;
  // The brush cached before is deleted here, so a BRUSHOBJ returned earlier from this cache is no
  // longer valid.
  cache.reset();
  BRUSHOBJ *pbo = nullptr;
  switch (b.style) {
    case BS_SOLID: pbo = Standin_EngCreateSolidBrush(t.pso, t.color(color), color); break;
    case BS_HATCHED: pbo = Standin_EngCreateHatchBrush(t.pso, b.hatch, t.color(color), t.color(a.bkColor)); break;
    default: {
      // A pattern brush with no pattern surface, or one that cannot be locked, leaves pbo null and
      // is reported as a failure.
      if (!b.pattern || !b.pattern->surface) break;
      SURFOBJ *pattern = EngLockSurface(b.pattern->surface);
      if (!pattern) break;
      PaletteData source = surfacePalette(pattern, b.pattern->surface);
      // For a monochrome pattern, index 0 takes the text colour and index 1 the background colour.
      if (b.monoPattern) source.colors = {a.textColor, a.bkColor};
      XlateRef xlate(makeXlate(source, t.palette));
      pbo = Standin_EngCreatePatternBrush(t.pso, pattern, xlate.get());
      // The pattern is unlocked only after the brush has been created, and the translation is
      // freed when xlate leaves scope.
      EngUnlockSurface(pattern);
      break;
    }
  }
  if (!pbo) {
    *failed = true;
    return nullptr;
  }
  // From here the cache owns pbo. It is deleted by the next reset of this cache.
  cache.pbo = pbo;
  cache.object = object;
  cache.hsurf = t.hsurf;
  std::copy(key, key + 3, cache.key);
  return pbo;
}

// The low byte is the foreground ROP2 and the next byte the background ROP2. For example,
// R2_COPYPEN (13) gives 0x0D0D when opaque and 0x0B0D in TRANSPARENT mode, where R2_NOP is 11.
MIX mixOf(const DcAttrs &a) {
  ULONG fore = ULONG(a.rop2);
  ULONG back = a.bkMode == TRANSPARENT ? ULONG(R2_NOP) : fore;
  return fore | back << 8;
}

// The ROP3 of a binary raster operation (pattern and destination).
DWORD rop3OfRop2(int rop2) {
  // rop2 - 1 is a 4-bit truth table indexed by P<<1|D. Each of the 8 ROP3 bits, indexed by
  // P<<2|S<<1|D, copies the entry for its P and D and ignores S. For example, R2_COPYPEN gives
  // table 12, which sets bits 4 to 7 and so yields 0xF0. R2_NOT gives table 5, which yields 0x55.
  int table = (rop2 - 1) & 15;
  DWORD rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((table >> (p << 1 | d)) & 1) rop3 |= 1u << i;
  }
  return rop3;
}

Affine worldToDevice(const DcAttrs &a) {
  double sx = scaleX(a), sy = scaleY(a);
  // Device = viewportOrg + (world - windowOrg) * scale, with no rotation or shear. For example,
  // windowOrg 10, viewportOrg 100 and scale 2 map world 10 to device 100.
  return Affine{sx, 0, 0, sy, a.viewportOrg.x - a.windowOrg.x * sx, a.viewportOrg.y - a.windowOrg.y * sy};
}

XFORMOBJ *makeXform(const DcAttrs &a) {
  Affine m = worldToDevice(a);
  XFORML xf = {FLOATL(m.m11), FLOATL(m.m12), FLOATL(m.m21), FLOATL(m.m22), FLOATL(m.dx), FLOATL(m.dy)};
  return Standin_EngCreateXformObj(&xf);
}

double deviceWidth(const PenObject &pen, const DcAttrs &a) {
  // The pen width is scaled by the geometric mean of the two axis scales. For example, width 2
  // with scales 2 and 0.5 gives 2 * sqrt(1) = 2.
  return pen.width * std::sqrt(std::fabs(scaleX(a) * scaleY(a)));
}

bool penGeometric(const PenObject &pen, const DcAttrs &a) {
  // An old-style pen counts as geometric only when it is wider than 1.5 device pixels. For
  // example, width 1 at scale 1 is cosmetic, and width 2 is geometric.
  return pen.extended ? pen.geometric() : deviceWidth(pen, a) > 1.5;
}

// The line attributes of a pen, with the storage of their style array.
struct LineAttrs {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
};

void lineAttrsOf(const PenObject &pen, const DcAttrs &a, LineAttrs *out) {
  // Dash patterns in units of the pen width (geometric) or of pixels (cosmetic).
  static const DWORD kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};
  std::vector<DWORD> entries;
  bool user = false;
  switch (pen.kind()) {
    case PS_DASH: entries.assign(kDash, kDash + 2); break;
    case PS_DOT: entries.assign(kDot, kDot + 2); break;
    case PS_DASHDOT: entries.assign(kDashDot, kDashDot + 4); break;
    case PS_DASHDOTDOT: entries.assign(kDashDotDot, kDashDotDot + 6); break;
    case PS_USERSTYLE: entries = pen.userStyle; user = true; break;
    default: break;
  }
  LINEATTRS &la = out->la;
  la = LINEATTRS{};
  // Geometric widths are in world units and reach the device through the transform. Style entries
  // are scaled by the width, except user styles, which are taken as given. For example, PS_DASH at
  // width 4 gives {12, 4}.
  if (penGeometric(pen, a)) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = FLOATL(std::max<LONG>(pen.width, 1));
    DWORD join = pen.style & PS_JOIN_MASK, cap = pen.style & PS_ENDCAP_MASK;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.eMiterLimit = 10.0f;
    for (DWORD e : entries) {
      FLOAT_LONG v;
      v.e = FLOATL(user ? double(e) : double(e) * std::max<LONG>(pen.width, 1));
      out->style.push_back(v);
    }
  } else {
    la.elWidth.l = 1;
    la.iJoin = JOIN_ROUND;
    la.iEndCap = ENDCAP_ROUND;
    if (pen.kind() == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
    for (DWORD e : entries) {
      FLOAT_LONG v;
      // Cosmetic style entries are clamped so a large DWORD does not turn negative in a LONG.
      v.l = LONG(std::min<DWORD>(e, 0x7FFFFFFF));
      out->style.push_back(v);
    }
  }
  // pstyle points into out->style, so the LineAttrs must outlive every use of la, and style must
  // not grow after this point. Entries are appended, so out must start empty.
  if (!out->style.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(out->style.size());
    la.pstyle = out->style.data();
  }
}

// Draws with the engine on the target's bitmap, or for a printer into a
// bitmap of the visible bounds that then goes to the device.
BOOL engineDraw(Target &t, const RECTL &bounds, const std::vector<RECTL> *extraClip,
                const std::function<BOOL(SURFOBJ *, POINTL, CLIPOBJ *)> &draw) {
  // A memory or screen target is drawn directly, with the clip in device coordinates and no shift.
  if (!t.printer) {
    ClipRef clip(makeClip(t, bounds, {0, 0}, extraClip));
    if (!clip.get()) return FALSE;
    return draw(t.pso, {0, 0}, clip.get());
  }
  RECTL vis = visibleBounds(t, bounds);
  // With nothing visible, the printer gets no bitmap, and the call still succeeds.
  if (isEmptyRect(vis)) return TRUE;
  HBITMAP hbm = EngCreateBitmap(SIZEL{vis.right - vis.left, vis.bottom - vis.top}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (!hbm) return FALSE;
  HSURF hsurf = reinterpret_cast<HSURF>(hbm);
  SURFOBJ *tmp = EngLockSurface(hsurf);
  // Device points are moved by -shift into the bitmap. For example, with vis {100,200,300,260} the
  // bitmap is 200x60, and device (150,210) lands at (50,10).
  POINTL shift = {vis.left, vis.top};
  RECTL all = {0, 0, vis.right - vis.left, vis.bottom - vis.top};
  // The bitmap starts white. Pixels the drawing leaves untouched are sent to the device as white
  // over the whole visible rectangle.
  EngEraseSurface(tmp, &all, t.color(0xFFFFFF));
  BOOL ok;
  {
    ClipRef clip(makeClip(t, bounds, shift, extraClip));
    ok = clip.get() && draw(tmp, shift, clip.get());
  }
  if (ok) {
    // The copy back is clipped in device coordinates to the visible rectangle and the extra
    // region, so only the drawn area is sent.
    ClipRef clip(makeClip(t, vis, {0, 0}, extraClip));
    RECTL dst = vis;
    POINTL src = {0, 0};
    // DrvCopyBits is preferred. Next comes DrvBitBlt with 0xCCCC, which is SRCCOPY in both bytes
    // of the ROP4. Last, the engine copies to the device surface itself.
    if (auto copy = reinterpret_cast<PFN_CopyBits>(t.hook(INDEX_DrvCopyBits, HOOK_COPYBITS)))
      ok = copy(t.pso, tmp, clip.get(), nullptr, &dst, &src);
    else if (auto bitblt = reinterpret_cast<PFN_BitBlt>(t.hook(INDEX_DrvBitBlt, HOOK_BITBLT)))
      ok = bitblt(t.pso, tmp, nullptr, clip.get(), nullptr, &dst, &src, nullptr, nullptr, nullptr, 0xCCCC);
    else
      ok = EngCopyBits(t.pso, tmp, clip.get(), nullptr, &dst, &src);
  }
  // The temporary surface is released on every path after it was created, whether drawing
  // succeeded or not.
  EngUnlockSurface(tmp);
  EngDeleteSurface(hsurf);
  return ok;
}

BOOL fillFigures(Target &t, const std::vector<Figure> &figures, int fillMode, BRUSHOBJ *pbo, MIX mix) {
  // Fills use a zero margin: the outline itself is the extent.
  RECTL bounds = figureBounds(figures, 0);
  if (isEmptyRect(visibleBounds(t, bounds))) return TRUE;
  FLONG options = fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  POINTL org = {t.a->brushOrg.x, t.a->brushOrg.y};
  if (auto hook = reinterpret_cast<PFN_FillPath>(t.hook(INDEX_DrvFillPath, HOOK_FILLPATH))) {
    // Curves are flattened for a driver without GCAPS_BEZIERS. If the driver refuses the path, the
    // engine fallback below draws it.
    PathRef path(makePath(figures, {0, 0}, !(t.gcaps & GCAPS_BEZIERS)));
    ClipRef clip(makeClip(t, bounds, {0, 0}));
    if (path.get() && clip.get() && hook(t.pso, path.get(), clip.get(), pbo, &org, mix, options)) return TRUE;
  }
  return engineDraw(t, bounds, nullptr, [&](SURFOBJ *pso, POINTL shift, CLIPOBJ *pco) -> BOOL {
    // The engine gets the curves as they are, moved into the bitmap's space.
    PathRef path(makePath(figures, shift, false));
    // The brush origin moves with the drawing so patterns stay aligned with the device grid.
    POINTL o = {org.x - shift.x, org.y - shift.y};
    return path.get() && EngFillPath(pso, path.get(), pco, pbo, &o, mix, options);
  });
}

// Wide geometric lines as outlines, for drivers that do not widen lines.
std::vector<Figure> widenedFigures(const std::vector<Figure> &figures, const LINEATTRS &la, const DcAttrs &a) {
  std::vector<Figure> out;
  // The figures are flattened first, so widening works only on straight segments.
  PathRef path(makePath(figures, {0, 0}, true));
  if (!path.get()) return out;
  std::vector<Polyline> lines;
  flattenPath(path.get(), &lines);
  // Widths are in world units, so the widening needs the world-to-device scale.
  for (const auto &poly : widenPolylines(lines, la, worldToDevice(a))) {
    Figure f;
    for (const PointD &p : poly) f.points.push_back({toFix(p.x), toFix(p.y)});
    // Every widened outline is closed and made only of straight segments.
    f.curve.assign(f.points.size() - 1, 0);
    f.closed = true;
    out.push_back(std::move(f));
  }
  return out;
}

BOOL strokeFigures(Target &t, const std::vector<Figure> &figures, BRUSHOBJ *pbo, const LineAttrs &attrs,
                   MIX mix) {
  const DcAttrs &a = *t.a;
  // Geometric pens get a margin of 1.5 times the device width plus 2 pixels, so caps and joins
  // stay inside the bounds. For example, a device width of 4 gives a margin of 8. Cosmetic pens
  // get 1 pixel.
  double margin = (attrs.la.fl & LA_GEOMETRIC) ? deviceWidth(*a.pen, a) * 1.5 + 2 : 1;
  RECTL bounds = figureBounds(figures, margin);
  if (isEmptyRect(visibleBounds(t, bounds))) return TRUE;
  // On a printer whose driver does not widen lines, wide geometric strokes become filled outlines
  // with the winding rule. The driver's stroke hook is then never asked.
  if (t.printer && (attrs.la.fl & LA_GEOMETRIC) && !(t.gcaps & GCAPS_GEOMETRICWIDE))
    return fillFigures(t, widenedFigures(figures, attrs.la, a), WINDING, pbo, mix);
  XformRef xform(makeXform(a));
  // A copy, because the hook and EngStrokePath take a non-const pointer.
  LINEATTRS la = attrs.la;
  POINTL org = {a.brushOrg.x, a.brushOrg.y};
  if (auto hook = reinterpret_cast<PFN_StrokePath>(t.hook(INDEX_DrvStrokePath, HOOK_STROKEPATH))) {
    PathRef path(makePath(figures, {0, 0}, !(t.gcaps & GCAPS_BEZIERS)));
    ClipRef clip(makeClip(t, bounds, {0, 0}));
    if (path.get() && clip.get() && hook(t.pso, path.get(), clip.get(), xform.get(), pbo, &org, &la, mix)) return TRUE;
  }
  return engineDraw(t, bounds, nullptr, [&](SURFOBJ *pso, POINTL shift, CLIPOBJ *pco) -> BOOL {
    PathRef path(makePath(figures, shift, false));
    Affine m = worldToDevice(a);
    // The translation loses the shift, so world points land in the temporary bitmap.
    XFORML xf = {FLOATL(m.m11), FLOATL(m.m12), FLOATL(m.m21), FLOATL(m.m22), FLOATL(m.dx - shift.x),
                 FLOATL(m.dy - shift.y)};
    XformRef moved(Standin_EngCreateXformObj(&xf));
    POINTL o = {org.x - shift.x, org.y - shift.y};
    return path.get() && EngStrokePath(pso, path.get(), pco, moved.get(), pbo, &o, &la, mix);
  });
}

bool penDraws(const DcAttrs &a) { return a.pen && a.pen->kind() != PS_NULL; }

// A pen paints with a solid brush, or a hatched one when its brush style is hatched. It is cached
// apart from the fill brush, keyed by the pen object.
BRUSHOBJ *penBrush(Target &t, bool *failed) {
  const PenObject &pen = *t.a->pen;
  BrushObject b;
  b.style = pen.brushStyle == BS_HATCHED ? BS_HATCHED : BS_SOLID;
  b.color = pen.dcPen ? t.a->dcPenColor : pen.color;
  b.hatch = ULONG(pen.hatch);
  return realize(t, t.dc->state->penBrush, t.a->pen, b, failed);
}

}  // namespace

BOOL drawFigures(DcRecord &dc, DcAttrs &a, const std::vector<Figure> &figures, bool fill, bool stroke) {
  Target t;
  bool drawable;
  if (!openTarget(dc, a, &t, &drawable)) return FALSE;
  // With nothing to draw, or no surface, the call succeeds without touching the device.
  if (!drawable || figures.empty()) return TRUE;
  bool failed = false;
  BRUSHOBJ *fillBrush = nullptr;
  // A hollow fill brush leaves fillBrush null without failing, so only the outline is drawn.
  if (fill && a.brush) {
    fillBrush = realize(t, dc.state->fillBrush, a.brush, *a.brush, &failed);
    if (failed) return FALSE;
  }
  BRUSHOBJ *strokeBrush = nullptr;
  LineAttrs attrs;
  if (stroke && penDraws(a)) {
    strokeBrush = penBrush(t, &failed);
    if (failed) return FALSE;
    lineAttrsOf(*a.pen, a, &attrs);
  }
  MIX mix = mixOf(a);
  // The combined hook is tried only when both a fill and a stroke will be drawn. Strokes that will
  // be widened into fills are excluded.
  if (fillBrush && strokeBrush && !((attrs.la.fl & LA_GEOMETRIC) && !(t.gcaps & GCAPS_GEOMETRICWIDE))) {
    auto hook = reinterpret_cast<PFN_StrokeAndFillPath>(t.hook(INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH));
    // Same margin as strokeFigures, so the combined call is clipped to the same extent.
    RECTL bounds = figureBounds(figures, (attrs.la.fl & LA_GEOMETRIC) ? deviceWidth(*a.pen, a) * 1.5 + 2 : 1);
    if (hook && !isEmptyRect(visibleBounds(t, bounds))) {
      XformRef xform(makeXform(a));
      LINEATTRS la = attrs.la;
      POINTL org = {a.brushOrg.x, a.brushOrg.y};
      PathRef path(makePath(figures, {0, 0}, !(t.gcaps & GCAPS_BEZIERS)));
      ClipRef clip(makeClip(t, bounds, {0, 0}));
      // If the driver refuses, or has no such hook, the fill and the stroke are drawn one after
      // the other below.
      if (path.get() && clip.get() &&
          hook(t.pso, path.get(), clip.get(), xform.get(), strokeBrush, &la, fillBrush, &org, mix,
               a.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE))
        return TRUE;
    }
  }
  BOOL ok = TRUE;
  // Filling first leaves the outline on top. The stroke is skipped when the fill fails.
  if (fillBrush) ok = fillFigures(t, figures, a.fillMode, fillBrush, mix);
  if (strokeBrush && ok) ok = strokeFigures(t, figures, strokeBrush, attrs, mix);
  return ok;
}

BOOL drawLine(DcRecord &dc, DcAttrs &a, PointD from, PointD to) {
  // A null pen returns before the device is opened, so a printer that is not in a page is not
  // reported here.
  if (!penDraws(a)) return TRUE;
  Target t;
  bool drawable;
  if (!openTarget(dc, a, &t, &drawable)) return FALSE;
  if (!drawable) return TRUE;
  bool failed;
  BRUSHOBJ *pbo = penBrush(t, &failed);
  if (failed) return FALSE;
  LineAttrs attrs;
  lineAttrsOf(*a.pen, a, &attrs);
  Figure f;
  f.points = {{toFix(from.x), toFix(from.y)}, {toFix(to.x), toFix(to.y)}};
  f.curve = {0};
  // The same line as a one-segment figure, used whenever the fast path does not apply or is
  // refused.
  std::vector<Figure> figures{f};
  // A plain one-pixel line goes to DrvLineTo when the device hooks it.
  if (!(attrs.la.fl & (LA_GEOMETRIC | LA_STYLED | LA_ALTERNATE))) {
    LONG x1 = toPixel(from.x), y1 = toPixel(from.y);
    LONG x2 = toPixel(to.x), y2 = toPixel(to.y);
    // Endpoints are inclusive, hence the +1. For example, (3,7) to (10,2) gives {3,2,11,8}.
    RECTL bounds = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    if (isEmptyRect(visibleBounds(t, bounds))) return TRUE;
    ClipRef clip(makeClip(t, bounds, {0, 0}));
    if (!clip.get()) return FALSE;
    if (auto hook = reinterpret_cast<PFN_LineTo>(t.hook(INDEX_DrvLineTo, HOOK_LINETO))) {
      if (hook(t.pso, clip.get(), pbo, x1, y1, x2, y2, &bounds, mixOf(a))) return TRUE;
    } else if (!t.printer) {
      return EngLineTo(t.pso, clip.get(), pbo, x1, y1, x2, y2, &bounds, mixOf(a));
    }
  }
  return strokeFigures(t, figures, pbo, attrs, mixOf(a));
}

namespace {

// The binary raster operation of a ROP3 that reads only the pattern and the
// destination (every such ROP3 has one).
int rop2OfRop3(DWORD rop3) {
  // All 16 ROP2 codes are tried, and the one whose ROP3 matches is returned. For example, 0x5A (P
  // xor D) gives R2_XORPEN. An operation that reads the source gives R2_COPYPEN.
  for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2)
    if (rop3OfRop2(rop2) == (rop3 & 0xFF)) return rop2;
  return R2_COPYPEN;
}

BOOL paintRegionMix(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> &region,
                    const std::shared_ptr<BrushObject> &brush, MIX mix);

}  // namespace

// Paints with the context's own foreground and background mix.
BOOL paintRegion(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> &region, const std::shared_ptr<BrushObject> &brush) {
  return paintRegionMix(dc, a, region, brush, mixOf(a));
}

namespace {

BOOL paintRegionMix(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> &region,
                    const std::shared_ptr<BrushObject> &brush, MIX mix) {
  Target t;
  bool drawable;
  if (!openTarget(dc, a, &t, &drawable)) return FALSE;
  // With no brush, the call succeeds and nothing is painted.
  if (!drawable || !brush) return TRUE;
  bool failed;
  BRUSHOBJ *pbo = realize(t, dc.state->fillBrush, brush, *brush, &failed);
  if (failed) return FALSE;
  // A hollow brush paints nothing but still succeeds.
  if (!pbo) return TRUE;
  RECTL bounds = regionBounds(region);
  if (isEmptyRect(visibleBounds(t, bounds))) return TRUE;
  POINTL org = {a.brushOrg.x, a.brushOrg.y};
  if (t.printer) {
    // The clip is the visible clip intersected with the region being painted, so both limit
    // DrvPaint.
    ClipRef clip(makeClip(t, bounds, {0, 0}, &region));
    if (!clip.get()) return FALSE;
    // A region wholly outside the visible clip paints nothing.
    if (isEmptyRect(clip.get()->rclBounds)) return TRUE;
    if (auto hook = reinterpret_cast<PFN_Paint>(t.hook(INDEX_DrvPaint, HOOK_PAINT)))
      if (hook(t.pso, clip.get(), pbo, &org, mix)) return TRUE;
    // GDI paints a region the driver does not with a pattern blit.
    if (auto bitblt = reinterpret_cast<PFN_BitBlt>(t.hook(INDEX_DrvBitBlt, HOOK_BITBLT))) {
      RECTL dst = clip.get()->rclBounds;
      // Only the foreground byte of mix is used. It becomes a pattern ROP3 that fills both bytes
      // of the ROP4.
      DWORD rop3 = rop3OfRop2(int(mix & 0xFF));
      if (bitblt(t.pso, nullptr, nullptr, clip.get(), nullptr, &dst, nullptr, nullptr, pbo, &org, rop3 | rop3 << 8))
        return TRUE;
    }
  }
  // The region goes to the engine as an extra clip, both for drawing and for the copy back to a
  // printer.
  return engineDraw(t, bounds, &region, [&](SURFOBJ *pso, POINTL shift, CLIPOBJ *pco) -> BOOL {
    POINTL o = {org.x - shift.x, org.y - shift.y};
    return EngPaint(pso, pco, pbo, &o, mix);
  });
}

}  // namespace

BOOL blit(DcRecord &dc, DcAttrs &a, const RECTL &dstIn, const BlitSource *src, const RECTL &srcRect, DWORD rop3,
          const std::shared_ptr<BrushObject> &brush) {
  Target t;
  bool drawable;
  if (!openTarget(dc, a, &t, &drawable)) return FALSE;
  if (!drawable) return TRUE;
  // Only the ROP3 is used, so the upper bytes of the argument are dropped.
  rop3 &= 0xFF;
  // Bit index P<<2|S<<1|D. Shifting by 2 compares each S=1 result with the S=0 result for the same
  // P and D, and any difference means the source is read. For example, SRCCOPY (0xCC) reads the
  // source and PATCOPY (0xF0) does not. The next line does the same for P, with a shift of 4.
  bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
  if (usesSource && (!src || !src->pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // GDI paints the gaps of a hatched brush only in OPAQUE mode: a pattern
  // blit in TRANSPARENT mode paints the hatch lines alone, as a region fill does.
  if (!usesSource && usesPattern && brush && brush->style == BS_HATCHED && a.bkMode == TRANSPARENT)
    return paintRegionMix(dc, a, {orderedRect(dstIn)}, brush, MIX(rop2OfRop3(rop3) | R2_NOP << 8));
  BRUSHOBJ *pbo = nullptr;
  if (usesPattern) {
    bool failed;
    // An operation that reads the pattern but has no brush draws nothing and still succeeds.
    if (!brush) return TRUE;
    pbo = realize(t, dc.state->fillBrush, brush, *brush, &failed);
    if (failed) return FALSE;
    if (!pbo) return TRUE;  // a hollow brush paints nothing
  }
  RECTL dst = dstIn;
  RECTL bounds = orderedRect(dst);
  if (isEmptyRect(visibleBounds(t, bounds))) return TRUE;
  XlateRef xlate(usesSource ? makeXlate(src->palette, t.palette) : nullptr);
  // A source that cannot be translated fails the whole call.
  if (usesSource && !xlate.get()) return FALSE;
  SURFOBJ *source = usesSource ? src->pso : nullptr;
  LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  LONG sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
  // A size change or a mirrored destination (negative width or height) takes the stretch path. For
  // example, 100x50 to 100x50 does not, and 100x50 to 200x50 does.
  bool stretched = usesSource && (dw != sw || dh != sh || dw < 0 || dh < 0);
  // Without a source, the destination is ordered. With a source, it keeps its direction so a
  // mirror survives.
  if (!usesSource) dst = bounds;
  // Both bytes of the ROP4 are the same ROP3, so no mask is involved.
  DWORD rop4 = rop3 | rop3 << 8;
  POINTL org = {a.brushOrg.x, a.brushOrg.y};
  POINTL srcPt = {srcRect.left, srcRect.top};
  ULONG mode = ULONG(a.stretchMode);
  RECTL srcR = srcRect;
  if (t.printer) {
    ClipRef clip(makeClip(t, bounds, {0, 0}));
    if (!clip.get()) return FALSE;
    if (!stretched) {
      // A plain source copy goes to DrvCopyBits. Every other unstretched operation goes to
      // DrvBitBlt.
      if (usesSource && rop3 == 0xCC && !usesPattern) {
        if (auto hook = reinterpret_cast<PFN_CopyBits>(t.hook(INDEX_DrvCopyBits, HOOK_COPYBITS)))
          if (hook(t.pso, source, clip.get(), xlate.get(), &dst, &srcPt)) return TRUE;
      } else if (auto hook = reinterpret_cast<PFN_BitBlt>(t.hook(INDEX_DrvBitBlt, HOOK_BITBLT))) {
        if (hook(t.pso, source, nullptr, clip.get(), xlate.get(), &dst, usesSource ? &srcPt : nullptr, nullptr, pbo,
                 &org, rop4))
          return TRUE;
      }
    } else {
      POINTL htOrg = {0, 0};
      // A plain stretched copy goes to DrvStretchBlt. Others go to DrvStretchBltROP, which also
      // takes the brush and the ROP4.
      if (rop3 == 0xCC) {
        if (auto hook = reinterpret_cast<PFN_StretchBlt>(t.hook(INDEX_DrvStretchBlt, HOOK_STRETCHBLT)))
          if (hook(t.pso, source, nullptr, clip.get(), xlate.get(), nullptr, &htOrg, &dst, &srcR, nullptr, mode))
            return TRUE;
      } else if (auto hook = reinterpret_cast<PFN_StretchBltROP>(t.hook(INDEX_DrvStretchBltROP, HOOK_STRETCHBLTROP))) {
        if (hook(t.pso, source, nullptr, clip.get(), xlate.get(), nullptr, &htOrg, &dst, &srcR, nullptr, mode, pbo, rop4))
          return TRUE;
      }
    }
  }
  // If the driver lacks the hook or refuses, the engine blits into the target, or into a temporary
  // bitmap for a printer.
  return engineDraw(t, bounds, nullptr, [&](SURFOBJ *pso, POINTL shift, CLIPOBJ *pco) -> BOOL {
    RECTL d = shifted(dst, shift);
    POINTL o = {org.x - shift.x, org.y - shift.y};
    if (!stretched)
      return EngBitBlt(pso, source, nullptr, pco, xlate.get(), &d, usesSource ? &srcPt : nullptr, nullptr, pbo, &o, rop4);
    POINTL htOrg = {0, 0};
    return EngStretchBltROP(pso, source, nullptr, pco, xlate.get(), nullptr, &htOrg, &d, &srcR, nullptr,
                            mode == HALFTONE ? HALFTONE : mode, pbo, rop4);
  });
}

BOOL gradient(DcRecord &dc, DcAttrs &a, TRIVERTEX *vertices, ULONG nVertex, PVOID mesh, ULONG nMesh, ULONG mode) {
  Target t;
  bool drawable;
  if (!openTarget(dc, a, &t, &drawable)) return FALSE;
  if (!drawable) return TRUE;
  // The caller's vertices are not changed. Each vertex is mapped to device space, clamped to ±1e9
  // and rounded.
  std::vector<TRIVERTEX> v(vertices, vertices + nVertex);
  double l = 1e18, tp = 1e18, r = -1e18, b = -1e18;
  for (TRIVERTEX &x : v) {
    PointD p = toDevice(a, x.x, x.y);
    x.x = LONG(std::lround(std::clamp(p.x, -1e9, 1e9)));
    x.y = LONG(std::lround(std::clamp(p.y, -1e9, 1e9)));
    l = std::min(l, double(x.x));
    tp = std::min(tp, double(x.y));
    r = std::max(r, double(x.x));
    b = std::max(b, double(x.y));
  }
  if (v.empty()) return TRUE;
  // The extent runs from the smallest to the largest vertex, without the +1 used for figures.
  RECTL extents = {LONG(l), LONG(tp), LONG(r), LONG(b)};
  if (isEmptyRect(visibleBounds(t, extents))) return TRUE;
  PaletteData rgb;
  // TRIVERTEX colours are red, green and blue components, so the source palette is RGB.
  rgb.mode = PAL_RGB;
  XlateRef xlate(makeXlate(rgb, t.palette));
  if (!xlate.get()) return FALSE;
  POINTL dither = {0, 0};
  if (auto hook = reinterpret_cast<PFN_GradientFill>(t.hook(INDEX_DrvGradientFill, HOOK_GRADIENTFILL))) {
    ClipRef clip(makeClip(t, extents, {0, 0}));
    // The driver gets a copy, so v stays intact for the engine fallback if the hook refuses.
    std::vector<TRIVERTEX> copy = v;
    RECTL e = extents;
    if (clip.get() && hook(t.pso, clip.get(), xlate.get(), copy.data(), nVertex, mesh, nMesh, &e, &dither, mode))
      return TRUE;
  }
  return engineDraw(t, extents, nullptr, [&](SURFOBJ *pso, POINTL shift, CLIPOBJ *pco) -> BOOL {
    std::vector<TRIVERTEX> moved = v;
    // Vertices are moved into the temporary bitmap's space, as figures are for the other
    // fallbacks.
    for (TRIVERTEX &x : moved) {
      x.x -= shift.x;
      x.y -= shift.y;
    }
    RECTL e = shifted(extents, shift);
    return EngGradientFill(pso, pco, xlate.get(), moved.data(), nVertex, mesh, nMesh, &e, &dither, mode);
  });
}

}  // namespace gdi
