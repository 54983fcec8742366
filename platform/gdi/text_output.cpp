// The text a context draws: TextOutW, ExtTextOutW and DrawTextW. A
// printer's driver receives the string through DrvTextOut with the font,
// string, clip and brush objects of the engine; where the surface does not
// hook text or the driver refuses it, and on memory and screen contexts,
// the glyphs are rasterised here through FreeType (one bit a pixel, so the
// pixels do not depend on anti-aliasing) and painted as a region in the
// text colour.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine_internal.h"
#include "font_vertical.h"
#include "gdi_text.h"
#include "printer_dc.h"
#include "standin/engine.h"
#include "win/winnls.h"

namespace gdi {
namespace {

typedef BOOL (*PFN_TextOut)(SURFOBJ *, STROBJ *, FONTOBJ *, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *,
                            POINTL *, MIX);

// The largest canvas the rasteriser composes a string on, in pixels.
constexpr long long kMaxCanvas = 64LL * 1024 * 1024;

LONG roundL(double v) { return roundToLong(std::clamp(v, -1e9, 1e9)); }

// A string laid out on the device.
struct Layout {
  std::shared_ptr<const Realization> font;
  std::vector<HGLYPH> glyphs;
  std::vector<POINTL> origins;  // device pixels, on the baseline
  PointD start{0, 0};           // the baseline origin of the first glyph
  PointD end{0, 0};             // after the last glyph's advance
  PointD u{1, 0}, v{0, 1};      // along the baseline, and down from it
  double width = 0;
};

// The quadrilateral of a band along the baseline: from `from` to `to`
// pixels along it, `top` to `bottom` pixels below it (negative: above).
std::vector<PointD> band(const Layout &l, double from, double to, double top, double bottom) {
  auto at = [&](double s, double t) {
    return PointD{l.start.x + l.u.x * s + l.v.x * t, l.start.y + l.u.y * s + l.v.y * t};
  };
  return {at(from, top), at(to, top), at(to, bottom), at(from, bottom)};
}

RECTL quadBounds(const std::vector<PointD> &q) {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const PointD &p : q) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {roundL(std::floor(x0)), roundL(std::floor(y0)), roundL(std::ceil(x1)), roundL(std::ceil(y1))};
}

// A 1-bit canvas over a device rectangle.
struct Canvas {
  RECTL box{0, 0, 0, 0};
  std::vector<BYTE> px;
  bool init(const RECTL &r) {
    box = r;
    long long n = (long long)(r.right - r.left) * (r.bottom - r.top);
    if (isEmptyRect(r) || n > kMaxCanvas) return false;
    px.assign(size_t(n), 0);
    return true;
  }
  void set(LONG x, LONG y) {
    if (x < box.left || y < box.top || x >= box.right || y >= box.bottom) return;
    px[size_t(y - box.top) * size_t(box.right - box.left) + size_t(x - box.left)] = 1;
  }
  // The pixels whose centres lie inside the convex quadrilateral.
  void fillQuad(const std::vector<PointD> &q) {
    RECTL b = intersectRect(quadBounds(q), box);
    for (LONG y = b.top; y < b.bottom; ++y)
      for (LONG x = b.left; x < b.right; ++x) {
        double cx = x + 0.5, cy = y + 0.5;
        int sign = 0;
        bool inside = true;
        for (size_t i = 0; i < q.size() && inside; ++i) {
          const PointD &p = q[i], &n = q[(i + 1) % q.size()];
          double c = (n.x - p.x) * (cy - p.y) - (n.y - p.y) * (cx - p.x);
          int s = c > 0 ? 1 : c < 0 ? -1 : 0;
          if (s && sign && s != sign) inside = false;
          if (s) sign = s;
        }
        if (inside) set(x, y);
      }
  }
  // Runs of set pixels as a banded region.
  std::vector<RECTL> region() const {
    std::vector<RECTL> out;
    LONG w = box.right - box.left;
    for (LONG y = box.top; y < box.bottom; ++y) {
      const BYTE *row = px.data() + size_t(y - box.top) * size_t(w);
      for (LONG x = 0; x < w;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        LONG s = x;
        while (x < w && row[x]) ++x;
        out.push_back({box.left + s, y, box.left + x, y + 1});
      }
    }
    return out;
  }
};

// Lays the string out: glyph indexes, device origins with the spacing
// array and the alignment applied.
bool layout(DcRecord &dc, DcAttrs &a, int x, int y, UINT options, const WCHAR *text, UINT count, const INT *dx,
            Layout *l) {
  l->font = realizeFont(dc, a);
  if (!l->font) return false;
  const Realization &r = *l->font;
  if (options & ETO_GLYPH_INDEX) {
    l->glyphs.assign(text, text + count);
  } else {
    l->glyphs = glyphIndexes(r, text, count);
  }
  std::vector<LONG> adv = glyphAdvances(r, l->glyphs);
  const double sx = std::fabs(scaleX(a));
  std::vector<double> pos(count + 1, 0);
  for (UINT i = 0; i < count; ++i) {
    double step = adv[i];
    if (dx) step = (options & ETO_PDY ? dx[2 * i] : dx[i]) * sx;
    pos[i + 1] = pos[i] + step;
  }
  l->width = pos[count];
  l->u = {std::cos(r.escapement), -std::sin(r.escapement)};
  l->v = {-l->u.y, l->u.x};
  PointD ref = (a.textAlign & TA_UPDATECP) ? toDevice(a, a.position.x, a.position.y) : toDevice(a, x, y);
  double along = 0, down = 0;
  switch (a.textAlign & TA_CENTER) {
    case TA_RIGHT: along = -l->width; break;
    case TA_CENTER: along = -l->width / 2; break;
    default: break;
  }
  switch (a.textAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: down = -r.tm.tmDescent; break;
    default: down = r.tm.tmAscent; break;
  }
  l->start = {ref.x + l->u.x * along + l->v.x * down, ref.y + l->u.y * along + l->v.y * down};
  l->end = {l->start.x + l->u.x * l->width, l->start.y + l->u.y * l->width};
  for (UINT i = 0; i < count; ++i)
    l->origins.push_back({roundL(l->start.x + l->u.x * pos[i]), roundL(l->start.y + l->u.y * pos[i])});
  if (a.textAlign & TA_UPDATECP) {
    // The reference point moves along the baseline direction: past the
    // string when it is left-aligned, before it when right-aligned.
    PointD next = ref;
    if ((a.textAlign & TA_CENTER) == TA_LEFT) next = {ref.x + l->u.x * l->width, ref.y + l->u.y * l->width};
    else if ((a.textAlign & TA_CENTER) == TA_RIGHT) next = {ref.x - l->u.x * l->width, ref.y - l->u.y * l->width};
    PointD lp = toLogical(a, next.x, next.y);
    a.position = {roundL(lp.x), roundL(lp.y)};
  }
  return true;
}

// The cell of the text (ascent to descent along the whole advance).
std::vector<PointD> textCell(const Layout &l) {
  return band(l, 0, l.width, -l.font->tm.tmAscent, l.font->tm.tmDescent);
}

// Rasterises the glyphs, underline and strike-out onto a canvas.
// Only the part inside `area` (the device's bounds) is composed.
bool rasterise(const Layout &l, const RECTL &area, Canvas *c) {
  const Realization &r = *l.font;
  if (r.isDevice()) return false;  // only the printer draws its fonts
  std::vector<PointD> cell = textCell(l);
  RECTL box = quadBounds(cell);
  LONG margin = r.em + 4;
  box = intersectRect({box.left - margin, box.top - margin, box.right + margin, box.bottom + margin}, area);
  if (!c->init(box)) return false;
  std::lock_guard<std::mutex> g(freetypeLock());
  FT_Face ft = nullptr;
  {
    // The face of the realization, opened from the kept file image.
    static std::map<const void *, FT_Face> *faces = new std::map<const void *, FT_Face>;
    static FT_Library lib = [] {
      FT_Library x = nullptr;
      return FT_Init_FreeType(&x) == 0 ? x : nullptr;
    }();
    if (!lib || !r.file) return false;
    auto key = static_cast<const void *>(r.face);
    auto it = faces->find(key);
    if (it == faces->end()) {
      if (FT_New_Memory_Face(lib, r.file->image.data(), FT_Long(r.file->image.size()), r.face->index, &ft) != 0)
        return false;
      (*faces)[key] = ft;
    } else {
      ft = it->second;
    }
  }
  const FT_UShort upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  if (FT_Set_Pixel_Sizes(ft, upem, upem) != 0) return false;
  FT_Matrix m = {FT_Fixed(r.matrix.eM11 * 65536.0), FT_Fixed(-r.matrix.eM21 * 65536.0),
                 FT_Fixed(-r.matrix.eM12 * 65536.0), FT_Fixed(r.matrix.eM22 * 65536.0)};
  POINTL boldStep = {roundL(l.u.x), roundL(l.u.y)};
  // A Japanese face holds the yen sign at the backslash's code, as the JIS
  // Roman set has it. Outside the Japanese code page the character stands
  // for a backslash (a folder path's separator): it is drawn as the face's
  // own solidus turned over, in the middle of the cell the yen sign takes.
  const bool backslashes = r.backslashGlyph && r.solidusGlyph && GetACP() != 932;
  for (size_t i = 0; i < l.glyphs.size(); ++i) {
    if (l.glyphs[i] >= HGLYPH(ft->num_glyphs)) continue;
    const bool backslash = backslashes && l.glyphs[i] == r.backslashGlyph;
    const FT_UInt glyph = FT_UInt(backslash ? r.solidusGlyph : l.glyphs[i]);
    FT_Matrix gm = m;
    if (backslash) gm.xx = -m.xx, gm.yx = -m.yx;
    setGlyphTransform(ft, gm, 1, glyph, r.isUpright(glyph));
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) != 0)
      continue;
    POINTL origin = l.origins[i];
    if (backslash) {
      const POINTL next = i + 1 < l.origins.size() ? l.origins[i + 1] : POINTL{roundL(l.end.x), roundL(l.end.y)};
      const double cell = std::hypot(double(next.x - origin.x), double(next.y - origin.y));
      const double turned = std::hypot(double(ft->glyph->advance.x), double(ft->glyph->advance.y)) / 64.0;
      const double shift = (cell + turned) / 2;
      origin = {roundL(origin.x + l.u.x * shift), roundL(origin.y + l.u.y * shift)};
    }
    const FT_Bitmap &b = ft->glyph->bitmap;
    LONG left = origin.x + ft->glyph->bitmap_left, top = origin.y - ft->glyph->bitmap_top;
    for (unsigned yy = 0; yy < b.rows; ++yy) {
      const BYTE *row = b.buffer + (b.pitch >= 0 ? yy * size_t(b.pitch) : (b.rows - 1 - yy) * size_t(-b.pitch));
      for (unsigned xx = 0; xx < b.width; ++xx)
        if (row[xx >> 3] & (0x80 >> (xx & 7))) {
          c->set(left + LONG(xx), top + LONG(yy));
          if (r.simBold) c->set(left + LONG(xx) + boldStep.x, top + LONG(yy) + boldStep.y);
        }
    }
  }
  FT_Set_Transform(ft, nullptr, nullptr);
  if (r.logFont.lfUnderline)
    c->fillQuad(band(l, 0, l.width, r.underlinePos - r.underlineSize / 2.0, r.underlinePos + r.underlineSize / 2.0));
  if (r.logFont.lfStrikeOut)
    c->fillQuad(band(l, 0, l.width, -r.strikePos - r.strikeSize / 2.0, -r.strikePos + r.strikeSize / 2.0));
  return true;
}

std::shared_ptr<BrushObject> solidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->style = BS_SOLID;
  b->color = color & 0xFFFFFF;
  return b;
}

// Paints a region in a colour with the context's clip, as text paints:
// whatever the context's ROP2.
BOOL paintText(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> &region, COLORREF color) {
  if (region.empty()) return TRUE;
  int rop2 = a.rop2;
  a.rop2 = R2_COPYPEN;
  BOOL ok = paintRegion(dc, a, region, solidBrush(color));
  a.rop2 = rop2;
  return ok;
}

std::vector<RECTL> clipTo(const std::vector<RECTL> &region, const RECTL *clip) {
  if (!clip) return region;
  return combineRegions(region, {*clip}, RGN_AND);
}

// The ANSI code page of a character set (1252 for the Western sets).
UINT codePageOf(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case EASTEUROPE_CHARSET: return 1250;
    case RUSSIAN_CHARSET: return 1251;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case VIETNAMESE_CHARSET: return 1258;
    case THAI_CHARSET: return 874;
    case SYMBOL_CHARSET: return 42;
    default: return 1252;
  }
}

// The string through the driver's DrvTextOut; FALSE when the surface does
// not hook text or the driver refused it (the caller then draws it).
bool driverText(DcRecord &dc, DcAttrs &a, const Layout &l, const WCHAR *text, UINT count, UINT options,
                const INT *dx, const RECTL *opaque, const RECTL *clipRect) {
  PrinterDc &p = *dc.printer;
  STANDIN_SURFACE_INFO info = {};
  if (!p.hsurf || !Standin_EngQuerySurface(p.hsurf, &info) || !(info.flHooks & HOOK_TEXTOUT)) return false;
  auto hook = reinterpret_cast<PFN_TextOut>(Standin_EngGetDeviceHook(info.hdev, INDEX_DrvTextOut));
  if (!hook) return false;
  const Realization &r = *l.font;
  SURFOBJ *pso = EngLockSurface(p.hsurf);
  if (!pso) return false;
  RECTL area = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  PaletteData palette;
  std::shared_ptr<Palette> pal = p.devInfo.hpalDefault ? findPalette(p.devInfo.hpalDefault) : nullptr;
  if (pal) palette = pal->data;
  else palette.mode = PAL_RGB;

  FONTOBJ *pfo = createFontObj(r);
  bool done = false;

  FLONG accel = 0;
  if (!dx) accel |= SO_FLAG_DEFAULT_PLACEMENT;
  if (r.escapement == 0) accel |= SO_HORIZONTAL;
  if (options & ETO_GLYPH_INDEX) accel |= SO_GLYPHINDEX_TEXTOUT;
  if (options & ETO_PDY) accel |= SO_DXDY;
  if (r.escapement != r.orientation) accel |= SO_ESC_NOT_ORIENT;
  UINT cp = codePageOf(r.tm.tmCharSet);
  std::vector<WCHAR> wsz(text, text + count);
  STROBJ *pstro = Standin_EngCreateStrObj(wsz.data(), count, accel, cp);
  if (pfo && pstro && Standin_EngSetStrObjGlyphs(pstro, l.glyphs.data(), l.origins.data())) {
    pstro->rclBkGround = intersectRect(quadBounds(textCell(l)), area);
    std::vector<RECTL> vis;
    if (a.hasClip) vis = a.clip;
    else vis.push_back(area);
    if (clipRect) vis = combineRegions(vis, {*clipRect}, RGN_AND);
    for (RECTL &rc : vis) rc = intersectRect(rc, area);
    vis.erase(std::remove_if(vis.begin(), vis.end(), [](const RECTL &rc) { return isEmptyRect(rc); }), vis.end());
    CLIPOBJ *pco = (!a.hasClip && !clipRect) ? Standin_EngCreateTrivialClipObj(&area)
                                             : Standin_EngCreateClipObj(vis.data(), ULONG(vis.size()));
    COLORREF fore = a.textColor & 0xFFFFFF, back = a.bkColor & 0xFFFFFF;
    BRUSHOBJ *pboFore = Standin_EngCreateSolidBrush(pso, palette.fromRgb(fore), fore);
    BRUSHOBJ *pboOpaque = Standin_EngCreateSolidBrush(pso, palette.fromRgb(back), back);
    RECTL opaqueRect = {};
    RECTL *prclOpaque = nullptr;
    if (opaque) {
      opaqueRect = intersectRect(*opaque, area);
      prclOpaque = &opaqueRect;
    } else if (a.bkMode == OPAQUE) {
      opaqueRect = pstro->rclBkGround;
      prclOpaque = &opaqueRect;
    }
    // Underline and strike-out of horizontal text go as extra rectangles,
    // ended by an empty one.
    std::vector<RECTL> extra;
    if (r.escapement == 0 && (r.logFont.lfUnderline || r.logFont.lfStrikeOut)) {
      auto add = [&](double top, double bottom) {
        extra.push_back(quadBounds(band(l, 0, l.width, top, bottom)));
      };
      if (r.logFont.lfUnderline) add(r.underlinePos - r.underlineSize / 2.0, r.underlinePos + r.underlineSize / 2.0);
      if (r.logFont.lfStrikeOut) add(-r.strikePos - r.strikeSize / 2.0, -r.strikePos + r.strikeSize / 2.0);
      extra.push_back({0, 0, 0, 0});
    }
    POINTL org = {a.brushOrg.x, a.brushOrg.y};
    if (pco && pboFore && pboOpaque)
      done = hook(pso, pstro, pfo, pco, extra.empty() ? nullptr : extra.data(), prclOpaque, pboFore, pboOpaque, &org,
                  MIX(R2_COPYPEN | R2_COPYPEN << 8)) != FALSE;
    if (pco) Standin_EngDeleteClipObj(pco);
    if (pboFore) Standin_EngDeleteBrush(pboFore);
    if (pboOpaque) Standin_EngDeleteBrush(pboOpaque);
  }
  if (pstro) Standin_EngDeleteStrObj(pstro);
  if (pfo) {
    // The engine discards the font object: the driver lets go of what it hung
    // on it first.
    using PFN_DestroyFont = void (*)(FONTOBJ *);
    if (auto destroy = reinterpret_cast<PFN_DestroyFont>(Standin_EngGetDeviceHook(info.hdev, INDEX_DrvDestroyFont)))
      destroy(pfo);
    Standin_EngDeleteFontObj(pfo);
  }
  EngUnlockSurface(pso);
  return done;
}

RECTL deviceRect(const DcAttrs &a, const RECT &rc) {
  PointD p0 = toDevice(a, rc.left, rc.top), p1 = toDevice(a, rc.right, rc.bottom);
  return orderedRect(RECTL{roundL(p0.x), roundL(p0.y), roundL(p1.x), roundL(p1.y)});
}

// Whether the context refuses this text call (Standin_GdiRefuseText): it
// then counts the refusal and sets the error. Once a call, before any drawing.
bool textRefused(DcRecord &dc) {
  if (!dc.state->textRefusals) return false;
  if (dc.state->textRefusals > 0) --dc.state->textRefusals;
  SetLastError(ERROR_GEN_FAILURE);
  return true;
}

// ExtTextOutW with the context locked.
BOOL textOut(DcRecord &dc, DcAttrs &a, int x, int y, UINT options, const RECT *lprect, const WCHAR *text, UINT count,
             const INT *dx) {
  if (dc.printer) {
    PrinterDc &p = *dc.printer;
    if (p.deleted || p.information || !p.hsurf) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!p.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  RECTL rect = {};
  bool haveRect = lprect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (haveRect) rect = deviceRect(a, *lprect);
  const RECTL *opaque = haveRect && (options & ETO_OPAQUE) ? &rect : nullptr;
  const RECTL *clip = haveRect && (options & ETO_CLIPPED) ? &rect : nullptr;
  Layout l;
  if (!layout(dc, a, x, y, options, text, count, dx, &l)) return FALSE;
  if (dc.printer && count && driverText(dc, a, l, text, count, options, dx, opaque, clip)) return TRUE;
  if (opaque && !paintText(dc, a, {rect}, a.bkColor)) return FALSE;
  if (!count) return TRUE;
  HSURF target = dc.printer ? dc.printer->hsurf : rasterOf(dc, a);
  SURFOBJ *pso = target ? EngLockSurface(target) : nullptr;
  if (!pso) return TRUE;  // no surface (the screen without one): nothing to draw
  const RECTL area = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  EngUnlockSurface(pso);
  Canvas c;
  if (!rasterise(l, area, &c)) return TRUE;  // nothing on the device (a string outside it)
  if (!opaque && a.bkMode == OPAQUE) {
    Canvas cell;
    if (cell.init(intersectRect(quadBounds(textCell(l)), area))) {
      cell.fillQuad(textCell(l));
      if (!paintText(dc, a, clipTo(cell.region(), clip), a.bkColor)) return FALSE;
    }
  }
  return paintText(dc, a, clipTo(c.region(), clip), a.textColor);
}

template <typename F>
BOOL withTextDc(HDC hdc, const char *name, F f) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return FALSE;
  std::unique_lock<std::recursive_mutex> printerLock;
  if (dc->printer) printerLock = std::unique_lock<std::recursive_mutex>(dc->printer->lock);
  std::lock_guard<std::mutex> g(dc->state->lock);
  logLine(*dc, name);
  return f(*dc, dc->state->attrs);
}

// DrawTextW: a line of the text with its '&' prefix taken out (the
// position of the underlined character, or npos).
struct Line {
  std::u16string text;
  size_t prefix = std::u16string::npos;
  LONG width = 0;
};

LONG lineWidth(const Realization &r, const std::u16string &s) {
  std::vector<LONG> adv = glyphAdvances(r, glyphIndexes(r, reinterpret_cast<const WCHAR *>(s.data()), s.size()));
  LONG w = 0;
  for (LONG v : adv) w += v;
  return w;
}

Line stripPrefix(const std::u16string &s, bool noPrefix) {
  Line line;
  if (noPrefix) {
    line.text = s;
    return line;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != u'&') line.prefix = line.text.size();
    } else if (s[i] == u'&') {
      continue;
    }
    line.text.push_back(s[i]);
  }
  return line;
}

// Splits the text into lines: at line breaks (unless DT_SINGLELINE) and, with
// DT_WORDBREAK, between words where a line would be wider than maxWidth.
std::vector<Line> breakLines(const Realization &r, const std::u16string &text, UINT format, LONG maxWidth) {
  std::vector<std::u16string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::u16string s;
    for (char16_t ch : text)
      if (ch != u'\r' && ch != u'\n') s.push_back(ch);
    paragraphs.push_back(s);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        paragraphs.push_back(cur);
        cur.clear();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        cur.push_back(text[i]);
      }
    }
    paragraphs.push_back(cur);
  }
  bool noPrefix = format & DT_NOPREFIX;
  std::vector<Line> lines;
  for (const std::u16string &para : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(stripPrefix(para, noPrefix));
      continue;
    }
    std::u16string cur;
    size_t i = 0;
    bool any = false;
    while (i < para.size()) {
      size_t j = i;
      while (j < para.size() && para[j] != u' ') ++j;
      std::u16string word = para.substr(i, j - i);
      std::u16string candidate = cur.empty() ? word : cur + u' ' + word;
      if (!cur.empty() && lineWidth(r, stripPrefix(candidate, noPrefix).text) > maxWidth) {
        lines.push_back(stripPrefix(cur, noPrefix));
        cur = word;
      } else {
        cur = candidate;
      }
      any = true;
      i = j;
      while (i < para.size() && para[i] == u' ') ++i;
    }
    if (any || lines.empty() || !para.empty() || true) lines.push_back(stripPrefix(cur, noPrefix));
  }
  for (Line &line : lines) line.width = lineWidth(r, line.text);
  // A line wider than the rectangle loses characters at its end for "...".
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (Line &line : lines) {
      if (line.width <= maxWidth) continue;
      size_t keep = line.text.size();
      LONG width = line.width;
      while (keep > 0) {
        --keep;
        width = lineWidth(r, line.text.substr(0, keep) + u"...");
        if (width <= maxWidth) break;
      }
      line.text = line.text.substr(0, keep) + u"...";
      line.width = width;
      if (line.prefix != std::u16string::npos && line.prefix >= keep) line.prefix = std::u16string::npos;
    }
  }
  return lines;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return GDI_ERROR;
  std::lock_guard<std::mutex> g(dc->state->lock);
  UINT old = dc->state->attrs.textAlign;
  dc->state->attrs.textAlign = align & TA_MASK;
  if (logsDetail(*dc)) {
    char args[32];
    snprintf(args, sizeof args, "SetTextAlign 0x%X", dc->state->attrs.textAlign);
    logDetail(*dc, args);
  }
  return old;
}

WINAPI_EXPORT UINT WINAPI GetTextAlign(HDC hdc) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return GDI_ERROR;
  std::lock_guard<std::mutex> g(dc->state->lock);
  return dc->state->attrs.textAlign;
}

WINAPI_EXPORT BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString,
                                      UINT c, const INT *lpDx) {
  if ((c && !lpString) || c > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withTextDc(hdc, "ExtTextOutW", [&](DcRecord &dc, DcAttrs &a) {
    if (logsDetail(dc)) {
      char where[64];
      snprintf(where, sizeof where, "%d,%d options 0x%X ", x, y, options);
      logArgs(dc, where + logText(lpString, c));
    }
    BOOL ok = !textRefused(dc) && textOut(dc, a, x, y, options, lprect, lpString, c, lpDx);
    if (!ok) logArgs(dc, "-> FALSE");
    return ok;
  });
}

WINAPI_EXPORT BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0 || (c && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withTextDc(hdc, "TextOutW", [&](DcRecord &dc, DcAttrs &a) {
    if (logsDetail(dc)) logArgs(dc, std::to_string(x) + "," + std::to_string(y) + " " + logText(lpString, size_t(c)));
    BOOL ok = !textRefused(dc) && textOut(dc, a, x, y, 0, nullptr, lpString, UINT(c), nullptr);
    if (!ok) logArgs(dc, "-> FALSE");
    return ok;
  });
}

WINAPI_EXPORT int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lprc || (cchText && !lpchText) || cchText < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  if (cchText == -1) {
    for (const WCHAR *p = lpchText; *p; ++p) text.push_back(char16_t(*p));
  } else {
    text.assign(reinterpret_cast<const char16_t *>(lpchText), size_t(cchText));
  }
  int height = 0;
  // A line that cannot be drawn fails the call: 0 rather than the height.
  const BOOL done = withTextDc(hdc, "DrawTextW", [&](DcRecord &dc, DcAttrs &a) -> BOOL {
    std::shared_ptr<const Realization> r = realizeFont(dc, a);
    if (!r) return FALSE;
    const double sx = std::fabs(scaleX(a)) ? std::fabs(scaleX(a)) : 1, sy = std::fabs(scaleY(a)) ? std::fabs(scaleY(a)) : 1;
    LONG maxWidth = roundL((lprc->right - lprc->left) * sx);
    std::vector<Line> lines = breakLines(*r, text, format, maxWidth);
    LONG lineHeight = r->tm.tmHeight;
    LONG total = lineHeight * LONG(lines.size());
    height = roundL(total / sy);
    if (format & DT_CALCRECT) {
      LONG widest = 0;
      for (const Line &line : lines) widest = std::max(widest, line.width);
      lprc->right = lprc->left + roundL(widest / sx);
      lprc->bottom = lprc->top + height;
      return TRUE;
    }
    if (textRefused(dc)) return FALSE;
    UINT savedAlign = a.textAlign;
    a.textAlign = TA_LEFT | TA_TOP;
    PointD topLeft = toDevice(a, lprc->left, lprc->top), bottomRight = toDevice(a, lprc->right, lprc->bottom);
    double y = topLeft.y;
    if (format & DT_SINGLELINE) {
      if (format & DT_VCENTER) y = (topLeft.y + bottomRight.y - lineHeight) / 2;
      else if (format & DT_BOTTOM) y = bottomRight.y - lineHeight;
    }
    RECT clip = *lprc;
    BOOL ok = TRUE;
    for (const Line &line : lines) {
      double x = topLeft.x;
      if (format & DT_CENTER) x = (topLeft.x + bottomRight.x - line.width) / 2;
      else if (format & DT_RIGHT) x = bottomRight.x - line.width;
      PointD lp = toLogical(a, x, y);
      UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
      if (!(format & DT_PREFIXONLY))
        ok = textOut(dc, a, roundL(lp.x), roundL(lp.y), options, &clip,
                     reinterpret_cast<const WCHAR *>(line.text.data()), UINT(line.text.size()), nullptr) && ok;
      if (line.prefix != std::u16string::npos && !(format & DT_HIDEPREFIX)) {
        // The underline of the prefixed character, one pixel under the baseline.
        LONG before = lineWidth(*r, line.text.substr(0, line.prefix));
        LONG w = lineWidth(*r, line.text.substr(line.prefix, 1));
        LONG base = roundL(y) + r->tm.tmAscent + 1;
        RECTL u = {roundL(x) + before, base, roundL(x) + before + w, base + 1};
        std::vector<RECTL> region = {u};
        if (!(format & DT_NOCLIP)) region = combineRegions(region, {deviceRect(a, clip)}, RGN_AND);
        ok = paintText(dc, a, region, a.textColor) && ok;
      }
      y += lineHeight;
    }
    a.textAlign = savedAlign;
    return ok;
  });
  return done ? height : 0;
}
