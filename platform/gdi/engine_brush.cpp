// Brushes: solid, hatched and pattern brushes, the driver's realization of
// them, and their colours at destination pixels for the engine's drawing.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {
namespace {

// The signature of the device hook at INDEX_DrvRealizeBrush, used to cast the address returned by
// deviceHook.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ *, SURFOBJ *, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG);

// The iHatch handed to DrvRealizeBrush for brushes that are not hatched.
constexpr ULONG kNotHatched = 0xFFFFFFFF;

// 8 x 8 hatch patterns, one byte a row from the top, most significant bit
// leftmost; 1 bits are the hatch lines.
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The registered engine object behind each created brush; bo is the part handed to callers, and
// lookup<Brush> maps a BRUSHOBJ back to it.
struct Brush : EngineObject {
  static constexpr BYTE kKind = ENGINE_BRUSH;
  Brush() : EngineObject(kKind) {}
  ~Brush() override {
    free(realization);
    free(pending);
    // The pattern surface is unlocked before it is deleted.
    if (pattern) EngUnlockSurface(pattern);
    if (patternSurface) EngDeleteSurface(patternSurface);
    if (xlate) deleteXlate(&xlate->xo);
  }
  const void *pub() const { return &bo; }

  BRUSHOBJ bo{};
  SURFOBJ *target = nullptr;
  ULONG rgb = 0xFFFFFFFF;
  ULONG hatch = kNotHatched;
  HSURF patternSurface = nullptr;
  SURFOBJ *pattern = nullptr;  // locked while the brush lives
  Xlate *xlate = nullptr;
  void *realization = nullptr;
  void *pending = nullptr;  // allocated during DrvRealizeBrush
  bool realizing = false;
};

Brush *newBrush(SURFOBJ *psoTarget) {
  Brush *brush = createRegistered<Brush>();
  if (brush) {
    brush->target = psoTarget;
    // 0xFFFFFFFF marks a brush as not solid; BrushPixels::init and BRUSHOBJ_ulGetBrushColor test
    // for it.
    brush->bo.iSolidColor = 0xFFFFFFFF;
  }
  return brush;
}

// A top-down engine bitmap of that size and format, locked, for the brush.
BOOL makePattern(Brush *brush, LONG cx, LONG cy, ULONG iFormat) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, BMF_TOPDOWN, nullptr);
  if (!hbm) return FALSE;
  // The handle is stored before locking, so the destructor deletes the bitmap even if the lock
  // fails.
  brush->patternSurface = reinterpret_cast<HSURF>(hbm);
  brush->pattern = EngLockSurface(brush->patternSurface);
  return brush->pattern != nullptr;
}

// A modulo that is never negative, for tiling: wrap(-2, 8) gives 6. m must not be 0.
LONG wrap(int64_t v, LONG m) {
  int64_t r = v % m;
  return LONG(r < 0 ? r + m : r);
}

}  // namespace

BOOL BrushPixels::init(BRUSHOBJ *pbo, const POINTL *origin) {
  if (!pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A solid colour needs no registered brush, so any BRUSHOBJ that carries one is accepted.
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    solid_ = true;
    color_ = pbo->iSolidColor;
    return TRUE;
  }
  const Brush *brush = lookup<Brush>(pbo);
  // Pattern and hatch brushes must be engine brushes with a readable pattern bitmap.
  if (!brush || !brush->pattern || !pixelViewOf(brush->pattern, &pattern_)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  solid_ = false;
  hatched_ = brush->hatch != kNotHatched;
  xlate_ = brush->xlate;
  orgX_ = origin ? origin->x : 0;
  orgY_ = origin ? origin->y : 0;
  return TRUE;
}

ULONG BrushPixels::at(LONG x, LONG y) const {
  if (solid_) return color_;
  // Tiles the pattern from the origin: with origin x 3 and an 8-wide pattern, x = 1 reads column
  // wrap(-2, 8) = 6.
  ULONG value = pattern_.get(wrap(int64_t(x) - orgX_, pattern_.cx), wrap(int64_t(y) - orgY_, pattern_.cy));
  return xlate_ ? xlate_->translate(value) : value;
}

bool BrushPixels::background(LONG x, LONG y) const {
  if (solid_ || !hatched_) return false;
  // True where a hatch pattern has a 0 bit, which is the background colour.
  return pattern_.get(wrap(int64_t(x) - orgX_, pattern_.cx), wrap(int64_t(y) - orgY_, pattern_.cy)) == 0;
}

}  // namespace gdi

using namespace gdi;

BRUSHOBJ *Standin_EngCreateSolidBrush(SURFOBJ *psoTarget, ULONG iSolidColor, ULONG crColor) {
  // 0xFFFFFFFF is the marker for a brush that is not solid, so it cannot be a solid colour.
  if (iSolidColor == 0xFFFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush *brush = newBrush(psoTarget);
  if (!brush) return nullptr;
  brush->bo.iSolidColor = iSolidColor;
  brush->rgb = crColor & 0xFFFFFF;
  return &brush->bo;
}

BRUSHOBJ *Standin_EngCreateHatchBrush(SURFOBJ *psoTarget, ULONG iHatch, ULONG iForeColor, ULONG iBackColor) {
  if (iHatch >= HS_DDI_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush *brush = newBrush(psoTarget);
  if (!brush) return nullptr;
  // Index 0 is the background colour and index 1 the foreground, matching pattern bits 0 and 1.
  ULONG colors[2] = {iBackColor, iForeColor};
  if (!makePattern(brush, 8, 8, BMF_1BPP) || !(brush->xlate = createTableXlate(colors, 2))) {
    // The half-built brush is released through the normal delete path.
    Standin_EngDeleteBrush(&brush->bo);
    return nullptr;
  }
  BYTE *row = static_cast<BYTE *>(brush->pattern->pvScan0);
  // At 1 bit per pixel, one byte holds a whole 8-pixel row; lDelta steps to the next row.
  for (int y = 0; y < 8; ++y, row += brush->pattern->lDelta) row[0] = kHatchRows[iHatch][y];
  brush->hatch = iHatch;
  return &brush->bo;
}

BRUSHOBJ *Standin_EngCreatePatternBrush(SURFOBJ *psoTarget, SURFOBJ *psoPattern, XLATEOBJ *pxlo) {
  PixelView source;
  if (!pixelViewOf(psoPattern, &source)) return nullptr;
  Brush *brush = newBrush(psoTarget);
  if (!brush) return nullptr;
  if (!makePattern(brush, source.cx, source.cy, psoPattern->iBitmapFormat) || !copyXlate(pxlo, &brush->xlate)) {
    Standin_EngDeleteBrush(&brush->bo);
    return nullptr;
  }
  PixelView copy;
  pixelViewOf(brush->pattern, &copy);
  // Bytes that cover cx pixels: 10 pixels at 4 bpp give (40 + 7) / 8 = 5. Only these bytes of each
  // row are copied.
  size_t rowBytes = (size_t(source.cx) * source.bpp + 7) / 8;
  for (LONG y = 0; y < source.cy; ++y)
    memcpy(copy.scan0 + ptrdiff_t(y) * copy.delta, source.scan0 + ptrdiff_t(y) * source.delta, rowBytes);
  return &brush->bo;
}

VOID Standin_EngDeleteBrush(BRUSHOBJ *pbo) { unregisterObject(pbo, ENGINE_BRUSH); }

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj) {
  Brush *brush = lookup<Brush>(pbo);
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Memory is zero-filled, and a request for 0 bytes still gets 1 byte, so success always returns
  // a pointer.
  void *memory = calloc(cj ? cj : 1, 1);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // During realization the memory is held as pending and kept only if the driver succeeds; a
  // second allocation replaces the first.
  if (brush->realizing) {
    free(brush->pending);
    brush->pending = memory;
  } else {
    // Outside realization the new memory replaces the old realization at once and becomes visible
    // through pvRbrush.
    free(brush->realization);
    brush->realization = memory;
    brush->bo.pvRbrush = memory;
  }
  return memory;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo) {
  if (!pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush *brush = lookup<Brush>(pbo);
  // A BRUSHOBJ that is not an engine brush returns whatever its pvRbrush holds.
  if (!brush) return pbo->pvRbrush;
  if (brush->realization) return brush->realization;
  // Returning null while realizing keeps a driver that calls back from starting a second
  // realization.
  if (brush->realizing || !brush->target) return nullptr;
  std::shared_ptr<Device> device = findDevice(brush->target->hdev);
  PFN_DrvRealizeBrush realize =
      device ? reinterpret_cast<PFN_DrvRealizeBrush>(deviceHook(*device, INDEX_DrvRealizeBrush)) : nullptr;
  if (!realize) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  brush->realizing = true;
  // The driver gets the target, the pattern bitmap, no mask, the brush's colour table and the
  // hatch index, which is kNotHatched for other brushes.
  BOOL ok = realize(pbo, brush->target, brush->pattern, nullptr, brush->xlate ? &brush->xlate->xo : nullptr,
                    brush->hatch);
  brush->realizing = false;
  // The result is committed only if the driver succeeded and allocated memory; otherwise the
  // pending memory is freed and null is returned.
  if (ok && brush->pending) {
    brush->realization = brush->pending;
    brush->bo.pvRbrush = brush->realization;
  } else {
    free(brush->pending);
  }
  brush->pending = nullptr;
  return brush->realization;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo) {
  if (!pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  // Engine brushes report the RGB stored at creation for solid colours and 0xFFFFFFFF for patterns
  // and hatches; other BRUSHOBJs report iSolidColor.
  if (const Brush *brush = lookup<Brush>(pbo)) return pbo->iSolidColor == 0xFFFFFFFF ? 0xFFFFFFFF : brush->rgb;
  return pbo->iSolidColor;
}
