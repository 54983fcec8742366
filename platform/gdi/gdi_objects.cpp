// GDI objects of applications: pens, brushes, regions and bitmaps, the stock
// objects, and SelectObject, DeleteObject and GetObjectW over all of them.
// Bitmaps are engine bitmaps (their HBITMAP is their HSURF); the colour
// tables of indexed bitmaps made here are kept beside them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "gdi_draw.h"
#include "gdi_text.h"
#include "standin/engine.h"

namespace gdi {
namespace {

struct ColorTables {
  std::mutex lock;
  std::map<HSURF, std::vector<ULONG>> tables;
};

// Never destroyed: objects may be deleted at process exit.
ColorTables &colorTables() {
  static ColorTables &t = *new ColorTables;
  return t;
}

void setBitmapColors(HSURF hsurf, std::vector<ULONG> colors) {
  ColorTables &t = colorTables();
  std::lock_guard<std::mutex> g(t.lock);
  if (colors.empty()) t.tables.erase(hsurf);
  else t.tables[hsurf] = std::move(colors);
}

template <typename T>
HGDIOBJ addGdiObject(BYTE kind, std::shared_ptr<T> object) {
  return addObject(kind, std::static_pointer_cast<void>(std::move(object)));
}

template <typename T, typename... Args>
std::shared_ptr<T> makeObject(Args &&...args) {
  try {
    return std::make_shared<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

ULONG rgbOfQuad(const RGBQUAD &q) { return ULONG(q.rgbRed) | ULONG(q.rgbGreen) << 8 | ULONG(q.rgbBlue) << 16; }

ULONG formatOfBits(UINT bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

}  // namespace

std::vector<ULONG> dibColors(const BITMAPINFO *bmi, UINT usage) {
  std::vector<ULONG> colors;
  UINT bpp = bmi->bmiHeader.biBitCount;
  if (bpp > 8) return colors;
  size_t count = bmi->bmiHeader.biClrUsed ? std::min<size_t>(bmi->bmiHeader.biClrUsed, size_t(1) << bpp)
                                          : size_t(1) << bpp;
  colors.resize(count);
  if (usage == DIB_PAL_COLORS) {
    const WORD *indexes = reinterpret_cast<const WORD *>(bmi->bmiColors);
    for (size_t i = 0; i < count; ++i) {
      ULONG g = indexes[i] & 0xFF;
      colors[i] = g | g << 8 | g << 16;
    }
  } else {
    for (size_t i = 0; i < count; ++i) colors[i] = rgbOfQuad(bmi->bmiColors[i]);
  }
  return colors;
}

bool validDibHeader(const BITMAPINFOHEADER &h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000))
    return false;
  if (!formatOfBits(h.biBitCount)) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return false;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  return stride * uint64_t(rows) <= 0x7FFFFFFFull;
}

size_t colorTableBytes(const BITMAPINFOHEADER &h, UINT usage) {
  if (h.biBitCount > 8) return h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  size_t count = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << h.biBitCount) : size_t(1) << h.biBitCount;
  return count * (usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
}

namespace {

// An engine bitmap holding a copy of a DIB's pixels, top-down.
HSURF bitmapOfDib(const BITMAPINFO *bmi, const void *bits, UINT usage) {
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  HBITMAP hbm = EngCreateBitmap(SIZEL{h.biWidth, rows}, 0, formatOfBits(h.biBitCount), BMF_TOPDOWN, nullptr);
  if (!hbm) return nullptr;
  HSURF hsurf = reinterpret_cast<HSURF>(hbm);
  SURFOBJ *so = EngLockSurface(hsurf);
  size_t stride = size_t(so->lDelta);
  const BYTE *src = static_cast<const BYTE *>(bits);
  for (LONG y = 0; y < rows; ++y) {
    LONG from = h.biHeight < 0 ? y : rows - 1 - y;
    memcpy(static_cast<BYTE *>(so->pvScan0) + stride * size_t(y), src + stride * size_t(from), stride);
  }
  EngUnlockSurface(so);
  setBitmapColors(hsurf, dibColors(bmi, usage));
  return hsurf;
}

HPEN makePen(PenObject pen) {
  std::shared_ptr<PenObject> object = makeObject<PenObject>(std::move(pen));
  if (!object) return nullptr;
  return reinterpret_cast<HPEN>(addGdiObject(OBJ_KIND_PEN, object));
}

HBRUSH makeBrush(BrushObject brush) {
  std::shared_ptr<BrushObject> object = makeObject<BrushObject>(std::move(brush));
  if (!object) return nullptr;
  return reinterpret_cast<HBRUSH>(addGdiObject(OBJ_KIND_BRUSH, object));
}

HRGN makeRegion(std::vector<RECTL> rects) {
  std::shared_ptr<RegionObject> object = makeObject<RegionObject>();
  if (!object) return nullptr;
  object->rects = std::move(rects);
  return reinterpret_cast<HRGN>(addGdiObject(OBJ_KIND_REGION, object));
}

// A brush of a copy of the bitmap (BS_PATTERN).
HBRUSH patternBrush(HSURF source, UINT style) {
  SURFOBJ *so = EngLockSurface(source);
  if (!so) return nullptr;
  PixelView view;
  if (!pixelViewOf(so, &view)) {
    EngUnlockSurface(so);
    return nullptr;
  }
  HBITMAP copy = EngCreateBitmap(so->sizlBitmap, 0, so->iBitmapFormat, BMF_TOPDOWN, nullptr);
  if (!copy) {
    EngUnlockSurface(so);
    return nullptr;
  }
  SURFOBJ *dst = EngLockSurface(reinterpret_cast<HSURF>(copy));
  size_t rowBytes = (size_t(view.cx) * view.bpp + 7) / 8;
  for (LONG y = 0; y < view.cy; ++y)
    memcpy(static_cast<BYTE *>(dst->pvScan0) + ptrdiff_t(y) * dst->lDelta, view.scan0 + ptrdiff_t(y) * view.delta,
           rowBytes);
  EngUnlockSurface(dst);
  ULONG bpp = view.bpp;
  EngUnlockSurface(so);
  BrushObject brush;
  brush.style = style;
  try {
    brush.pattern = std::make_shared<BrushPattern>();
  } catch (const std::bad_alloc &) {
    EngDeleteSurface(reinterpret_cast<HSURF>(copy));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  brush.pattern->surface = reinterpret_cast<HSURF>(copy);
  brush.pattern->colors = bitmapColors(source);
  brush.monoPattern = bpp == 1 && brush.pattern->colors.empty();
  return makeBrush(std::move(brush));
}

struct StockObjects {
  HGDIOBJ objects[DC_PEN + 1] = {};
};

StockObjects &stock() {
  static StockObjects &s = *[] {
    auto *t = new StockObjects;
    auto brush = [&](int i, UINT style, COLORREF color) {
      BrushObject b;
      b.style = style;
      b.color = color;
      b.stock = true;
      b.dcBrush = i == DC_BRUSH;
      t->objects[i] = makeBrush(b);
    };
    auto pen = [&](int i, DWORD style, COLORREF color) {
      PenObject p;
      p.style = style;
      p.color = color;
      p.stock = true;
      p.dcPen = i == DC_PEN;
      t->objects[i] = makePen(p);
    };
    brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
    brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
    brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
    brush(NULL_BRUSH, BS_NULL, 0);
    brush(DC_BRUSH, BS_SOLID, RGB(255, 255, 255));
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, 0);
    pen(DC_PEN, PS_SOLID, RGB(0, 0, 0));
    t->objects[DEFAULT_PALETTE] = makeDefaultPalette();
    return t;
  }();
  return s;
}

bool isStock(HGDIOBJ h) {
  for (HGDIOBJ o : stock().objects)
    if (o && o == h) return true;
  return false;
}

// The default bitmap of a memory context: one monochrome pixel.
HGDIOBJ defaultBitmap() {
  static HGDIOBJ bitmap = [] {
    HBITMAP hbm = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (hbm) setBitmapColors(reinterpret_cast<HSURF>(hbm), {0x000000, 0xFFFFFF});
    return static_cast<HGDIOBJ>(hbm);
  }();
  return bitmap;
}

bool validPenStyle(DWORD style, bool extended) {
  UINT kind = style & PS_STYLE_MASK;
  if (kind > PS_ALTERNATE) return false;
  if (!extended) return kind <= PS_INSIDEFRAME;
  DWORD type = style & PS_TYPE_MASK;
  if (type != PS_COSMETIC && type != PS_GEOMETRIC) return false;
  if ((style & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (style & PS_JOIN_MASK) > PS_JOIN_MITER) return false;
  if (kind == PS_ALTERNATE && type != PS_COSMETIC) return false;
  return true;
}

}  // namespace

BrushPattern::~BrushPattern() {
  if (surface) {
    setBitmapColors(surface, {});
    EngDeleteSurface(surface);
  }
}

std::shared_ptr<PenObject> findPen(HGDIOBJ h) {
  return std::static_pointer_cast<PenObject>(findObject(h, OBJ_KIND_PEN));
}
std::shared_ptr<BrushObject> findBrush(HGDIOBJ h) {
  return std::static_pointer_cast<BrushObject>(findObject(h, OBJ_KIND_BRUSH));
}
std::shared_ptr<RegionObject> findRegion(HGDIOBJ h) {
  return std::static_pointer_cast<RegionObject>(findObject(h, OBJ_KIND_REGION));
}

HGDIOBJ stockObject(int i) {
  if (i == -1) return defaultBitmap();
  if (i < 0 || i > DC_PEN) return nullptr;
  return stock().objects[i];
}

std::vector<ULONG> bitmapColors(HSURF hsurf) {
  ColorTables &t = colorTables();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.tables.find(hsurf);
  return it == t.tables.end() ? std::vector<ULONG>() : it->second;
}

PaletteData surfacePalette(const SURFOBJ *pso, HSURF hsurf) {
  PaletteData p;
  ULONG bpp = formatBits(pso->iBitmapFormat);
  if (bpp <= 8) {
    p.mode = PAL_INDEXED;
    p.colors = hsurf ? bitmapColors(hsurf) : std::vector<ULONG>();
    if (p.colors.empty()) {
      ULONG n = 1u << bpp;
      for (ULONG i = 0; i < n; ++i) {
        ULONG g = n > 1 ? i * 255 / (n - 1) : 0;
        p.colors.push_back(g | g << 8 | g << 16);
      }
    }
  } else if (bpp == 16) {
    p.mode = PAL_BITFIELDS;
    p.masks[0] = 0x7C00;
    p.masks[1] = 0x03E0;
    p.masks[2] = 0x001F;
  } else {
    p.mode = PAL_BGR;
  }
  return p;
}

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT HGDIOBJ WINAPI GetStockObject(int i) {
  if (HGDIOBJ font = stockFont(i)) return font;
  return stockObject(i);
}

WINAPI_EXPORT HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (!validPenStyle(DWORD(iStyle), false)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PenObject pen;
  pen.style = DWORD(iStyle);
  pen.width = cWidth < 0 ? 0 : cWidth;
  pen.color = color & 0xFFFFFF;
  // A pen wider than one unit draws its dashes and dots solid.
  if (pen.width > 1 && pen.kind() != PS_INSIDEFRAME && pen.kind() != PS_NULL) pen.style = PS_SOLID;
  return makePen(std::move(pen));
}

WINAPI_EXPORT HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

WINAPI_EXPORT HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle,
                                       const DWORD *pstyle) {
  bool user = (iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE;
  bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!plbrush || !validPenStyle(iPenStyle, true) || (user ? (cStyle == 0 || cStyle > 16 || !pstyle) : cStyle != 0) ||
      (!geometric && (cWidth != 1 || plbrush->lbStyle != BS_SOLID)) || cWidth > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL && plbrush->lbStyle != BS_HATCHED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PenObject pen;
  pen.style = iPenStyle;
  pen.width = LONG(cWidth);
  pen.color = plbrush->lbColor & 0xFFFFFF;
  pen.brushStyle = plbrush->lbStyle;
  pen.hatch = plbrush->lbHatch;
  pen.extended = true;
  if (plbrush->lbStyle == BS_NULL) pen.style = (pen.style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
  if (user) pen.userStyle.assign(pstyle, pstyle + cStyle);
  return makePen(std::move(pen));
}

WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  BrushObject brush;
  brush.style = BS_SOLID;
  brush.color = color & 0xFFFFFF;
  return makeBrush(brush);
}

WINAPI_EXPORT HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushObject brush;
  brush.style = BS_HATCHED;
  brush.color = color & 0xFFFFFF;
  brush.hatch = ULONG(iHatch);
  return makeBrush(brush);
}

WINAPI_EXPORT HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  if (!findObject(hbm, OBJ_KIND_SURFACE)) return nullptr;
  return patternBrush(reinterpret_cast<HSURF>(hbm), BS_PATTERN);
}

WINAPI_EXPORT HBRUSH WINAPI CreateDIBPatternBrushPt(const VOID *lpPackedDIB, UINT iUsage) {
  const auto *bmi = static_cast<const BITMAPINFO *>(lpPackedDIB);
  if (!bmi || (iUsage != DIB_RGB_COLORS && iUsage != DIB_PAL_COLORS) || !validDibHeader(bmi->bmiHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE *bits = reinterpret_cast<const BYTE *>(bmi) + bmi->bmiHeader.biSize +
                     colorTableBytes(bmi->bmiHeader, iUsage);
  HSURF hsurf = bitmapOfDib(bmi, bits, iUsage);
  if (!hsurf) return nullptr;
  HBRUSH brush = patternBrush(hsurf, BS_DIBPATTERNPT);
  setBitmapColors(hsurf, {});
  EngDeleteSurface(hsurf);
  return brush;
}

WINAPI_EXPORT HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_NULL: return reinterpret_cast<HBRUSH>(stockObject(NULL_BRUSH));
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void *>(plbrush->lbHatch), plbrush->lbColor);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID *lpBits) {
  ULONG format = formatOfBits(nBitCount);
  if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || !format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP hbm = EngCreateBitmap(SIZEL{nWidth, nHeight}, 0, format, BMF_TOPDOWN, nullptr);
  if (!hbm) return nullptr;
  if (nBitCount == 1) setBitmapColors(reinterpret_cast<HSURF>(hbm), {0x000000, 0xFFFFFF});
  if (lpBits) {
    // The caller's rows are padded to 16 bits.
    SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    size_t srcStride = (size_t(nWidth) * nBitCount + 15) / 16 * 2;
    size_t rowBytes = (size_t(nWidth) * nBitCount + 7) / 8;
    for (int y = 0; y < nHeight; ++y)
      memcpy(static_cast<BYTE *>(so->pvScan0) + ptrdiff_t(y) * so->lDelta,
             static_cast<const BYTE *>(lpBits) + srcStride * size_t(y), rowBytes);
    EngUnlockSurface(so);
  }
  return hbm;
}

WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  std::shared_ptr<DcRecord> dc = findDc(hdc);
  if (!dc) return nullptr;
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ULONG format = dc->printer ? BMF_24BPP : BMF_32BPP;
  return EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
}

WINAPI_EXPORT HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO *pbmi, UINT usage, VOID **ppvBits, HANDLE hSection,
                                              DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || hSection || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) || !validDibHeader(pbmi->bmiHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER &h = pbmi->bmiHeader;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  HBITMAP hbm =
      EngCreateBitmap(SIZEL{h.biWidth, rows}, 0, formatOfBits(h.biBitCount), h.biHeight < 0 ? BMF_TOPDOWN : 0, nullptr);
  if (!hbm) return nullptr;
  setBitmapColors(reinterpret_cast<HSURF>(hbm), dibColors(pbmi, usage));
  if (ppvBits) {
    SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    *ppvBits = so->pvBits;
    EngUnlockSurface(so);
  }
  return hbm;
}

WINAPI_EXPORT DWORD WINAPI GetObjectType(HGDIOBJ h) {
  switch (handleKind(h)) {
    case OBJ_KIND_PEN:
      if (auto pen = findPen(h)) return pen->extended ? OBJ_EXTPEN : OBJ_PEN;
      return 0;
    case OBJ_KIND_BRUSH: return findBrush(h) ? OBJ_BRUSH : 0;
    case OBJ_KIND_REGION: return findRegion(h) ? OBJ_REGION : 0;
    case OBJ_KIND_FONT: return findFont(h) ? OBJ_FONT : 0;
    case OBJ_KIND_SURFACE: return findObject(h, OBJ_KIND_SURFACE) ? OBJ_BITMAP : 0;
    case OBJ_KIND_PALETTE: return findPalette(reinterpret_cast<HPALETTE>(h)) ? OBJ_PAL : 0;
    case OBJ_KIND_DC: {
      auto dc = findDc(reinterpret_cast<HDC>(h));
      return dc ? (dc->kind == DC_KIND_MEMORY ? OBJ_MEMDC : OBJ_DC) : 0;
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

WINAPI_EXPORT int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto give = [&](const void *data, size_t size) -> int {
    if (!pv) return int(size);
    size_t n = std::min(size, size_t(c));
    memcpy(pv, data, n);
    return int(n);
  };
  switch (handleKind(h)) {
    case OBJ_KIND_PEN: {
      std::shared_ptr<PenObject> pen = findPen(h);
      if (!pen) return 0;
      if (!pen->extended) {
        LOGPEN lp = {pen->style & ~DWORD(PS_TYPE_MASK), {pen->width, 0}, pen->color};
        return give(&lp, sizeof lp);
      }
      std::vector<BYTE> buffer(offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * std::max<size_t>(1, pen->userStyle.size()));
      EXTLOGPEN ep = {};
      ep.elpPenStyle = pen->style;
      ep.elpWidth = DWORD(pen->width);
      ep.elpBrushStyle = pen->brushStyle;
      ep.elpColor = pen->color;
      ep.elpHatch = pen->hatch;
      ep.elpNumEntries = DWORD(pen->userStyle.size());
      memcpy(buffer.data(), &ep, offsetof(EXTLOGPEN, elpStyleEntry));
      if (!pen->userStyle.empty())
        memcpy(buffer.data() + offsetof(EXTLOGPEN, elpStyleEntry), pen->userStyle.data(),
               pen->userStyle.size() * sizeof(DWORD));
      size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * pen->userStyle.size();
      return give(buffer.data(), size);
    }
    case OBJ_KIND_BRUSH: {
      std::shared_ptr<BrushObject> brush = findBrush(h);
      if (!brush) return 0;
      LOGBRUSH lb = {brush->style, brush->color, brush->style == BS_HATCHED ? brush->hatch : 0};
      return give(&lb, sizeof lb);
    }
    case OBJ_KIND_FONT: {
      std::shared_ptr<FontObject> font = findFont(h);
      if (!font) return 0;
      return give(&font->logFont, sizeof(LOGFONTW));
    }
    case OBJ_KIND_PALETTE: {
      std::shared_ptr<Palette> palette = findPalette(reinterpret_cast<HPALETTE>(h));
      if (!palette) return 0;
      const WORD count = WORD(paletteEntryCount(*palette));
      return give(&count, sizeof count);
    }
    case OBJ_KIND_SURFACE: {
      SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(h));
      if (!so) return 0;
      ULONG bpp = formatBits(so->iBitmapFormat);
      DIBSECTION ds = {};
      ds.dsBm.bmWidth = so->sizlBitmap.cx;
      ds.dsBm.bmHeight = so->sizlBitmap.cy;
      ds.dsBm.bmWidthBytes = LONG((int64_t(so->sizlBitmap.cx) * bpp + 15) / 16 * 2);
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(bpp);
      ds.dsBm.bmBits = so->pvBits;
      ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      ds.dsBmih.biWidth = so->sizlBitmap.cx;
      ds.dsBmih.biHeight = (so->fjBitmap & BMF_TOPDOWN) ? -so->sizlBitmap.cy : so->sizlBitmap.cy;
      ds.dsBmih.biPlanes = 1;
      ds.dsBmih.biBitCount = WORD(bpp);
      ds.dsBmih.biSizeImage = so->cjBits;
      ds.dsBmih.biClrUsed = ULONG(bitmapColors(reinterpret_cast<HSURF>(h)).size());
      EngUnlockSurface(so);
      if (pv && c >= int(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

WINAPI_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (isStock(ho) || (ho && ho == defaultBitmap())) return TRUE;
  switch (handleKind(ho)) {
    case OBJ_KIND_PEN: return removeObject(ho, OBJ_KIND_PEN);
    case OBJ_KIND_BRUSH:
      if (auto brush = findBrush(ho); brush && brush->stock) return TRUE;  // system-colour brushes
      return removeObject(ho, OBJ_KIND_BRUSH);
    case OBJ_KIND_REGION: return removeObject(ho, OBJ_KIND_REGION);
    case OBJ_KIND_FONT: return isStockFont(ho) ? TRUE : removeObject(ho, OBJ_KIND_FONT);
    case OBJ_KIND_PALETTE: return removeObject(ho, OBJ_KIND_PALETTE);
    case OBJ_KIND_SURFACE:
      if (!findObject(ho, OBJ_KIND_SURFACE)) return FALSE;
      setBitmapColors(reinterpret_cast<HSURF>(ho), {});
      return EngDeleteSurface(reinterpret_cast<HSURF>(ho));
    default: SetLastError(ERROR_INVALID_HANDLE); return FALSE;
  }
}

WINAPI_EXPORT HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  std::vector<RECTL> rects;
  RECTL r = orderedRect(RECTL{x1, y1, x2, y2});
  if (!isEmptyRect(r)) rects.push_back(r);
  return makeRegion(std::move(rects));
}

WINAPI_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

WINAPI_EXPORT HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  RECTL r = orderedRect(RECTL{x1, y1, x2, y2});
  if (isEmptyRect(r)) return makeRegion({});
  // The ellipse inscribed in the rectangle, sampled at pixel centres; rows
  // of equal spans are joined into one band.
  double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
  double rx = (double(r.right) - r.left) / 2, ry = (double(r.bottom) - r.top) / 2;
  std::vector<RECTL> rows;
  // Rows beyond 2^18 from the origin are left out (as for polygon regions).
  constexpr LONG kLimit = 1 << 18;
  for (LONG y = std::max(r.top, -kLimit); y < std::min(r.bottom, kLimit); ++y) {
    double dy = (y + 0.5 - cy) / ry;
    double k = 1 - dy * dy;
    if (k < 0) continue;
    double half = rx * std::sqrt(k);
    LONG left = LONG(std::ceil(cx - half - 0.5)), right = LONG(std::ceil(cx + half - 0.5));
    if (left >= right) continue;
    if (!rows.empty() && rows.back().bottom == y && rows.back().left == left && rows.back().right == right)
      rows.back().bottom = y + 1;
    else
      rows.push_back(RECTL{left, y, right, y + 1});
  }
  return makeRegion(std::move(rows));
}

WINAPI_EXPORT HRGN WINAPI CreateEllipticRgnIndirect(const RECT *lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

WINAPI_EXPORT HRGN WINAPI CreatePolyPolygonRgn(const POINT *pptl, const INT *pc, int cPoly, int iMode) {
  if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::vector<PointD>> polygons;
  size_t at = 0;
  for (int i = 0; i < cPoly; ++i) {
    if (pc[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::vector<PointD> poly;
    for (int k = 0; k < pc[i]; ++k, ++at) poly.push_back({double(pptl[at].x), double(pptl[at].y)});
    polygons.push_back(std::move(poly));
  }
  return makeRegion(regionFromPolygons(polygons, iMode));
}

WINAPI_EXPORT HRGN WINAPI CreatePolygonRgn(const POINT *pptl, int cPoint, int iMode) {
  INT count = cPoint;
  return CreatePolyPolygonRgn(pptl, &count, 1, iMode);
}

WINAPI_EXPORT int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  std::shared_ptr<RegionObject> dst = findRegion(hrgnDst), a = findRegion(hrgnSrc1);
  if (!dst || !a) return ERROR;
  std::vector<RECTL> result;
  if (iMode == RGN_COPY) {
    result = a->rects;
  } else {
    std::shared_ptr<RegionObject> b = findRegion(hrgnSrc2);
    if (!b || iMode < RGN_AND || iMode > RGN_DIFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    result = combineRegions(a->rects, b->rects, iMode);
  }
  dst->rects = std::move(result);
  return regionKind(dst->rects);
}

WINAPI_EXPORT BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn) return FALSE;
  rgn->rects.clear();
  RECTL r = orderedRect(RECTL{left, top, right, bottom});
  if (!isEmptyRect(r)) rgn->rects.push_back(r);
  return TRUE;
}

WINAPI_EXPORT int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn) return ERROR;
  for (RECTL &r : rgn->rects) r = {r.left + x, r.top + y, r.right + x, r.bottom + y};
  return regionKind(rgn->rects);
}

WINAPI_EXPORT int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn || !lprc) return ERROR;
  RECTL b = regionBounds(rgn->rects);
  *lprc = {b.left, b.top, b.right, b.bottom};
  return regionKind(rgn->rects);
}

WINAPI_EXPORT BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  std::shared_ptr<RegionObject> rgn = findRegion(hrgn);
  if (!rgn) return FALSE;
  for (const RECTL &r : rgn->rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
  return FALSE;
}

WINAPI_EXPORT BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  std::shared_ptr<RegionObject> a = findRegion(hrgn1), b = findRegion(hrgn2);
  if (!a || !b) return ERROR;
  if (a->rects.size() != b->rects.size()) return FALSE;
  for (size_t i = 0; i < a->rects.size(); ++i)
    if (memcmp(&a->rects[i], &b->rects[i], sizeof(RECTL)) != 0) return FALSE;
  return TRUE;
}
